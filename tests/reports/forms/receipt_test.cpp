/*
 * Loads the receipt window through the registry, by its name as a string, and checks what callers
 * who know it by name rely on: the children they write to, the stub that follows those writes, and
 * the date label that grows with its text. The printed forms must be registered before the window
 * is asked for.
 */
#include "core/centresettings.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/receipt.h"
#include "reports/forms/frmrptreceipt.h"
#include "reports/forms/register.h"
#include "support/screenshot.h"
#include "support/tempdir.h"
#include "support/textfit.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Needs no data file: a temporary directory stands in as the place for the centre's files.
class Receipt : public ::testing::Test
{
protected:
    void SetUp() override { Global::CentreSettings().setDataFilesDirectory(dir.path()); }
    void TearDown() override
    {
        // The windows are unloaded and deleted while the directory is still set. The registrations
        // are then replaced by empty ones, so they do not reach into later tests.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::CentreSettings().setDataFilesDirectory({});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), {});
        ui::RegisterWindow(QStringLiteral("frmRptReceipt"), {});
    }
    ovix::test::TempDir dir;
};

TEST_F(Receipt, TheWindowCopiesPayerEmployeeAndNumberIntoItsStub)
{
    mReports::RegisterPrintedForms();
    // The cast gives null both when no window is loaded and when it is of another type, so the
    // assertion below covers the two cases.
    auto *receipt = qobject_cast<frmRptReceipt *>(ui::LoadWindowByName(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(receipt, nullptr);
    // The window is not shown in this test, so the stub must follow the writes without waiting for
    // a show.
    receipt->txtReceivedFrom->setProperty("text", QStringLiteral("Anna Lee and Tom Lee"));
    receipt->txtStaffName->setProperty("text", QStringLiteral("Pat Kerr"));
    receipt->lblReceiptNo->setProperty("text", QStringLiteral("Receipt #41"));
    EXPECT_EQ(receipt->lblOfficeReceivedFrom->text(),
              QStringLiteral("Received From Anna Lee and Tom Lee"));
    EXPECT_EQ(receipt->lblOfficeAuthBy->text(), QStringLiteral("Pat Kerr"));
    EXPECT_EQ(receipt->lblOfficeReceiptNo->text(), QStringLiteral("Receipt #41"));
    EXPECT_FALSE(receipt->imgDuplicate->isVisibleTo(receipt));
    EXPECT_FALSE(receipt->imgOfficeDuplicate->isVisibleTo(receipt));
    // Children are looked up by object name at run time, so a renamed one would compile and fail
    // only here.
    for (const char *name : {"lblHeading", "lblFor", "lblDate", "lblAmount", "lblMethod", "lblGST",
                             "lblGST2", "lblBalance", "lblOfficeDate", "lblOfficeFor",
                             "lblOfficeAmount", "Command1", "cmdClose"})
        EXPECT_NE(receipt->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    // Closing ends the window's life once the deferred deletion is delivered, so the pointer must
    // not be used after this.
    receipt->cmdClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptReceipt")), nullptr);
}

// A reprint's date with its time shows whole, centred where the date stands.
TEST_F(Receipt, ADateWithItsTimeShowsWhole)
{
    mReports::RegisterPrintedForms();
    auto *receipt =
        qobject_cast<frmRptReceipt *>(ui::LoadWindowByName(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(receipt, nullptr);
    receipt->show();
    // Taken before any text is written, so both dates are held against the original place.
    const int centre = receipt->lblDate->geometry().center().x();
    // The long text comes first, so the label must also return to its place when it shrinks again.
    for (const char *date : {"14/02/2026 11:47:00", "14/02/2026"}) {
        receipt->lblDate->setProperty("text", QString::fromLatin1(date));
        EXPECT_FALSE(ovix::test::ChildrenOutsideFrame(receipt, receipt).contains("lblDate"))
            << date;
        // One pixel is allowed because the centre is a whole number and can shift when the width
        // turns from even to odd.
        EXPECT_NEAR(receipt->lblDate->geometry().center().x(), centre, 1) << date;
        if (QString::fromLatin1(date).contains(':'))
            ovix::test::saveScreenshot(receipt, QStringLiteral("frmRptReceipt-reprintdate"));
    }
}

} // namespace
