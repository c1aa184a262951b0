// The web browser window, the user guide, the program's own web addresses and the
// About window.
#include "mainwin_fixture.h"

#include "core/centresettings.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/frmabout.h"
#include "shell/frmbrowser.h"
#include "shell/frmparent.h"
#include "shell/makerpages.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"
#include "support/webwait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using ui::Forms;

// The centre name is URL-encoded: blanks, "&" and quotes cannot break the query.
TEST(MainWindowBrowser, MakersPagesEncodeTheCentreName)
{
    const QString home = shell::MakerHomePage();
    EXPECT_EQ(
        shell::BugReportAddress(QStringLiteral("6.6.9"), QStringLiteral("Tom & Jerry's Pool")),
        home +
            QStringLiteral(
                "support/bug_report_form.php?version=6.6.9&poolname=Tom%20%26%20Jerry%27s%20Pool"));
    EXPECT_EQ(
        shell::FeatureRequestAddress(QStringLiteral("1.0.0"), QStringLiteral("A=B#C")),
        home + QStringLiteral("support/feature_request_form.php?version=1.0.0&poolname=A%3DB%23C"));
    EXPECT_TRUE(QUrl(shell::BugReportAddress("1.0.0", "x")).isValid());
    EXPECT_EQ(shell::ProgramVersionText(), QStringLiteral("1.0.0"));
}

// Each browser window opens 150 twips right and 350 down of the one before.
TEST_F(MainWindowTest, BrowserWindowsCascade)
{
    frmParent *main = showMain();
    main->resize(1000, 700);
    auto *first = Forms::create<frmBrowser>();
    auto *second = Forms::create<frmBrowser>();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->frame()->pos(), QPoint(0, 0));
    EXPECT_EQ(second->frame()->pos(), QPoint(10, 23));
    EXPECT_EQ(Global::NextBrowserLeft, 300);
    EXPECT_EQ(Global::NextBrowserTop, 700);
    EXPECT_EQ(first->caption(), QStringLiteral("Ovixian Web Browser"));
    EXPECT_EQ(first->Label1->text(),
              QStringLiteral("Ovixian is loading the page... Please Wait..."));

    Global::NextBrowserLeft = 32700;
    Forms::create<frmBrowser>();
    EXPECT_EQ(Global::NextBrowserLeft, 32700);
}

// A browser opened while another window fills the main window's area fills it too, where the
// area keeps it: moved to its place in the cascade, it set the area's scroll bars coming and
// going without end and the program answered no more.
TEST_F(MainWindowTest, ABrowserOverAWindowFillingTheAreaFillsItToo)
{
    frmParent *main = showMain();
    main->resize(1000, 700);
    QMdiArea *area = main->mdiArea();
    area->addSubWindow(new QWidget)->showMaximized();
    QCoreApplication::processEvents();
    // The eleventh of a cascade, whose place reaches past the area's edges.
    Global::NextBrowserLeft = 1500;
    Global::NextBrowserTop = 3500;
    auto *browser = Forms::create<frmBrowser>();
    // A few rounds of the area's own work, each one bounded.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << round;
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << round;
    }
    EXPECT_TRUE(browser->frame()->isMaximized());
    EXPECT_EQ(browser->frame()->geometry(), area->viewport()->rect());
}

// Pages typed into the address box arrive, the caption follows the page title, and
// the address list holds each address once, the most recent first. Each address is
// entered as a user does, the key arriving where the window's focus is, by Return and by
// the keypad's Enter in turn, a new address and one of the list: each goes to its page once.
TEST_F(MainWindowTest, BrowserAddressListAndTitle)
{
    showMain();
    const QString a = dir.write(QStringLiteral("a.html"),
                                "<html><head><title>Page A</title></head><body>A</body></html>");
    const QString b = dir.write(QStringLiteral("b.html"),
                                "<html><head><title>Page B</title></head><body>B</body></html>");
    auto *browser = Forms::shared<frmBrowser>();
    QSignalSpy loaded(browser->brwWebBrowser, &ui::HtmlView::loadFinished);
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    int visits = 0;
    auto visit = [&](const QString &path) {
        const int before = int(loaded.count());
        browser->cboAddress->setFocus();
        browser->cboAddress->setEditText(path);
        QWidget *focus = browser->focusWidget();
        ASSERT_NE(focus, nullptr);
        const auto &k = keys[visits++ % 2];
        QTest::keyClick(focus, k.key, k.modifiers);
        // What the view had come to, should the page not come.
        const auto state = [&] {
            QStringList list;
            for (int i = 0; i < browser->cboAddress->count(); ++i)
                list << browser->cboAddress->itemText(i);
            return QStringLiteral("%1; key to %2 %3; view at \"%4\", busy %5, renderer %6; list %7")
                .arg(path, QString::fromLatin1(focus->metaObject()->className()),
                     focus->objectName(), browser->brwWebBrowser->url().toString())
                .arg(browser->brwWebBrowser->isBusy())
                .arg(browser->brwWebBrowser->webView()->page()->renderProcessPid())
                .arg(list.join(QLatin1Char('|')));
        };
        ASSERT_TRUE(loaded.count() > before || loaded.wait(ovix::test::WebEngineWaitMs))
            << qPrintable(state());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->timTimer->isActive(); },
                                    ovix::test::WebEngineWaitMs));
        EXPECT_EQ(loaded.count(), before + 1) << qPrintable(path);
    };
    visit(b);
    visit(a);
    // As the list holds them.
    visit(QUrl::fromLocalFile(b).toString());
    visit(QUrl::fromLocalFile(a).toString());
    QStringList list;
    for (int i = 0; i < browser->cboAddress->count(); ++i)
        list << QUrl(browser->cboAddress->itemText(i)).toLocalFile();
    EXPECT_EQ(list, QStringList({a, b}));
    EXPECT_EQ(browser->caption(), QStringLiteral("Page A - Ovix Browser"));
    EXPECT_EQ(browser->lblTitle->text(), QStringLiteral("Page A"));
    EXPECT_FALSE(browser->BusyBox->isVisible());
}

// Typed text goes where it says: after "a.html" (and "A.htm") were visited, typing "a.htm" key
// by key and Enter loads "a.htm", not a visited address filled in from the list.
TEST_F(MainWindowTest, TypedAddressIsNotFilledInFromTheList)
{
    showMain();
    const QString visited = dir.write(QStringLiteral("a.html"), "<html><body>html</body></html>");
    const QString upper = dir.write(QStringLiteral("A.htm"), "<html><body>upper</body></html>");
    const QString typed = dir.write(QStringLiteral("a.htm"), "<html><body>htm</body></html>");
    auto *browser = Forms::shared<frmBrowser>();
    QSignalSpy loaded(browser->brwWebBrowser, &ui::HtmlView::loadFinished);
    auto type = [&](const QString &path) {
        const int before = int(loaded.count());
        QLineEdit *line = browser->cboAddress->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, QUrl::fromLocalFile(path).toString());
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(loaded.count() > before || loaded.wait(ovix::test::WebEngineWaitMs))
            << qPrintable(path);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->timTimer->isActive(); },
                                    ovix::test::WebEngineWaitMs));
        EXPECT_EQ(browser->brwWebBrowser->url().toLocalFile(), path);
    };
    type(visited);
    type(upper);
    type(typed);
}

// The Help menu's guide is installed in the application data folder and shown in
// the browser window.
TEST_F(MainWindowTest, UserGuideIsInstalledAndShown)
{
    frmParent *main = showMain();
    main->menuAction(QStringLiteral("mnuHelpOVIXUserGuide"))->trigger();
    const QString guide = dir.path() + QStringLiteral("/home/Ovix_Manual.pdf");
    QFile f(guide);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_GT(f.size(), 4000);
    auto *browser = qobject_cast<frmBrowser *>(Forms::find(QStringLiteral("frmBrowser")));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->brwWebBrowser->isShowingPdf(); },
                                ovix::test::WebEngineWaitMs));
    browser->frame()->resize(700, 560);
    QTest::qWait(200);
    ovix::test::saveScreenshot(browser->frame(), QStringLiteral("frmBrowser-guide"));
}

// A guide the disk has no room for is told, and no browser is opened on a file that is not
// there; with room again it is installed and shown.
TEST_F(MainWindowTest, AGuideThatCannotBeInstalledIsTold)
{
    frmParent *main = showMain();
    const QString guide = dir.path() + QStringLiteral("/home/Ovix_Manual.pdf");
    const QDir home(dir.path() + QStringLiteral("/home"));
    const QStringList before = home.entryList(QDir::Files | QDir::Hidden);
    {
        ovix::test::FileSizeLimit full(1024);
        script->answer(ui::vbOK);
        main->menuAction(QStringLiteral("mnuHelpOVIXUserGuide"))->trigger();
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Ovix User Guide"));
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("The user guide could not be placed at ") + guide + QStringLiteral(".\r\n\r\n")))
        << qPrintable(script->shown()[0].text);
    EXPECT_GT(script->shown()[0].text.size(),
              (QStringLiteral("The user guide could not be placed at ") + guide).size() + 5);
    EXPECT_FALSE(QFile::exists(guide));
    EXPECT_EQ(home.entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(Forms::find(QStringLiteral("frmBrowser")), nullptr);

    main->menuAction(QStringLiteral("mnuHelpOVIXUserGuide"))->trigger();
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(QFile::exists(guide));
    EXPECT_NE(Forms::find(QStringLiteral("frmBrowser")), nullptr);
}

TEST_F(MainWindowTest, AboutShowsNameAndVersion)
{
    EXPECT_EQ(frmAbout::HeadingFor(QStringLiteral("Swimx")), QStringLiteral("About Swimx"));
    EXPECT_EQ(frmAbout::HeadingFor(QStringLiteral("Swimmy")), QStringLiteral("Swimmy"));
    frmParent *main = showMain();
    main->menuAction(QStringLiteral("mnuHelpAbout"))->trigger();
    auto *about = qobject_cast<frmAbout *>(Forms::find(QStringLiteral("frmAbout")));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->caption(), QStringLiteral("About Ovixian"));
    EXPECT_EQ(about->HeadingLabel->text(), QStringLiteral("About Ovix"));
    EXPECT_EQ(about->lblVersion->text(), QStringLiteral("Version 1.0.0"));
    EXPECT_FALSE(about->Image1->pixmap().isNull());
    about->cmdOK->click();
    EXPECT_FALSE(about->isLoaded());
}

// The report viewer asks for a saved report; cancelled, it goes away.
TEST_F(MainWindowTest, ReportViewerOpensASavedReport)
{
    frmParent *main = showMain();
    const QString saved = dir.write(QStringLiteral("saved.htm"), "<html><body>Saved</body></html>");
    script->openFile(QString());
    main->menuAction(QStringLiteral("mnuReportView"))->trigger();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Select the Report to Open..."));
    EXPECT_EQ(Forms::find(QStringLiteral("frmReportViewer")), nullptr);

    script->openFile(saved);
    main->menuAction(QStringLiteral("mnuReportView"))->trigger();
    auto *viewer = qobject_cast<frmReportViewer *>(Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->LocalFile(), saved);
    EXPECT_TRUE(viewer->TempFile().isEmpty());
    viewer->unload();
    EXPECT_TRUE(QFile::exists(saved));
}
