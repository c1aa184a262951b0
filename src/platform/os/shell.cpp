#include "shell.h"

#include "datafileguard.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace os {

namespace {

ShellOpenHook &shellOpenHook()
{
    static ShellOpenHook set;
    return set;
}

// Starts xdg-open on the file or address, as the desktop services would, but keeps the
// process so that its exit status is read: the launcher's start alone says nothing of
// whether a program opened the file. The process belongs to no object: it is deleted
// when it ends, and one still running when the program leaves (a launcher that waits
// for the program it started) goes on without it.
bool launch(const QString &launcher, const QUrl &url, const ShellOpenOutcome &outcome)
{
    auto *process = new QProcess;
    process->setProgram(launcher);
    process->setArguments(
        {url.isLocalFile() ? localPathOf(url) : url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, outcome](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (outcome)
                             outcome(status == QProcess::NormalExit && code == 0);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace

bool shellOpen(const QString &pathOrAddress, const ShellOpenOutcome &outcome)
{
    if (pathOrAddress.isEmpty())
        return false;
    bool started = false;
    if (shellOpenHook()) {
        started = shellOpenHook()(pathOrAddress);
    } else {
        const QUrl url =
            QFileInfo::exists(pathOrAddress)
                ? QUrl::fromLocalFile(checkedPath(QFileInfo(pathOrAddress).absoluteFilePath()))
                : QUrl::fromUserInput(pathOrAddress);
        if (!url.isValid())
            return false;
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!launcher.isEmpty())
            return launch(launcher, url, outcome);
        started = QDesktopServices::openUrl(url);
    }
    if (started && outcome)
        outcome(true);
    return started;
}

ShellOpenHook setShellOpenHook(ShellOpenHook replacement)
{
    return std::exchange(shellOpenHook(), std::move(replacement));
}

} // namespace os
