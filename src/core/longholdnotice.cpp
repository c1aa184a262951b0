#include "longholdnotice.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace core {

namespace {

QPointer<QLabel> &noticeWindow()
{
    static QPointer<QLabel> window;
    return window;
}

} // namespace

void ShowLongHoldNotice(bool held)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    QPointer<QLabel> &window = noticeWindow();
    if (!held) {
        if (window)
            window->hide();
        return;
    }
    if (!window) {
        window = new QLabel(LongHoldNoticeText);
        window->setObjectName(QStringLiteral("LongHoldNotice"));
        window->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setWordWrap(true);
        window->setMargin(12);
        window->setFrameStyle(QFrame::Box | QFrame::Plain);
        window->setAccessibleName(QStringLiteral("Waiting for the data file"));
        window->setFixedWidth(360);
        window->adjustSize();
    }
    if (QWidget *active = QApplication::activeWindow())
        window->move(active->geometry().center() - window->rect().center());
    window->show();
    window->raise();
    // Painted now: the event loop does not run until the wait ends. A wait that ends by
    // taking the file while the backup's mark is still there is not told as ended, so
    // the notice also goes at the event loop's next turn, which comes only after it.
    window->repaint();
    QTimer::singleShot(0, window, [w = window] {
        if (w)
            w->hide();
    });
}

QWidget *LongHoldNoticeWindow()
{
    return noticeWindow();
}

} // namespace core
