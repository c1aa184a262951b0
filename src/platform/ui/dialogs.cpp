#include "dialogs.h"

#include "dialogscript.h"
#include "filefilter.h"
#include "plaintext.h"
#include "printers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// A prompt that ends a description with its own full stop and then adds one ("read-only." and
// ".") shows a single one where such a doubled stop ends a line; an ellipsis stays as written.
QString withSingleFullStops(const QString &prompt)
{
    static const QRegularExpression doubled(QStringLiteral("(?<=[^.])\\.\\.(?=[\\r\\n]|$)"));
    QString text = prompt;
    return text.replace(doubled, QStringLiteral("."));
}

QString titleOrAppName(const QString &title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// The script's answer; or, on the offscreen platform without a script, a failure;
// or nothing, and the real dialog shows.
std::optional<QVariant> scripted(const ShownDialog &box)
{
    if (DialogScript *script = DialogScript::active()) {
        if (script->takeReal(box))
            return std::nullopt;
        return script->take(box);
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw UnexpectedDialog(QStringLiteral("a dialog \"%1\": \"%2\" was shown without a script")
                                   .arg(box.title, box.text)
                                   .toStdString());
    return std::nullopt;
}

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// A box lives on the stack of the code that asked, a child of the window that was active.
// That window may be unloaded while the box waits for its answer (its own timer, another
// window's step run meanwhile): deleted then, it would take the box with it, and the stack
// would delete it again. The deletion of the window, or of a window holding it, waits
// until the box has returned.
//
// While it waits, the box stays in front of the program's windows: one shown, raised or
// made anew on the screen meanwhile (the main window at the sign-in) would cover it, and
// the program, held by the box, would seem to answer nothing. The box's own windows and
// other dialogs are left as they are.
//
// A box asked in the middle of a long action (a copy's credit offers) shows the normal
// pointer, not the action's hourglass, which comes back as the box returns.
class ParentKeptWhileAsking : public QObject
{
public:
    explicit ParentKeptWhileAsking(QWidget *parent)
    {
        for (QObject *o = parent; o; o = o->parent()) {
            m_kept.emplace_back(o);
            o->installEventFilter(this);
        }
        if (QApplication::overrideCursor()) {
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
            m_pointer = true;
        }
    }
    ~ParentKeptWhileAsking() override
    {
        // Unless the code run while the box asked took the pointers away, or put its own.
        if (m_pointer && QApplication::overrideCursor() &&
            QApplication::overrideCursor()->shape() == Qt::ArrowCursor)
            QApplication::restoreOverrideCursor();
        if (m_asked)
            qApp->removeEventFilter(this);
        for (const QPointer<QObject> &o : m_kept) {
            if (!o)
                continue;
            o->removeEventFilter(this);
            // Posted as deleteLater() posts it (which a later Qt posts once only).
            if (m_held.contains(o.data()))
                QCoreApplication::postEvent(o.data(), new QDeferredDeleteEvent());
        }
    }
    ParentKeptWhileAsking(const ParentKeptWhileAsking &) = delete;
    ParentKeptWhileAsking &operator=(const ParentKeptWhileAsking &) = delete;

    // The box about to be shown, kept in front while it waits.
    void asks(QWidget *box)
    {
        m_box = box;
        m_asked = true;
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DeferredDelete: {
            const bool kept =
                std::any_of(m_kept.begin(), m_kept.end(),
                            [watched](const QPointer<QObject> &o) { return o == watched; });
            if (!kept)
                return false;
            if (!m_held.contains(watched))
                m_held.push_back(watched);
            return true;
        }
        case QEvent::Show:
        case QEvent::ZOrderChange:
        case QEvent::WinIdChange: // its window made anew on the screen, in front
            if (coversTheBox(watched) && !m_frontDue) {
                m_frontDue = true;
                QTimer::singleShot(0, this, [this] {
                    m_frontDue = false;
                    if (m_box && m_box->isVisible())
                        m_box->raise();
                });
            }
            return false;
        default: return false;
        }
    }

private:
    bool coversTheBox(QObject *watched) const
    {
        if (!m_box || !m_box->isVisible() || !watched->isWidgetType())
            return false;
        const auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !window->isVisible())
            return false;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop)
            return false;
        // Another box or dialog asks on its own: neither is put over the other.
        if (qobject_cast<const QDialog *>(window))
            return false;
        for (const QObject *o = window; o; o = o->parent()) {
            if (o == m_box)
                return false; // the box itself, or a window it opened
        }
        return true;
    }

    std::vector<QPointer<QObject>> m_kept;
    QList<QObject *> m_held;
    QPointer<QWidget> m_box;
    bool m_asked = false;
    bool m_frontDue = false;
    bool m_pointer = false;
};

QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

QList<int> buttonResults(int buttons)
{
    switch (buttons) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

QMessageBox::Icon messageIcon(int icon)
{
    switch (icon) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QString fileDialog(DialogKind kind, const QString &title, const QString &filter,
                   const QString &initial)
{
    ShownDialog box;
    box.kind = kind;
    box.title = title;
    box.filter = filter;
    box.initial = initial;
    if (auto answer = scripted(box))
        return answer->toString();

    const QList<FileFilter> filters = FileFilter::parse(filter);
    // The extension of a filter's first pattern "*.ext", or none.
    const auto extensionOf = [](const FileFilter &f) {
        const QString first = f.patterns.value(0);
        return first.startsWith(QLatin1String("*.")) && first.indexOf(QLatin1Char('*'), 1) < 0 &&
                       first.indexOf(QLatin1Char('?')) < 0
                   ? first.mid(2)
                   : QString();
    };
    // A proposed name without the first filter's extension gets it: Qt's save dialog
    // would otherwise take what follows its last dot for an extension and replace it
    // ("Term 1.5 Report" would become "Term 1.htm").
    QString proposed = initial;
    if (kind == DialogKind::SaveFile && !filters.isEmpty() && !initial.isEmpty() &&
        !QFileInfo(initial).isDir() && !filters.first().matches(initial) &&
        !extensionOf(filters.first()).isEmpty())
        proposed += QLatin1Char('.') + extensionOf(filters.first());

    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    QFileDialog dialog(parent, title, proposed);
    kept.asks(&dialog);
    dialog.setAcceptMode(kind == DialogKind::SaveFile ? QFileDialog::AcceptSave
                                                      : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind == DialogKind::SaveFile ? QFileDialog::AnyFile
                                                    : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList qtFilters;
    for (const FileFilter &f : filters)
        qtFilters << f.toQtFilter();
    if (!qtFilters.isEmpty())
        dialog.setNameFilters(qtFilters);
    // A name typed without an extension gets the chosen filter's first one.
    auto updateSuffix = [&dialog, &filters, &qtFilters, &extensionOf](const QString &chosen) {
        const qsizetype i = qtFilters.indexOf(chosen);
        dialog.setDefaultSuffix(i >= 0 ? extensionOf(filters.at(i)) : QString());
    };
    if (kind == DialogKind::SaveFile && !qtFilters.isEmpty()) {
        updateSuffix(qtFilters.first());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, updateSuffix);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

int Dialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    ShownDialog box;
    box.kind = DialogKind::MessageBox;
    box.title = titleOrAppName(title);
    box.text = withSingleFullStops(prompt);
    box.buttons = msgBoxButtons(style);
    box.icon = msgBoxIcon(style);
    box.defaultButton = msgBoxDefaultButton(style);
    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    QMessageBox mb(messageIcon(box.icon), titleAsWritten(box.title), box.text,
                   QMessageBox::NoButton, parent);
    kept.asks(&mb);
    // Prompts quote names and other text from the data file: shown as written, never
    // as markup. The script records the box as it would be shown.
    mb.setTextFormat(Qt::PlainText);
    box.textFormat = mb.textFormat();
    if (auto answer = scripted(box))
        return answer->toInt();

    const QList<int> results = buttonResults(box.buttons);
    for (int r : results)
        mb.addButton(standardButton(r));
    const int defaultIndex = std::min(box.defaultButton, int(results.size())) - 1;
    mb.setDefaultButton(standardButton(results.at(defaultIndex)));
    // Escape answers Cancel where there is one, else closes an OK-only box.
    if (results.contains(vbCancel))
        mb.setEscapeButton(standardButton(vbCancel));
    else if (results.size() == 1)
        mb.setEscapeButton(standardButton(vbOK));
    mb.exec();
    const QAbstractButton *clicked = mb.clickedButton();
    for (int r : results) {
        if (clicked == mb.button(standardButton(r)))
            return r;
    }
    return results.contains(vbCancel) ? int(vbCancel) : results.last();
}

QString Dialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    ShownDialog box;
    box.kind = DialogKind::InputBox;
    box.title = titleOrAppName(title);
    box.text = prompt;
    box.initial = defaultText;
    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    QInputDialog dialog(parent);
    kept.asks(&dialog);
    dialog.setWindowTitle(titleAsWritten(box.title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The prompt shows as written, as a message box's does.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    if (const QLabel *label = dialog.findChild<QLabel *>())
        box.textFormat = label->textFormat();
    if (auto answer = scripted(box))
        return answer->toString();
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString Dialogs::openFile(const QString &title, const QString &filter, const QString &initial)
{
    return fileDialog(DialogKind::OpenFile, title, filter, initial);
}

QStringList Dialogs::openFiles(const QString &title, const QString &filter,
                              const QString &initial)
{
    ShownDialog box;
    box.kind = DialogKind::OpenFiles;
    box.title = title;
    box.filter = filter;
    box.initial = initial;
    if (auto answer = scripted(box))
        return answer->toStringList();

    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    QFileDialog dialog(parent, title, initial);
    kept.asks(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList qtFilters;
    for (const FileFilter &f : FileFilter::parse(filter))
        qtFilters << f.toQtFilter();
    if (!qtFilters.isEmpty())
        dialog.setNameFilters(qtFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString Dialogs::saveFile(const QString &title, const QString &filter, const QString &initial)
{
    return fileDialog(DialogKind::SaveFile, title, filter, initial);
}

QString Dialogs::chooseFolder(const QString &title, const QString &initial)
{
    ShownDialog box;
    box.kind = DialogKind::Folder;
    box.title = title;
    box.initial = initial;
    if (auto answer = scripted(box))
        return answer->toString();
    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    return QFileDialog::getExistingDirectory(parent, title, initial);
}

QString Dialogs::choosePrinter(const QString &title)
{
    ShownDialog box;
    box.kind = DialogKind::Printer;
    box.title = title;
    box.initial = Printers::currentName();
    if (auto answer = scripted(box))
        return answer->toString();
    // The printers by name, "Save as PDF…" among them, starting on the current one.
    const QStringList names = Printers::names();
    bool ok = false;
    QWidget *parent = dialogParent();
    ParentKeptWhileAsking kept(parent);
    const QString chosen = QInputDialog::getItem(
        parent, title.isEmpty() ? QStringLiteral("Print") : title, QStringLiteral("Printer:"),
        names, std::max(0, int(names.indexOf(box.initial))), false, &ok);
    return ok ? chosen : QString();
}

} // namespace ui
