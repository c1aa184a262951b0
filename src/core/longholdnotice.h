#pragma once

#include "platform/jet/busywait.h"

#include <QString>

class QWidget;

// What the user sees while a save or an open of this workstation waits for another
// workstation's backup to let go of the data file (the backup's last pass holds it), or
// for a long save or read of another workstation that keeps going (one over a slow link).
namespace core {

inline const QString LongHoldNoticeText =
    QStringLiteral("A backup on another workstation is finishing with the data file. Your work "
                   "goes on as soon as it is done.");
inline const QString SaveHoldNoticeText =
    QStringLiteral("Another workstation is still saving to the data file. Your work goes on as "
                   "soon as it is done.");
inline const QString ReadHoldNoticeText =
    QStringLiteral("Another workstation is still reading the data file. Your work goes on as "
                   "soon as it is done.");

// What the user sees while a save waits for another workstation that stopped in the
// middle of its save (`workstation` its name; empty when unknown).
QString StoppedSaveNoticeText(const QString &workstation);

// Shows (true) or hides (false) the notice in a small window of its own, painted at
// once: the wait runs inside the data engine on the window thread, so nothing else is
// run meanwhile (but for a wait behind a stopped save, AnswerWhileStoppedSaveWaits). `kind`: whose the hold is (a backup's, another workstation's save or
// read). Called from another thread, it does nothing. Installed as the data engine's
// long-hold notice when the program's connection is made.
void ShowLongHoldNotice(bool held, jet::detail::HoldKind kind = jet::detail::HoldKind::Backup);
// The same for a wait behind a workstation that stopped in the middle of its save: its
// name, that nothing typed is lost, and that the save goes through once it goes on or is
// closed, with the "Stop Waiting" button. Installed as the data engine's stopped-save notice
// with the other.
void ShowStoppedSaveNotice(bool stopped, const QString &workstation);

// Inside a wait behind a workstation that stopped in the middle of its save, now and then:
// the program paints and answers its window system and the user's input, but for the window
// whose save waits (the one worked in as the notice came), whose typing is held back until the
// wait is over and whose clicks go nowhere; timers are held back too, and the notice stays
// with its "Stop Waiting" button, which gives the wait up (jet::detail::giveUpStoppedWait): the
// save is refused as the file locked, told by its window, and what was typed stays. A
// statement begun from there is refused as locked, and the window whose save waits does not go
// until the wait has returned (ui::windowInWork). Installed as the data engine's answer in
// such a wait with the notices, and as its answer while a request crosses a slow link, where
// no stopped notice is shown and the user's input waits for the request (ui::answerWhileWorking).
// Called from another thread, it does nothing.
void AnswerWhileStoppedSaveWaits();

// Whether the program answers just now from inside a wait or a statement of the data engine
// (AnswerWhileStoppedSaveWaits): what runs meanwhile may begin no statement (it would be
// refused as locked), so work that reads the file waits for a later turn of the event loop.
bool AnsweringInsideTheEngine();

// The notice's window while it exists (tests).
QWidget *LongHoldNoticeWindow();

} // namespace core
