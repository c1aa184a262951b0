/*
 * Checks a receipt by three routes: the HTML text built directly, the same page asked for through
 * a procedure registered by name and read back from the viewer's file, and the form that mirrors
 * its fields into an office stub. The fixture points the shared data files directory at a
 * temporary folder before each test. Afterwards it unloads the forms and takes back the directory
 * setting and the registered names, since all of these are shared by the whole process.
 */
#include "core/centresettings.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "reports/frmrptreceipt.h"
#include "reports/receipt.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/screenshot.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class Receipt : public ::testing::Test
{
protected:
    void SetUp() override { Global::CentreSettings().setDataFilesDirectory(dir.path()); }
    void TearDown() override
    {
        // The order matters: the forms are unloaded and their pending deletions carried out while
        // the data files directory is still set, and only then is the setting cleared.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        // No event loop runs between tests, so objects given to deleteLater would linger without
        // this call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::CentreSettings().setDataFilesDirectory({});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), {});
        ui::RegisterWindow(QStringLiteral("frmRptReceipt"), {});
    }
    // As a member it outlives TearDown, so the folder's object still exists while the forms are
    // being destroyed.
    ovix::test::TempDir dir;
};

// Angle brackets and the ampersand must come out escaped; the quote, semicolon and hash must come
// through unchanged.
const QString Typed = QStringLiteral("7'; #<b>A&B</b>");

TEST_F(Receipt, ThePageEscapesEveryTextAndCarriesTheOfficeCopyOnlyWhenAsked)
{
    for (bool office : {false, true}) {
        const QString html = mReports::ReceiptPageHtml(
            Typed, QDateTime(QDate(2026, 3, 9), QTime(10, 5)), QStringLiteral("Jo <Lee>"),
            QStringLiteral("Cash"), vb::Currency(77), vb::Currency(7.7), QStringLiteral("Pat Kerr"),
            office, QStringLiteral("Swim & Co"));
        EXPECT_TRUE(html.contains(QStringLiteral("7'; #&lt;b&gt;A&amp;B&lt;/b&gt;")));
        EXPECT_FALSE(html.contains(QStringLiteral("<b>A&B</b>")));
        EXPECT_TRUE(html.contains(QStringLiteral("Jo &lt;Lee&gt;")));
        EXPECT_TRUE(html.contains(QStringLiteral("$77.00")));
        EXPECT_TRUE(html.contains(QStringLiteral("$7.70")));
        EXPECT_TRUE(html.contains(QStringLiteral("Swim &amp; Co")));
        // Comparing with the flag checks both directions: the heading is present when the copy is
        // asked for and absent when it is not.
        EXPECT_EQ(html.contains(QStringLiteral("Receipt (Office Copy)")), office);
    }
}

TEST_F(Receipt, TheRegisteredProcedureShowsThePageInTheViewer)
{
    mReports::RegisterReceiptForms();
    // The arguments go by position, in the order ReceiptPageHtml takes them up to the office flag.
    // The amounts are wrapped with fromValue because a QVariant has no constructor for Currency.
    ui::CallProcedure(QStringLiteral("mReports::ShowReceiptPage"),
                      {Typed, QDateTime::currentDateTime(), QStringLiteral("Jo Lee"),
                       QStringLiteral("Cash"), QVariant::fromValue(vb::Currency(77)),
                       QVariant::fromValue(vb::Currency(7.7)), QStringLiteral("Pat Kerr"), true});
    auto *viewer = qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    QFile file(viewer->TempFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Receipt (Office Copy)")));
    EXPECT_TRUE(html.contains(QStringLiteral("7'; #&lt;b&gt;A&amp;B&lt;/b&gt;")));
}

TEST_F(Receipt, TheWindowCopiesPayerEmployeeAndNumberIntoItsStub)
{
    mReports::RegisterReceiptForms();
    auto *receipt = qobject_cast<frmRptReceipt *>(ui::LoadWindowByName(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(receipt, nullptr);
    receipt->txtReceivedFrom->setProperty("text", QStringLiteral("Anna Lee and Tom Lee"));
    receipt->txtStaffName->setProperty("text", QStringLiteral("Pat Kerr"));
    receipt->lblReceiptNo->setProperty("text", QStringLiteral("Receipt #41"));
    EXPECT_EQ(receipt->lblOfficeReceivedFrom->text(),
              QStringLiteral("Received From Anna Lee and Tom Lee"));
    EXPECT_EQ(receipt->lblOfficeAuthBy->text(), QStringLiteral("Pat Kerr"));
    EXPECT_EQ(receipt->lblOfficeReceiptNo->text(), QStringLiteral("Receipt #41"));
    // isVisibleTo asks whether the image would show if the form were shown, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(receipt->imgDuplicate->isVisibleTo(receipt));
    EXPECT_FALSE(receipt->imgOfficeDuplicate->isVisibleTo(receipt));
    // findChild goes by object name, so renaming one of these widgets fails here, with the name in
    // the message.
    for (const char *name : {"lblHeading", "lblFor", "lblDate", "lblAmount", "lblMethod", "lblGST",
                             "lblGST2", "lblBalance", "lblOfficeDate", "lblOfficeFor",
                             "lblOfficeAmount", "Command1", "cmdClose"})
        EXPECT_NE(receipt->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    receipt->cmdClose->click();
    // The closed form is destroyed only when its deferred deletion is delivered, which is done by
    // hand before the lookup by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptReceipt")), nullptr);
}

} // namespace
