#include "form.h"

#include "buttons.h"
#include "controlarray.h"
#include "datepicker.h"
#include "events.h"
#include "forms.h"
#include "longaction.h"
#include "mdihost.h"
#include "plaintext.h"
#include "timer.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <utility>

namespace ui {

namespace {

// A window standing on its own is announced as a window, or as a dialog when it is one;
// inside the MDI area its frame is the window and the form its client.
class FormAccessible : public QAccessibleWidget
{
public:
    explicit FormAccessible(QWidget *form)
        : QAccessibleWidget(form, QAccessible::Client)
    {}
    QAccessible::Role role() const override
    {
        if (!widget()->isWindow())
            return QAccessible::Client;
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = shownTitle(widget()->windowTitle());
        return s;
    }
};

QAccessibleInterface *formAccessible(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<Form *>(object))
        return new FormAccessible(form);
    return nullptr;
}

// A control of the window that Tab reaches: its own (not a window's inside it), shown,
// enabled and taking the focus by Tab.
bool reachedByTab(QWidget *w, Form *window)
{
    return w && w != window && window->isAncestorOf(w) && keyWindowOf(w) == window &&
           w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The MDI area gives a window it brings to the front the focus of the first control in its
// Tab chain, hidden or disabled as that may be (a box kept hidden for the code, a button
// enabled later): no control then has the focus, and the next Tab goes to the window
// behind. The focus goes to the first control Tab reaches instead, unless the window
// already holds it in a control that can take it.
void focusFirstControl(Form *window)
{
    QWidget *held = window->window()->focusWidget();
    if (held && window->isAncestorOf(held) && held->isVisible() && held->isEnabled())
        return;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (reachedByTab(w, window)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

} // namespace

Form::Form(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(formAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Made with the application object; a window's being made keeps the rule in every
    // program that has windows.
    showTipsAsWritten();
}

Form::~Form()
{
    Forms::remove(this);
}

QString Form::name() const
{
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

void Form::load()
{
    // A window unloaded while its own code still runs (see unload) is not loaded again.
    if (m_loaded || m_unloading)
        return;
    m_loaded = true;
    Forms::add(this);
    onLoad();
}

void Form::showForm()
{
    load();
    if (m_unloading)
        return;
    QMdiArea *area = MdiHost::area();
    if (m_mdiChild && area) {
        if (!m_subWindow) {
            // A window placed without a layout has no size of its own to offer its frame
            // (which would open as a bare title bar): the frame takes the size the window
            // gave itself before it was attached. So does one laid out that gave itself a
            // size, at least the least its layout needs: its frame would otherwise open at
            // the layout's least size, its lists and grids cut to that. The size its
            // layout would like (boxes of several lines ask for room) is not taken over
            // the code's: it made the employee and user windows taller than the area.
            const bool sized = testAttribute(Qt::WA_Resized);
            const QSize least = minimumSizeHint();
            const QSize own = least.isValid() ? size().expandedTo(least) : size();
            m_subWindow = MdiHost::attach(this);
            if (sized)
                frameAround(own);
        }
        const bool first = !m_subWindow->isVisible();
        m_subWindow->show();
        show();
        if (first)
            keepInArea(area);
        area->setActiveSubWindow(m_subWindow);
        focusFirstControl(this);
    } else {
        show();
        raise();
        activateWindow();
    }
}

void Form::hideForm()
{
    frame()->hide();
}

bool Form::unload(CloseReason reason)
{
    if (m_unloading)
        return true;
    // The window's own code waits inside the data engine's work, which lets the program
    // answer: it goes once that work has returned.
    if (answeringInsideEngineWork() && inWork()) {
        whenOutOfWork([form = QPointer<Form>(this), reason] {
            if (form && form->isLoaded())
                form->unload(reason);
        });
        return false;
    }
    if (m_action) {
        const bool first = !m_closeHeld;
        m_closeHeld = true;
        m_heldCloseReason = reason;
        if (first)
            m_action->stopAsked();
        return false;
    }
    bool cancel = false;
    if (!m_queried) {
        // What was typed into a date picker and not yet read is read first, so that a save
        // the window makes as it is asked takes it (a close box, a menu, a key leave the
        // focus where it is); one that is no date is told and the window stays.
        if (!DatePicker::takeTypingIn(this))
            return false;
        onQueryUnload(reason, cancel);
    }
    m_queried = false;
    if (cancel)
        return false;
    onUnload(reason, cancel);
    if (cancel)
        return false;
    m_unloading = true;
    Forms::remove(this);
    m_loaded = false;
    emit unloaded();
    QWidget *f = frame();
    f->hide();
    // Its timers stop: an unloaded window runs nothing of its own.
    for (Timer *timer : f->findChildren<Timer *>())
        timer->setEnabled(false);
    // Closed while a step lets the event queue run (a load answering between its reads, a box,
    // a wait), the window may be the one whose code is below that step: it is freed once the
    // step has returned, never under its own code.
    whenOutOfWork([frame = QPointer<QWidget>(f)] {
        if (frame)
            frame->deleteLater();
    });
    return true;
}

bool Form::inWork()
{
    QWidget *window = windowInWork();
    QWidget *own = frame();
    return window && (window == own || window == this || own->isAncestorOf(window) ||
                      window->isAncestorOf(own));
}

bool Form::queryUnload(CloseReason reason)
{
    if (m_unloading)
        return true;
    if (m_action)
        return false;
    if (!DatePicker::takeTypingIn(this))
        return false;
    bool cancel = false;
    onQueryUnload(reason, cancel);
    m_queried = !cancel;
    return !cancel;
}

QString Form::recordId() const
{
    for (const QWidget *w : findChildren<QWidget *>(QStringLiteral("txtField"))) {
        if (controlIndex(w) == 0)
            return w->property("text").toString();
    }
    return {};
}

QWidget *Form::frame()
{
    if (m_subWindow)
        return m_subWindow;
    return this;
}

void Form::frameAround(const QSize &client)
{
    // The frame's own parts (title bar, borders) are what it adds to its client.
    m_subWindow->resize(client);
    if (QLayout *l = m_subWindow->layout())
        l->activate();
    const QSize extra = m_subWindow->size() - size();
    m_subWindow->resize((client + extra).expandedTo(m_subWindow->minimumSizeHint()));
    if (QLayout *l = m_subWindow->layout())
        l->activate();
}

void Form::resizeClient(const QSize &client)
{
    if (m_subWindow)
        frameAround(client);
    resize(client);
}

bool Form::placedByArea()
{
    QWidget *f = frame();
    if (f == this)
        return false;
    const QMdiArea *area = m_subWindow->mdiArea();
    const QMdiSubWindow *active = area ? area->activeSubWindow() : nullptr;
    return f->isMaximized() || f->isMinimized() || (active && active->isMaximized());
}

void Form::keepInArea(const QMdiArea *area)
{
    // The area places a new window where it overlaps the others least, which may run past
    // its edges (its Cancel button out of sight, reached by the area's scroll bars): one that
    // fits is moved in as little as it takes; a larger one shows its top left corner.
    if (placedByArea())
        return;
    const QRect room = area->viewport()->rect();
    QRect placed = m_subWindow->geometry();
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    placed.moveTopLeft(QPoint(std::max(placed.left(), 0), std::max(placed.top(), 0)));
    if (placed.topLeft() != m_subWindow->pos())
        m_subWindow->move(placed.topLeft());
}

void Form::moveFrame(const QPoint &to)
{
    if (!placedByArea())
        frame()->move(to);
}

void Form::fitFrame()
{
    if (!m_subWindow)
        return;
    if (QLayout *l = layout())
        l->activate();
    const QSize least = m_subWindow->minimumSizeHint();
    QSize size = m_subWindow->size().expandedTo(least);
    if (minimumHeight() == maximumHeight())
        size.setHeight(least.height());
    if (minimumWidth() == maximumWidth())
        size.setWidth(least.width());
    m_subWindow->resize(size);
}

void Form::onQueryUnload(CloseReason, bool &)
{}

void Form::onUnload(CloseReason, bool &)
{}

void Form::closeEvent(QCloseEvent *event)
{
    // Asked (by the window system) while the program answers from inside the data engine's
    // work: the window may be the one whose statement is under way, and closing could not
    // read the file. Asked again once the work has returned.
    if (!m_unloading && answeringInsideEngineWork()) {
        event->ignore();
        whenOutOfWork([form = QPointer<Form>(this)] {
            if (form && form->isLoaded())
                form->close();
        });
        return;
    }
    if (m_unloading || unload(CloseReason::ControlMenu))
        event->accept();
    else
        event->ignore();
}

bool Form::event(QEvent *event)
{
    // Windows inside the MDI area are told of activation by the MDI host.
    if (event->type() == QEvent::WindowActivate && !m_subWindow && isWindow())
        activated();
    return QWidget::event(event);
}

void Form::activated()
{
    if (!answeringInsideEngineWork()) {
        onActivate();
        return;
    }
    if (std::exchange(m_activationHeld, true))
        return;
    whenOutOfWork([form = QPointer<Form>(this)] {
        if (!form)
            return;
        form->m_activationHeld = false;
        if (form->isLoaded())
            form->onActivate();
    });
}

void Form::setDefaultButton(QPushButton *button)
{
    if (m_defaultButton && m_defaultButton != button)
        m_defaultButton->setDefault(false);
    for (QPushButton *other : findChildren<QPushButton *>())
        if (other != button && other->isDefault() && keyWindowOf(other) == this)
            other->setDefault(false);
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

QPushButton *Form::defaultButton() const
{
    return m_defaultButton;
}

void Form::setCancelButton(QAbstractButton *button)
{
    m_cancelButton = button;
}

QString Form::caption() const
{
    return shownTitle(windowTitle());
}

void Form::setCaption(const QString &text)
{
    setWindowTitle(titleAsWritten(text));
}

QAbstractButton *Form::cancelButton() const
{
    return m_cancelButton;
}

void Form::setCancelByCaption(bool on)
{
    m_cancelByCaption = on;
}

namespace {

// An editable box of several lines: it keeps Enter for its line breaks, and Escape
// there presses nothing, so that the typing in it is never thrown away by a key.
bool keepsEnter(const QWidget *focus)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(focus))
        return !edit->isReadOnly();
    return false;
}

// The box of several lines whose viewport has the focus is the box itself.
QWidget *focusBox(QWidget *focus)
{
    if (focus && focus->parentWidget() &&
        (qobject_cast<QTextEdit *>(focus->parentWidget()) ||
         qobject_cast<QPlainTextEdit *>(focus->parentWidget())))
        return focus->parentWidget();
    return focus;
}

bool usable(const QWidget *button, const QWidget *window)
{
    return button && button->isVisibleTo(window) && button->isEnabled();
}

// The window's own push button captioned "Cancel": a usable one first, else a shown one
// (disabled: Escape does nothing then); nullptr when it has none.
QAbstractButton *captionedCancelOf(Form *window)
{
    QAbstractButton *shown = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        QString caption = button->text();
        caption.remove(QLatin1Char('&'));
        if (caption != QLatin1String("Cancel") || keyWindowOf(button) != window)
            continue;
        if (usable(button, window))
            return button;
        if (!shown && button->isVisibleTo(window))
            shown = button;
    }
    return shown;
}

} // namespace

QAbstractButton *Form::escapeButton()
{
    if (m_cancelButton || !m_cancelByCaption)
        return m_cancelButton;
    return captionedCancelOf(this);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    const bool escape = key == Qt::Key_Escape && mods == Qt::NoModifier;
    // A key typed in a window inside this one (the main window's MDI area) that that window
    // left alone presses nothing here: each window answers Enter and Escape for itself.
    if ((enter || escape) && focusWidget() && keyWindowOf(focusBox(focusWidget())) != this) {
        event->accept();
        return;
    }
    if (enter) {
        QWidget *focus = focusBox(focusWidget());
        if (focus && focus != this && isAncestorOf(focus)) {
            if (keepsEnter(focus)) {
                QWidget::keyPressEvent(event);
                return;
            }
            if (auto *button = qobject_cast<QPushButton *>(focus)) {
                if (usable(button, this))
                    button->click();
                event->accept();
                return;
            }
        }
        if (QPushButton *button = defaultButtonOf(this)) {
            button->click();
            event->accept();
            return;
        }
        if (m_defaultButton) {
            event->accept(); // a disabled or hidden default button does nothing
            return;
        }
    } else if (escape) {
        QWidget *focus = focusBox(focusWidget());
        if (focus && focus != this && isAncestorOf(focus) && keepsEnter(focus)) {
            event->accept();
            return;
        }
        if (QAbstractButton *button = escapeButton()) {
            if (usable(button, this))
                button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace ui
