#include "longholdnotice.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThread>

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
    // Painted now: the event loop does not run until the wait ends.
    window->repaint();
}

QWidget *LongHoldNoticeWindow()
{
    return noticeWindow();
}

} // namespace core
