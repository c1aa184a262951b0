#include "shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace os {

namespace {

ShellOpenHook &shellOpenHook()
{
    static ShellOpenHook set;
    return set;
}

} // namespace

bool shellOpen(const QString &pathOrAddress)
{
    if (pathOrAddress.isEmpty())
        return false;
    if (shellOpenHook())
        return shellOpenHook()(pathOrAddress);
    const QUrl url = QFileInfo::exists(pathOrAddress)
                         ? QUrl::fromLocalFile(QFileInfo(pathOrAddress).absoluteFilePath())
                         : QUrl::fromUserInput(pathOrAddress);
    return url.isValid() && QDesktopServices::openUrl(url);
}

ShellOpenHook setShellOpenHook(ShellOpenHook replacement)
{
    return std::exchange(shellOpenHook(), std::move(replacement));
}

} // namespace os
