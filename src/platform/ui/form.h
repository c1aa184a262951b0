#pragma once

#include "closereason.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;

namespace ui {
class LongAction;

// The base of every window. A window is loaded once (registered with Forms and
// its onLoad step run), shown modeless inside the main window's MDI area or as a
// window of its own, hidden, and unloaded: the query-unload and unload steps may
// cancel; otherwise it leaves the registry and is destroyed (deleteLater).
class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // The window's name: its object name when set, otherwise its class name
    // ("frmViewClass"). Several instances of a class share the name.
    QString name() const;
    // The window's title, shown as written ("[*]" in it too, which Qt would take for the
    // place of its changed mark).
    QString caption() const;
    void setCaption(const QString &text);

    // Whether the window shows inside the MDI area (the default) or on its own.
    bool isMdiChild() const { return m_mdiChild; }
    void setMdiChild(bool mdiChild) { m_mdiChild = mdiChild; }

    bool isLoaded() const { return m_loaded; }
    // Registers the window and runs its load step, once; never for a window unloaded.
    void load();
    // Loads when needed and shows the window modeless, brought to the front.
    void showForm();
    void hideForm();
    // Reads the typing pending in its date pickers first (DatePicker::takeTypingIn: one that
    // is no date is told and the window stays, false), then runs the query-unload and unload
    // steps with the reason; when neither cancels, the window leaves the registry and is
    // destroyed (once the step that let the event queue run, if any, has returned: see
    // whenOutOfWork). Gives false when cancelled.
    // While a long action of the window runs (LongAction) the close is held instead:
    // the action is told to stop and the window unloads once it has ended (false).
    bool unload(CloseReason reason = CloseReason::Code);
    // The first half of closing several windows together (Forms::unloadTogether): runs
    // the query-unload step alone (after the typing pending in its date pickers, as unload
    // reads it), so that every window is asked before any goes. True when the window lets
    // go; its next unload then asks no more, unless the close is given up (forgetQuery). A
    // window running a long action refuses.
    bool queryUnload(CloseReason reason);
    // The close the window let go of was given up: its next unload asks again.
    void forgetQuery() { m_queried = false; }

    // The record ID kept in txtField[0] (the text of the child named "txtField"
    // whose index is 0); empty when the window has none.
    QString recordId() const;

    // The widget that frames the window on screen: its MDI subwindow, or itself.
    QWidget *frame();
    // After the window changed its size limits while shown (a part shown or hidden),
    // its MDI frame takes them: it grows to show the window whole, and follows a fixed
    // height or width. A window on its own follows them by itself.
    void fitFrame();
    // Gives the window that size, its MDI frame growing or shrinking with it, as a window on
    // its own does when resized.
    void resizeClient(const QSize &client);
    // Whether the main window's area places the window's frame itself: it shows it maximized
    // or minimized, or it comes up while the area's window in front is maximized (the area
    // shows it maximized in its turn). Such a frame is to be left where the area keeps it:
    // moved from there, a maximized one set the area's scroll bars coming and going without end.
    bool placedByArea();
    // Moves the window's frame to that place, unless the area places it (placedByArea).
    void moveFrame(const QPoint &to);

    // The window's default and cancel buttons. Enter anywhere in the window presses the
    // default button, unless the focus is on another push button (which Enter presses)
    // or in an editable box of several lines (which keeps Enter for its line breaks);
    // Escape presses the cancel button, except in an editable box of several lines (the
    // typing there is not thrown away by a key). A button that is hidden or disabled (a long
    // action disables them) does nothing. nullptr takes the button away. The default
    // button is drawn as such; a button made default by setDefault(true) counts as the
    // default when none was set. Only the window's own buttons count: a window in the
    // main window's MDI area answers its keys itself, and what it leaves alone presses
    // nothing of the main window's or of another window's.
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const;
    void setCancelButton(QAbstractButton *button);
    QAbstractButton *cancelButton() const;
    // Without a cancel button, Escape presses the window's own push button captioned
    // "Cancel". A window holding a typed record, whose Cancel throws the typing away, or
    // whose "Cancel" cancels an entry rather than the window, turns that off.
    void setCancelByCaption(bool on);

signals:
    void unloaded();

protected:
    virtual void onLoad() {}
    virtual void onActivate() {}
    virtual void onQueryUnload(CloseReason reason, bool &cancel);
    virtual void onUnload(CloseReason reason, bool &cancel);

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class MdiHost;
    friend class LongAction;
    // The window comes in front (the window system's activation, the MDI area's): its
    // activation step runs. Come while the program answers from inside the data engine's
    // work, it runs once that work has returned, once however often the window came in front
    // meanwhile: a statement begun there is refused (the engine's connection is in the
    // middle of one), and the step reads the file (a list read again).
    void activated();
    // What Escape presses: the cancel button, else a "Cancel" of the window's own.
    QAbstractButton *escapeButton();
    // Sizes the MDI frame so that the window inside it is client large.
    // A window the area has just shown, moved inside its visible part where it fits.
    void keepInArea(const QMdiArea *area);
    void frameAround(const QSize &client);
    // Whether it is, or holds, the window whose own code waits inside the data engine's work
    // (windowInWork, events.h).
    bool inWork();

    bool m_mdiChild = true;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_queried = false; // asked by queryUnload, and let go
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
    bool m_cancelByCaption = true;
    LongAction *m_action = nullptr;
    bool m_closeHeld = false;
    bool m_activationHeld = false;
    CloseReason m_heldCloseReason = CloseReason::Code;
};

} // namespace ui
