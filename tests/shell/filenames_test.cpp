// A data file's or folder's name reaches the engine whole, whatever it holds.
#include "maintenancefixture.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "shell/backup.h"
#include "shell/dataloader.h"
#include "shell/frmbackup.h"
#include "shell/frmrestore.h"
#include "support/processwait.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>

namespace {

class FileNamesTest : public MaintenanceTest
{
protected:
    // Every file under the folder with its bytes.
    static QMap<QString, QByteArray> filesUnder(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readBytes(path));
        }
        return files;
    }
    // The files under the folder that appeared, went or changed since `before`, which
    // then holds the files as they are now.
    static QStringList changesSince(QMap<QString, QByteArray> &before, const QString &folder)
    {
        const QMap<QString, QByteArray> now = filesUnder(folder);
        QStringList changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (before.value(it.key(), QByteArray("<none>")) != it.value())
                changed << it.key();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!now.contains(it.key()))
                changed << it.key();
        before = now;
        return changed;
    }
    static QString centreName(const QString &path)
    {
        return queryValue(path, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString();
    }
    // The tool run on the file with the statements; its output lines.
    static QStringList runTool(const QString &path, const QByteArray &input)
    {
        QProcess tool;
        tool.start(QStringLiteral(OVIX_JETSQL_PATH), {path});
        EXPECT_TRUE(tool.waitForStarted(ovix::test::ProcessWaitMs));
        tool.write(input);
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(ovix::test::ProcessWaitMs));
        return QString::fromUtf8(tool.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

// Names with ";", quotes, "#", "&", "=", blanks at either end and letters beyond ASCII:
// the data file opens as the loader opens it, the tool reads and writes it, the backup
// window copies it into a folder with such a name, the restore window writes a backup over
// it and to a new file of such a name, and a copy goes to such a name. Each writes the file
// named and nothing else; the files a part of the name would name (decoys) stay as they
// were.
TEST_F(FileNamesTest, EveryNameIsTakenWhole)
{
    const struct
    {
        QString name;
        QStringList decoys;
    } cases[] = {
        {QStringLiteral("swim;old.mdb"), {QStringLiteral("swim")}},
        {QStringLiteral("a;Data Source=b.mdb"), {QStringLiteral("a"), QStringLiteral("b.mdb")}},
        {QStringLiteral("say \"hi\"; #1 & co.mdb"), {QStringLiteral("say \"hi\"")}},
        {QStringLiteral("\"q.mdb\""), {QStringLiteral("q.mdb")}},
        {QStringLiteral("'s.mdb'"), {QStringLiteral("s.mdb")}},
        {QStringLiteral(" lead.mdb"), {QStringLiteral("lead.mdb")}},
        {QStringLiteral("trail.mdb "), {QStringLiteral("trail.mdb")}},
        {QStringLiteral("Plavání ü=ï.mdb"), {}},
    };
    Global::DropDbConnection();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString folder = dir.path() + QStringLiteral("/case%1").arg(++n);
        const QString backupFolder = folder + QStringLiteral("/ My;Backups ");
        const QString file = folder + QLatin1Char('/') + c.name;
        ASSERT_TRUE(QDir().mkpath(backupFolder));
        makeDataFile(file, QStringLiteral("Named"));
        for (const QString &decoy : c.decoys)
            makeDataFile(folder + QLatin1Char('/') + decoy, QStringLiteral("Decoy"));
        QMap<QString, QByteArray> files = filesUnder(folder);

        // Opened as the loader opens it.
        {
            jet::Connection db(shell::ConnectionString(folder, c.name));
            db.open();
            EXPECT_EQ(db.dataSource(), file);
            jet::Recordset rs(db, QStringLiteral("SELECT CentreName FROM CentreInfo"));
            EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Named"));
        }
        EXPECT_EQ(changesSince(files, folder), QStringList());

        // The tool.
        const QStringList lines = runTool(
            file, "UPDATE CentreInfo SET City = 'Tool'\nSELECT CentreName, City FROM CentreInfo\n");
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("{\"affected\":1}"));
        EXPECT_TRUE(lines[1].contains(QLatin1String("[\"Named\",\"Tool\"]"))) << lines[1].toStdString();
        EXPECT_EQ(changesSince(files, folder), QStringList{file});

        // The backup window, the file open as the loader leaves it.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        Global::CentreSettings().setDataFilesDirectory(folder);
        Global::CurrentDataFile = c.name;
        Global::DbConnection().open(shell::ConnectionString(folder, c.name));
        const QString backup = backupFolder + QLatin1Char('/') + c.name;
        {
            ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmBackup"));
            f->showForm();
            f->setProperty("OnClose", 1);
            auto *w = qobject_cast<frmBackup *>(f);
            ASSERT_NE(w, nullptr);
            for (int i = 0; i < w->lst->count(); ++i)
                w->lst->item(i)->setCheckState(Qt::Unchecked);
            w->lblBackupTarget->setText(backup);
            w->cmdOK->click();
        }
        EXPECT_TRUE(boxTitles().isEmpty()) << boxTitles().join(", ").toStdString();
        EXPECT_EQ(centreName(backup), QStringLiteral("Named"));
        EXPECT_EQ(changesSince(files, folder), QStringList{backup});
        ui::Forms::unloadAll(ui::CloseReason::Code);
        Global::DropDbConnection();

        // The restore window: over the file (Yes to replacing it), then to a new file.
        QDir().mkpath(backupsFolder());
        const QString saved = backupsFolder() + QStringLiteral("/ibackup20100105173012.mdb");
        QFile::remove(saved);
        makeDataFile(saved, QStringLiteral("Restored"));
        const QString fresh = backupFolder + QStringLiteral("/new ") + c.name;
        for (const QString &target : {file, fresh}) {
            script.reset();
            script = std::make_unique<ui::DialogScript>();
            ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmRestore"));
            f->showForm();
            auto *w = qobject_cast<frmRestore *>(f);
            ASSERT_NE(w, nullptr);
            w->cboType->setCurrentIndex(0);
            w->cboType_Click();
            const QList<QListWidgetItem *> items =
                w->flb->findItems(QStringLiteral("ibackup20100105173012.mdb"), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            w->flb->setCurrentItem(items.first());
            script->saveFile(target);
            const bool replaced = QFileInfo::exists(target);
            if (replaced)
                script->answer(ui::vbYes);
            script->answer(ui::vbOK);
            w->cmdOK->click();
            EXPECT_EQ(boxTitles().join(QStringLiteral(", ")),
                      replaced ? QStringLiteral("Replace Existing File?, Done")
                               : QStringLiteral("Done"));
            EXPECT_EQ(centreName(target), QStringLiteral("Restored"));
            EXPECT_EQ(changesSince(files, folder), QStringList{target});
            ui::Forms::unloadAll(ui::CloseReason::Code);
        }

        // A copy.
        const QString copy = folder + QStringLiteral("/copy ") + c.name;
        shell::CopyDataFile(file, copy);
        EXPECT_EQ(centreName(copy), QStringLiteral("Restored"));
        EXPECT_EQ(changesSince(files, folder), QStringList{copy});

        for (const QString &decoy : c.decoys)
            EXPECT_EQ(centreName(folder + QLatin1Char('/') + decoy), QStringLiteral("Decoy"));
    }
}
