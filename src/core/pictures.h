#pragma once

#include "platform/ui/controlarray.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QStackedLayout;

// The program's built-in pictures, drawn by the program itself: the start-up
// windows' and the wait windows'.
namespace core::pictures {

// The splash picture: water, the product's name and a line under it.
QPixmap Splash(const QString &productName, const QSize &size = QSize(480, 260));
// The small picture of the progress window.
QPixmap Progress(const QSize &size = QSize(64, 64));
// One of the six pictures of the wait window (index 0 to 5).
QPixmap Waiting(int index, const QSize &size = QSize(64, 64));
// The picture beside the data-file window's buttons.
QPixmap Welcome(const QSize &size = QSize(180, 240));

// The six pictures of a wait window (Waiting 0 to 5), stacked in one place as the
// labels of the window's Image1 array; one of them stands in front.
class WaitingPictures : public QWidget
{
public:
    WaitingPictures(ui::ControlArray<QLabel> &labels, QWidget *parent);
    // Brings one picture, chosen at random, to the front.
    void showOneAtRandom();
    // The index of the picture in front.
    int shown() const;

private:
    ui::ControlArray<QLabel> &m_labels;
    QStackedLayout *m_stack;
};

} // namespace core::pictures
