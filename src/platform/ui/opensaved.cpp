#include "opensaved.h"

#include "dialogs.h"
#include "hourglass.h"
#include "msgbox.h"
#include "platform/os/shell.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

#include <QDir>

namespace ui {

QString SavedFileNotOpenedText(const QString &path)
{
    return QStringLiteral("The file could not be opened. (Err#") +
           QString::number(vb::err::CannotCreateObject) +
           QStringLiteral(" - No program could be started to open it)") + vb::vbCrLf +
           QStringLiteral("It was saved to ") + QDir::toNativeSeparators(path);
}

bool OpenSavedFile(const QString &path)
{
    // The desktop's launcher may say only later that no program opened the file: it is
    // told then, as a launch refused at once is told now.
    const auto tell = [path] {
        Dialogs::msgBox(SavedFileNotOpenedText(path), vbOKOnly | vbExclamation,
                        QStringLiteral("Oops!"));
    };
    if (os::shellOpen(path, [tell](bool opened) {
            if (!opened)
                tell();
        }))
        return true;
    Hourglass::reset();
    tell();
    return false;
}

} // namespace ui
