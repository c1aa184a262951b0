#include "longholdnotice.h"

#include "platform/ui/events.h"
#include "platform/ui/form.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace core {

namespace {

QPointer<QLabel> &noticeWindow()
{
    static QPointer<QLabel> window;
    return window;
}

// The notice's way out of a wait behind a stopped workstation, shown with that notice only.
QPointer<QPushButton> &stopWaitingButton()
{
    static QPointer<QPushButton> button;
    return button;
}

// The key presses the user meant for the window whose save waits, held back until the wait is
// over (see InputHeldBack).
struct HeldKey
{
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

std::vector<HeldKey> &heldKeys()
{
    static std::vector<HeldKey> keys;
    return keys;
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

// Lets the user's input through to every window but the one whose save waits behind a
// stopped workstation (ui::windowInWork), the notice's button excepted: its typing is held back
// and goes to it once the wait is over, nothing of it lost; its clicks, wheel and shortcuts go
// nowhere, so that nothing of its own begins in the middle of its save.
class InputHeldBack : public QObject
{
public:
    InputHeldBack() { qApp->installEventFilter(this); }
    ~InputHeldBack() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease ||
                         type == QEvent::InputMethod;
        const bool other = type == QEvent::MouseButtonPress ||
                           type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick || type == QEvent::Wheel ||
                           type == QEvent::ContextMenu || type == QEvent::Shortcut ||
                           type == QEvent::TouchBegin || type == QEvent::TouchUpdate ||
                           type == QEvent::TouchEnd;
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *waiting = ui::windowInWork();
        if ((!key && !other) || !widget || !waiting ||
            (widget != waiting && !waiting->isAncestorOf(widget)))
            return false;
        if (QWidget *notice = noticeWindow(); notice && (widget == notice || notice->isAncestorOf(widget)))
            return false;
        if (key)
            heldKeys().push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
};

// The typing held back goes to its boxes, in its order, once nothing waits below (no box of
// a refusal open over it).
void sendHeldKeys()
{
    if (heldKeys().empty())
        return;
    // From the event loop's next turn: the wait's own statement returns first, and a box that
    // tells its refusal is answered before.
    QTimer::singleShot(0, qApp, [] {
        ui::whenOutOfWork([] {
            for (HeldKey &held : std::exchange(heldKeys(), {})) {
                if (held.receiver)
                    QCoreApplication::postEvent(held.receiver, held.event.release());
            }
        });
    });
}

// The window whose save waits: the one the user works in as the wait begins (its own window of
// the main window's, not the main window).
QWidget *workingWindow()
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QApplication::activeWindow();
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *form = qobject_cast<ui::Form *>(p))
            return form->frame();
    }
    return w->window();
}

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

void showNotice(bool held, const QString &text, bool stopWaiting = false)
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
        auto *button = new QPushButton(QStringLiteral("Stop Waiting"), window);
        button->setObjectName(QStringLiteral("cmdStopWaiting"));
        button->adjustSize();
        button->hide();
        // The wait ends as refused once this answer has returned, and so does every wait of
        // what the user began (an open's next statements), until it is over; the save's window
        // tells it.
        QObject::connect(button, &QPushButton::clicked, button, [button] {
            button->setEnabled(false);
            jet::detail::giveUpStoppedWait();
            ui::whenOutOfWork([] { jet::detail::forgetGivenUp(); });
        });
        stopWaitingButton() = button;
    } else if (window->parentWidget() != host) {
        window->setParent(host);
    }
    QPushButton *button = stopWaitingButton();
    const int room = stopWaiting && button ? button->height() + 12 : 0;
    if (window->text() != text || window->contentsMargins().bottom() != room) {
        window->setText(text);
        window->setContentsMargins(0, 0, 0, room);
        window->adjustSize();
    }
    if (button) {
        button->setEnabled(true);
        button->move(window->width() - button->width() - 12,
                     window->height() - button->height() - 12);
        button->setVisible(stopWaiting);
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
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    if (stopped) {
        if (!ui::windowInWork())
            ui::setWindowInWork(workingWindow());
    } else {
        ui::setWindowInWork(nullptr);
        sendHeldKeys();
    }
    showNotice(stopped, StoppedSaveNoticeText(workstation), true);
}

void AnswerWhileStoppedSaveWaits()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    {
        TimersHeldBack timers;
        const QScopedValueRollback<bool> answering(answeringInWait(), true);
        if (ui::windowInWork()) {
            InputHeldBack input;
            ui::answerInsideEngineWorkWithInput();
        } else {
            ui::answerInsideEngineWork();
        }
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
