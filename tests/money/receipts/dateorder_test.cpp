// One payment's date, and one person's date of birth, read alike on every window and
// printed form that shows them, in the date order of the user's locale.
#include "receiptsfixture.h"

#include "core/centresettings.h"
#include "core/lookups.h"
#include "money/imodmoney.h"
#include "money/receipts/frmjournalreceipts.h"
#include "money/receipts/frmreceiptsummary.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "reports/documents/classreports.h"
#include "reports/documents/receipt.h"
#include "reports/forms/frmrptconfslip.h"
#include "reports/forms/frmrptdetailsform.h"
#include "reports/forms/register.h"
#include "reports/viewer/frmreportviewer.h"
#include "students/details/frmstudentdetails.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>

namespace {

class DateOrder : public ReceiptsTest
{
protected:
    void SetUp() override
    {
        ReceiptsTest::SetUp();
        mReports::RegisterReceiptPage();
        mReports::RegisterClassReports();
        mReports::RegisterPrintedForms();
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        Global::LoadDateFormat();
        ReceiptsTest::TearDown();
        for (const char *name : {"frmRptConfSlip", "frmRptDetailsForm"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
    }
    static QString shownReport()
    {
        auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        if (!viewer)
            return QStringLiteral("(no viewer)");
        QFile file(viewer->TempFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("(no file)");
    }
    static QString text(ui::Form *form, const char *name)
    {
        QObject *o = form ? form->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
        return o ? o->property("text").toString() : QStringLiteral("<none>");
    }
};

TEST_F(DateOrder, APaymentShowsOneDateOnEveryWindowAndFormInEveryLocale)
{
    // The 12th of November reads 11/12 month first and 12/11 day first.
    const QDate paidOn(2026, 11, 12);
    const QDate born(2016, 3, 7);
    const qint32 program = addProgram(QStringLiteral("Term 4"));
    const qint32 cls = addClass(program);
    exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-11-12#, EndDate = #2027-01-28# "
                        "WHERE ClassID = %1")
             .arg(cls));
    const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2016-03-07# WHERE StudentID = %1")
             .arg(student));
    PaymentRow row;
    row.time = QDateTime(paidOn, QTime(10, 15));
    row.student = student;
    row.booking = addBooking(cls, student);
    row.receiptNo = QStringLiteral("77");
    const qint32 paymentId = addPayment(row);

    const struct
    {
        QLocale locale;
        const char *paid, *born, *classEnds;
    } cases[] = {
        {QLocale::c(), "11/12/2026", "03/07/2016", "01/28/2027"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "11/12/2026", "03/07/2016",
         "01/28/2027"},
        {QLocale(QLocale::English, QLocale::Australia), "12/11/2026", "07/03/2016",
         "28/01/2027"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        Global::LoadGlobalSettings();
        const QString paid = QString::fromLatin1(c.paid);
        const QString paidAt = paid + QStringLiteral(" 10:15:00 AM");
        const QString today = vb::Format(vb::Date(), Global::DateFormat);
        // The day a form prints as today: the day read above or, when midnight has passed
        // since, the day it is now.
        const auto isToday = [&today](const QString &shown, const QString &prefix = {}) {
            return shown == prefix + today ||
                   shown == prefix + vb::Format(vb::Date(), Global::DateFormat);
        };

        // The student record: the payment history and the date of birth.
        auto *record = ui::Forms::create<frmStudentDetails>();
        record->LoadUp(student, nullptr, QString());
        ASSERT_EQ(record->grd2->rows(), 2);
        EXPECT_EQ(record->grd2->textMatrix(1, 1), paid);
        EXPECT_EQ(record->fieldText(3), QString::fromLatin1(c.born));

        // The receipt summary and the receipt it prints.
        imodMoney::ShowReceiptSummary(paymentId);
        auto *summary =
            qobject_cast<frmReceiptSummary *>(ui::Forms::find(QStringLiteral("frmReceiptSummary")));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->txtField[2]->property("text").toString(), paidAt);
        summary->cmdPrintReceipt_Click();
        ui::Form *receipt = ui::Forms::find(QStringLiteral("frmRptReceipt"));
        EXPECT_EQ(text(receipt, "lblDate"), paidAt);
        EXPECT_EQ(text(receipt, "lblOfficeDate"), paidAt);
        // The receipt page the payment window prints: day, month's name, year in every locale.
        mReports::ShowReceiptPage(row.receiptNo, row.time, row.payer, QStringLiteral("Cash"),
                                  row.amount, row.tax, QStringLiteral("Office"), false);
        EXPECT_TRUE(shownReport().contains(
            QStringLiteral("<td height='30' id='F11R_Centre'>12-Nov-2026</td>")));

        // The journal: the day typed as the window shows it finds the payment, dated so.
        auto *journal = ui::Forms::shared<frmJournalReceipts>();
        journal->showForm();
        journal->txtDateFrom->setText(paid);
        journal->txtDateTo->setText(paid);
        journal->cmdShow_Click();
        ASSERT_EQ(journal->List1->count(), 1);
        EXPECT_EQ(journal->List1->item(0)->text(),
                  paidAt + QStringLiteral(" - Amy Ng (#%1)").arg(paymentId));

        // The confirmation slip of the booking: the class's dates and the day printed.
        record->grd->setGridRow(1);
        record->cmdPrintConfirmation_Click();
        auto *slip = qobject_cast<frmRptConfSlip *>(ui::Forms::find(QStringLiteral("frmRptConfSlip")));
        ASSERT_NE(slip, nullptr);
        EXPECT_EQ(slip->lblDates->text(), QStringLiteral("Dates: ") + paid + QStringLiteral(" to ") +
                                              QString::fromLatin1(c.classEnds));
        EXPECT_TRUE(isToday(slip->lblOfficeDate->text(), QStringLiteral("Printed: ")))
            << qPrintable(slip->lblOfficeDate->text());

        // The details form: the date of birth as the record shows it.
        Global::FillDetailsForm(student, false, false);
        auto *details =
            qobject_cast<frmRptDetailsForm *>(ui::Forms::find(QStringLiteral("frmRptDetailsForm")));
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->txtDOB->text(), QString::fromLatin1(c.born));
        EXPECT_TRUE(isToday(details->txtDate->text())) << qPrintable(details->txtDate->text());

        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
    }
}

} // namespace
