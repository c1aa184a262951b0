#pragma once

#include "platform/ui/form.h"

#include <functional>

class QLabel;
class QWidget;

namespace ui {
class Timer;
}

// The splash window: the program starts here. Its load settles the product's
// names, its picture and version, shows itself (painted), saves the print settings
// and starts its timer; when the timer fires the data-file window takes over.
class frmSplash : public ui::Form
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    // The program's current printer; empty when the computer has none. Tests
    // replace it (an empty maker puts the real query back).
    static void setPrinterQuery(std::function<QString()> query);

    QLabel *SplashImage = nullptr;
    QLabel *lblVersion = nullptr;
    ui::Timer *Timer1 = nullptr;

    // "Version " major "." minor "." revision.
    static QString VersionText();

public slots:
    void Timer1_Timer();

protected:
    void onLoad() override;

private:
    void ReadProductInfo();
    void LoadSplashPicture();
    void SavePageSetup();
    void reportError(long number, const QString &description);
};

namespace shell {

// The program's start from its splash on: the splash on the screen first (its first paint
// waited for, a quarter of a second at most, unless it is on the screen already), then, while it stands, what comes before
// the data-file window (the files that ended copies of the program left in the temporary
// folder, the installed application files, the date format), at the event loop's first
// turn, a turn of its own, the web engine's shared graphics context (ui::MakeSharedContext,
// when the program deferred it), and at the next the web engine's browser side
// (ui::HtmlView::startEngine: one call of the engine's, a second or two on a busy machine),
// so that no window that can be clicked waits for them. `step`, when given, hears each step's name as it begins.
void StartBehindSplash(QWidget *splash, const std::function<void(const char *)> &step = {});

} // namespace shell
