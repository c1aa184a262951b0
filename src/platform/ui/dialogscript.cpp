/*
 * Answers the program's dialogs from a queue of prepared values. A dialog goes first to
 * takeReal(), which lets it show if the front entry says so, and otherwise to take(), which gives
 * the queued value or hands over to fail(). Only the front of the queue is ever looked at, so
 * answers must be queued in the order the boxes appear. The active script, the transaction probe
 * and the count of boxes met in transactions are shared by the whole process and outlive a single
 * script.
 */
#include "dialogscript.h"

#include "msgbox.h"

namespace ui {

namespace {

// Gives a reference to the static pointer, so that the constructor and destructor can assign
// through it.
DialogScript *&activeScript()
{
    static DialogScript *script = nullptr;
    return script;
}

int (*&transactionProbe())()
{
    static int (*probe)() = nullptr;
    return probe;
}

// Only take() raises this count and nothing resets it, so it adds up over all the scripts of a
// run.
int &insideTransactions()
{
    static int count = 0;
    return count;
}

QString kindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::MessageBox: return QStringLiteral("message box");
    case DialogKind::InputBox: return QStringLiteral("input box");
    case DialogKind::OpenFile: return QStringLiteral("file open dialog");
    case DialogKind::SaveFile: return QStringLiteral("file save dialog");
    case DialogKind::Folder: return QStringLiteral("folder dialog");
    case DialogKind::Printer: return QStringLiteral("printer dialog");
    case DialogKind::OpenFiles: return QStringLiteral("files open dialog");
    }
    return {};
}

// The answers a message box's button group offers.
QList<int> offered(int buttons)
{
    // Must agree with buttonResults() in dialogs.cpp, or a script would refuse an answer that the
    // real box offers. An unknown group counts as OK alone in both.
    switch (buttons) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

// What a box answers when it is closed without a choice.
QVariant cancelAnswer(const ShownDialog &box)
{
    // The caller reads this one with toStringList(), where an empty text would become a list of
    // one entry instead of none.
    if (box.kind == DialogKind::OpenFiles)
        return QStringList();
    if (box.kind != DialogKind::MessageBox)
        return QString();
    const QList<int> answers = offered(box.buttons);
    // Yes/No has no Cancel and so gives No; Abort/Retry/Ignore has none of the three and falls
    // through to its last, Ignore.
    for (int a : {int(vbCancel), int(vbNo), int(vbOK)}) {
        if (answers.contains(a))
            return a;
    }
    return answers.last();
}

} // namespace

DialogScript::DialogScript(Mode mode)
    : m_mode(mode)
    , m_previous(activeScript())
{
    activeScript() = this;
}

DialogScript::~DialogScript()
{
    // Scripts must end in the reverse order of their making. If an outer one ended first, the
    // inner one's end would make the destroyed outer script active again.
    activeScript() = m_previous;
}

DialogScript *DialogScript::active()
{
    return activeScript();
}

void DialogScript::setTransactionProbe(int (*probe)())
{
    transactionProbe() = probe;
}

int DialogScript::shownInsideTransactions()
{
    return insideTransactions();
}

DialogScript &DialogScript::queue(DialogKind kind, const QVariant &value,
                                  std::function<void(const ShownDialog &)> whileShown)
{
    m_queue.append({kind, value, std::move(whileShown)});
    return *this;
}

DialogScript &DialogScript::answer(int msgBoxResult)
{
    return queue(DialogKind::MessageBox, msgBoxResult);
}

DialogScript &DialogScript::answer(int msgBoxResult,
                                   std::function<void(const ShownDialog &)> whileShown)
{
    return queue(DialogKind::MessageBox, msgBoxResult, std::move(whileShown));
}

DialogScript &DialogScript::input(const QString &text)
{
    return queue(DialogKind::InputBox, text);
}

DialogScript &DialogScript::openFile(const QString &path)
{
    return queue(DialogKind::OpenFile, path);
}

DialogScript &DialogScript::saveFile(const QString &path)
{
    return queue(DialogKind::SaveFile, path);
}

DialogScript &DialogScript::folder(const QString &path)
{
    return queue(DialogKind::Folder, path);
}

DialogScript &DialogScript::printer(const QString &name)
{
    return queue(DialogKind::Printer, name);
}

DialogScript &DialogScript::openFiles(const QStringList &paths)
{
    return queue(DialogKind::OpenFiles, paths);
}

DialogScript &DialogScript::realDialog(DialogKind kind)
{
    queue(kind, {});
    m_queue.last().real = true;
    return *this;
}

bool DialogScript::takeReal(const ShownDialog &box)
{
    // Giving false leaves the queue untouched, so that take() then judges the same front entry.
    if (m_queue.isEmpty() || !m_queue.first().real || m_queue.first().kind != box.kind)
        return false;
    // Inside a transaction no box shows for real either: take() records the failure.
    if (int (*probe)() = transactionProbe(); probe && probe() > 0)
        return false;
    m_queue.removeFirst();
    m_shown.append(box);
    return true;
}

QVariant DialogScript::fail(ShownDialog box, const QString &why)
{
    const QString message = QStringLiteral("unexpected %1 \"%2\": \"%3\" (%4)")
                                .arg(kindName(box.kind), box.title, box.text, why);
    // Noted before the throw, so failures() still tells of the box when something catches the
    // exception on the way.
    m_failures.append(message);
    if (m_mode == Mode::Throw) {
        box.answer = QVariant();
        m_shown.append(box);
        throw UnexpectedDialog(message.toStdString());
    }
    box.answer = cancelAnswer(box);
    m_shown.append(box);
    return box.answer;
}

QVariant DialogScript::take(ShownDialog box)
{
    if (int (*probe)() = transactionProbe())
        box.transactionLevel = probe();
    if (box.transactionLevel > 0) {
        // A Throw script's failure fails its test; a Record one's only what checks it.
        if (m_mode == Mode::Record)
            ++insideTransactions();
        return fail(box, QStringLiteral("shown while %1 transaction(s) of the data file were open")
                             .arg(box.transactionLevel));
    }
    if (m_queue.isEmpty())
        return fail(box, QStringLiteral("no answer queued"));
    // A box of the wrong kind leaves the answer queued: a message box meeting an input text fails,
    // and pending() still counts that text.
    if (m_queue.first().kind != box.kind)
        return fail(
            box, QStringLiteral("the next answer is for a %1").arg(kindName(m_queue.first().kind)));
    // Copied out of the queue before use, since whileShown may queue more answers or show further
    // boxes. From here the answer is spent even if refused: vbOK queued for a Yes/No box is gone,
    // and in Record mode the box gives vbNo.
    const Answer next = m_queue.takeFirst();
    const QVariant value = next.value;
    if (box.kind == DialogKind::MessageBox && !offered(box.buttons).contains(value.toInt()))
        return fail(box,
                    QStringLiteral("its buttons do not offer the answer %1").arg(value.toInt()));
    box.answer = value;
    // Recorded before whileShown runs, so boxes shown by that code follow this one in shown().
    m_shown.append(box);
    if (next.whileShown)
        next.whileShown(box);
    return value;
}

} // namespace ui

// For the test executables' main, which reaches it without depending on this library.
extern "C" int ovixBoxesShownInsideTransactions()
{
    return ui::DialogScript::shownInsideTransactions();
}
