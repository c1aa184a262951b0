#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace ui {

enum class DialogKind { MessageBox, InputBox, OpenFile, SaveFile, Folder, Printer, OpenFiles };

// One box as the program showed it.
struct ShownDialog
{
    DialogKind kind = DialogKind::MessageBox;
    QString title;
    QString text;          // the prompt of a message or input box
    int buttons = 0;       // message box: the button group (vbOKOnly ... vbRetryCancel)
    int icon = 0;          // message box: vbCritical, vbQuestion, vbExclamation, vbInformation or 0
    int defaultButton = 1; // message box: 1 to 4
    // Message box: how the box shows its text (plain text: as written, so that a
    // name from the data file holding "<b>" shows those characters).
    Qt::TextFormat textFormat = Qt::AutoText;
    QString filter;        // file dialogs: the filter text as given
    QString initial;       // input box default, file dialogs' starting file or folder
    QVariant answer;       // what the box answered; invalid for an unexpected box
    int transactionLevel = 0; // the data file's transactions open on the program's connection
};

// Raised when a box is shown that the script did not expect.
class UnexpectedDialog : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Scripted dialogs for tests. While an object of this class lives, every box of
// the dialog service takes the next queued answer instead of showing, and is
// recorded. A box with no answer queued for its kind, or a message box answer
// that its buttons do not offer, is a failure: it is recorded and, by default,
// the box raises UnexpectedDialog. In Record mode (for tests that drive a window
// through its event handlers, where an exception cannot pass) the box is answered
// as if cancelled instead (Cancel, else No, else OK; an empty text) and the test
// checks failures(). Scripts nest; the innermost is the active one.
// A box shown while the program's connection has a transaction open (the file's
// lock held while the box waits on the user) is a failure as well, once the data
// layer has given its probe (setTransactionProbe).
class DialogScript
{
public:
    enum class Mode { Throw, Record };

    explicit DialogScript(Mode mode = Mode::Throw);
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Queues the answer of the next message box (vbOK, vbYes ...).
    DialogScript &answer(int msgBoxResult);
    // The same, running `whileShown` when the box takes the answer, as if the user
    // acted elsewhere while the box waited (another connection writing, say).
    DialogScript &answer(int msgBoxResult, std::function<void(const ShownDialog &)> whileShown);
    // Queues the text of the next input box; a null text cancels it.
    DialogScript &input(const QString &text);
    // Queue the path (or printer name) the next dialog of that kind gives;
    // an empty text cancels it.
    DialogScript &openFile(const QString &path);
    DialogScript &saveFile(const QString &path);
    DialogScript &folder(const QString &path);
    DialogScript &printer(const QString &name);
    // The files the next several-files open dialog gives; an empty list cancels it.
    DialogScript &openFiles(const QStringList &paths);
    // The next dialog of that kind shows for real, as it does without a script, and the
    // test works it through its widgets; it is recorded without an answer.
    DialogScript &realDialog(DialogKind kind);

    const QList<ShownDialog> &shown() const { return m_shown; }
    const QStringList &failures() const { return m_failures; }
    // Answers queued and not yet taken.
    int pending() const { return int(m_queue.size()); }

    // The active script, or nullptr.
    static DialogScript *active();
    // The depth of the transactions open on the program's connection; set by the
    // owner of that connection. Without a probe no box counts as inside one.
    static void setTransactionProbe(int (*probe)());
    // How many boxes scripts in Record mode met inside a transaction in this process (the
    // test executables' main fails a run that met any; in Throw mode the box's exception
    // fails its test).
    static int shownInsideTransactions();
    // Records a box and gives its answer; on a failure raises UnexpectedDialog or,
    // in Record mode, gives the cancelling answer.
    QVariant take(ShownDialog box);
    // When the next answer queued is realDialog of the box's kind: records the box, takes
    // that answer and gives true, and the box is shown. Inside a transaction false: the box
    // is taken (and fails) as any other.
    bool takeReal(const ShownDialog &box);

private:
    struct Answer
    {
        DialogKind kind;
        QVariant value;
        std::function<void(const ShownDialog &)> whileShown;
        bool real = false;
    };
    DialogScript &queue(DialogKind kind, const QVariant &value,
                        std::function<void(const ShownDialog &)> whileShown = {});
    QVariant fail(ShownDialog box, const QString &why);

    QList<Answer> m_queue;
    QList<ShownDialog> m_shown;
    QStringList m_failures;
    Mode m_mode;
    DialogScript *m_previous;
};

} // namespace ui
