#include "declaration.h"

#include "centresettings.h"
#include "errorinfo.h"
#include "textdecode.h"

#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Module2 {

namespace {

QString declarationPath()
{
    return os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                             QStringLiteral("DetailsDeclaration.txt"));
}

} // namespace

QString LoadDeclarationText()
{
    try {
        const QString folder = Global::CentreSettings().DataFilesDirectory();
        if (folder.isEmpty())
            return {};
        QFile file(os::checkedPath(declarationPath()));
        // ReadWrite creates the missing file, empty.
        if (!file.exists() ? !file.open(QIODevice::ReadWrite) : !file.open(QIODevice::ReadOnly))
            return {};
        return core::DecodeText(file.readAll());
    } catch (...) {
        return {};
    }
}

void WriteDeclarationFile(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\n'), vb::vbCrLf);
    // Whole at its name after any power cut: the old text or the new one, never a part.
    const QString path = declarationPath();
    QString why;
    if (!os::writeWholeFile(path, lines.toUtf8(), &why)) {
        if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir())
            throw vb::FolderNotFound(folder, os::Folders::whyMissing(folder));
        // A full disk is not a refusal: the file is named with the system's reason.
        throw vb::FileNotWritten(path, why);
    }
}

bool SaveDeclarationText(const QString &text)
{
    try {
        WriteDeclarationFile(text.isEmpty() ? QStringLiteral(" ") : text);
        return true;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when saving the declaraton to file.") + vb::vbCrLf +
                QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
                e.description + QLatin1Char('.'),
            ui::vbExclamation, QStringLiteral("Save Error"));
        return false;
    }
}

} // namespace Module2
