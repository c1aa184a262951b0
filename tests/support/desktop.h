#pragma once

#include "platform/os/shell.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/opensaved.h"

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
