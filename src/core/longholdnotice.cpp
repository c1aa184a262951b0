#include "longholdnotice.h"

#include "platform/ui/events.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

namespace core {

namespace {

QPointer<QLabel> &noticeWindow()
{
    static QPointer<QLabel> window;
    return window;
}

// True while a wait lets the program answer (AnswerWhileStoppedSaveWaits).
bool &answeringInWait()
{
    static bool answering = false;
    return answering;
}

// The notice goes at the event loop's next turn, which comes only after the wait: not at a
// turn inside the wait, which asks for it again.
void hideAtNextTurn(QLabel *window)
{
    QTimer::singleShot(0, window, [w = QPointer<QLabel>(window)] {
        if (w && !answeringInWait())
            w->hide();
    });
}

// Holds back timers' events while it is installed: a window's timer (a list's refresh) would
// run a statement in the middle of the waiting one. A timer that has not fired stays due and
// fires once the queue turns again after the wait. A timer event posted rather than timed (the
// web engine asks for its next step so) is never sent again: it is posted again as the hold
// ends, else the engine would wait for its next timer, up to a minute, with every page on its
// way.
class TimersHeldBack : public QObject
{
public:
    TimersHeldBack() { qApp->installEventFilter(this); }
    ~TimersHeldBack() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QObject> &receiver : std::as_const(m_posted)) {
            if (receiver)
                QCoreApplication::postEvent(receiver, new QTimerEvent(0));
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        if (static_cast<QTimerEvent *>(event)->timerId() == 0 &&
            std::none_of(m_posted.cbegin(), m_posted.cend(),
                         [watched](const QPointer<QObject> &p) { return p == watched; }))
            m_posted.append(watched);
        return true;
    }

private:
    QList<QPointer<QObject>> m_posted;
};

// The window the notice is drawn in: the active one, else the first one shown. A window
// already on the screen takes a painting at once; a new window of its own would show
// nothing until the event loop handled its first exposure, which the wait holds back.
// Never the notice itself, shown as a window of its own while nothing else was on the
// screen: put inside itself it would be its own parent.
QWidget *noticeHost()
{
    const QWidget *notice = noticeWindow();
    if (QWidget *active = QApplication::activeWindow(); active && active != notice)
        return active;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != notice && w->isVisible() && !w->isMinimized())
            return w;
    }
    return nullptr;
}

void showNotice(bool held, const QString &text)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    QPointer<QLabel> &window = noticeWindow();
    if (!held) {
        if (window)
            window->hide();
        return;
    }
    QWidget *host = noticeHost();
    if (!window) {
        window = new QLabel(host);
        window->setObjectName(QStringLiteral("LongHoldNotice"));
        // A workstation's name comes from the data file: plain text, never markup.
        window->setTextFormat(Qt::PlainText);
        window->setWordWrap(true);
        window->setMargin(12);
        window->setFrameStyle(QFrame::Box | QFrame::Plain);
        window->setAutoFillBackground(true);
        window->setAccessibleName(QStringLiteral("Waiting for the data file"));
        window->setFixedWidth(360);
        window->adjustSize();
    } else if (window->parentWidget() != host) {
        window->setParent(host);
    }
    if (window->text() != text) {
        window->setText(text);
        window->adjustSize();
    }
    if (!host) // nothing on the screen yet: a window of its own
        window->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    else
        window->move(host->rect().center() - window->rect().center());
    window->show();
    window->raise();
    // Painted now: the event loop does not run until the wait ends. A wait that ends by
    // taking the file while the backup's mark is still there is not told as ended, so
    // the notice also goes at the event loop's next turn, which comes only after it.
    window->repaint();
    hideAtNextTurn(window);
}

} // namespace

void ShowLongHoldNotice(bool held, jet::detail::HoldKind kind)
{
    using jet::detail::HoldKind;
    showNotice(held, kind == HoldKind::Save   ? SaveHoldNoticeText
                     : kind == HoldKind::Read ? ReadHoldNoticeText
                                              : LongHoldNoticeText);
}

QString StoppedSaveNoticeText(const QString &workstation)
{
    const QString who = workstation.trimmed().isEmpty()
                            ? QStringLiteral("Another workstation")
                            : QStringLiteral("The workstation \"%1\"").arg(workstation.trimmed());
    return who + QStringLiteral(" stopped in the middle of a save and still holds the data file. "
                                "What you have typed is kept: your save goes through as soon as "
                                "that workstation goes on or its program is closed.");
}

void ShowStoppedSaveNotice(bool stopped, const QString &workstation)
{
    showNotice(stopped, StoppedSaveNoticeText(workstation));
}

void AnswerWhileStoppedSaveWaits()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    {
        TimersHeldBack timers;
        const QScopedValueRollback<bool> answering(answeringInWait(), true);
        ui::answerInsideEngineWork();
    }
    if (QLabel *window = noticeWindow(); window && window->isVisible())
        hideAtNextTurn(window);
}

bool AnsweringInsideTheEngine()
{
    return answeringInWait();
}

QWidget *LongHoldNoticeWindow()
{
    return noticeWindow();
}

} // namespace core
