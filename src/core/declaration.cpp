#include "declaration.h"

#include "centresettings.h"
#include "errorinfo.h"
#include "textdecode.h"

#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

#include <QFile>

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
    QFile file(os::checkedPath(declarationPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vb::Error(file.error() == QFileDevice::PermissionsError ? vb::err::PermissionDenied
                                                                      : vb::err::PathNotFound);
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\n'), vb::vbCrLf);
    const QByteArray bytes = lines.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw vb::Error(vb::err::PermissionDenied);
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
