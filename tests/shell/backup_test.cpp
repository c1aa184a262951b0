#include "endingonsignals.h"
#include "maintenancefixture.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "shell/backup.h"
#include "shell/frmbackup.h"
#include "shell/frmloadup.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.copy"), QStringLiteral("*.part")},
                                  QDir::Files);
}

// The journal of a copy killed half-way: SQLite has written its header but not yet
// synced it, so that the magic is still zeros.
QByteArray unsyncedJournal(const QString &folder)
{
    const QString scratch = folder + QStringLiteral("/scratch.db");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(scratch).constData(), &db);
    sqlite3_exec(db, "BEGIN; CREATE TABLE t (a); INSERT INTO t VALUES (zeroblob(100000))", nullptr,
                 nullptr, nullptr);
    QFile file(scratch + QStringLiteral("-journal"));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    sqlite3_close_v2(db);
    QFile::remove(scratch);
    QFile::remove(scratch + QStringLiteral("-journal"));
    return bytes;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

class BackupTest : public MaintenanceTest
{
protected:
    // The backup window as the main window opens it on the way out.
    frmBackup *openBackupWindow(int onClose)
    {
        ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmBackup"));
        f->showForm();
        f->setProperty("OnClose", onClose);
        return qobject_cast<frmBackup *>(f);
    }

    // Records the step texts of the progress window, and whether the marker file
    // was there at each.
    void recordSteps()
    {
        QObject::connect(ui::Forms::shared<frmLoadUp>(), &frmLoadUp::stepShown,
                         [this](const QString &text) {
                             steps << text;
                             markerAt << QFile::exists(markerFile());
                         });
    }
    bool markerDuring(const QString &step) const
    {
        const qsizetype i = steps.indexOf(step);
        return i >= 0 && markerAt.at(i);
    }

    QStringList steps;
    QList<bool> markerAt;
};

TEST_F(BackupTest, NamesTheBackupAfterTheMomentAndTheCentresFolder)
{
    const QDateTime at(QDate(2010, 1, 5), QTime(17, 30, 12));
    EXPECT_EQ(shell::BackupFileName(QStringLiteral("/safe"), at),
              QStringLiteral("/safe/ibackup20100105173012.mdb"));

    // No BackupLocation: "Backups" of the application data folder, made when missing.
    EXPECT_EQ(shell::BackupFolder(), backupsFolder());
    EXPECT_TRUE(QDir(backupsFolder()).exists());

    // A BackupLocation is used as it stands, without its trailing "/", and not created.
    Global::CentreSettings().setSettings(int(CentreSettingIds::BackupLocation),
                                         dir.path() + QStringLiteral("/safe/"));
    EXPECT_EQ(shell::BackupFolder(), dir.path() + QStringLiteral("/safe"));
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/safe")).exists());

    // The window shows the target as it is named, never as markup.
    const QString marked = dir.path() + QStringLiteral("/<b>safe</b> &amp; <i>sound");
    Global::CentreSettings().setSettings(int(CentreSettingIds::BackupLocation), marked);
    frmBackup *w = openBackupWindow(0);
    EXPECT_TRUE(w->lblBackupTarget->text().startsWith(marked + QStringLiteral("/ibackup")));
    EXPECT_EQ(w->lblBackupTarget->textFormat(), Qt::PlainText);
}

TEST_F(BackupTest, CopiesAnOpenFileWhileAnotherConnectionWritesToIt)
{
    const auto count = [](const QString &path, const QString &where) {
        return queryValue(path, QStringLiteral("SELECT COUNT(*) FROM Computers WHERE ") + where)
            .toInt();
    };
    jet::Connection writer(jet::connectionStringFor(dataFile()));
    writer.open();
    writer.beginTrans();
    for (int i = 0; i < 200; ++i)
        writer.execute(
            QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('before%1', '0')").arg(i));
    writer.commitTrans();

    // Another connection keeps committing rows on a thread of its own during the copy.
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread busy([&] {
        jet::Connection db(jet::connectionStringFor(dataFile()));
        db.open();
        while (!stop) {
            try {
                db.execute(
                    QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('during', '0')"));
                ++written;
            } catch (const jet::Error &) {
                // Kept waiting too long by the copy: try again.
            }
            // A busy workstation's pace: it leaves the file free between its commits.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    while (written < 20)
        std::this_thread::yield();
    const QString first = dir.file(QStringLiteral("first.mdb"));
    EXPECT_NO_THROW(shell::CopyDataFile(dataFile(), first));
    stop = true;
    busy.join();
    ASSERT_TRUE(isReadableDataFile(first));
    EXPECT_EQ(count(first, QStringLiteral("Name LIKE 'before*'")), 200);
    EXPECT_GE(count(first, QStringLiteral("Name = 'during'")), 20);
    EXPECT_LE(count(first, QStringLiteral("Name = 'during'")), written.load());

    // A change not yet committed is not in the copy; the open transaction goes on.
    writer.beginTrans();
    writer.execute(
        QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('uncommitted', '1')"));
    const QString second = dir.file(QStringLiteral("second.mdb"));
    EXPECT_NO_THROW(shell::CopyDataFile(dataFile(), second));
    writer.commitTrans();
    ASSERT_TRUE(isReadableDataFile(second));
    EXPECT_EQ(count(second, QStringLiteral("Name LIKE 'before*'")), 200);
    EXPECT_EQ(count(second, QStringLiteral("Name = 'uncommitted'")), 0);
    EXPECT_EQ(count(dataFile(), QStringLiteral("Name = 'uncommitted'")), 1);
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(BackupTest, AFailedCopyLeavesTheExistingTargetAsItWas)
{
    const QString target = dir.write(QStringLiteral("ibackup.mdb"), "the previous backup");
    const QString notADataFile = dir.write(QStringLiteral("broken.mdb"), "no data file at all");
    struct Case
    {
        const char *what;
        QString source;
        QString target;
    };
    const Case cases[] = {
        {"the source is missing", dir.file(QStringLiteral("missing.mdb")), target},
        {"the source is not a data file", notADataFile, target},
        {"the target folder is missing", dataFile(), dir.file(QStringLiteral("none/x.mdb"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(shell::CopyDataFile(c.source, c.target), jet::Error);
        EXPECT_EQ(readBytes(target), QByteArray("the previous backup"));
        EXPECT_TRUE(leftovers(dir.path()).isEmpty());
    }

    // A copy that turns out unreadable is not moved over the target either.
    shell::setCopyObserver([](const QString &partial) {
        QFile f(partial);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(1024);
    });
    EXPECT_THROW(shell::CopyDataFile(dataFile(), target), jet::Error);
    shell::setCopyObserver({});
    EXPECT_EQ(readBytes(target), QByteArray("the previous backup"));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());
}

TEST_F(BackupTest, RunNowMaintainsCopiesAndEndsTheProgram)
{
    // A page of an ended copy (its mark file held by nobody) goes; a page of a copy still
    // running (this process, standing for another workstation) stays, and so do files whose
    // names the program does not give.
    const QString running =
        os::ownedFileName(dataFolder(), QStringLiteral("temp"), QStringLiteral(".htm"));
    for (const QString &name :
         {QStringLiteral("temp1.htm"), QStringLiteral("tempReport.htm"), QStringLiteral("keep.htm"),
          QStringLiteral(".ovixian-zz99zz.run"), QStringLiteral("temp-zz99zz-a1b2c3d4.htm"),
          QFileInfo(running).fileName()})
        QFile(dataFolder() + QLatin1Char('/') + name).open(QIODevice::WriteOnly);

    frmBackup *w = openBackupWindow(1);
    ASSERT_NE(w, nullptr);
    const QString target = w->lblBackupTarget->text();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(
                                       QRegularExpression::escape(backupsFolder()) +
                                       QStringLiteral("/ibackup\\d{14}\\.mdb")))
                    .match(target)
                    .hasMatch())
        << target.toStdString();
    EXPECT_EQ(w->lst->count(), 2);
    EXPECT_EQ(w->lst->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w->lst->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(w->lst->currentRow(), 0);
    EXPECT_TRUE(w->optBackup->isChecked());
    EXPECT_EQ(w->MaintenanceIntro->text(),
              QStringLiteral("These options help to validate and correctly format your data and "
                             "will improve the performance of Ovix and your data file."));
    ovix::test::saveScreenshot(w, QStringLiteral("frmBackup"));

    recordSteps();
    w->cmdOK->click();

    EXPECT_EQ(steps, (QStringList{"Preparing Data File...", "Validating Database Tables...",
                                  "Deleting Report Temporary Files...", "Closing Data File...",
                                  "Copying Data File to Backup Location...", "Cleaning Up..."}));
    EXPECT_TRUE(markerDuring(QStringLiteral("Copying Data File to Backup Location...")));
    EXPECT_FALSE(QFile::exists(markerFile()));
    EXPECT_TRUE(boxTitles().isEmpty()) << boxTitles().join(", ").toStdString();
    EXPECT_TRUE(isReadableDataFile(target));
    EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files),
              (QStringList{QStringLiteral("keep.htm"), QFileInfo(running).fileName(),
                           QStringLiteral("temp1.htm"), QStringLiteral("tempReport.htm")}));
    EXPECT_FALSE(Global::DbConnection().isOpen());
    EXPECT_EQ(endProgramCalls, 1);
}

// A logout or a shutdown during the backup on the way out (SIGTERM at any of its steps): the
// backup runs to its end with its window in place and the program ends as it would.
TEST_F(BackupTest, ASignalAtAnyStepOfTheBackupIsTakenOnceItReturns)
{
    const QStringList whole = {"Preparing Data File...", "Validating Database Tables...",
                               "Deleting Report Temporary Files...", "Closing Data File...",
                               "Copying Data File to Backup Location...", "Cleaning Up..."};
    EndingOnSignals ending;
    for (qsizetype at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(whole[at].toStdString());
        if (!Global::DbConnection().isOpen())
            openDataFile();
        endProgramCalls = 0;
        frmBackup *w = openBackupWindow(1);
        ASSERT_NE(w, nullptr);
        const QString target = w->lblBackupTarget->text();
        QFile::remove(target);
        QStringList seen;
        bool windowGoneEarly = false;
        QObject::connect(ui::Forms::shared<frmLoadUp>(), &frmLoadUp::stepShown,
                         [&](const QString &text) {
                             if (seen.size() == at)
                                 EndingOnSignals::terminate();
                             seen << text;
                             windowGoneEarly |= !ui::Forms::find(QStringLiteral("frmBackup"));
                         });
        w->cmdOK->click();
        EXPECT_FALSE(windowGoneEarly);
        EXPECT_EQ(seen, whole);
        EXPECT_TRUE(isReadableDataFile(target));
        EXPECT_FALSE(QFile::exists(markerFile()));
        EXPECT_TRUE(EndingOnSignals::runUntil([] {
            return !ui::Forms::find(QStringLiteral("frmBackup")) &&
                   !ui::Forms::find(QStringLiteral("frmLoadUp"));
        }));
        EXPECT_EQ(endProgramCalls, 1);
    }
}

TEST_F(BackupTest, AFailedCopySaysSoOffersToTryAgainAndKeepsTheOldBackup)
{
    const QString target = dir.write(QStringLiteral("ibackup-old.mdb"), "the previous backup");
    frmBackup *w = openBackupWindow(1);
    // Change... onto the existing file: No asks again, Yes takes it.
    script->saveFile(target).answer(ui::vbNo).saveFile(target).answer(ui::vbYes);
    w->lblChangeTarget_Click();
    ASSERT_EQ(w->lblBackupTarget->text(), target);
    EXPECT_EQ(boxTitles(), (QStringList{"Replace Existing File?", "Replace Existing File?"}));

    // The data file the copy reads from has gone.
    Global::CurrentDataFile = QStringLiteral("gone.mdb");
    recordSteps();
    script->answer(ui::vbRetry).answer(ui::vbCancel);
    w->cmdOK->click();

    QList<ui::ShownDialog> shown;
    for (const ui::ShownDialog &box : script->shown())
        if (box.kind == ui::DialogKind::MessageBox)
            shown << box;
    ASSERT_EQ(shown.size(), 4);
    for (int i : {2, 3}) {
        EXPECT_TRUE(shown[i].title.startsWith(QStringLiteral("Backup failed - Error #")));
        EXPECT_EQ(shown[i].buttons, ui::vbRetryCancel);
        EXPECT_TRUE(shown[i].text.contains(
            QStringLiteral("Copying of this file did not complete successfully.")));
    }
    EXPECT_EQ(steps.count(QStringLiteral("Copying Data File to Backup Location...")), 1);
    EXPECT_TRUE(markerDuring(QStringLiteral("Copying Data File to Backup Location...")));
    EXPECT_FALSE(QFile::exists(markerFile()));
    EXPECT_EQ(readBytes(target), QByteArray("the previous backup"));
    EXPECT_EQ(endProgramCalls, 1);
}

TEST_F(BackupTest, DontBackupAndDontRunDeleteNothing)
{
    const QString target = dir.write(QStringLiteral("chosen.mdb"), "keep me");
    {
        frmBackup *w = openBackupWindow(1);
        w->lblBackupTarget->setText(target);
        w->lst->item(0)->setCheckState(Qt::Unchecked);
        w->lst->item(1)->setCheckState(Qt::Unchecked);
        w->optNoBackup->setChecked(true);
        recordSteps();
        w->cmdOK->click();
        EXPECT_EQ(steps, (QStringList{"Preparing Data File...", "Cleaning Up..."}));
        EXPECT_EQ(readBytes(target), QByteArray("keep me"));
        EXPECT_TRUE(Global::DbConnection().isOpen());
        EXPECT_FALSE(QFile::exists(markerFile()));
        EXPECT_EQ(endProgramCalls, 1);
        w->unload();
    }
    // Don't Run with the data-file window to come back: no copy, the window goes.
    frmBackup *w = openBackupWindow(0);
    w->lblBackupTarget->setText(target);
    QFile(markerFile()).open(QIODevice::WriteOnly);
    w->cmdClose->click();
    EXPECT_EQ(readBytes(target), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(markerFile()));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmBackup")), nullptr);
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmOpen")), nullptr);
    EXPECT_EQ(endProgramCalls, 1);
}

// The marker is said written only once its whole text is in the file: a disk with no room
// for it gives false, as a marker that cannot be opened does.
TEST_F(BackupTest, TheMarkerIsSaidWrittenOnlyWhenItsTextIsInTheFile)
{
    {
        ovix::test::FileSizeLimit full(20);
        EXPECT_FALSE(shell::WriteBackupMarker());
    }
    {
        ovix::test::FileSizeLimit full(20);
        QString failure;
        EXPECT_FALSE(shell::WriteBackupMarker(&failure));
        EXPECT_EQ(failure.toStdString(),
                  QStringLiteral("Path/File access error: '%1' could not be written "
                                 "(File too large)")
                      .arg(markerFile())
                      .toStdString());
    }
    EXPECT_TRUE(shell::WriteBackupMarker());
    const QByteArray text = readBytes(markerFile());
    EXPECT_TRUE(text.startsWith("This is an automatically generated file")) << text.constData();
    EXPECT_TRUE(text.endsWith("once the backup is completed.\r\n")) << text.constData();
    shell::DeleteBackupMarker();
    EXPECT_FALSE(QFile::exists(markerFile()));
}

// A marker that cannot be written is told by its name and the reason before anything runs:
// No leaves the data file, the old backup and the window as they were; Yes backs up.
TEST_F(BackupTest, AMarkerThatCannotBeWrittenIsToldAndNothingRunsUnlessTheUserGoesOn)
{
    struct Case
    {
        int answer;
        bool backedUp;
    };
    execute(dataFile(),
            QStringLiteral("INSERT INTO Accounts (AccountNo, Name) VALUES ('1-100', 'Bank')"));
    for (const Case c : {Case{ui::vbNo, false}, Case{ui::vbYes, true}}) {
        SCOPED_TRACE(c.answer);
        if (!Global::DbConnection().isOpen())
            openDataFile();
        endProgramCalls = 0;
        steps.clear();
        ASSERT_TRUE(QDir().mkpath(markerFile())); // a folder holds the marker's name
        execute(dataFile(), QStringLiteral("UPDATE Accounts SET TaxCode = NULL"));
        const QString target = dir.write(QStringLiteral("ibackup-old.mdb"), "the previous backup");
        frmBackup *w = openBackupWindow(0);
        w->lblBackupTarget->setText(target);
        recordSteps();
        script->answer(c.answer);
        w->cmdOK->click();

        ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Backup Not Marked")});
        const ui::ShownDialog box = script->shown().last();
        EXPECT_EQ(box.text,
                  QStringLiteral("The backup could not be marked as under way: Path/File access "
                                 "error: '%1' could not be written (Is a directory).\r\n\r\n"
                                 "Without the mark, a data file opened here meanwhile is opened "
                                 "with no warning that a backup is under way. Do you want to "
                                 "back up anyway?")
                      .arg(markerFile()));
        EXPECT_EQ(box.buttons, ui::vbYesNo);
        EXPECT_EQ(isReadableDataFile(target), c.backedUp);
        // The maintenance ran only with the backup.
        EXPECT_NE(queryValue(dataFile(), QStringLiteral("SELECT TaxCode FROM Accounts")).isNull(),
                  c.backedUp);
        if (!c.backedUp) {
            EXPECT_EQ(steps, QStringList{QStringLiteral("Preparing Data File...")});
            EXPECT_EQ(readBytes(target), QByteArray("the previous backup"));
            EXPECT_TRUE(Global::DbConnection().isOpen());
            EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoadUp")), nullptr);
            EXPECT_TRUE(w->cmdOK->isEnabled());
            EXPECT_TRUE(w->cmdClose->isEnabled());
            w->unload();
        }
        QDir(markerFile()).removeRecursively();
        QFile::remove(target);
        script.reset(); // one script at a time
        script = std::make_unique<ui::DialogScript>();
    }
}

TEST_F(BackupTest, OtherWorkstationsAreNamedBeforeTheRun)
{
    execute(dataFile(), QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('A', '1')"));
    execute(dataFile(), QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('B', '1')"));
    frmBackup *w = openBackupWindow(1);
    script->answer(ui::vbNo);
    w->cmdOK->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Just making sure..."));
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("There appears to be 2 other workstations connected")));
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_EQ(endProgramCalls, 0);
}

TEST_F(BackupTest, MaintenanceClearsInUseMarksAndAFailingStageStopsTheRest)
{
    execute(dataFile(), QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('A', '1')"));
    execute(dataFile(),
            QStringLiteral("INSERT INTO Accounts (AccountNo, Name) VALUES ('1-100', 'Bank')"));
    EXPECT_FALSE(
        shell::RunDataMaintenance(jet::connectionStringFor(dataFile())).has_value());
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT InUse FROM Computers WHERE Name = 'A'"))
                  .toString(),
              QStringLiteral("0"));
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT TaxCode FROM Accounts")).toString(),
              QStringLiteral("N-T"));

    // Without Students the run stops there: the tax codes are left alone.
    execute(dataFile(), QStringLiteral("UPDATE Accounts SET TaxCode = NULL"));
    execute(dataFile(), QStringLiteral("DROP TABLE Students"));
    const std::optional<shell::MaintenanceFailure> failure =
        shell::RunDataMaintenance(jet::connectionStringFor(dataFile()));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->stage, QStringLiteral("Students"));
    EXPECT_TRUE(queryValue(dataFile(), QStringLiteral("SELECT TaxCode FROM Accounts")).isNull());

    frmBackup *w = openBackupWindow(1);
    w->optNoBackup->setChecked(true);
    script->answer(ui::vbOK);
    w->cmdOK->click();
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Students Validation Failed")});
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred while validating Students.\r\nErr#")));
    EXPECT_EQ(endProgramCalls, 1);
}

// Backups and restores keep the permissions of the data file they copy, so that a file
// the office's users share stays open to them; a restore over a data file keeps that
// file's own.
TEST_F(BackupTest, BackupsAndRestoresKeepTheDataFilesPermissions)
{
    const QString backup = dir.file(QStringLiteral("ibackup-modes.mdb"));
    const QString fresh = dir.file(QStringLiteral("restored.mdb"));
    const QString over = dir.file(QStringLiteral("shared.mdb"));
    for (const mode_t mode : {mode_t(0664), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(dataFile()).constData(), mode), 0);
        shell::CopyDataFile(dataFile(), backup);
        EXPECT_EQ(modeOf(backup), mode);

        QFile::remove(fresh);
        shell::RestoreDataFile(backup, fresh);
        EXPECT_EQ(modeOf(fresh), mode);

        QFile::remove(over);
        makeDataFile(over, QStringLiteral("Shared Centre"));
        ASSERT_EQ(::chmod(QFile::encodeName(over).constData(), 0660), 0);
        shell::RestoreDataFile(backup, over);
        EXPECT_EQ(modeOf(over), mode_t(0660));
        EXPECT_EQ(queryValue(over, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
                  QStringLiteral("Swim Centre"));
    }
}

// What a backup or restore killed half-way left beside its target (partial copies and
// their journals) goes at the next backup or restore into that folder; a copy that a
// running backup (another workstation's) is still writing stays, and so does the rest.
TEST_F(BackupTest, PartialCopiesOfAKilledRunGoAtTheNext)
{
    const QString folder = dir.file(QStringLiteral("copies"));
    QDir().mkpath(folder);
    const QString backup = dir.file(QStringLiteral("ibackup-source.mdb"));
    shell::CopyDataFile(dataFile(), backup);
    const QString existing = folder + QStringLiteral("/swim.mdb");
    makeDataFile(existing, QStringLiteral("Old Centre"));
    const QString fresh = folder + QStringLiteral("/fresh.mdb");

    const struct
    {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"a backup",
         [&] { shell::CopyDataFile(dataFile(), folder + QStringLiteral("/ibackup2.mdb")); }},
        // Another backup into the folder while the first one's copy is written: neither
        // takes the other's copy for a leftover.
        {"two backups at once",
         [&] {
             bool second = false;
             shell::setCopyObserver([&](const QString &) {
                 if (std::exchange(second, true))
                     return;
                 shell::CopyDataFile(dataFile(), folder + QStringLiteral("/ibackup4.mdb"));
             });
             shell::CopyDataFile(dataFile(), folder + QStringLiteral("/ibackup2.mdb"));
             shell::setCopyObserver({});
             EXPECT_TRUE(second);
             EXPECT_TRUE(isReadableDataFile(folder + QStringLiteral("/ibackup4.mdb")));
         }},
        {"a restore over a data file", [&] { shell::RestoreDataFile(backup, existing); }},
        {"a restore to a new file",
         [&] {
             QFile::remove(fresh);
             shell::RestoreDataFile(backup, fresh);
         }},
    };
    // As a kill leaves them: the first pages of a copy, a journal (synced or not), a name
    // only, a copy not yet named.
    const QByteArray firstPages = readBytes(dataFile()).left(4096);
    const QByteArray journal =
        QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(504, '\0');
    const QByteArray unsynced = unsyncedJournal(dir.path());
    ASSERT_EQ(unsynced.left(12), QByteArray(12, '\0'));
    ASSERT_NE(unsynced.mid(12, 4), QByteArray(4, '\0'));
    const QList<std::pair<QString, QByteArray>> left = {
        {"ibackup1.mdb.Ab12Cd.part", firstPages}, {"ibackup1.mdb.Ab12Cd.part-journal", journal},
        {"swim.mdb.Zz99Yy.copy", QByteArray()},   {"swim.mdb.Zz99Yy.copy-journal", journal},
        {"old.mdb.Qq11Ww.part-journal", journal}, {"ibackup5.mdb.Kk22Jj.part-journal", unsynced},
        {"ibackup6.mdb.Nn33Mm.new", QByteArray()}};
    const QString running = folder + QStringLiteral("/ibackup3.mdb.Lv00Lv.part");
    // A copy being created, not yet named.
    const QString creating = folder + QStringLiteral("/ibackup7.mdb.Cr44Cr.new");
    // Not ours: other names, and a file of such a name that holds something else.
    const QStringList kept = {"notes.part", "readme.txt", "plan.2024Q1.part", "plan.2024Q1.new"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[name, bytes] : left)
            dir.write(QStringLiteral("copies/") + name, bytes);
        for (const QString &name : kept)
            dir.write(QStringLiteral("copies/") + name, "the user's own");
        // Running backups hold their copies as the engine does, under a lock of the first
        // byte.
        QList<int> held;
        for (const QString &path : {running, creating}) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            held << fd;
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_len = 1;
            ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        }

        c.run();
        for (const int fd : held)
            ::close(fd);
        for (const auto &[name, bytes] : left)
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        for (const QString &name : kept)
            EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        for (const QString &path : {running, creating}) {
            EXPECT_TRUE(QFile::exists(path));
            QFile::remove(path);
        }
    }
    EXPECT_TRUE(isReadableDataFile(existing));
    EXPECT_TRUE(isReadableDataFile(fresh));
}
