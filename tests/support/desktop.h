#pragma once

#include "platform/os/shell.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/opensaved.h"
#include "tempdir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace ovix::test {

// The desktop as a test has it while the object lives: os::shellOpen notes each path
// it is given and opens it or, with opens false, fails as on a desktop that has no
// program for the file. The desktop is put back when the object goes.
class Desktop
{
public:
    explicit Desktop(bool opens = true)
        : m_previous(os::setShellOpenHook([this](const QString &path) {
            given << path;
            return this->opens;
        }))
        , opens(opens)
    {}
    ~Desktop() { os::setShellOpenHook(m_previous); }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

private:
    os::ShellOpenHook m_previous;

public:
    bool opens;
    QStringList given; // every path shellOpen was given, opened or not
};

// The desktop's launcher as a test has it while the object lives: an "xdg-open" first on
// PATH that notes each argument it is given and ends as xdg-open does when no program
// opens the file, with status 3 for an argument holding "three" and 4 for one holding
// "four", and with 0 (opened) for any other; os::shellOpen runs it, in place of the
// desktop every test process has. PATH and the desktop are put back when the object goes.
class StandInLauncher
{
public:
    StandInLauncher()
        : m_desktop(os::setShellOpenHook({}))
        , m_hadPath(qEnvironmentVariableIsSet("PATH"))
        , m_path(qgetenv("PATH"))
    {
        const QString script = m_dir.write(
            QStringLiteral("xdg-open"),
            "#!/bin/sh\n"
            "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/given\"\n"
            "case \"$1\" in *three*) exit 3 ;; *four*) exit 4 ;; esac\n"
            "exit 0\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + (m_hadPath ? ":" + m_path : QByteArray()));
    }
    ~StandInLauncher()
    {
        if (m_hadPath)
            qputenv("PATH", m_path);
        else
            qunsetenv("PATH");
        os::setShellOpenHook(m_desktop);
    }
    StandInLauncher(const StandInLauncher &) = delete;
    StandInLauncher &operator=(const StandInLauncher &) = delete;

    // Every argument the launcher was given, in order.
    QStringList given() const
    {
        QFile log(m_dir.file(QStringLiteral("given")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    os::ShellOpenHook m_desktop;
    TempDir m_dir;
    bool m_hadPath;
    QByteArray m_path;
};

// Runs the action on a desktop that opens nothing, answering the box it should end
// with (after the answers queued before): the action handed the desktop one file,
// which is there, and its last box, the box of ui::OpenSavedFile, named it; every
// answer queued was taken. Gives the file's path.
inline QString SavedButNotOpened(ui::DialogScript &script, const std::function<void()> &action)
{
    Desktop desktop(false);
    const qsizetype before = script.shown().size();
    script.answer(ui::vbOK);
    action();
    EXPECT_EQ(desktop.given.size(), 1);
    const QString path = desktop.given.value(0);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_GT(script.shown().size(), before);
    if (script.shown().size() > before) {
        const ui::ShownDialog &box = script.shown().last();
        EXPECT_EQ(box.title, QStringLiteral("Oops!"));
        EXPECT_EQ(box.icon, ui::vbExclamation);
        EXPECT_EQ(box.text, ui::SavedFileNotOpenedText(path));
    }
    return path;
}

} // namespace ovix::test
