#include "startupfixture.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/structure.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/mdihost.h"
#include "shell/dataloader.h"
#include "shell/datapathfile.h"
#include "shell/frmloadup.h"
#include "shell/frmopen.h"
#include "shell/frmsplash.h"
#include "shell/loginuser.h"
#include "shell/startupservices.h"
#include "shell/startupstate.h"
#include "platform/ui/windowregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QSettings>
#include <QVBoxLayout>

StartupMainWindow::StartupMainWindow()
{
    // The same name SetUp registers the window under.
    setObjectName(QStringLiteral("frmParent"));
    setMdiChild(false);
    setCaption(QStringLiteral("Ovixian"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menu = new QMenuBar(this);
    menu->addMenu(QStringLiteral("&File"));
    menu->addMenu(QStringLiteral("&Help"));
    layout->setMenuBar(menu);
    layout->addWidget(new QMdiArea(this));
    resize(800, 600);
}

void StartupTest::SetUp()
{
    QDir().mkpath(home());
    // setPath affects only QSettings objects created after it, so it must run before a window
    // opens its settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/settings");
    script = std::make_unique<ui::DialogScript>();
    frmSplash::setPrinterQuery([] { return QStringLiteral("Office Printer"); });
    frmOpen::setCommandLine(QStringLiteral(""));
    shell::RegisterWindow(QStringLiteral("frmParent"), [] { return new StartupMainWindow; });
    // The hook captures this fixture, so TearDown has to clear it before the fixture is destroyed.
    shell::setSetupWizardHook([this] { ++wizardCalls; });
    Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
}

void StartupTest::TearDown()
{
    script.reset();
    ui::Forms::unloadAll(ui::CloseReason::Code);
    // deleteLater only posts an event; delivering it here destroys the unloaded windows while the
    // hooks and the connection still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::Hourglass::reset();
    shell::RegisterWindow(QStringLiteral("frmParent"), {});
    shell::RegisterWindow(QStringLiteral("frmLogin"), {});
    // SetUp does not register this name, but a test may, as the loading window's test does.
    shell::RegisterWindow(QStringLiteral("Main"), {});
    shell::setSetupWizardHook({});
    frmSplash::setPrinterQuery({});
    frmOpen::setCommandLine(QString());
    Global::DropDbConnection();
    Global::DataFileLoaded = false;
    Global::DatabaseType.clear();
    Global::CurrentUserId.clear();
    Global::CurrentUserName.clear();
    Global::CurrentDataFile.clear();
    Global::CentreSettings().setDataFilesDirectory({});
    // The fake main window does not take the load's mark of this computer.
    shell::ForgetMarkAtLoad();
}

QString StartupTest::makeDataFile(const QString &path, const QString &centreName, int requireLogon)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    imodStructure::CreateTemplate(path);
    jet::Connection db;
    db.open(jet::connectionStringFor(path));
    // Without a WHERE clause this sets every CentreInfo row; the defaults give 'Swim Centre' and
    // 0.
    db.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = '%1', RequireLogonAtStart = %2")
                   .arg(centreName)
                   .arg(requireLogon));
    db.close();
    return path;
}

void StartupTest::writeDataPath(const QString &folder, const QString &file, const QString &flag)
{
    shell::WriteDataPath(folder, file, flag);
}

QStringList StartupTest::dataPathLines() const
{
    QFile file(homeFile(QStringLiteral("DataPath.txt")));
    // An unreadable file gives an empty list, while a trailing line break gives an extra empty
    // entry: "%\r\ndefault.mdb\r\nY\r\n" splits into four.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
}

void StartupTest::startProgram()
{
    frmSplash *splash = ui::Forms::shared<frmSplash>();
    // Calling the handler directly spares the test the timer's wait.
    splash->Timer1_Timer();
}

void StartupTest::recordSteps()
{
    // Steps shown before this connection are not recorded, so call it before startProgram.
    QObject::connect(ui::Forms::shared<frmLoadUp>(), &frmLoadUp::stepShown,
                     [this](const QString &text) { steps << text; });
}

QStringList StartupTest::computers(const QString &path) const
{
    jet::Connection db;
    db.open(jet::connectionStringFor(path));
    // The fixed order lets tests compare whole lists.
    jet::Recordset rs(db, QStringLiteral("SELECT Name, InUse FROM Computers ORDER BY ComputerID"));
    QStringList rows;
    while (!rs.eof()) {
        rows << rs.value(0).toString() + QLatin1Char('=') + rs.value(1).toString();
        rs.moveNext();
    }
    return rows;
}

QStringList StartupTest::boxTitles() const
{
    QStringList titles;
    for (const ui::ShownDialog &box : script->shown())
        if (box.kind == ui::DialogKind::MessageBox)
            titles << box.title;
    return titles;
}
