// The process every test runs in reaches nothing of the machine's: whatever the machine
// has installed or a copy of the program running meanwhile holds, a test reads and
// writes only folders of its own process and starts no program.
#include "core/envguard.h"
#include "platform/os/folders.h"
#include "platform/os/shell.h"
#include "platform/ui/printers.h"
#include "support/tempdir.h"
#include "support/testprocess.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

// The settings files, the application data folder, the documents folder and the home
// all lie inside the process's own temporary folder; no printer is installed.
TEST(TestProcess, KeepsItsFoldersApartFromTheUsers)
{
    const QString own = QDir::tempPath() + QLatin1Char('/');
    ASSERT_TRUE(QDir::tempPath().contains(QStringLiteral("/ovixian-tests-")));
    const QString folders[] = {
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ovix"),
                  QStringLiteral("Ovix"))
            .fileName(),
        os::Folders::appData(),
        os::Folders::documents(),
        QDir::homePath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
    };
    for (const QString &folder : folders)
        EXPECT_TRUE(folder.startsWith(own)) << folder.toStdString();
    EXPECT_EQ(ui::Printers::names(), QStringList{ui::Printers::saveAsPdfName()});
    EXPECT_EQ(ui::Printers::defaultName(), QString());
}

// With a launcher on PATH, a file handed to the desktop still reaches only the process's
// own desktop, which says at once that it was opened.
TEST(TestProcess, StartsNoProgramWhateverIsInstalled)
{
    ovix::test::TempDir dir;
    const QString launcher = dir.write(QStringLiteral("xdg-open"),
                                       "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EnvGuard path("PATH", QFile::encodeName(dir.path()) + ':' + qgetenv("PATH"));
    const QString file = dir.write(QStringLiteral("Payments.xlsx"), "x");
    std::optional<bool> outcome;
    EXPECT_TRUE(os::shellOpen(file, [&outcome](bool opened) { outcome = opened; }));
    EXPECT_EQ(outcome, std::optional<bool>(true));
    EXPECT_TRUE(ovix::test::TestProcess::opened().contains(file));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("started"))));
}
