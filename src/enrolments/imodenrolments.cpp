#include "imodenrolments.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "enrolments/attendance.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace imodEnrolments {

namespace {

// The bookings of the student in the class with one status word or the other,
// in classes whose program row exists.
qint32 countInClass(qint32 studentId, qint32 classId, const QStringList &statuses)
{
    QStringList conditions;
    for (const QString &status : statuses)
        conditions << QStringLiteral("Bookings.Status = ") + Global::SqlText(status);
    qint32 count = 0;
    imodStudents::ReadWithStudentBookings(studentId, classId, imodStudents::BookingPages::Rows, [&] {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT Count(Bookings.BookingID) FROM (Bookings INNER JOIN Classes ON "
                           "Bookings.ClassID = Classes.ClassID) INNER JOIN Programs ON "
                           "Classes.ProgramID = Programs.ProgramID WHERE (") +
            conditions.join(QStringLiteral(" OR ")) +
            QStringLiteral(") AND Bookings.StudentID = ") + Global::SqlNumber(studentId) +
            QStringLiteral(" AND Classes.ClassID = ") + Global::SqlNumber(classId) +
            QLatin1Char(';'));
        count = vb::CLng(vb::Nz(rs->value(0), 0));
    });
    return count;
}

QVariant cancelDate(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, CancelDate FROM Bookings WHERE (BookingID = %1);")
            .arg(bookingId));
    return rs->eof() ? QVariant() : rs->value(1);
}

} // namespace

EnrolmentError::EnrolmentError(int number, QString source)
    : vb::Error(number, EnrolmentErrorDescription(number))
    , m_source(std::move(source))
{}

QString EnrolmentErrorDescription(int number)
{
    switch (number) {
    case EnrolmentErrorCode::AlreadyInClass:
        return QStringLiteral("The student is already enrolled in this class.");
    case EnrolmentErrorCode::AlreadyInProgram:
        return QStringLiteral("The student is already enrolled in this program.");
    case EnrolmentErrorCode::AlreadyWaiting:
        return QStringLiteral("The student is already enrolled in this class on the waiting list.");
    case EnrolmentErrorCode::ClassFull: return QStringLiteral("The class is full");
    default: return {};
    }
}

void RaiseEnrolmentError(int number, const QString &source)
{
    throw EnrolmentError(number, source);
}

qint32 CountBookingsInClass(qint32 studentId, qint32 classId)
{
    return countInClass(studentId, classId, {BookingStatus::Confirmed, BookingStatus::Tentative});
}

qint32 CountWaitListInClass(qint32 studentId, qint32 classId)
{
    return countInClass(studentId, classId, {BookingStatus::Waiting});
}

qint32 GetBookingStudentID(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, StudentID FROM Bookings WHERE Bookings.BookingID = %1;")
            .arg(bookingId));
    return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(1), 0));
}

BookingOwner GetBookingOwner(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, StudentID FROM Bookings WHERE BookingID = %1;")
            .arg(bookingId));
    if (rs->eof())
        return {};
    return {vb::CLng(vb::Nz(rs->value(0), 0)), vb::CLng(vb::Nz(rs->value(1), 0))};
}

void TellBookingChanged(qint32 bookingId)
{
    BookingOwner owner;
    try {
        owner = GetBookingOwner(bookingId);
    } catch (...) {
        return;
    }
    core::BookingChanges::tell(owner.classId, owner.studentId);
}

bool HasCancelDate(qint32 bookingId)
{
    return !cancelDate(bookingId).isNull();
}

QDateTime GetCancelDate(qint32 bookingId)
{
    const QVariant date = cancelDate(bookingId);
    return date.isNull() ? vb::zeroDate() : vb::CDate(date);
}

bool SetBookingStatus(qint32 bookingId, const QString &status, core::ErrorInfo *failure)
{
    try {
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("UPDATE Bookings SET [Status] = ") + Global::SqlText(status) +
            QStringLiteral(" WHERE BookingID = ") + Global::SqlNumber(bookingId) +
            QLatin1Char(';')));
        return true;
    } catch (...) {
        if (failure)
            *failure = core::currentError();
        return false;
    }
}

QString GetBookingStatus(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT BookingID, [Status] FROM Bookings WHERE BookingID=%1;")
            .arg(bookingId));
    return rs->eof() ? QString() : vb::CStr(vb::Nz(rs->value(1)));
}

qint32 GetBookingClassID(qint32 bookingId)
{
    try {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT ClassID FROM Bookings WHERE BookingID=%1;").arg(bookingId));
        return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(0), 0));
    } catch (...) {
        return 0;
    }
}

QString GetBookingStudentName(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.[First Name], Students.[Last Name] FROM (Students INNER "
                       "JOIN Bookings ON Students.StudentID = Bookings.StudentID) INNER JOIN "
                       "Classes ON Bookings.ClassID = Classes.ClassID WHERE Bookings.BookingID = "
                       "%1;")
            .arg(bookingId));
    if (rs->eof())
        return {};
    return vb::CStr(vb::Nz(rs->value(0))) + QLatin1Char(' ') + vb::CStr(vb::Nz(rs->value(1)));
}

vb::Currency GetBookingOwing(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Sum([Amount]), Sum([DiscountAmount]), Sum([DiscountGST]), "
                       "Sum([ChargeAmount]) FROM Payments WHERE BookingID = %1;")
            .arg(bookingId));
    if (rs->eof())
        return {};
    auto sum = [&rs](int column) { return vb::CCur(vb::Nz(rs->value(column), 0)); };
    return sum(3) - sum(0) - sum(1) - sum(2);
}

qint32 CountStudentBookings(qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Count(BookingID) FROM Bookings WHERE StudentID=%1;").arg(studentId));
    return vb::CLng(vb::Nz(rs->value(0), 0));
}

bool BookingCarriesUpFront(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Count(*) FROM Payments WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QStringLiteral(" AND ChargeFor = ") +
        Global::SqlText(ledgerRow::For::Enrolment) + QLatin1Char(';'));
    return !rs->eof() && vb::CLng(vb::Nz(rs->value(0), 0)) > 0;
}

vb::Currency GetBookingChargedUpFront(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QStringLiteral(" AND ChargeFor = ") +
        Global::SqlText(ledgerRow::For::Enrolment) + QLatin1Char(';'));
    return rs->eof() ? vb::Currency() : vb::CCur(vb::Nz(rs->value(0), 0));
}

namespace {

// What the class is charged up front (imodClasses::UpFrontCharge), with the program's
// ledger settings; none for a class whose mode charges nothing up front.
struct UpFrontCharge
{
    bool due = false;
    double rate = 0;
    QString account;
    QString taxCode;
    vb::Currency price;
};

UpFrontCharge upFrontChargeOf(qint32 classId, qint32 programId)
{
    UpFrontCharge c;
    c.rate = imodPrograms::GetProgramGstRate(programId);
    c.account = imodPrograms::GetProgramRevenueAccount(programId);
    c.taxCode = imodPrograms::GetProgramTaxCode(programId);
    const imodClasses::ClassPricing pricing = imodClasses::GetClassPricing(classId);
    c.due = imodClasses::ChargesUpFront(pricing.mode);
    c.price = imodClasses::UpFrontCharge(pricing);
    return c;
}

// The booking's first ledger row (0 when it has none): a move makes the booking anew under
// a new key and carries its rows there, so the row finds the booking again after one.
qint32 firstRowOf(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Min(PaymentID) FROM Payments WHERE BookingID = ") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(0), 0));
}

// The student's booking that carries the ledger row now; 0 when none does.
qint32 bookingCarrying(qint32 paymentId, qint32 studentId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT B.BookingID FROM Payments AS P INNER JOIN Bookings AS B ON "
                       "P.BookingID = B.BookingID WHERE P.PaymentID = ") +
        Global::SqlNumber(paymentId) + QStringLiteral(" AND B.StudentID = ") +
        Global::SqlNumber(studentId) + QLatin1Char(';'));
    return rs->eof() ? 0 : vb::CLng(vb::Nz(rs->value(0), 0));
}

void showChargeStudentError()
{
    const core::ErrorInfo e = core::currentError();
    // A caller's transaction (a booking with its charge) is undone before the box.
    Global::TellAfterTransaction(
        QStringLiteral("An error occurred when charging the student (Err#%1 - %2)")
            .arg(e.number)
            .arg(e.description),
        ui::vbExclamation, QStringLiteral("Charge Student Error"));
}

} // namespace

int ChargeBooking(qint32 bookingId, qint32 studentId, qint32 classId, qint32 programId)
{
    try {
        const UpFrontCharge c = upFrontChargeOf(classId, programId);
        if (!c.due)
            return 1;
        if (!imodMoney::AddCharge(QStringLiteral("C"), c.price, Global::TaxAtRate(c.price, c.rate),
                                  c.account, bookingId, studentId, 0, c.taxCode, QString(),
                                  ledgerRow::For::Enrolment, ledgerRow::By::Booking))
            return 0;
        return 1;
    } catch (...) {
        showChargeStudentError();
        return 0;
    }
}

qint64 ChargeBookings(qint32 programId, const QString &where)
{
    const QString from = QStringLiteral("Bookings AS B INNER JOIN Classes AS C ON B.ClassID = "
                                        "C.ClassID");
    // What each class chosen charges up front (imodClasses::UpFrontCharge), its classes
    // grouped by that amount.
    QMap<qint64, QStringList> classesOf; // by the amount's raw value
    {
        const int programSessions = imodPrograms::GetProgramNumSessions(programId);
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT DISTINCT C.ClassID, C.AttendChargeOn, C.Cost, "
                           "C.ChargePerSession, C.[Day] FROM ") +
            from + QStringLiteral(" WHERE ") + where + QLatin1Char(';'));
        for (; !rs->eof(); rs->moveNext()) {
            const QString mode = vb::CStr(vb::Nz(rs->value(1)));
            if (!imodClasses::ChargesUpFront(mode))
                continue;
            if (rs->value(2).isNull())
                throw vb::Error(vb::err::InvalidUseOfNull);
            const vb::Currency amount = imodClasses::UpFrontCharge(
                {mode, vb::CCur(rs->value(2)), vb::CLng(vb::Nz(rs->value(3), 0)) == 1 ? 1 : 0,
                 imodGlobalSubs::CountRunDays(vb::CStr(vb::Nz(rs->value(4)))) * programSessions});
            classesOf[amount.raw()] << QString::number(vb::CLng(rs->value(0)));
        }
    }
    if (classesOf.isEmpty())
        return 0;
    // Each booking's amount and its tax, worked out as for one booking, by its class.
    const double rate = imodPrograms::GetProgramGstRate(programId);
    QString price = Global::SqlNumber(vb::Currency());
    QString tax = price;
    QStringList charged;
    for (auto it = classesOf.cbegin(); it != classesOf.cend(); ++it) {
        const vb::Currency amount = vb::Currency::fromRaw(it.key());
        const QString in = QStringLiteral("C.ClassID IN (") +
                           it.value().join(QStringLiteral(", ")) + QLatin1Char(')');
        price = QStringLiteral("IIf(") + in + QStringLiteral(", ") + Global::SqlNumber(amount) +
                QStringLiteral(", ") + price + QLatin1Char(')');
        tax = QStringLiteral("IIf(") + in + QStringLiteral(", ") +
              Global::SqlNumber(Global::TaxAtRate(amount, rate)) + QStringLiteral(", ") + tax +
              QLatin1Char(')');
        charged << it.value();
    }
    return imodMoney::AddBookingChargesOf(
        price, tax, imodPrograms::GetProgramRevenueAccount(programId),
        imodPrograms::GetProgramTaxCode(programId), from,
        QStringLiteral("(") + where + QStringLiteral(") AND C.ClassID IN (") +
            charged.join(QStringLiteral(", ")) + QLatin1Char(')'),
        QStringLiteral("B.BookingID"), ledgerRow::For::Enrolment, ledgerRow::By::Booking);
}

int OfferStudentCredit(qint32 bookingId, qint32 studentId, qint32 classId, qint32 programId,
                       std::optional<vb::Currency> newCharges)
{
    try {
        // Offered on a booking charged up front, whatever its class's mode is now.
        if (!BookingCarriesUpFront(bookingId))
            return 1;
        // The balance holds the new charges: without them, below zero is a credit. The
        // booking's own charge is what its rows carry, not its class's price now, which
        // another workstation may have changed since the booking was charged.
        const auto chargesNow = [&](qint32 booking) {
            return newCharges ? *newCharges : GetBookingChargedUpFront(booking);
        };
        const vb::Currency before =
            imodStudents::GetStudentBalance(studentId) - chargesNow(bookingId);
        // Where the booking is found again once the question is answered: another workstation
        // may move it meanwhile, and its charge with it.
        const qint32 firstRow = firstRowOf(bookingId);
        if (before >= vb::Currency())
            return 1;
        const QString text =
            imodStudents::GetStudentName(studentId) + QStringLiteral(" has a credit balance of ") +
            vb::Format(QVariant::fromValue(-before),
                       QStringLiteral("$#,###,##0.00;-$#,###,##0.00")) +
            QStringLiteral(". Do you want to apply this credit to this booking?");
        if (ui::Dialogs::msgBox(text, ui::vbYesNo | ui::vbQuestion,
                                QStringLiteral("Use credit this term?")) != ui::vbYes)
            return 1;
        bool changed = false;
        {
            // The collection and the credit row it pays for stand or fall together. The
            // balance is read again first: the question offered this credit, which
            // another workstation may have used or changed since.
            Global::DbTransaction transaction;
            // The booking as it is now: one moved since the question is the booking the move
            // made, which carries its charge, in the class it was moved to.
            qint32 booking = bookingId;
            qint32 bookingClass = classId;
            qint32 bookingProgram = programId;
            if (const qint32 now = firstRow ? bookingCarrying(firstRow, studentId) : 0;
                now != 0 && now != bookingId) {
                booking = now;
                bookingClass = GetBookingClassID(now);
                if (bookingClass != classId)
                    bookingProgram = imodClasses::GetClassProgramId(bookingClass);
            }
            changed = imodStudents::GetStudentBalance(studentId) - chargesNow(booking) != before;
            if (!changed) {
                // At most what the booking carries as the credit goes onto it.
                const vb::Currency price = GetBookingChargedUpFront(booking);
                const vb::Currency apply = price - before > vb::Currency() ? before : -price;
                // Collected as much as is applied: a student who owes on another booking holds
                // less credit than the bookings in credit carry, and the balance stays as it was.
                if (!imodMoney::CollectStudentCredit(studentId, -apply))
                    return 0;
                // Taken off under what the booking was charged.
                const imodMoney::ChargedUnder under =
                    imodMoney::BookingChargedUnder(booking, bookingProgram);
                if (!imodMoney::AddCharge(QStringLiteral("P"), apply,
                                          Global::TaxAtRate(apply, under.rate), under.account,
                                          booking, studentId, 0, under.taxCode, QString(),
                                          ledgerRow::For::CreditApplied, ledgerRow::By::Credit))
                    return 0;
                transaction.commit();
                core::BookingChanges::tell(bookingClass, studentId);
            }
        }
        if (changed) {
            ui::Dialogs::msgBox(QStringLiteral("The student's credit balance has changed since "
                                               "you were asked (on another computer). No credit "
                                               "was applied to this booking."),
                                ui::vbExclamation, QStringLiteral("Use credit this term?"));
        }
        return 1;
    } catch (...) {
        showChargeStudentError();
        return 0;
    }
}

bool OfferCreditOnNewCharges(qint32 programId, qint32 paymentsAfter, qint32 paymentsUpTo,
                             const std::function<void(qint32)> &offered)
{
    try {
        struct Charged
        {
            qint32 bookingId;
            qint32 studentId;
            qint32 classId;
            vb::Currency charge;
            qint32 firstRow; // the booking's first new row, which a move carries
        };
        QList<Charged> charged;
        QHash<qint32, vb::Currency> notOffered; // by student: the charges still to offer on
        {
            // What each booking owes now, all its rows: the charge the group wrote, less
            // a credit applied on it since (the same offers asked again after a stop) and
            // what was paid on it, so that no credit goes onto a booking twice.
            QHash<qint32, vb::Currency> owing;
            {
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT BookingID, Sum(ChargeAmount), Sum(Amount), "
                                   "Sum(DiscountAmount), Sum(DiscountGST) FROM Payments WHERE "
                                   "BookingID IN (SELECT BookingID FROM Payments WHERE PaymentID "
                                   "> %1 AND PaymentID <= %2) GROUP BY BookingID;")
                        .arg(paymentsAfter)
                        .arg(paymentsUpTo));
                const auto money = [&rs](int i) { return vb::CCur(vb::Nz(rs->value(i), 0)); };
                for (; !rs->eof(); rs->moveNext())
                    owing.insert(vb::CLng(vb::Nz(rs->value(0), 0)),
                                 imodMoney::NetOwing(money(1), money(2), money(3), money(4)));
            }
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT B.BookingID, B.StudentID, B.ClassID, Min(P.PaymentID) FROM "
                               "Payments AS P INNER JOIN Bookings AS B ON P.BookingID = "
                               "B.BookingID WHERE P.PaymentID > %1 AND P.PaymentID <= %2 GROUP "
                               "BY B.BookingID, B.StudentID, B.ClassID ORDER BY B.BookingID;")
                    .arg(paymentsAfter)
                    .arg(paymentsUpTo));
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 booking = vb::CLng(rs->value(0));
                const Charged c{booking, vb::CLng(vb::Nz(rs->value(1), 0)), vb::CLng(rs->value(2)),
                                owing.value(booking), vb::CLng(rs->value(3))};
                charged << c;
                notOffered[c.studentId] += c.charge;
            }
        }
        if (charged.isEmpty())
            return true;
        // In the order they were charged: a booking moved since has a later key but keeps
        // its first new row.
        std::stable_sort(charged.begin(), charged.end(), [](const Charged &x, const Charged &y) {
            return x.firstRow < y.firstRow;
        });
        // The students' balances as imodStudents::GetStudentBalance reads one, all in one
        // statement (not one a student): one whose credit before the booking is none is not
        // asked, as OfferStudentCredit would find. Once a student has been offered, the
        // rest of the student's bookings go to it, which reads the balance again.
        QHash<qint32, vb::Currency> balances;
        {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT P.SID, Sum(P.ChargeAmount), Sum(P.Amount), "
                               "Sum(P.DiscountAmount), Sum(P.DiscountGST) FROM Payments AS P "
                               "WHERE P.SID IN (SELECT B.StudentID FROM Payments AS N INNER JOIN "
                               "Bookings AS B ON N.BookingID = B.BookingID WHERE N.PaymentID > %1 "
                               "AND N.PaymentID <= %2) GROUP BY P.SID;")
                    .arg(paymentsAfter)
                    .arg(paymentsUpTo));
            const auto money = [&rs](int i) { return vb::CCur(vb::Nz(rs->value(i), 0)); };
            for (; !rs->eof(); rs->moveNext())
                balances.insert(vb::CLng(rs->value(0)),
                                imodMoney::NetOwing(money(1), money(2), money(3), money(4)));
        }
        QSet<qint32> inCredit;
        bool allOffered = true;
        for (const Charged &c : charged) {
            const vb::Currency charges = notOffered.value(c.studentId);
            notOffered[c.studentId] -= c.charge;
            if (!inCredit.contains(c.studentId)) {
                if (balances.value(c.studentId) - charges >= vb::Currency())
                    continue;
                inCredit.insert(c.studentId);
            }
            // The booking as it is now: an earlier student's question may have waited while
            // another workstation moved this one (found by its first new row, at its new key
            // and class), or deleted or cancelled it (no enrolment to offer the credit on).
            const qint32 booking = bookingCarrying(c.firstRow, c.studentId);
            if (booking == 0)
                continue;
            if (const QString status = GetBookingStatus(booking);
                status != BookingStatus::Confirmed && status != BookingStatus::Tentative)
                continue;
            const qint32 classId = booking == c.bookingId ? c.classId : GetBookingClassID(booking);
            const bool done =
                OfferStudentCredit(booking, c.studentId, classId,
                                   classId == c.classId ? programId
                                                        : imodClasses::GetClassProgramId(classId),
                                   charges) == 1;
            allOffered = allOffered && done;
            if (!offered)
                continue;
            // A credit that could not be applied (told) ends the offers of a caller that
            // keeps what was offered: this booking and the later ones are offered again.
            if (!done)
                return false;
            offered(c.firstRow);
        }
        return allOffered;
    } catch (...) {
        showChargeStudentError();
        return false;
    }
}

namespace {

// The open windows of the name that show the record.
QList<ui::Form *> openRecords(const QString &window, qint32 id)
{
    QList<ui::Form *> found;
    const QString key = QString::number(id);
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == window && f->recordId().trimmed() == key)
            found << f;
    return found;
}

} // namespace

bool RefreshClassWindow(qint32 classId, int catchUp, int waitList)
{
    try {
        for (ui::Form *view : openRecords(QStringLiteral("frmViewClass"), classId)) {
            if (waitList != 0) {
                ui::callByName(view, QStringLiteral("Load_Waitlist"));
            } else if (catchUp == 0) {
                ui::callByName(view, QStringLiteral("Load_Students"));
                ui::callByName(view, QStringLiteral("Load_Assessment_Grid"));
                // The attendance grid is read when its tab is first shown; until then
                // there is nothing to read again.
                auto *grid = view->findChild<ui::FlexGrid *>(QStringLiteral("agrd"));
                if (grid && grid->property("Tag").toString() == QLatin1String("Loaded")) {
                    const auto *showAll = view->findChild<QWidget *>(QStringLiteral("Check2"));
                    LoadAttendanceGrid(vb::CLng(view->recordId()), grid, view,
                                       showAll && showAll->property("checked").toBool() ? 1 : 0,
                                       -1);
                }
            } else {
                ui::callByName(view, QStringLiteral("Load_CatchUp_Students"));
            }
        }
        return true;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when refreshing class details (Err#%1 - %2)")
                .arg(e.number)
                .arg(e.description),
            ui::vbExclamation, QStringLiteral("Charge Student Error"));
        return false;
    }
}

bool RefreshStudentWindow(qint32 studentId)
{
    try {
        for (ui::Form *record : openRecords(QStringLiteral("frmStudentDetails"), studentId))
            ui::callByName(record, QStringLiteral("Load_LTS_History"));
        return true;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when refreshing student class history (Err#%1 - %2)")
                .arg(e.number)
                .arg(e.description),
            ui::vbExclamation, QStringLiteral("Refresh Error"));
        return false;
    }
}

} // namespace imodEnrolments
