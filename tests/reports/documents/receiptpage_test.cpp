// The receipt page of a payment.
#include "pagesfixture.h"

#include "core/centresettings.h"
#include "money/payments.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/receipt.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/restore.h"
#include "support/webwait.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// Gives the centre a full set of details and offers one fixed payment through show(). The expected
// lines below are written for exactly these values, so the two must be changed together.
class ReceiptPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        mReports::RegisterReceiptPage();
        // The centre's name holds an ampersand and angle brackets to try the escaping. The ABN and
        // the web site are set here and taken away again by one case of GoldenPages.
        for (const auto &[id, value] : std::initializer_list<std::pair<int, QVariant>>{
                 {CentreSettingIds::CentreName, QStringLiteral("Swim & <Co>")},
                 {CentreSettingIds::Address, QStringLiteral("1 Main St")},
                 {CentreSettingIds::City, QStringLiteral("Perth")},
                 {CentreSettingIds::State, QStringLiteral("WA")},
                 {CentreSettingIds::Postcode, QStringLiteral("6000")},
                 {CentreSettingIds::ABN, QStringLiteral("12 345")},
                 {CentreSettingIds::Phone, QStringLiteral("9111 2222")},
                 {CentreSettingIds::Website, QStringLiteral("swim.example")}})
            Global::CentreSettings().setSettings(id, value);
    }
    void TearDown() override
    {
        // Empty entries take the place of the registered page and window, so that a later test in
        // the same process does not reach them by name.
        ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), {});
        ui::RegisterWindow(QStringLiteral("frmRptReceipt"), {});
        PagesTest::TearDown();
    }

    // The page's lines before the office copy, for the centre's lines given.
    QStringList customerPart(const QString &nameLine, const QString &addressLine,
                             const QString &phoneLine) const
    {
        // One entry is one line of the page, so a string may hold several rules or cells, and the
        // breaks between entries matter as much as the text. Only the name, address and phone
        // lines vary with the centre's settings; the rest follows from show() and the data folder.
        // The logo's address is built as an encoded file URL, since the folder's name can differ
        // on each run.
        return {
            "<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'>",
            "<title>Receipt #R&lt;7&gt;</title><style>",
            "#F18B{font-size: 18pt; font-weight:bold;}#F10B{font-size: 10pt; font-weight: bold;}",
            "#F12B{font-size: 12pt; font-weight: bold;}#F12BU_Centre{font-size: 12pt; "
            "font-weight: bold; text-decoration:underline; text-align: center;}",
            "#F14B{font-size: 14pt; font-weight: bold;}#F10B_Red_Centre{font-size: 10pt; "
            "font-weight: bold; color:#FF0000; text-align: center;}",
            "#F8R{font-size: 8pt; font-weight: normal;}#F8R_Centre{font-size: 8pt; font-weight: "
            "normal; text-align: center;}",
            "#F8R_Centre_Pad{font-size: 8pt; font-weight: normal; text-align: center; padding: "
            "5px;}",
            "#F8R_Centre_Box{font-size: 8pt; text-align: center; border-width: 1px; "
            "border-style: solid; border-color: #000000; vertical-align:bottom;}",
            "#F11R{font-size: 11pt; font-weight: normal;}#F11R_Centre{font-size: 11pt; "
            "font-weight: normal; text-align: center;}",
            "#F12R{font-size: 12pt; font-weight: normal;}#BottomBorder{ border-bottom-width: 1px; "
            "border-bottom-style: solid; border-bottom-color: #000000;}",
            "</style></head><body style='font-family: Tahoma, Arial, Helvetica, Sans-serif; "
            "font-size: 12pt; margin-top: 0px;'>",
            "<table width='720'  border='0' cellspacing='0' cellpadding='0'>",
            "<tr><td width='34'>&nbsp;</td><td colspan='4' id='F18B'>" + nameLine + "</td>",
            "<td rowspan='4'><div align='center'><img src=\"" +
                QUrl::fromLocalFile(dir.path() + "/bwlogo.bmp").toString(QUrl::FullyEncoded) +
                "\"></div></td>",
            "<td width='16'>&nbsp;</td></tr>",
            "<tr><td width='34'>&nbsp;</td>",
            "<td colspan='4' id='F8R'>" + addressLine + "</td>",
            "<td width='16'>&nbsp;</td></tr>",
            "<tr><td width='34' id='F8R'>&nbsp;</td>",
            "<td colspan='4' id='F8R'>" + phoneLine + "</td>",
            "<td width='16' id='F8R'>&nbsp;</td></tr>",
            "<tr><td width='34'>&nbsp;</td><td width='129'>&nbsp;</td><td "
            "width='170'>&nbsp;</td><td colspan='2'>&nbsp;</td><td width='16'>&nbsp;</td></tr>",
            "<tr><td width='34'>&nbsp;</td>",
            "<td colspan='4' id='F14B'>Receipt for Payment - EFT &amp; Card</td>",
            "<td width='141'>&nbsp;</td></tr>",
            "<tr><td width='34'>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td "
            "colspan='2'>&nbsp;</td>",
            "<td id='F10B_Red_Centre'>Receipt #R&lt;7&gt;</td>",
            "<td width='16'>&nbsp;</td></tr>",
            "<tr><td width='34' height='30'>&nbsp;</td>",
            "<td height='30' colspan='4' id='F12R'>Received From Jo &quot;J&quot; O'Co; #1 "
            "&lt;b&gt;&amp;</td>",
            "<td height='30' id='F11R_Centre'>09-Mar-2026</td>",
            "<td width='16' height='30'>&nbsp;</td></tr>",
            "<tr><td width='34' height='30'>&nbsp;</td>",
            "<td height='30' colspan='4' id='F12R'>For Learn to Swim Classes </td>",
            "<td height='30'>&nbsp;</td><td width='16' height='30'>&nbsp;</td></tr>",
            "<tr><td width='34' height='30'>&nbsp;</td>",
            "<td height='30' colspan='4' id='F12R'>Amount Paid $1,234.50</td>",
            "<td height='30'>&nbsp;</td><td width='16' height='30'>&nbsp;</td></tr>",
            "<tr><td height='30'>&nbsp;</td>",
            "<td height='30' id='F12R'>Authorised By</td>",
            "<td height='30' colspan='2' rowspan='4' id='F8R_Centre_Box'>Pat &lt;Kerr&gt;</td>",
            "<td height='30' colspan='2' rowspan='3' id='F8R_Centre_Pad'>By participating in our "
            "classes you agree to our terms and conditions.</td>",
            "<td height='30' rowspan='3' id='F8R_Centre_Pad'>&nbsp;</td></tr>",
            "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>",
            "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>",
            "<tr><td>&nbsp;</td><td>&nbsp;</td>",
            "<td colspan='2' id='F8R_Centre'>This includes $112.23 in tax</td>",
            "<td>&nbsp;</td></tr>",
        };
    }
    // Each text argument that is free to vary holds a character that HTML would misread. 1234.5
    // must print as $1,234.50 with its thousands separator and two decimals, and the date as
    // 09-Mar-2026 without its time of 17:45.
    static void show(bool officeCopy)
    {
        mReports::ShowReceiptPage(
            QStringLiteral("R<7>"), QDateTime(QDate(2026, 3, 9), QTime(17, 45)),
            QStringLiteral("Jo \"J\" O'Co; #1 <b>&"), QStringLiteral("EFT & Card"),
            vb::Currency(1234.5), vb::Currency(112.23), QStringLiteral("Pat <Kerr>"), officeCopy);
    }
};

// Ends the page both with and without the office copy, so these lines stand apart from the two
// variants.
const QStringList Closing = {
    "<tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr>",
    "</table></body></html>"};

// Comes between the customer's part and the closing lines. It starts with a row of seven cells
// with a bottom border, which divides the two receipts, and then repeats the payment in a smaller
// font with the payment method below the receipt number.
const QStringList OfficeCopy = {
    "<tr><td id='BottomBorder'>&nbsp;</td><td id='BottomBorder'>&nbsp;</td><td "
    "id='BottomBorder'>&nbsp;</td>",
    "<td width='204' id='BottomBorder'>&nbsp;</td><td width='23' id='BottomBorder'>&nbsp;</td>",
    "<td id='BottomBorder'>&nbsp;</td><td id='BottomBorder'>&nbsp;</td></tr>",
    "<tr><td height='30'><div align='center'></div></td>",
    "<td height='30' id='F11R_Centre'>09-Mar-2026</td>",
    "<td height='30' colspan='3' id='F12BU_Centre'>Receipt (Office Copy) </td>",
    "<td height='30' id='F10B_Red_Centre'>Receipt #R&lt;7&gt;</td>",
    "<td height='30'>&nbsp;</td></tr>",
    "<tr><td>&nbsp;</td>",
    "<td colspan='4' id='F11R'>Received From Jo &quot;J&quot; O'Co; #1 &lt;b&gt;&amp;</td>",
    "<td id='F10B_Red_Centre'>EFT &amp; Card</td>",
    "<td>&nbsp;</td></tr>",
    "<tr><td>&nbsp;</td>",
    "<td colspan='4' id='F11R'>For Learn to Swim Classes </td>",
    "<td>&nbsp;</td><td>&nbsp;</td></tr>",
    "<tr><td>&nbsp;</td>",
    "<td colspan='4' id='F11R'>Amount Paid $1,234.50</td>",
    "<td>&nbsp;</td><td>&nbsp;</td></tr>",
    "<tr><td height='30'>&nbsp;</td>",
    "<td height='30' id='F11R'>Authorised By</td>",
    "<td height='30' colspan='2' rowspan='3' id='F8R_Centre_Box'>Pat &lt;Kerr&gt;</td>",
    "<td colspan='3' rowspan='3' id='F8R_Centre'>This includes $112.23 in tax</td></tr>",
};

// Without the copy a single row of the same seven cells remains, with no border. It still carries
// the widths 204 and 23 for the fourth and fifth columns.
const QStringList NoOfficeCopy = {
    "<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>",
    "<td width='204'>&nbsp;</td><td width='23'>&nbsp;</td>",
    "<td>&nbsp;</td><td>&nbsp;</td></tr>",
};

// Compares whole pages, put together from the customer's part, one of the two middle parts and the
// closing lines.
TEST_F(ReceiptPage, GoldenPages)
{
    const QString name = "Swim &amp; &lt;Co&gt;";
    // The label "ABN: " belongs to the fixed part of the line and the number is added by the case,
    // because a centre without an ABN keeps the label and shows nothing after it.
    const QString address =
        "1 Main St Perth WA 6000" + QStringLiteral("&nbsp;").repeated(10) + "ABN: ";
    // The web site follows the last run of spaces with no label, so without one the line simply
    // ends in those spaces.
    const QString phone = QStringLiteral("&nbsp;").repeated(5) + "Phone: 9111 2222" +
                          QStringLiteral("&nbsp;").repeated(16);
    const struct
    {
        const char *name;
        bool officeCopy;
        // Must stay false until the last case: the settings it clears are not put back within the
        // loop, and the first two cases need them.
        bool bareCentre;
        QStringList expected;
    } cases[] = {
        {"with the office copy", true, false,
         customerPart(name, address + "12 345", phone + "swim.example") + OfficeCopy + Closing},
        {"without it", false, false,
         customerPart(name, address + "12 345", phone + "swim.example") + NoOfficeCopy + Closing},
        {"a centre without ABN and web site", false, true,
         customerPart(name, address, phone) + NoOfficeCopy + Closing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Null variants stand for a centre that never filled in these two settings.
        if (c.bareCentre) {
            Global::CentreSettings().setSettings(int(CentreSettingIds::ABN), QVariant());
            Global::CentreSettings().setSettings(int(CentreSettingIds::Website), QVariant());
        }
        show(c.officeCopy);
        EXPECT_EQ(shownPage(), c.expected);
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// The page goes to the viewer, set to its normal state at 11800 by 8795 twips, and the
// loading window goes; closing the viewer deletes the page.
TEST_F(ReceiptPage, TheViewerTakesThePageAndTheLoadingWindowGoes)
{
    // An ordinary form under the loading window's name is enough, as the forms are looked up by
    // name. It is checked to be found before the page is shown, or its absence afterwards would
    // prove nothing.
    auto *loading = new ui::Form;
    loading->setObjectName(QStringLiteral("frmLoadingRpt"));
    loading->showForm();
    ASSERT_NE(ui::Forms::find(QStringLiteral("frmLoadingRpt")), nullptr);
    show(true);
    // A form that is closed may only be marked for deletion, and no event loop runs here to finish
    // it, so the deferred deletes are delivered before the search.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoadingRpt")), nullptr);
    frmReportViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    // At 15 twips to the pixel, 11800 twips are 786.67 and 8795 are 586.33, which round to 787 by
    // 586.
    EXPECT_EQ(v->frame()->size(), QSize(787, 586));
    // Neither bit may be set, as a maximized or minimized frame would not be in its normal state.
    EXPECT_FALSE(v->frame()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    // The path is kept before the viewer is unloaded, since the viewer should not be asked for it
    // afterwards.
    const QString path = v->TempFile();
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(v->unload());
    EXPECT_FALSE(QFile::exists(path));
}

// A page that cannot be written leaves no file, no viewer and the pointer back.
TEST_F(ReceiptPage, AFailedPageLeavesNothing)
{
    // The folder is never created, so the page's file cannot be opened and the error must reach
    // the caller.
    Global::CentreSettings().setDataFilesDirectory(dir.file(QStringLiteral("missing")));
    EXPECT_ANY_THROW(show(false));
    Global::CentreSettings().setDataFilesDirectory(dir.path());
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_EQ(viewer(), nullptr);
    // Lists the test's own folder, not the one in the settings, so a page left there by mistake
    // would be seen.
    EXPECT_EQ(tempFiles(), QStringList());
}

// The logo shows from a data folder whose name a URL or an attribute could misread.
TEST_F(ReceiptPage, TheLogoShowsFromAnyDataFolder)
{
    ovix::test::Restore restore;
    // Arranged before the folder is first changed, because a failed ASSERT leaves the test at once
    // and would skip a reset written at its end.
    restore.undo([this] { Global::CentreSettings().setDataFilesDirectory(dir.path()); });
    // Between them the names hold a space, both kinds of quote, #, & and %. In a URL # would start
    // a fragment and % an escape, and a double quote would end the src attribute.
    for (const QString folder : {"Swim O'Brien #2", "Swim & Co \"Perth\" 100%"}) {
        SCOPED_TRACE(folder.toStdString());
        const QString data = dir.file(folder);
        ASSERT_TRUE(QDir().mkpath(data));
        // The width of 30 is what the page is asked for later, so it shows that this very image
        // was loaded.
        QImage logo(30, 20, QImage::Format_RGB32);
        logo.fill(Qt::black);
        ASSERT_TRUE(logo.save(data + "/bwlogo.bmp", "BMP"));
        Global::CentreSettings().setDataFilesDirectory(data);
        show(false);
        frmReportViewer *v = viewer();
        ASSERT_NE(v, nullptr);
        // The page loads while events are processed, so the spy is set up straight after show().
        // Anything between them that runs the event loop could let the signal pass unseen.
        QSignalSpy loaded(v->brw, &ui::HtmlView::loadFinished);
        ASSERT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
        // An image that fails to load has a natural width of 0, so -1 is used to mean that no
        // answer has come yet.
        int width = -1;
        // The script's result comes back later through the callback, so the test has to keep
        // processing events until the width is no longer negative.
        v->brw->webView()->page()->runJavaScript(
            QStringLiteral("document.images[0].naturalWidth"), QWebEngineScript::ApplicationWorld,
            [&width](const QVariant &w) { width = w.toInt(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return width >= 0; }, ovix::test::WebEngineWaitMs));
        EXPECT_EQ(width, 30);
        // Closes the viewer for this folder, so that the next pass starts with a new one and waits
        // for its own page.
        ASSERT_TRUE(v->unload());
    }
}

// A payment of a centre with "Use HTML Forms" on shows the receipt page; the office copy
// follows setting 23.
TEST_F(ReceiptPage, APaymentWithHtmlFormsShowsThePage)
{
    // Set before UsesHtmlReceipts() is called below, whose answer is handed to MakeReceipt().
    Global::CentreSettings().setSettings(int(CentreSettingIds::AllowNegativePayments), 1);
    // Only the receipt number, the payer and the tax come from the written payment; the method,
    // the name of the person authorising and the amount are passed to MakeReceipt() separately.
    imodMoney::WrittenPayment payment;
    payment.receiptNo = QStringLiteral("41");
    payment.payer = QStringLiteral("Amy Ng and Bo Ng");
    payment.tax = vb::Currency(5.5);
    // Runs with the copy first and then without it, so the second page also shows that nothing of
    // the first is left.
    for (int office : {1, 0}) {
        SCOPED_TRACE(office);
        Global::CentreSettings().setSettings(int(CentreSettingIds::AssessGenCount), office);
        // The null result goes with the page being in the viewer, which is read next.
        EXPECT_EQ(imodMoney::MakeReceipt(imodMoney::UsesHtmlReceipts(), payment,
                                         QStringLiteral("Cash"), QStringLiteral("Pat Kerr"),
                                         vb::Currency(55), QStringLiteral("$0.00")),
                  nullptr);
        const QStringList page = shownPage();
        // The receipt's first line already holds the html and head tags, so its title is on the
        // second line, not the third as on the other report pages.
        EXPECT_EQ(page.at(1), QStringLiteral("<title>Receipt #41</title><style>"));
        EXPECT_TRUE(page.contains(
            QStringLiteral("<td height='30' colspan='4' id='F12R'>Received From Amy Ng and Bo "
                           "Ng</td>")));
        EXPECT_TRUE(page.contains(
            QStringLiteral("<td height='30' colspan='4' id='F12R'>Amount Paid $55.00</td>")));
        // Comparing with office == 1 checks both directions: the heading must be there for 1 and
        // missing for 0.
        EXPECT_EQ(page.contains(QStringLiteral(
                      "<td height='30' colspan='3' id='F12BU_Centre'>Receipt (Office Copy) </td>")),
                  office == 1);
    }
}

} // namespace
