/*
 * Sets up a world of folders, settings, scripted dialogs and registered windows around one data
 * file, and takes it down again after each test. The file is made from the template, given a
 * centre name and only then opened on the shared connection. Tearing down goes the other way:
 * windows are unloaded and deleted while the connection is still there, and the program's globals
 * are emptied last. The helpers that take a path open connections of their own, so a test can look
 * into a copy without touching the shared one.
 */
#include "maintenancefixture.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/structure.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "shell/appfiles.h"
#include "shell/frmopen.h"
#include "shell/maintenancewindows.h"
#include "platform/ui/windowregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sqlite3.h>

void MaintenanceTest::SetUp()
{
    QDir().mkpath(home());
    QDir().mkpath(dataFolder());
    // QSettings applies a path only to objects made after the call, so this comes before the
    // program's own settings are touched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/settings");
    script = std::make_unique<ui::DialogScript>();
    frmOpen::setCommandLine(QStringLiteral(""));
    shell::RegisterMaintenanceWindows();
    shell::setEndProgramHook([this] { ++endProgramCalls; });
    Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    makeDataFile(dataFile(), QStringLiteral("Swim Centre"));
    openDataFile();
}

void MaintenanceTest::TearDown()
{
    script.reset();
    ui::Forms::unloadAll(ui::CloseReason::Code);
    // Windows released with deleteLater are deleted only when this event is delivered, and no
    // event loop runs here to do it. They must be gone before the connection is dropped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::Hourglass::reset();
    for (const char *name : {"frmBackup", "frmRestore", "frmSetupWiz", "frmSQL"})
        shell::RegisterWindow(QLatin1String(name), {});
    // The hook set in SetUp holds this fixture's address, which is no longer valid once the test
    // object is destroyed.
    shell::setEndProgramHook({});
    frmOpen::setCommandLine(QString());
    Global::DropDbConnection();
    Global::DatabaseType.clear();
    Global::CurrentUserId.clear();
    Global::CurrentDataFile.clear();
    Global::CentreSettings().setDataFilesDirectory({});
}

void MaintenanceTest::makeDataFile(const QString &path, const QString &centreName)
{
    imodStructure::CreateTemplate(path);
    execute(path, QStringLiteral("UPDATE CentreInfo SET CentreName = '%1'").arg(centreName));
}

void MaintenanceTest::openDataFile()
{
    Global::CentreSettings().setDataFilesDirectory(dataFolder());
    Global::CurrentDataFile = QStringLiteral("default.mdb");
    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentUserId = QStringLiteral("1");
    Global::DbConnection().open(jet::connectionStringFor(dataFile()));
    Global::CentreSettings().LoadSettingsFromDb();
}

void MaintenanceTest::installTemplate()
{
    imodStructure::CreateTemplate(home() + QStringLiteral("/new.md_"));
    for (const QString &name : shell::SupportFileNames()) {
        const QString path = home() + QLatin1Char('/') + name;
        // A support file's name may contain a folder, so its parent is made first. The files stay
        // empty: only their presence is provided.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

QVariant MaintenanceTest::queryValue(const QString &path, const QString &sql)
{
    jet::Connection db;
    db.open(jet::connectionStringFor(path));
    jet::Recordset rs(db, sql);
    // A query without rows gives an invalid QVariant, which a test can tell from a value.
    return rs.eof() ? QVariant() : rs.value(0);
}

void MaintenanceTest::execute(const QString &path, const QString &sql)
{
    jet::Connection db;
    db.open(jet::connectionStringFor(path));
    db.execute(sql);
}

bool MaintenanceTest::isReadableDataFile(const QString &path)
{
    try {
        jet::Connection db;
        db.open(jet::connectionStringFor(path));
        if (!db.tableExists(QStringLiteral("CentreInfo")))
            return false;
        sqlite3_stmt *check = nullptr;
        // When preparing fails SQLite leaves the statement null, so there is nothing to finalize
        // on this way out.
        if (sqlite3_prepare_v2(db.openHandle(), "PRAGMA integrity_check", -1, &check, nullptr) !=
            SQLITE_OK)
            return false;
        // The check gives the single row "ok" for a sound file and descriptions of the damage
        // otherwise. The text belongs to the statement, so it is compared before finalizing.
        bool ok = sqlite3_step(check) == SQLITE_ROW &&
                  qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        return ok;
    } catch (...) {
        return false;
    }
}

QByteArray MaintenanceTest::readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList MaintenanceTest::boxTitles() const
{
    QStringList titles;
    for (const ui::ShownDialog &box : script->shown())
        if (box.kind == ui::DialogKind::MessageBox)
            titles << box.title;
    return titles;
}
