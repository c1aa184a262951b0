#pragma once

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace core::pictures {
class WaitingPictures;
}

// "Won't Be A Moment...": the one wait window a report run shows while its page is
// written. One of its six pictures, chosen at random, stands in front.
class frmLoadingRpt : public ui::Form
{
    Q_OBJECT
public:
    frmLoadingRpt();

    ui::ControlArray<QLabel> Image1;
    QLabel *Label1 = nullptr;
    QProgressBar *prg = nullptr;
    // "Stop": shown while a page is written that can be stopped; closes the window,
    // which stops the page.
    QPushButton *cmdStop = nullptr;

    // The index of the picture in front.
    int shownPicture() const;

protected:
    void onLoad() override;

private:
    core::pictures::WaitingPictures *m_pictures = nullptr;
};
