#include "maintenancefixture.h"

#include "datafile/filedump.h"
#include "platform/jet/backup.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "core/lookups.h"
#include "shell/backup.h"
#include "shell/frmbackup.h"
#include "shell/frmopen.h"
#include "shell/frmrestore.h"
#include "support/filesizelimit.h"
#include "support/otherworkstation.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <sqlite3.h>

class RestoreTest : public MaintenanceTest
{
protected:
    frmRestore *openRestoreWindow()
    {
        ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmRestore"));
        f->showForm();
        return qobject_cast<frmRestore *>(f);
    }
    void chooseKind(frmRestore *w, int kind)
    {
        w->cboType->setCurrentIndex(kind);
        w->cboType_Click();
    }
    void selectFile(frmRestore *w, const QString &name)
    {
        const QList<QListWidgetItem *> items = w->flb->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        w->flb->setCurrentItem(items.first());
    }
    QStringList listed(frmRestore *w) const
    {
        QStringList names;
        for (int i = 0; i < w->flb->count(); ++i)
            names << w->flb->item(i)->text();
        return names;
    }
    // A backup of each kind in the application data folder's "Backups".
    void makeBackups()
    {
        QDir().mkpath(backupsFolder());
        makeDataFile(backupsFolder() + QStringLiteral("/ibackup20100105173012.mdb"),
                     QStringLiteral("From Backup"));
        makeDataFile(backupsFolder() + QStringLiteral("/autobackupdefaultmdb20100105173012.mdb"),
                     QStringLiteral("Before Upgrade"));
    }
    std::string lastBoxText() const
    {
        for (qsizetype i = script->shown().size() - 1; i >= 0; --i)
            if (script->shown()[i].kind == ui::DialogKind::MessageBox)
                return script->shown()[i].text.toStdString();
        return {};
    }
    QString backupFile() const
    {
        return backupsFolder() + QStringLiteral("/ibackup20100105173012.mdb");
    }
    // Restores the backup of the kind 0 to the path through the window, answering Yes to
    // replacing a file there.
    void restoreTo(const QString &target)
    {
        frmRestore *w = openRestoreWindow();
        chooseKind(w, 0);
        selectFile(w, QStringLiteral("ibackup20100105173012.mdb"));
        script->saveFile(target);
        if (QFileInfo::exists(target))
            script->answer(ui::vbYes);
        script->answer(ui::vbOK);
        w->cmdOK->click();
    }
};

namespace {

// What a workstation that died half-way through a large change leaves: the data file with
// part of the change written into it, and beside it the journal of what the change
// overwrote (copies of both taken while the change was open).
void leaveDeadWriter(const QString &source, const QString &file, const QString &journal)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
    // A small cache: the change spills into the file before it commits.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA cache_size = 2; BEGIN; UPDATE CentreInfo SET CentreName = "
                           "'Half written'; UPDATE Computers SET InUse = '1'; CREATE TABLE Bulk "
                           "(Body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < 300) INSERT INTO Bulk SELECT printf('%.1500c', 'x') "
                           "FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QFile::remove(file);
    QFile::remove(journal);
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("-journal"), journal));
    ASSERT_TRUE(QFile::copy(source, file));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(journal).size(), 0);
}

} // namespace

TEST_F(RestoreTest, ListsEachKindOfBackup)
{
    frmRestore *w = openRestoreWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboType->count(), 2);
    EXPECT_EQ(w->cboType->currentIndex(), -1);

    // No backup made yet: the folder is missing and nothing is listed.
    chooseKind(w, 0);
    EXPECT_TRUE(listed(w).isEmpty());

    makeBackups();
    chooseKind(w, 0);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("ibackup20100105173012.mdb")});
    chooseKind(w, 1);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("autobackupdefaultmdb20100105173012.mdb")});
    ovix::test::saveScreenshot(w, QStringLiteral("frmRestore"));

    // Restore with nothing chosen does nothing.
    w->flb->setCurrentRow(-1);
    w->flb->clearSelection();
    w->cmdOK->click();
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(RestoreTest, RestoresAChosenBackupToANewPath)
{
    makeBackups();
    frmRestore *w = openRestoreWindow();
    chooseKind(w, 0);
    selectFile(w, QStringLiteral("ibackup20100105173012.mdb"));

    // Cancelling the Save dialog copies nothing and keeps the window.
    script->saveFile(QString());
    w->cmdOK->click();
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmRestore")), nullptr);

    const QString target = dir.file(QStringLiteral("restored/swim.mdb"));
    QDir().mkpath(dir.file(QStringLiteral("restored")));
    // The copy, and then its name in the folder, are on the disk before "Copying complete".
    struct Synced
    {
        jet::detail::Synced what;
        QString path;
        bool told;
    };
    std::vector<Synced> synced;
    {
        struct Unwatch
        {
            ~Unwatch() { jet::detail::setSyncObserver({}); }
        } unwatch;
        jet::detail::setSyncObserver([&](jet::detail::Synced what, const QString &path) {
            synced.push_back({what, path, boxTitles().contains(QStringLiteral("Done"))});
        });
        script->saveFile(target).answer(ui::vbOK);
        w->cmdOK->click();
    }
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].what, jet::detail::Synced::File);
    EXPECT_EQ(synced[1].what, jet::detail::Synced::Folder);
    EXPECT_EQ(synced[1].path, target);
    EXPECT_FALSE(synced[0].told || synced[1].told);
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("Done")});
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Copying complete"));
    EXPECT_TRUE(isReadableDataFile(target));
    EXPECT_EQ(queryValue(target, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("From Backup"));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRestore")), nullptr);
}

TEST_F(RestoreTest, NeverWritesOverTheOpenFileAndAsksBeforeReplacing)
{
    makeBackups();
    const QString other = dir.file(QStringLiteral("other.mdb"));
    makeDataFile(other, QStringLiteral("Other Centre"));

    frmRestore *w = openRestoreWindow();
    chooseKind(w, 1);
    selectFile(w, QStringLiteral("autobackupdefaultmdb20100105173012.mdb"));
    // The open data file is refused; another file is asked about: No asks for a
    // path again, and cancelling then leaves everything as it was.
    script->saveFile(dataFile())
        .answer(ui::vbOK)
        .saveFile(other)
        .answer(ui::vbNo)
        .saveFile(QString());
    w->cmdOK->click();
    EXPECT_EQ(boxTitles(), (QStringList{"File In Use", "Replace Existing File?"}));
    EXPECT_EQ(
        queryValue(dataFile(), QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
        QStringLiteral("Swim Centre"));
    EXPECT_EQ(queryValue(other, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Other Centre"));

    // Yes replaces it.
    script->saveFile(other).answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK->click();
    EXPECT_EQ(queryValue(other, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Before Upgrade"));
}

TEST_F(RestoreTest, AFailedCopySaysSoAndKeepsTheWindow)
{
    QDir().mkpath(backupsFolder());
    QFile broken(backupsFolder() + QStringLiteral("/ibackup20100101000000.mdb"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a data file");
    broken.close();

    frmRestore *w = openRestoreWindow();
    chooseKind(w, 0);
    selectFile(w, QStringLiteral("ibackup20100101000000.mdb"));
    const QString target = dir.file(QStringLiteral("new.mdb"));
    script->saveFile(target).answer(ui::vbOK);
    w->cmdOK->click();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred when copying the data file - Err#")));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmRestore")), nullptr);
}

// A new data file whose folder is not there, or that the disk has no room for, is told by the
// file's name and the system's reason; a data file at the name stays as it was.
TEST_F(RestoreTest, ANewDataFileNotWrittenIsToldByItsNameAndTheFileThereStays)
{
    installTemplate();
    const QString old = dir.file(QStringLiteral("old.mdb"));
    makeDataFile(old, QStringLiteral("Old Centre"));
    const QByteArray before = readBytes(old);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const struct
    {
        const char *name;
        QString path;
        rlim_t limit;
        const char *why;
    } cases[] = {
        {"a folder that is not there", dir.file(QStringLiteral("none/new.mdb")), RLIM_INFINITY,
         "No such file or directory"},
        {"a disk that fills", old, 4096, "File too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        script->saveFile(c.path);
        if (QFile::exists(c.path))
            script->answer(ui::vbYes); // to replace it
        script->answer(ui::vbOK);
        {
            ovix::test::FileSizeLimit full(c.limit);
            ui::Forms::shared<frmOpen>()->CreateNewDataFile();
        }
        EXPECT_EQ(boxTitles().last(), QStringLiteral("Oops!"));
        EXPECT_EQ(lastBoxText(),
                  QStringLiteral("Path/File access error: '%1' could not be written (%2) (Err#75)")
                      .arg(c.path, QString::fromUtf8(c.why))
                      .toStdString());
        EXPECT_EQ(readBytes(old), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
        EXPECT_EQ(script->pending(), 0);
    }
}

// A restore over a data file whose last writer died half-way, or to a name where such a
// journal was left behind: the journal is never played into the restored content, which
// passes the engine's integrity check and holds exactly what the backup holds.
TEST_F(RestoreTest, AStrangersJournalIsNeverPlayedIntoTheRestoredFile)
{
    makeBackups();
    QDir().mkpath(dir.file(QStringLiteral("restored")));
    const QString target = dir.file(QStringLiteral("restored/swim.mdb"));
    const QString journal = target + QStringLiteral("-journal");
    const QString other = dir.file(QStringLiteral("other.mdb"));
    makeDataFile(other, QStringLiteral("Other Centre"));
    for (const bool targetThere : {true, false}) {
        SCOPED_TRACE(targetThere ? "the dead writer's file" : "its journal alone");
        leaveDeadWriter(other, target, journal);
        if (!targetThere)
            QFile::remove(target);
        restoreTo(target);
        EXPECT_EQ(boxTitles().last(), QStringLiteral("Done"));
        EXPECT_FALSE(boxTitles().contains(QStringLiteral("Oops!")));
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_TRUE(isReadableDataFile(target));
        EXPECT_EQ(ovix::test::IntegrityCheck(target), QStringLiteral("ok"));
        EXPECT_EQ(ovix::test::FirstDifference(ovix::test::DumpDataFile(target),
                                              ovix::test::DumpDataFile(backupFile())),
                  "");
    }
}

// A data file that another workstation has open is never written over: one that it holds
// open is refused as in use (another name is asked for), and one that another
// connection holds past the wait is refused by the copy; either way it stays as it was.
TEST_F(RestoreTest, AFileAnotherWorkstationHasOpenIsNotRestoredOver)
{
    makeBackups();
    const QString target = dir.file(QStringLiteral("shared.mdb"));
    makeDataFile(target, QStringLiteral("Shared Centre"));
    ovix::test::Restore restore; // the wait put back however the test ends
    restore.undo([saved = jet::busyTimeout()] { jet::setBusyTimeout(saved); });
    jet::setBusyTimeout(50);

    // Another workstation signed in on it.
    execute(target,
            QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('FRONT-DESK', '1')"));
    ovix::test::OtherWorkstation other({target});
    ASSERT_TRUE(other.open());
    frmRestore *w = openRestoreWindow();
    chooseKind(w, 0);
    selectFile(w, QStringLiteral("ibackup20100105173012.mdb"));
    script->saveFile(target).answer(ui::vbOK).saveFile(QString());
    w->cmdOK->click();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("File In Use")});
    EXPECT_EQ(lastBoxText(),
              (QStringLiteral("The file at ") + target +
               QStringLiteral(" is in use and cannot be replaced. Please choose another file "
                              "name."))
                  .toStdString());

    // Another connection in the middle of reading it.
    other.end();
    execute(target, QStringLiteral("UPDATE Computers SET InUse = '0'"));
    sqlite3 *reader = nullptr;
    sqlite3_open(QFile::encodeName(target).constData(), &reader);
    sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM CentreInfo;", nullptr, nullptr, nullptr);
    script->saveFile(target).answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK->click();
    sqlite3_close(reader);
    EXPECT_EQ(boxTitles(), (QStringList{"File In Use", "Replace Existing File?", "Oops!"}));
    EXPECT_EQ(lastBoxText(),
              "An error occurred when copying the data file - Err#-2147467259 (Could not "
              "update; currently locked by another user.)");
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmRestore")), nullptr);
    EXPECT_EQ(queryValue(target, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Shared Centre"));
    EXPECT_TRUE(isReadableDataFile(target));
}

// A data file that a workstation has open is never replaced, whatever its Computers rows say
// after the backup window's maintenance has cleared them: the restore window and New Data
// File refuse it as in use, and Run Now asks about the other workstation. Once that
// workstation has gone, each goes on.
TEST_F(RestoreTest, AFileAWorkstationHasOpenIsNeverReplacedWhateverItsMarksSay)
{
    makeBackups();
    installTemplate();
    const QString shared = dir.file(QStringLiteral("shared.mdb"));
    makeDataFile(shared, QStringLiteral("Shared Centre"));
    for (const QString &file : {dataFile(), shared})
        execute(file, QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('FRONT-DESK', '1')"));
    ovix::test::OtherWorkstation other({dataFile(), shared});
    ASSERT_TRUE(other.open());
    for (const QString &file : {dataFile(), shared}) {
        ASSERT_EQ(shell::RunDataMaintenance(jet::connectionStringFor(file)), std::nullopt);
        EXPECT_EQ(queryValue(file, QStringLiteral("SELECT Count(*) FROM Computers WHERE InUse = '1'"))
                      .toInt(),
                  0);
    }
    const QByteArray before = readBytes(shared);
    const std::string inUse =
        (QStringLiteral("The file at ") + shared +
         QStringLiteral(" is in use and cannot be replaced. Please choose another file name."))
            .toStdString();

    frmRestore *w = openRestoreWindow();
    chooseKind(w, 0);
    selectFile(w, QStringLiteral("ibackup20100105173012.mdb"));
    script->saveFile(shared).answer(ui::vbOK).saveFile(QString()); // refused, then cancelled
    w->cmdOK->click();
    EXPECT_EQ(boxTitles(), QStringList{QStringLiteral("File In Use")});
    EXPECT_EQ(lastBoxText(), inUse);

    script->saveFile(shared).answer(ui::vbOK);
    ui::Forms::shared<frmOpen>()->CreateNewDataFile();
    EXPECT_EQ(boxTitles().last(), QStringLiteral("File In Use"));
    EXPECT_EQ(lastBoxText(), inUse);

    auto *backup = qobject_cast<frmBackup *>(shell::LoadWindowByName(QStringLiteral("frmBackup")));
    backup->showForm();
    script->answer(ui::vbNo);
    backup->cmdOK->click();
    EXPECT_EQ(boxTitles().last(), QStringLiteral("Just making sure..."));
    EXPECT_EQ(lastBoxText(), "There appears to be 1 other workstations connected to this database. "
                             "Performing this operation may slow down their interaction with Ovix "
                             "while you are backing up and verifying. Are you sure you want to "
                             "continue?");
    EXPECT_TRUE(backup->cmdOK->isEnabled());
    EXPECT_EQ(readBytes(shared), before);
    EXPECT_EQ(script->pending(), 0);

    other.end();
    EXPECT_EQ(Global::CountConnectedUsers(), 1); // Run Now asks nothing
    const qsizetype shown = boxTitles().size();
    script->saveFile(shared).answer(ui::vbNo);
    ui::Forms::shared<frmOpen>()->CreateNewDataFile();
    EXPECT_EQ(boxTitles().mid(shown), QStringList{QStringLiteral("Oops!")}); // the overwrite question
    script->saveFile(shared).answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK->click();
    EXPECT_EQ(boxTitles().mid(shown + 1),
              (QStringList{QStringLiteral("Replace Existing File?"), QStringLiteral("Done")}));
    EXPECT_EQ(queryValue(shared, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("From Backup"));
}

// A workstation killed, or every one after a power cut, leaves its Computers row marked in
// use though nobody has the file open: New Data File over that file and the restore of it go
// on. Where whether a workstation has it open cannot be told (a network share), the user is
// told so and decides; No leaves the file as it was.
TEST_F(RestoreTest, AStaleInUseRowAloneRefusesNothing)
{
    makeBackups();
    installTemplate();
    const struct
    {
        const char *where;
        bool known;
        QStringList newFileBoxes;     // New Data File, No to its last question
        QStringList restoreBoxes;     // the restore, Yes to each question
    } cases[] = {
        {"a local folder", true, {"Oops!"}, {"Replace Existing File?", "Done"}},
        {"a network share",
         false,
         {"File May Be In Use"},
         {"File May Be In Use", "Replace Existing File?", "Done"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        const QString stale = dir.file(QString::fromLatin1(c.where).replace(' ', '-') + ".mdb");
        makeDataFile(stale, QStringLiteral("Stale Centre"));
        execute(stale,
                QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('FRONT-DESK', '1')"));
        jet::Connection::setPresenceKnown([&](const QString &) { return c.known; });
        const QByteArray before = readBytes(stale);

        qsizetype shown = boxTitles().size();
        script->saveFile(stale).answer(ui::vbNo);
        ui::Forms::shared<frmOpen>()->CreateNewDataFile();
        EXPECT_EQ(boxTitles().mid(shown), c.newFileBoxes);
        EXPECT_EQ(readBytes(stale), before);

        frmRestore *w = openRestoreWindow();
        chooseKind(w, 0);
        selectFile(w, QStringLiteral("ibackup20100105173012.mdb"));
        shown = boxTitles().size();
        script->saveFile(stale);
        for (qsizetype i = 0; i < c.restoreBoxes.size(); ++i)
            script->answer(i + 1 < c.restoreBoxes.size() ? ui::vbYes : ui::vbOK);
        w->cmdOK->click();
        jet::Connection::setPresenceKnown({});
        EXPECT_EQ(boxTitles().mid(shown), c.restoreBoxes);
        EXPECT_EQ(queryValue(stale, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
                  QStringLiteral("From Backup"));
        EXPECT_EQ(script->pending(), 0);
        ui::Forms::unloadByName(QStringLiteral("frmRestore"));
    }
}
