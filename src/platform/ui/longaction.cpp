#include "longaction.h"

#include "events.h"
#include "form.h"

#include <QPushButton>

namespace ui {

LongAction::LongAction(Form *window)
    : m_window(window)
{
    // A window already closed (its deletion pending) starts nothing: a press queued
    // behind the action that closed it arrives after it.
    if (!window || window->m_action || window->m_unloading)
        return;
    m_started = true;
    m_sinceTurn.start();
    window->m_action = this;
    window->m_closeHeld = false;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        disable(button);
}

void LongAction::disable(QWidget *control)
{
    if (!m_started || !control || !control->isEnabled())
        return;
    control->setEnabled(false);
    m_disabled << control;
}

void LongAction::keep(QWidget *control)
{
    if (m_disabled.removeAll(control) > 0)
        control->setEnabled(true);
}

void LongAction::stopAsked()
{
    if (m_onStop)
        m_onStop();
}

LongAction::~LongAction()
{
    if (!m_started || !m_window)
        return;
    Form *window = m_window;
    window->m_action = nullptr;
    for (const QPointer<QWidget> &control : std::as_const(m_disabled))
        if (control)
            control->setEnabled(true);
    if (window->m_closeHeld) {
        window->m_closeHeld = false;
        window->unload(window->m_heldCloseReason);
    }
}

bool LongAction::stopRequested() const
{
    return !m_window || (m_started && m_window->m_closeHeld);
}

void LongAction::checkStop() const
{
    if (stopRequested())
        throw ActionStopped();
}

namespace {
int stepEvery = 50;
}

int LongAction::stepMs()
{
    return stepEvery;
}

void LongAction::setStepMs(int ms)
{
    stepEvery = ms;
}

void LongAction::step()
{
    if (!m_sinceTurn.isValid())
        m_sinceTurn.start();
    if (m_sinceTurn.elapsed() >= stepEvery) {
        doEvents();
        m_sinceTurn.start();
    }
    checkStop();
}

bool LongAction::isRunning(const Form *window)
{
    return window && window->m_action;
}

} // namespace ui
