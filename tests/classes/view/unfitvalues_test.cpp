// Values the file holds that their columns cannot stand for (a text in an amount column or
// in a date column, as another program or a repair by hand may leave them): every list that
// reads them shows them blank and keeps their rows, and nothing stops with an error.
#include "classviewfixture.h"

#include "classes/view/frmviewclass.h"
#include "classes/view/register.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/windowregistry.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"

#include <QTabWidget>

namespace {

class UnfitValuesTest : public ClassViewTest
{
protected:
    void SetUp() override
    {
        ClassViewTest::SetUp();
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        classes::RegisterClassViewWindow();
        addIncomeAccount();
    }
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmViewClass"), {});
        ClassViewTest::TearDown();
    }
    // A charge of the student's booking, its amount as SQL gives it.
    qint32 charge(qint32 booking, qint32 student, const char *amount)
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, ChargeGST, Amount, "
                            "DiscountAmount, DiscountGST, Type, [Date]) VALUES (%1, %2, %3, 0, 0, "
                            "0, 0, 'C', #2026-02-02#)")
                 .arg(booking)
                 .arg(student)
                 .arg(QLatin1String(amount)));
        return value(QStringLiteral("SELECT Max(PaymentID) FROM Payments")).toInt();
    }
};

TEST_F(UnfitValuesTest, AnAmountOrADateThatIsNoneShowsBlankAndHidesNoRow)
{
    const qint32 cls = addClass(addProgram(QStringLiteral("Summer")));
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Odd"));
    const qint32 bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Even"));
    const qint32 odd = addBookingRow(cls, ann, QStringLiteral("Confirmed"));
    addBookingRow(cls, bob, QStringLiteral("Confirmed"));
    charge(odd, ann, "50");
    const qint32 text = charge(odd, ann, "0");
    runSqlite("UPDATE Payments SET ChargeAmount = 'n/a', [Date] = 'soon' WHERE PaymentID = " +
              QByteArray::number(text));

    // The class view: the student list and the attendance grid keep both students; the
    // odd booking owes what its amounts come to.
    auto *view = qobject_cast<frmViewClass *>(ui::CreateWindowByName(QStringLiteral("frmViewClass")));
    view->showForm();
    view->setViewClassMode(QStringLiteral("Edit"));
    view->LoadOps(cls, false);
    ASSERT_EQ(view->grd->rows(), 3);
    QStringList owing;
    for (int r = 1; r < 3; ++r)
        owing << view->grd->textMatrix(r, 3) + QLatin1Char(' ') + view->grd->textMatrix(r, 8);
    owing.sort();
    EXPECT_EQ(owing, (QStringList{"Ann Odd $50.00", "Bob Even "}));
    view->tabs->setCurrentIndex(3); // the attendance grid is read
    EXPECT_EQ(view->agrd->rows(), 4) << "both students and the hidden last row";
    view->unload();

    // The student record's lists: the booking with what it owes, both charges, the odd one
    // with neither amount nor date.
    const auto bookings = imodStudents::LoadBookingHistory(ann);
    ASSERT_EQ(bookings.size(), 1);
    EXPECT_EQ(bookings[0].owing, vb::Currency(50));
    const auto charges = imodStudents::LoadLedgerHistory(ann, true);
    ASSERT_EQ(charges.size(), 2);
    for (const auto &row : charges) {
        SCOPED_TRACE(row.paymentId);
        EXPECT_EQ(row.amount, row.paymentId == text ? std::nullopt
                                                    : std::optional(vb::Currency(50)));
        EXPECT_EQ(row.date.isNull(), row.paymentId == text);
    }
    EXPECT_EQ(imodStudents::GetStudentBalance(ann), vb::Currency(50));
    EXPECT_TRUE(script->shown().isEmpty()) << script->shown()[0].text.toStdString();
}

} // namespace
