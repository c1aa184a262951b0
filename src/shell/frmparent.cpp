#include "frmparent.h"

#include "core/errorinfo.h"
#include "dataloader.h"
#include "frmabout.h"
#include "frmalerts.h"
#include "frmbrowser.h"
#include "frmcalc.h"
#include "makerpages.h"
#include "menus.h"
#include "reports/viewer/frmreportviewer.h"
#include "startupservices.h"
#include "userrights.h"
#include "platform/ui/windowregistry.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalpaths.h"
#include "core/imodlanguage.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/listfillers.h"
#include "platform/jet/recordset.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/longaction.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/plaintext.h"
#include "platform/vb/error.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QPointer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

using shell::MenuAction;
using shell::MenuItem;
using shell::MenuStep;
using shell::RightKind;

namespace {

// The design's background picture: a soft fall from the heading blue to the windows'
// pale blue, as large as the design's bitmap (2122 x 1113), tiled beyond it.
QBrush designBackground()
{
    QImage picture(2122, 1113, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, picture.height());
    g.setColorAt(0, QColor(107, 134, 222));
    g.setColorAt(1, QColor(214, 223, 247));
    p.fillRect(picture.rect(), g);
    p.end();
    return QBrush(picture);
}

QVariantList resolved(const QVariantList &args)
{
    QVariantList out;
    for (const QVariant &a : args)
        out << (a.typeId() == QMetaType::QString && a.toString() == shell::CurrentUserIdArgument
                    ? QVariant(Global::CurrentUserId)
                    : a);
    return out;
}

} // namespace

frmParent::frmParent()
{
    setMdiChild(false);
    setCaption(QStringLiteral("Ovixian"));
    m_bar = new QMenuBar(this);
    m_bar->setObjectName(QStringLiteral("menuBar"));
    m_bar->setNativeMenuBar(false);
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setBackground(designBackground());
    // A window taller or wider than the area (a small screen, a window sized for a larger one)
    // is scrolled to, never left with a part no one can reach.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_bar);
    layout->addWidget(m_area);
    buildMenus();
    resize(1024, 720);
}

frmParent::~frmParent()
{
    if (ui::MdiHost::area() == m_area)
        ui::MdiHost::setArea(nullptr);
}

void frmParent::buildMenus()
{
    for (const MenuItem &item : shell::MenuTree()) {
        if (item.isMenu()) {
            QMenu *m = m_bar->addMenu(item.caption);
            m->setObjectName(item.control);
            m->menuAction()->setObjectName(item.control);
            m->menuAction()->setVisible(item.visible);
            m_menus.insert(item.control, m);
            m_actions.insert(item.control, m->menuAction());
            connect(m, &QMenu::aboutToShow, this, [this, m] {
                UpdateMenuStates();
                if (m->objectName() == QLatin1String("mnuWindow"))
                    fillWindowMenu();
            });
            continue;
        }
        QMenu *parent = m_menus.value(item.parent);
        if (!parent)
            continue;
        QAction *a = item.separator ? parent->addSeparator() : parent->addAction(item.caption);
        a->setObjectName(item.control);
        a->setVisible(item.visible);
        a->setEnabled(item.enabled);
        m_actions.insert(item.control, a);
        if (!item.separator) {
            const QString control = item.control;
            connect(a, &QAction::triggered, this, [this, control] {
                if (const MenuItem *it = shell::FindMenuItem(control))
                    clicked(*it);
            });
        }
    }
    UpdateMenuStates();
}

QAction *frmParent::menuAction(const QString &control) const
{
    return m_actions.value(control);
}

QMenu *frmParent::menu(const QString &control) const
{
    return m_menus.value(control);
}

bool frmParent::isAvailable(const MenuItem &item) const
{
    switch (item.action) {
    case MenuAction::OpenWindow:
        return shell::IsWindowRegistered(item.window) &&
               (item.procedure.isEmpty() || ui::IsProcedureRegistered(item.procedure));
    default: return true;
    }
}

void frmParent::UpdateMenuStates()
{
    for (const MenuItem &item : shell::MenuTree()) {
        if (item.isMenu() || item.separator)
            continue;
        if (QAction *a = m_actions.value(item.control)) {
            a->setEnabled(item.enabled && isAvailable(item));
            if (item.shownWhenRegistered)
                a->setVisible(isAvailable(item));
        }
    }
    // Separators and menus shown only while they lead somewhere, from what their
    // items now show.
    const QList<MenuItem> &tree = shell::MenuTree();
    auto shown = [this](const MenuItem &item) {
        const QAction *a = m_actions.value(item.control);
        return a && !item.separator && a->isVisible();
    };
    for (qsizetype i = 0; i < tree.size(); ++i) {
        const MenuItem &item = tree.at(i);
        if (!item.shownWhenRegistered || !m_actions.value(item.control))
            continue;
        if (item.isMenu()) {
            bool any = false;
            for (const MenuItem &child : tree)
                any = any || (child.parent == item.control && shown(child));
            m_actions.value(item.control)->setVisible(any);
        } else if (item.separator) {
            bool above = false, below = false;
            for (qsizetype j = 0; j < tree.size(); ++j) {
                if (tree.at(j).parent == item.parent && shown(tree.at(j)))
                    (j < i ? above : below) = true;
            }
            m_actions.value(item.control)->setVisible(above && below);
        }
    }
}

void frmParent::fillWindowMenu()
{
    QMenu *m = m_menus.value(QStringLiteral("mnuWindow"));
    if (!m)
        return;
    m->clear();
    const QList<QMdiSubWindow *> windows = m_area->subWindowList();
    for (QMdiSubWindow *w : windows) {
        if (!w->isVisible())
            continue;
        QAction *a = m->addAction(ui::menuTextAsWritten(ui::shownTitle(w->windowTitle())));
        a->setCheckable(true);
        a->setChecked(w == m_area->activeSubWindow());
        connect(a, &QAction::triggered, m_area, [this, w] { m_area->setActiveSubWindow(w); });
    }
}

void frmParent::SubClassMenuXP()
{
    // Each step passes over its own failure silently: one caption that cannot be set
    // leaves the others to be set.
    QString finalise = QStringLiteral("Finalise");
    try {
        finalise = imodLanguage::Translate(finalise);
    } catch (const std::exception &) {
    }
    QString app;
    try {
        app = Global::CentreSettings().ShortAppName();
    } catch (const std::exception &) {
    }
    for (const auto &[control, caption] : shell::DisplayCaptions(app, finalise)) {
        try {
            QAction *a = m_actions.value(control);
            if (!a)
                continue;
            const shell::DisplayCaptionParts parts = shell::SplitDisplayCaption(caption);
            if (parts.separator) {
                a->setSeparator(true);
                continue;
            }
            if (QMenu *m = m_menus.value(control))
                m->setTitle(parts.text);
            else
                a->setText(parts.text);
            a->setIcon(shell::MenuIcon(parts.iconKey));
        } catch (const std::exception &) {
        }
    }
    // Pictures show beside every item that has one, whatever the desktop's style says.
    for (QAction *a : std::as_const(m_actions))
        a->setIconVisibleInMenu(true);
}

void frmParent::loadError(const std::exception &)
{
    // Called inside a catch block: the error being handled, a database error's number included.
    const core::ErrorInfo error = core::currentError();
    const long number = error.number;
    const QString description = error.description;
    const QString name = Global::CentreSettings().ShortAppName();
    ui::Dialogs::msgBox(
        QStringLiteral("An error occurred when loading ") + name +
            QStringLiteral(" Main Screen\r\nErr#") + QString::number(number) +
            QStringLiteral(" - ") + description + QStringLiteral(".\r\n") + name +
            QStringLiteral(" will attempt to continue loading but may not load correctly."),
        ui::vbOKOnly | ui::vbExclamation, QStringLiteral("MDI Load Error"));
}

void frmParent::onLoad()
{
    ui::MdiHost::setArea(m_area);
    // A user works on the data file from now on: this computer's mark says so again when
    // its last user signed out (which cleared it); the load of the file marked it just now.
    try {
        shell::RegisterWorkstationUnlessMarkedAtLoad();
    } catch (const std::exception &) {
        // As at the way out: the mark is a courtesy to the other workstations.
    }
    try {
        modMenuXP::XPMenusInstalled = true;
        SubClassMenuXP();
    } catch (const std::exception &e) {
        loadError(e);
    }
    try {
        setCaption(Global::CentreSettings().ApplicationName());
    } catch (const std::exception &e) {
        loadError(e);
    }
    try {
        const QString path = os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                               QStringLiteral("parentback.bmp"));
        if (imodGlobalSubs::CheckFileExists(path) == 0) {
            QImageReader reader(os::checkedPath(path));
            const QImage picture = reader.read();
            if (picture.isNull())
                throw vb::Error(481, QStringLiteral("Invalid picture"));
            m_area->setBackground(QBrush(picture));
        }
    } catch (const std::exception &e) {
        loadError(e);
    }
    UpdateMenuStates();
    // The report viewer's web engine starts once the main window is up, not when the
    // first report is shown, in the window the viewer shows in.
    QTimer::singleShot(1000, this, [this] { ui::HtmlView::warmUp(this); });
    // For the tests that start the program itself: OVIXIAN_TEST_PAGE names an HTML file,
    // shown as a report page of its own once the main window is up.
    if (const QString page = qEnvironmentVariable("OVIXIAN_TEST_PAGE"); !page.isEmpty())
        QTimer::singleShot(0, this, [page] {
            const QString path = Global::TempReportFile();
            if (QFile::copy(os::checkedPath(page), path))
                mReports::ShowReportFile(path);
        });
}

void frmParent::resizeEvent(QResizeEvent *event)
{
    ui::Form::resizeEvent(event);
    // The user name bar follows the main window's width (it comes with the sign-in).
    if (!isLoaded() || !shell::IsWindowRegistered(QStringLiteral("frmNameBar")))
        return;
    try {
        if (ui::Form *bar = shell::LoadWindowByName(QStringLiteral("frmNameBar")))
            ui::callByName(bar, QStringLiteral("Reload"));
    } catch (const std::exception &) {
    }
}

void frmParent::ClearInUseMark()
{
    shell::ForgetMarkAtLoad();
    jet::Recordset rs;
    irecObjectCode::PrepareRecordset(rs);
    rs.open(Global::AdaptSql(QStringLiteral("SELECT Computers.* FROM Computers;")),
            Global::DbConnection());
    const QString me = shell::WorkstationName().toUpper();
    while (!rs.eof()) {
        if (rs.value(1).toString().toUpper() == me) {
            rs.setValue(2, QStringLiteral("0"));
            rs.update();
            break;
        }
        rs.moveNext();
    }
    rs.close();
}

bool frmParent::closeWorkingWindows()
{
    // Every window of the user, in the main window's area or on its own, the last loaded
    // first: all are asked before any goes. The sign-in's own windows belong to no user
    // (the log-in stays loaded, hidden, to be shown again).
    static const QStringList signIn = {QStringLiteral("frmLogin"), QStringLiteral("frmLoadUp"),
                                       QStringLiteral("frmSplash")};
    QList<ui::Form *> forms;
    const QList<ui::Form *> all = ui::Forms::all();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (*it != this && (*it)->isLoaded() && !signIn.contains((*it)->name()))
            forms << *it;
    }
    return ui::Forms::unloadTogether(forms, ui::CloseReason::MdiForm);
}

bool frmParent::stopLongActions()
{
    QStringList stopped;
    for (ui::Form *f : ui::Forms::all()) {
        if (f != this && ui::LongAction::isRunning(f)) {
            f->unload(ui::CloseReason::MdiForm);
            stopped << (f->caption().isEmpty() ? f->name() : f->caption());
        }
    }
    if (stopped.isEmpty())
        return false;
    ui::Dialogs::msgBox(QStringLiteral("What these windows were doing has been stopped:\r\n\r\n") +
                            stopped.join(QStringLiteral("\r\n")) +
                            QStringLiteral("\r\n\r\nEach closes once it has stopped. Please try "
                                           "again then."),
                        ui::vbOKOnly | ui::vbInformation, QStringLiteral("Stopped"));
    return true;
}

void frmParent::onQueryUnload(ui::CloseReason, bool &cancel)
{
    // A window running a long action is told to stop, and the user is told what was
    // stopped; the program stays until it has ended: nothing of the way out (the mark,
    // the backup) happens meanwhile.
    if (stopLongActions()) {
        cancel = true;
        return;
    }
    // The user's windows go first, each asking as its own close box does; one that
    // refuses keeps every window and the program as they are, the data file still
    // marked in use.
    if (!closeWorkingWindows())
        cancel = true;
}

void frmParent::onUnload(ui::CloseReason reason, bool &cancel)
{
    // The user's windows have gone (onQueryUnload); one opened since goes too.
    if (!closeWorkingWindows()) {
        cancel = true;
        return;
    }
    if (modMenuXP::XPMenusInstalled) {
        for (QAction *a : std::as_const(m_actions))
            a->setIcon(QIcon());
    }
    if (ui::MdiHost::area() == m_area)
        ui::MdiHost::setArea(nullptr);
    try {
        ClearInUseMark();
    } catch (const std::exception &) {
        // The way out goes on: the next sign-in marks the data file again.
    }
    // The backup window comes after every window of the user has gone (it is none). A
    // session that ends, or an end asked from outside (shell::EndOnSignals), does not wait
    // for it.
    if (reason != ui::CloseReason::Code && reason != ui::CloseReason::AppWindows &&
        reason != ui::CloseReason::AppTaskManager)
        showBackup(1);
}

void frmParent::showBackup(int onClose)
{
    if (ui::Form *backup = shell::LoadWindowByName(QStringLiteral("frmBackup"))) {
        backup->showForm();
        if (backup->metaObject()->indexOfProperty("OnClose") >= 0)
            backup->setProperty("OnClose", onClose);
        else
            ui::callByName(backup, QStringLiteral("setOnClose"), {onClose});
        return;
    }
    // Without the backup window: end the program, or show the data-file window.
    if (onClose == 1) {
        QCoreApplication::quit();
    } else if (ui::Form *open = shell::LoadWindowByName(QStringLiteral("frmOpen"))) {
        open->showForm();
    }
}

void frmParent::clicked(const MenuItem &item)
{
    // Chosen while a save waits behind a workstation that stopped (the program answers from
    // inside it): the ways out close the window whose code waits, and are taken once the wait
    // has returned.
    const bool wayOut = item.action == MenuAction::OpenDataFile ||
                        item.action == MenuAction::Logoff || item.action == MenuAction::Exit;
    if (wayOut && ui::answeringInsideEngineWork()) {
        ui::whenOutOfWork([self = QPointer<frmParent>(this), item] {
            if (self && self->isLoaded())
                self->clicked(item);
        });
        return;
    }
    switch (item.action) {
    case MenuAction::None:
    case MenuAction::DoNothing: return;
    case MenuAction::OpenWindow: openWindow(item); return;
    case MenuAction::OpenDataFile: mnuFileSwitchDataFiles_Click(); return;
    case MenuAction::WebBrowser: mnuFileWebBrowser_Click(); return;
    case MenuAction::Logoff: mnuFileLogoff_Click(); return;
    case MenuAction::Exit: mnuFileExit_Click(); return;
    case MenuAction::UserGuide: mnuHelpOVIXUserGuide_Click(); return;
    case MenuAction::ReportBug: mnuHelpReportBug_Click(); return;
    case MenuAction::RequestFeature: mnuHelpRequestFeature_Click(); return;
    case MenuAction::VisitWebsite: mnuHelpVisitOvixWebsite_Click(); return;
    }
}

void frmParent::openWindow(const MenuItem &item)
{
    int granted = 1;
    if (item.rightKind == RightKind::Index)
        granted = Global::CheckCurrentUserPermission(item.rightIndex);
    else if (item.rightKind == RightKind::Name)
        granted = Global::CheckPermissionByName(Global::CurrentUserId, item.rightName, true);
    if (granted != 1) {
        requestAuthorisation(item.refusal);
        return;
    }
    ui::Form *f =
        item.fresh ? shell::CreateWindowByName(item.window) : shell::LoadWindowByName(item.window);
    if (!f)
        return;
    for (const MenuStep &step : item.steps) {
        switch (step.kind) {
        case MenuStep::Show: f->showForm(); break;
        case MenuStep::Call: ui::callByName(f, step.member, resolved(step.args)); break;
        case MenuStep::SetText:
            if (QObject *c = f->findChild<QObject *>(step.member)) {
                if (c->metaObject()->indexOfProperty("currentText") >= 0 &&
                    c->metaObject()->indexOfProperty("editable") >= 0 &&
                    !c->property("editable").toBool())
                    c->setProperty("currentText", step.args.value(0));
                else
                    c->setProperty("text", step.args.value(0));
            }
            break;
        case MenuStep::ZOrder:
            // A window the user had closed is loaded afresh: it comes up, as it did at first.
            if (!f->frame()->isVisible())
                f->showForm();
            f->frame()->raise();
            if (auto *sub = qobject_cast<QMdiSubWindow *>(f->frame()))
                m_area->setActiveSubWindow(sub);
            break;
        }
    }
}

void frmParent::requestAuthorisation(const QString &refusal)
{
    // The authorisation window comes with the user accounts; until it is there the
    // check is made and the request refused without a word, as the main window says
    // nothing itself.
    ui::Form *password = shell::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), refusal, QString()});
}

void frmParent::mnuFileSwitchDataFiles_Click()
{
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("Are you sure you want to close the current data file?"),
        ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Confirm"));
    if (answer != ui::vbYes)
        return;
    // Unloading clears the mark once every working window has closed.
    if (!unload(ui::CloseReason::Code))
        return;
    showBackup(0);
}

void frmParent::mnuFileWebBrowser_Click()
{
    if (Global::CheckCurrentUserPermission(34) != 1) {
        requestAuthorisation(QStringLiteral("Web Browser"));
        return;
    }
    auto *browser = ui::Forms::shared<frmBrowser>();
    browser->showForm();
    const QString website =
        Global::CentreSettings().Settings(int(CentreSettingIds::Website)).toString().trimmed();
    browser->cboAddress->setEditText(website.isEmpty() ? shell::MakerHomePage() : website);
    browser->Navigate(browser->cboAddress->currentText());
}

void frmParent::mnuFileLogoff_Click()
{
    // The user's windows close first (each asking to save); one that refuses keeps the
    // user signed in, and no log-in shows over them.
    if (!unload(ui::CloseReason::Code))
        return;
    shell::ShowLoginWindow();
}

void frmParent::mnuFileExit_Click()
{
    // Unloading clears the mark once every working window has closed.
    if (!unload(ui::CloseReason::Code))
        return;
    showBackup(1);
}

QString frmParent::UserGuidePath(QString *why)
{
    const QString path = Global::StripTrailingSlash(imodVista::GetAppDataFolder()) +
                         QStringLiteral("/Ovix_Manual.pdf");
    // Written whole or not at all: a guide cut short by a full disk would stay at the name
    // and be shown broken from then on; missing, it is installed again next time.
    if (!QFileInfo::exists(path)) {
        QFile guide(QStringLiteral(":/shell/Ovix_Manual.pdf"));
        QString failure;
        if (!guide.open(QIODevice::ReadOnly))
            failure = guide.errorString();
        else
            os::writeWholeFile(path, guide.readAll(), &failure, os::AtTheName::Keep);
        if (!QFileInfo::exists(path)) {
            if (why)
                *why = failure.isEmpty() ? QStringLiteral("The file could not be written.")
                                         : failure;
            return path;
        }
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return path;
}

void frmParent::mnuHelpOVIXUserGuide_Click()
{
    QString why;
    const QString path = UserGuidePath(&why);
    // A guide the disk had no room for is told, not shown as a page that is not there.
    if (!why.isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("The user guide could not be placed at ") +
                                path + QStringLiteral(".\r\n\r\n") + why,
                            ui::vbExclamation,
                            Global::CentreSettings().ShortAppName() + QStringLiteral(" User Guide"));
        return;
    }
    auto *browser = ui::Forms::shared<frmBrowser>();
    browser->Navigate(path);
}

void frmParent::makersPage(const QString &caption, const QString &address)
{
    auto *browser = ui::Forms::create<frmBrowser>();
    browser->lblTitle->setText(caption);
    browser->Navigate(address);
    browser->showForm();
}

void frmParent::mnuHelpReportBug_Click()
{
    makersPage(
        QStringLiteral("Report a Bug"),
        shell::BugReportAddress(
            shell::ProgramVersionText(),
            Global::CentreSettings().Settings(int(CentreSettingIds::CentreName)).toString()));
}

void frmParent::mnuHelpRequestFeature_Click()
{
    makersPage(
        QStringLiteral("Request a Feature"),
        shell::FeatureRequestAddress(
            shell::ProgramVersionText(),
            Global::CentreSettings().Settings(int(CentreSettingIds::CentreName)).toString()));
}

void frmParent::mnuHelpVisitOvixWebsite_Click()
{
    auto *browser = ui::Forms::shared<frmBrowser>();
    browser->Navigate(shell::MakerHomePage());
}

namespace shell {

void RegisterMainWindows()
{
    RegisterWindow(QStringLiteral("frmParent"), [] { return ui::Forms::shared<frmParent>(); });
    RegisterWindow(QStringLiteral("frmAlerts"), [] { return ui::Forms::shared<frmAlerts>(); });
    RegisterWindow(QStringLiteral("frmBrowser"), [] { return ui::Forms::shared<frmBrowser>(); });
    RegisterWindow(QStringLiteral("frmCalc"), [] { return ui::Forms::shared<frmCalc>(); });
    RegisterWindow(QStringLiteral("frmAbout"), [] { return ui::Forms::shared<frmAbout>(); });
    RegisterWindow(QStringLiteral("frmReportViewer"),
                   [] { return ui::Forms::shared<frmReportViewer>(); });
}

} // namespace shell
