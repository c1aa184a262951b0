// Charging a class's students when its price changes, and the price look-ups of
// a class. Re-charging never rewrites a ledger row: it adds rows for the difference.
#include "classes.h"

#include "core/bookingchanges.h"
#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/ledgerrows.h"
#include "core/lookups.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/jet/storedvalue.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "programs.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

namespace imodClasses {

namespace {

// A charge row that AddCharge could not write (it has said why): the change it
// belongs to is undone.
[[noreturn]] void chargeNotWritten()
{
    throw vb::Error(
        vb::err::ApplicationDefined,
        QStringLiteral("A charge could not be written to the ledger; nothing was charged"));
}

vb::Currency tax(vb::Currency amount, double rate)
{
    return Global::TaxAtRate(amount, rate);
}

// The marks whose sessions carry ledger rows: an "Attendance" class charges its
// attended sessions, an "Enrolment (discount absence)" class credits its absences.
const QString ChargedMark = QStringLiteral("Attended");
const QStringList CreditedMarks = {QStringLiteral("DNA"), QStringLiteral("Sick"),
                                   QStringLiteral("Absent")};

// The ledger settings of a program's charges.
struct Ledger
{
    double rate = 0;
    QString account;
    QString taxCode;
};

Ledger programLedger(qint32 programId)
{
    return {imodPrograms::GetProgramGstRate(programId),
            imodPrograms::GetProgramRevenueAccount(programId),
            imodPrograms::GetProgramTaxCode(programId)};
}

void showError(const QString &text, const QString &title)
{
    const core::ErrorInfo e = core::currentError();
    // The re-pricing of a program charges its classes in its own transaction: the box
    // waits until that has been undone.
    Global::TellAfterTransaction(text.arg(e.number).arg(e.description), ui::vbExclamation, title);
}

} // namespace

int GetClassSessionCount(qint32 classId)
{
    return imodGlobalSubs::CountRunDays(GetClassDay(classId)) *
           imodPrograms::GetProgramNumSessions(GetClassProgramId(classId));
}

vb::Currency GetClassPrice(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT [Cost], AttendChargeOn, ChargePerSession FROM Classes WHERE "
                       "ClassID=%1;")
            .arg(classId));
    if (rs->eof())
        return {};
    if (vb::CDbl(vb::Nz(rs->value(2), 0)) != 0)
        return {};
    return vb::CCur(rs->value(0));
}

ClassPricing GetClassPricing(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT AttendChargeOn, [Cost], ChargePerSession, [Day], ProgramID FROM "
                       "Classes WHERE ClassID=%1;")
            .arg(classId));
    if (rs->eof())
        return {};
    return {vb::CStr(vb::Nz(rs->value(0))), vb::CCur(vb::Nz(rs->value(1), 0)),
            vb::CLng(vb::Nz(rs->value(2), 0)) == 1 ? 1 : 0,
            imodGlobalSubs::CountRunDays(vb::CStr(vb::Nz(rs->value(3)))) *
                imodPrograms::GetProgramNumSessions(vb::CLng(vb::Nz(rs->value(4), 0)))};
}

bool ChargesUpFront(const QString &chargeMode)
{
    return chargeMode.compare(QLatin1String("Enrolment"), Qt::CaseInsensitive) == 0 ||
           chargeMode.compare(QLatin1String("Enrolment (discount absence)"), Qt::CaseInsensitive) ==
               0;
}

vb::Currency UpFrontCharge(const ClassPricing &c)
{
    if (!ChargesUpFront(c.mode))
        return {};
    return c.perSession == 1 ? c.cost * vb::Currency(c.sessions) : c.cost;
}

vb::Currency GetClassUpFrontCharge(qint32 classId)
{
    return UpFrontCharge(GetClassPricing(classId));
}

vb::Currency PriceChangeToAsk(const ClassPricing &before, const ClassPricing &after)
{
    const vb::Currency upFront = UpFrontCharge(after) - UpFrontCharge(before);
    if (upFront != vb::Currency())
        return upFront;
    if (after.mode.compare(QLatin1String("Payment Plan"), Qt::CaseInsensitive) == 0)
        return {};
    return PriceChangeOnBasis(before.cost, before.perSession, after.cost, after.perSession,
                              after.sessions);
}

vb::Currency PriceChangeOnBasis(vb::Currency previous, int previousPerSession, vb::Currency now,
                                int nowPerSession, int sessions)
{
    if (previousPerSession != nowPerSession && sessions != 0) {
        if (previousPerSession == 1)
            previous = previous * vb::Currency(sessions);
        else
            previous = previous / vb::Currency(sessions);
    }
    return now - previous;
}

vb::Currency GetClassCost(qint32 classId, vb::Currency amount)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, [Cost] FROM Classes WHERE ClassID=%1;").arg(classId));
    return (rs->eof() ? vb::Currency() : vb::CCur(rs->value(1))) - amount;
}

namespace {

// One session's price of a class: its Cost when priced per session, else the
// program's price over every session the class meets (run days times the program's
// Sessions; 1 when that is 0).
vb::Currency sessionChargeOf(vb::Currency cost, bool perSession, int runDays, int programSessions)
{
    if (perSession)
        return cost;
    const int sessions = runDays * programSessions;
    return cost / vb::Currency(sessions == 0 ? 1 : sessions);
}

} // namespace

vb::Currency GetClassSessionCharge(qint32 classId)
{
    try {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT c.AttendChargeOn, c.ChargePerSession, c.Cost, p.Sessions, "
                           "c.[Day] FROM Classes AS c INNER JOIN Programs AS p ON c.ProgramID = "
                           "p.ProgramID WHERE ClassID = %1;")
                .arg(classId));
        if (rs->eof())
            return {};
        return sessionChargeOf(vb::CCur(vb::Nz(rs->value(2), 0)),
                               vb::CDbl(vb::Nz(rs->value(1), 0)) != 0,
                               imodGlobalSubs::CountRunDays(vb::CStr(vb::Nz(rs->value(4)))),
                               vb::CLng(vb::Nz(rs->value(3), 0)));
    } catch (...) {
        return {};
    }
}

vb::Currency SessionLedgerAmount(const QString &chargeMode, const QString &mark,
                                 vb::Currency sessionCharge)
{
    if (chargeMode.compare(QLatin1String("Attendance"), Qt::CaseInsensitive) == 0)
        return mark == ChargedMark ? sessionCharge : vb::Currency();
    if (chargeMode.compare(QLatin1String("Enrolment (discount absence)"), Qt::CaseInsensitive) ==
        0)
        return CreditedMarks.contains(mark) ? -sessionCharge : vb::Currency();
    return {};
}

SessionCharge SessionRowsTotal(const QString &chargeMode, const QString &mark,
                               vb::Currency sessionCharge, double taxRate)
{
    const vb::Currency charge = SessionLedgerAmount(chargeMode, mark, sessionCharge);
    return {charge, tax(charge, taxRate)};
}

namespace {

// A ledger row of a session: its key and what it holds.
struct SessionRow
{
    qint32 paymentId = 0;
    vb::Currency charge, tax;
};

// The ledger rows of the booking's session, in the order written: each row whose
// AttendanceID is one of the booking's own Attend rows of that session (the marking's
// own and those re-charges added beside it), whichever booking holds it now. The rows
// a move without its attendance brought along hang on the old booking's Attend rows:
// they are none of the new booking's, and stay the old booking's, so a mark changed
// there afterwards rewrites them instead of charging or crediting the session again.
QList<SessionRow> sessionRows(qint32 bookingId, int session)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.PaymentID, Payments.ChargeAmount, Payments.ChargeGST FROM "
                       "Payments INNER JOIN Attend ON Attend.AttendanceID = Payments.AttendanceID "
                       "WHERE Attend.BKID=") +
        Global::SqlNumber(bookingId) + QStringLiteral(" AND Attend.[Session]=") +
        Global::SqlNumber(session) + QStringLiteral(" ORDER BY Payments.PaymentID;"));
    QList<SessionRow> rows;
    for (; !rs->eof(); rs->moveNext())
        rows.append({vb::CLng(rs->value(0)), vb::CCur(vb::Nz(rs->value(1), 0)),
                     vb::CCur(vb::Nz(rs->value(2), 0))});
    return rows;
}

// The booking's class and student as stored.
std::pair<qint32, qint32> classAndStudentOf(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, StudentID FROM Bookings WHERE BookingID=") +
        Global::SqlNumber(bookingId) + QLatin1Char(';'));
    if (rs->eof())
        return {0, 0};
    return {vb::CLng(vb::Nz(rs->value(0), 0)), vb::CLng(vb::Nz(rs->value(1), 0))};
}

} // namespace

void SettleBookingSession(qint32 bookingId, int session, const QString &mark, qint32 attendanceId,
                          SessionSettling how)
{
    const auto [classId, studentId] = classAndStudentOf(bookingId);
    const qint32 programId = GetClassProgramId(classId);
    const double rate = imodPrograms::GetProgramGstRate(programId);
    const SessionCharge target =
        SessionRowsTotal(GetClassChargeMode(classId), mark, GetClassSessionCharge(classId), rate);
    const QList<SessionRow> rows = sessionRows(bookingId, session);
    SessionCharge held;
    for (const SessionRow &r : rows) {
        held.charge += r.charge;
        held.tax += r.tax;
    }
    if (held.charge == target.charge && held.tax == target.tax)
        return;
    if (rows.isEmpty() || how == SessionSettling::AddDifference) {
        if (!imodMoney::AddCharge(
                imodMoney::PaymentRowType::Charge, target.charge - held.charge,
                target.tax - held.tax, imodPrograms::GetProgramRevenueAccount(programId), bookingId,
                studentId, attendanceId, imodPrograms::GetProgramTaxCode(programId), QString(),
                ledgerRow::For::Session, ledgerRow::By::Marking))
            chargeNotWritten();
        return;
    }
    const bool keepFirst = target.charge != vb::Currency();
    if (keepFirst)
        imodMoney::SetChargeAmount(rows.first().paymentId, target.charge - rows.first().charge,
                                   target.tax - rows.first().tax);
    for (qsizetype i = keepFirst ? 1 : 0; i < rows.size(); ++i)
        imodMoney::DeletePaymentRow(rows.at(i).paymentId);
    // The deletes report nothing: a row still there is a failure.
    if (sessionRows(bookingId, session).size() != (keepFirst ? 1 : 0))
        chargeNotWritten();
}

void FetchEnrolledChargingPages(qint32 programId, const QList<qint32> &classIds)
{
    jet::Connection &db = Global::DbConnection();
    if (classIds.isEmpty() || !jet::detail::readsCrossASlowLink(db.handle()))
        return;
    constexpr int MostPagesAhead = 1024; // 4 MB of pages of 4 KB
    using Keys = jet::Connection::KeysAhead;
    QList<qint64> classKeys;
    QStringList keys;
    for (const qint32 id : classIds) {
        classKeys << id;
        keys << Global::SqlNumber(id);
    }
    const auto classes = core::RunsOfKeys(classKeys);
    // The keys only choose the pages fetched: the statements that follow tell a failure.
    try {
        // The program, the classes and their bookings' entries.
        db.readAhead({Keys{QStringLiteral("Programs"), QStringLiteral("ProgramID"),
                           {{programId, programId}}},
                      Keys{QStringLiteral("Classes"), QStringLiteral("ClassID"), classes},
                      Keys{QStringLiteral("Bookings"), QStringLiteral("ClassID"), classes}},
                     MostPagesAhead, {});
        const auto bookings = core::RunsOfKeys(core::KeysOf(
            QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID IN (") +
            keys.join(QStringLiteral(", ")) +
            QStringLiteral(") AND (Status = 'Confirmed' OR Status = 'Tentative');")));
        if (bookings.empty())
            return;
        // The enrolled bookings' rows, their sessions' entries and their ledger's.
        db.readAhead({Keys{QStringLiteral("Bookings"), QStringLiteral("BookingID"), bookings},
                      Keys{QStringLiteral("Attend"), QStringLiteral("BKID"), bookings},
                      Keys{QStringLiteral("Payments"), QStringLiteral("BookingID"), bookings}},
                     MostPagesAhead, {});
        const QString inBookings = QStringLiteral(" IN (SELECT BookingID FROM Bookings WHERE "
                                                  "ClassID IN (") +
                                   keys.join(QStringLiteral(", ")) +
                                   QStringLiteral(") AND (Status = 'Confirmed' OR Status = "
                                                  "'Tentative'))");
        const auto sessions = core::RunsOfKeys(core::KeysOf(
            QStringLiteral("SELECT AttendanceID FROM Attend WHERE BKID") + inBookings +
            QLatin1Char(';')));
        const auto rows = core::RunsOfKeys(core::KeysOf(
            QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID") + inBookings +
            QLatin1Char(';')));
        // Their students, from the bookings' rows fetched above.
        const QList<qint64> studentKeys = core::KeysOf(
            QStringLiteral("SELECT DISTINCT StudentID FROM Bookings WHERE ClassID IN (") +
            keys.join(QStringLiteral(", ")) +
            QStringLiteral(") AND (Status = 'Confirmed' OR Status = 'Tentative');"));
        // A student's new ledger rows go after the student's last entry: where the next
        // student's first would be.
        std::vector<std::pair<qint64, qint64>> afterStudents;
        for (const qint64 student : studentKeys)
            afterStudents.emplace_back(student + 1, student + 1);
        std::sort(afterStudents.begin(), afterStudents.end());
        // The sessions' rows, the ledger's entries by session and the ledger's rows; the
        // students' rows (a charge row takes its payer's name from them) and the leaves of
        // the students' entries in the ledger where their new rows go.
        db.readAhead({Keys{QStringLiteral("Attend"), QStringLiteral("AttendanceID"), sessions},
                      Keys{QStringLiteral("Payments"), QStringLiteral("AttendanceID"), sessions},
                      Keys{QStringLiteral("Payments"), QStringLiteral("PaymentID"), rows},
                      Keys{QStringLiteral("Students"), QStringLiteral("StudentID"),
                           core::RunsOfKeys(studentKeys)},
                      Keys{QStringLiteral("Payments"), QStringLiteral("SID"), afterStudents,
                           true}},
                     MostPagesAhead, {});
    } catch (...) {
    }
}

void SettleEnrolledSessions(const QList<qint32> &classIds)
{
    if (classIds.isEmpty())
        return;
    QStringList keys;
    for (const qint32 id : classIds)
        keys << Global::SqlNumber(id);
    const QString enrolled =
        QStringLiteral("B.ClassID IN (") + keys.join(QStringLiteral(", ")) +
        QStringLiteral(") AND (B.Status = 'Confirmed' OR B.Status = 'Tentative')");
    // Each session's mark: the status of the booking's first Attend row of it.
    struct Session
    {
        qint32 classId = 0;
        qint32 attendanceId = 0;
        QString mark;
        SessionCharge held;
    };
    QMap<std::pair<qint32, int>, Session> sessions; // by booking and session
    {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral("SELECT A.BKID, A.[Session], A.AttendanceID, "
                                            "A.Status, B.ClassID FROM Bookings AS B INNER JOIN "
                                            "Attend AS A ON A.BKID = B.BookingID WHERE ") +
                             enrolled + QStringLiteral(" ORDER BY A.AttendanceID;")));
        for (; !rs.eof(); rs.moveNext()) {
            const std::pair<qint32, int> key{vb::CLng(rs.value(0)),
                                             vb::CLng(vb::Nz(rs.value(1), 0))};
            if (!sessions.contains(key))
                sessions.insert(key, {vb::CLng(vb::Nz(rs.value(4), 0)),
                                      vb::CLng(rs.value(2)),
                                      vb::CStr(vb::Nz(rs.value(3))),
                                      {}});
        }
    }
    {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(
                QStringLiteral("SELECT A.BKID, A.[Session], Sum(P.ChargeAmount), Sum(P.ChargeGST) "
                               "FROM (Bookings AS B INNER JOIN Attend AS A ON A.BKID = "
                               "B.BookingID) INNER JOIN Payments AS P ON (P.AttendanceID = "
                               "A.AttendanceID AND P.BookingID = A.BKID) WHERE ") +
                enrolled + QStringLiteral(" GROUP BY A.BKID, A.[Session];")));
        for (; !rs.eof(); rs.moveNext()) {
            const std::pair<qint32, int> key{vb::CLng(rs.value(0)),
                                             vb::CLng(vb::Nz(rs.value(1), 0))};
            auto it = sessions.find(key);
            if (it != sessions.end())
                it->held = {vb::CCur(vb::Nz(rs.value(2), 0)), vb::CCur(vb::Nz(rs.value(3), 0))};
        }
    }
    // The classes as they are now, in one statement: mode, session charge (as
    // GetClassSessionCharge gives it: none without a program) and the program's ledger.
    struct ClassNow
    {
        QString mode;
        vb::Currency sessionCharge;
        Ledger ledger;
    };
    QHash<qint32, ClassNow> classes;
    {
        QHash<qint32, Ledger> ledgers;
        QHash<QString, int> runDays;
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral("SELECT C.ClassID, C.AttendChargeOn, "
                                            "C.ChargePerSession, C.Cost, P.Sessions, C.[Day], "
                                            "C.ProgramID, P.ProgramID FROM Classes AS C LEFT JOIN "
                                            "Programs AS P ON C.ProgramID = P.ProgramID WHERE "
                                            "C.ClassID IN (") +
                             keys.join(QStringLiteral(", ")) + QStringLiteral(");")));
        for (; !rs.eof(); rs.moveNext()) {
            const qint32 programId = vb::CLng(vb::Nz(rs.value(6), 0));
            if (!ledgers.contains(programId))
                ledgers.insert(programId, programLedger(programId));
            const QString day = vb::CStr(vb::Nz(rs.value(5)));
            if (!runDays.contains(day))
                runDays.insert(day, imodGlobalSubs::CountRunDays(day));
            const vb::Currency charge =
                rs.value(7).isNull()
                    ? vb::Currency()
                    : sessionChargeOf(vb::CCur(vb::Nz(rs.value(3), 0)),
                                      vb::CDbl(vb::Nz(rs.value(2), 0)) != 0, runDays.value(day),
                                      vb::CLng(vb::Nz(rs.value(4), 0)));
            classes.insert(vb::CLng(rs.value(0)),
                           {vb::CStr(vb::Nz(rs.value(1))), charge, ledgers.value(programId)});
        }
    }
    // The difference rows, class by class, alike ones written in one statement.
    QMap<std::tuple<qint32, qint64, qint64>, QStringList> differences;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        const Session &s = it.value();
        const ClassNow c = classes.value(s.classId);
        const SessionCharge target =
            SessionRowsTotal(c.mode, s.mark, c.sessionCharge, c.ledger.rate);
        if (target.charge == s.held.charge && target.tax == s.held.tax)
            continue;
        differences[{s.classId, (target.charge - s.held.charge).raw(),
                     (target.tax - s.held.tax).raw()}]
            << QString::number(s.attendanceId);
    }
    constexpr qsizetype RowsAStatement = 500;
    for (auto it = differences.cbegin(); it != differences.cend(); ++it) {
        const auto &[classId, charge, taxed] = it.key();
        const Ledger ledger = classes.value(classId).ledger;
        for (qsizetype first = 0; first < it.value().size(); first += RowsAStatement)
            imodMoney::AddBookingCharges(
                vb::Currency::fromRaw(charge), vb::Currency::fromRaw(taxed), ledger.account,
                ledger.taxCode,
                QStringLiteral("Bookings AS B INNER JOIN Attend AS A ON A.BKID = B.BookingID"),
                QStringLiteral("A.AttendanceID IN (") +
                    it.value().mid(first, RowsAStatement).join(QStringLiteral(", ")) +
                    QLatin1Char(')'),
                QStringLiteral("B.BookingID, A.Session, A.AttendanceID"), ledgerRow::For::Session,
                ledgerRow::By::ClassView, QStringLiteral("A.AttendanceID"));
    }
}

int ChargeBookingAttendance(qint32 bookingId, qint32 classId, vb::Currency amount,
                            const QString &status, bool withStatus, double taxRate,
                            const QString &revenueAccount, qint32 studentId, const QString &taxCode)
{
    Q_UNUSED(classId);
    const QString sql =
        withStatus
            ? QStringLiteral("SELECT Attend.* FROM Attend WHERE ((BKID = %1) AND ([Status] = %2));")
            : QStringLiteral(
                  "SELECT Attend.* FROM Attend WHERE ((BKID = %1) AND (NOT ([Status] = %2)));");
    auto rs = irecObjectCode::OpenRecordset(sql.arg(bookingId).arg(Global::SqlText(status)));
    int count = 0;
    for (; !rs->eof(); rs->moveNext()) {
        if (!imodMoney::AddCharge(QStringLiteral("C"), amount, tax(amount, taxRate), revenueAccount,
                                  bookingId, studentId, vb::CLng(rs->value(0)), taxCode, QString(),
                                  ledgerRow::For::Session, ledgerRow::By::Marking))
            chargeNotWritten();
        ++count;
    }
    return count;
}

namespace {

// What a re-charge of one class needs to know of it.
struct ClassToCharge
{
    qint32 classId = 0;
    QString mode; // its charge mode, in lower case
    int sessions = 0;
};

// Whether the charge mode (in lower case) charges a booking's enrolment: the two
// "Enrolment" modes.
bool chargesEnrolment(const QString &mode)
{
    return ChargesUpFront(mode);
}

// Whether the charge mode charges a price change at all.
bool chargesAChange(const QString &mode)
{
    return chargesEnrolment(mode) || mode == QLatin1String("attendance");
}

// The price of the whole program of a class priced on the basis given (1: the price
// of one session).
vb::Currency wholePrice(vb::Currency price, int basis, int sessions)
{
    return basis == 1 ? price * vb::Currency(sessions) : price;
}

// A class that meets no session has no session charge for an "Attendance" class priced for
// the whole program or an "Enrolment (discount absence)" class: its re-charge is refused
// (division by zero) before anything is written.
void refuseClassOfNoSession(const ClassToCharge &c, int basis)
{
    if (c.sessions == 0 && (c.mode == QLatin1String("enrolment (discount absence)") ||
                            (c.mode == QLatin1String("attendance") && basis != 1)))
        throw vb::Error(vb::err::DivisionByZero);
}

// A re-pricing refused before any row because an amount it works out is beyond what the
// file keeps (jet::LargestStoredAmount): its description is the whole message.
class AmountBeyondFile : public vb::Error
{
public:
    explicit AmountBeyondFile(const QString &text)
        : vb::Error(vb::err::Overflow, text)
    {}
};

// An amount worked out of stored ones (a price over its sessions, a change of price),
// checked before any row of it is written: nothing when the file would not keep it.
std::optional<vb::Currency> keptAmount(const std::function<vb::Currency()> &workedOut)
{
    try {
        const vb::Currency amount = workedOut();
        if (jet::keepsAmount(amount))
            return amount;
    } catch (const vb::Error &) {
        // beyond the range of any amount
    }
    return std::nullopt;
}

// Refuses a re-pricing (AmountBeyondFile): `what` of the class over its sessions is more
// than the file keeps; `notDone`, when given, ends the message.
[[noreturn]] void refuseBeyondFile(const QString &what, const ClassToCharge &c,
                                   const QString &notDone)
{
    throw AmountBeyondFile(
        what + QStringLiteral(" of the class \"") + GetClassCaption(c.classId) +
        QStringLiteral("\" over its ") + QString::number(c.sessions) +
        QStringLiteral(" sessions is more than the largest amount the data file holds (") +
        vb::Format(QVariant::fromValue(jet::LargestStoredAmount),
                   QStringLiteral("$#,###,##0.0000")) +
        QStringLiteral(").") + (notDone.isEmpty() ? QString() : QLatin1Char(' ') + notDone));
}

// The change of the enrolment price of a class charged on its enrolment, from its stored
// price (on its stored basis) to the new one; 0 for any other class. Raises
// AmountBeyondFile, naming the class and what was not done, when the file would not keep
// one of the amounts.
vb::Currency enrolmentPriceChange(const ClassToCharge &c, vb::Currency stored, int storedBasis,
                                  vb::Currency newCost, int basis, const QString &notDone)
{
    if (!chargesEnrolment(c.mode))
        return {};
    const auto before = keptAmount([&] {
        return UpFrontCharge({c.mode, stored, storedBasis, c.sessions});
    });
    if (!before)
        refuseBeyondFile(QStringLiteral("The present price"), c, notDone);
    const auto after = keptAmount([&] {
        return UpFrontCharge({c.mode, newCost, basis, c.sessions});
    });
    if (!after)
        refuseBeyondFile(QStringLiteral("The new price"), c, notDone);
    const auto change = keptAmount([&] { return *after - *before; });
    if (!change)
        refuseBeyondFile(QStringLiteral("The change of the price"), c, notDone);
    return *change;
}

// The students charged by the classes' re-charges, by class, to be told once committed.
QList<std::pair<qint32, qint32>> studentsToTell(const QString &classes)
{
    QList<std::pair<qint32, qint32>> told;
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT B.ClassID, B.StudentID FROM "
                                                      "Bookings AS B WHERE (") +
                                       classes +
                                       QStringLiteral(") AND (B.Status = 'Confirmed' OR "
                                                      "B.Status = 'Tentative');")));
    for (; !rs.eof(); rs.moveNext())
        told.append({vb::CLng(rs.value(0)), vb::CLng(vb::Nz(rs.value(1), 0))});
    return told;
}

void showChargeStudentsError()
{
    showError(QStringLiteral("An error occurred when adjusting the cost of bookings (Err#%1 - %2)"),
              QStringLiteral("Charge Students in Class Error"));
}

// Commits the charge, then tells each class's students charged by it.
void commitAndTell(Global::DbTransaction &transaction, const QList<std::pair<qint32, qint32>> &told)
{
    transaction.commit();
    for (const auto &[cls, student] : told)
        core::BookingChanges::tell(cls, student);
}

// Runs the charge of one class (1 when charged); a price beyond what the file keeps, or any
// other failure, is told once its transaction has gone.
template <typename Charge> int chargeOneClass(Charge &&charge)
{
    try {
        return charge();
    } catch (const AmountBeyondFile &refused) {
        Global::TellAfterTransaction(refused.description(), ui::vbExclamation,
                                     QStringLiteral("Charge Students in Class Error"));
        return 0;
    } catch (...) {
        showChargeStudentsError();
        return 0;
    }
}

// The classes of the program (those `where` takes, when given, over Classes) that hold
// enrolled bookings, each with the change of its enrolment price from its stored price
// to the new one (enrolmentPriceChange), in the order of their keys.
QList<std::pair<ClassToCharge, vb::Currency>>
enrolledClassChangesNow(qint32 programId, const QString &where, vb::Currency newCost, int basis,
                        const QString &notDone)
{
    const QString classes = QStringLiteral("ProgramID=") + Global::SqlNumber(programId) +
                            (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
    QSet<qint32> enrolled;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE ClassID IN (SELECT "
                           "ClassID FROM Classes WHERE %1) AND (Status = 'Confirmed' OR "
                           "Status = 'Tentative');")
                .arg(classes));
        for (; !rs->eof(); rs->moveNext())
            enrolled.insert(vb::CLng(rs->value(0)));
    }
    const int programSessions = imodPrograms::GetProgramNumSessions(programId);
    QHash<QString, int> runDays;
    QList<std::pair<ClassToCharge, vb::Currency>> changes;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, [Cost], AttendChargeOn, [Day], ChargePerSession FROM "
                       "Classes WHERE %1 ORDER BY ClassID;")
            .arg(classes));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 classId = vb::CLng(rs->value(0));
        if (!enrolled.contains(classId))
            continue;
        const QString day = vb::CStr(vb::Nz(rs->value(3)));
        if (!runDays.contains(day))
            runDays.insert(day, imodGlobalSubs::CountRunDays(day));
        const ClassToCharge c{classId, vb::CStr(vb::Nz(rs->value(2))).toLower(),
                              runDays.value(day) * programSessions};
        changes.append({c, enrolmentPriceChange(c, vb::CCur(vb::Nz(rs->value(1), 0)),
                                                vb::CLng(vb::Nz(rs->value(4), 0)) == 1 ? 1 : 0,
                                                newCost, basis, notDone)});
    }
    return changes;
}

} // namespace

int ChargeStudentsInClass(qint32 classId, vb::Currency amount, int perSession)
{
    return chargeOneClass([&] {
        // The class is read under the write lock, as it is when charged: its mode,
        // sessions, program and its Cost, the new price.
        Global::DbTransaction transaction;
        const ClassToCharge c{classId, GetClassChargeMode(classId).toLower(),
                              GetClassSessionCount(classId)};
        // The change over the whole program, refused before any row when the file would
        // not keep it.
        const auto change = keptAmount([&] { return wholePrice(amount, perSession, c.sessions); });
        if (!change && chargesEnrolment(c.mode))
            refuseBeyondFile(QStringLiteral("The change of the price"), c,
                             QStringLiteral("No student was charged."));
        refuseClassOfNoSession(c, perSession);
        // The caller names the change: each enrolment is charged it, in one row.
        if (chargesEnrolment(c.mode) && change && *change != vb::Currency()) {
            const Ledger ledger = programLedger(GetClassProgramId(classId));
            imodMoney::AddBookingCharges(
                *change, tax(*change, ledger.rate), ledger.account, ledger.taxCode,
                QStringLiteral("Bookings AS B"),
                QStringLiteral("B.ClassID = %1 AND (B.Status = 'Confirmed' OR B.Status = "
                               "'Tentative')")
                    .arg(classId),
                QStringLiteral("B.BookingID"), ledgerRow::For::Enrolment,
                ledgerRow::By::ClassView);
        }
        SettleEnrolledSessions({classId});
        commitAndTell(transaction,
                      chargesAChange(c.mode)
                          ? studentsToTell(QStringLiteral("B.ClassID = %1").arg(classId))
                          : QList<std::pair<qint32, qint32>>());
        return 1;
    });
}

int ChargeStudentsInClass(qint32 classId, const ClassPricing &before, const ClassPricing &after)
{
    return chargeOneClass([&] {
        Global::DbTransaction transaction;
        // The class as the save left it, read again under the write lock: the question was
        // asked about that price.
        const ClassPricing now = GetClassPricing(classId);
        if (!(now == after)) {
            const QString caption = GetClassCaption(classId);
            Global::TellAfterTransaction(
                (caption.isEmpty() ? QStringLiteral("The class")
                                   : QStringLiteral("The class \"") + caption + QLatin1Char('"')) +
                    QStringLiteral(" was changed or deleted on another workstation after it was "
                                   "saved here, so no student was charged for its new price. "
                                   "Open the class again to see its price now."),
                ui::vbExclamation, QStringLiteral("Charge Students in Class Error"));
            return 0;
        }
        const ClassToCharge c{classId, now.mode.toLower(), now.sessions};
        const auto change =
            keptAmount([&] { return UpFrontCharge(after) - UpFrontCharge(before); });
        if (!change)
            refuseBeyondFile(QStringLiteral("The change of the price"), c,
                             QStringLiteral("No student was charged."));
        refuseClassOfNoSession(c, now.perSession);
        SettleClassesUpFront({classId}, ledgerRow::By::ClassView);
        SettleEnrolledSessions({classId});
        commitAndTell(transaction, studentsToTell(QStringLiteral("B.ClassID = %1").arg(classId)));
        return 1;
    });
}

int ResetProgramClassPrices(qint32 programId, vb::Currency newCost, int perSession,
                            int classesPerTransaction)
{
    const QString notDone = QStringLiteral("No price was changed.");
    int repriced = 0, toReprice = 0; // classes re-priced by the groups committed, of all
    try {
        const int basis = perSession == 1 ? 1 : 0;
        // A class is re-priced when its price or the basis it is priced on differs: each
        // class is left priced on the basis of the price written.
        const QString differs = QStringLiteral("(Cost <> %1 OR Nz(ChargePerSession, 0) <> %2)")
                                    .arg(Global::SqlNumber(newCost), Global::SqlNumber(basis));
        // The classes to re-price, counted first; each group of them is then read, re-priced
        // and its enrolments settled, in a transaction of its own, so that other
        // workstations save in between.
        imodMoney::WritingAction by(ledgerRow::By::PriceReset);
        const QString toPriceSql = QStringLiteral("FROM Classes WHERE ProgramID=%1 AND %2")
                                       .arg(Global::SqlNumber(programId), differs);
        toReprice = vb::CLng(vb::Nz(
            irecObjectCode::OpenRecordset(QStringLiteral("SELECT Count(*) ") + toPriceSql +
                                          QLatin1Char(';'))
                ->value(0),
            0));
        // Every change of price the file could not keep is refused before any group is
        // written.
        enrolledClassChangesNow(programId, differs, newCost, basis, notDone);
        jet::GroupSizes sizes(Global::DbConnection(), classesPerTransaction, ClassesRepricedFirst);
        qint32 lastDone = 0;
        for (bool more = toReprice > 0; more;) {
            const int step = sizes.next();
            Global::DbTransaction transaction;
            // The group's classes as they are now, under the write lock, in the order of
            // their keys: a class another workstation adds meanwhile is re-priced too.
            QList<qint32> ids;
            {
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT TOP %1 ClassID ").arg(step + 1) + toPriceSql +
                    QStringLiteral(" AND ClassID > %1 ORDER BY ClassID;").arg(lastDone));
                for (; !rs->eof(); rs->moveNext())
                    ids << vb::CLng(rs->value(0));
            }
            more = ids.size() > step;
            if (more)
                ids.removeLast();
            if (ids.isEmpty())
                break;
            toReprice = std::max(toReprice, repriced + int(ids.size()) + (more ? 1 : 0));
            QStringList keys;
            for (const qint32 id : ids)
                keys << QString::number(id);
            const QString group =
                QStringLiteral("ClassID IN (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
            FetchEnrolledChargingPages(programId, ids);
            // Read again under the write lock: a class priced or filled since is taken as
            // it is now, each with the change of its enrolment price.
            const QList<std::pair<ClassToCharge, vb::Currency>> changed = enrolledClassChangesNow(
                programId, differs + QStringLiteral(" AND ") + group, newCost, basis, notDone);
            // The prices of the group's classes that differ in one statement; every
            // enrolment of the group is then settled up front and its sessions come to what
            // the classes now make of them.
            Global::DbConnection().execute(Global::AdaptSql(
                QStringLiteral("UPDATE Classes SET [Cost] = %2, ChargePerSession = %3 WHERE "
                               "ProgramID=%1 AND %4 AND %5;")
                    .arg(Global::SqlNumber(programId), Global::SqlNumber(newCost),
                         Global::SqlNumber(basis), differs, group)));
            try {
                for (const auto &[c, change] : changed)
                    refuseClassOfNoSession(c, basis);
                QList<qint32> settled;
                for (const auto &[c, change] : changed)
                    settled << c.classId;
                SettleClassesUpFront(settled, ledgerRow::By::PriceReset);
                SettleEnrolledSessions(settled);
            } catch (const AmountBeyondFile &) {
                throw;
            } catch (...) {
                showChargeStudentsError();
                throw vb::Error(vb::err::ApplicationDefined,
                                QStringLiteral("The students of a class could not be "
                                               "charged; its price and those after it were "
                                               "not changed"));
            }
            commitAndTell(transaction, studentsToTell(QStringLiteral("B.") + group));
            repriced += int(ids.size());
            lastDone = ids.last();
        }
        return 1;
    } catch (const AmountBeyondFile &refused) {
        Global::TellAfterTransaction(refused.description(), ui::vbExclamation,
                                     QStringLiteral("Price Reset Error"));
        return 0;
    } catch (...) {
        // The groups before the failing one stay re-priced: the box says how many.
        const core::ErrorInfo e = core::currentError();
        QString text =
            QStringLiteral("An error occurred when resetting the price of classes (Err#%1 - %2)")
                .arg(e.number)
                .arg(e.description);
        if (repriced > 0)
            text += QStringLiteral(". %1 of the %2 classes to re-price were re-priced before "
                                   "it, the others were not: reset the prices again to re-price "
                                   "them.")
                        .arg(repriced)
                        .arg(toReprice);
        Global::TellAfterTransaction(text, ui::vbExclamation, QStringLiteral("Price Reset Error"));
        return 0;
    }
}


namespace {

// What settling the bookings up front would write: the difference rows by class, charge and
// tax (each with its bookings, written class by class in the order of their keys), and the
// bookings left as they are.
struct UpFrontDifferences
{
    QMap<std::tuple<qint32, qint64, qint64>, QStringList> rows;
    QHash<qint32, Ledger> ledgers; // by class
    QSet<qint32> unplaced;
    int bookings() const
    {
        int n = 0;
        for (const QStringList &keys : rows)
            n += int(keys.size());
        return n;
    }
};

UpFrontDifferences upFrontDifferences(const QString &bookings)
{
    UpFrontDifferences out;
    const QString enrolled = QStringLiteral("(") + bookings +
                             QStringLiteral(") AND (B.Status = 'Confirmed' OR B.Status = "
                                            "'Tentative')");
    jet::Connection &db = Global::DbConnection();
    // Each enrolled booking with its class as it is now.
    struct Owed
    {
        qint32 bookingId = 0;
        qint32 classId = 0;
        qint32 programId = 0;
        ClassPricing pricing;
    };
    QList<Owed> owed;
    {
        QHash<QString, int> runDays;
        jet::Recordset rs(
            db, Global::AdaptSql(
                    QStringLiteral("SELECT B.BookingID, B.ClassID, C.AttendChargeOn, C.Cost, "
                                   "C.ChargePerSession, C.[Day], C.ProgramID, P.Sessions FROM "
                                   "(Bookings AS B INNER JOIN Classes AS C ON C.ClassID = "
                                   "B.ClassID) LEFT JOIN Programs AS P ON P.ProgramID = "
                                   "C.ProgramID WHERE ") +
                    enrolled + QStringLiteral(" ORDER BY B.BookingID;")));
        for (; !rs.eof(); rs.moveNext()) {
            const QString day = vb::CStr(vb::Nz(rs.value(5)));
            if (!runDays.contains(day))
                runDays.insert(day, imodGlobalSubs::CountRunDays(day));
            owed.append({vb::CLng(rs.value(0)), vb::CLng(vb::Nz(rs.value(1), 0)),
                         vb::CLng(vb::Nz(rs.value(6), 0)),
                         {vb::CStr(vb::Nz(rs.value(2))), vb::CCur(vb::Nz(rs.value(3), 0)),
                          vb::CLng(vb::Nz(rs.value(4), 0)) == 1 ? 1 : 0,
                          runDays.value(day) * vb::CLng(vb::Nz(rs.value(7), 0))}});
        }
    }
    if (owed.isEmpty())
        return out;
    // What each carries up front (its Enrolment rows), and those holding a row no rule
    // placed.
    const QString ofThem = QStringLiteral(" IN (SELECT B.BookingID FROM Bookings AS B WHERE ") +
                           enrolled + QLatin1Char(')');
    QHash<qint32, SessionCharge> carried;
    {
        jet::Recordset rs(
            db, Global::AdaptSql(QStringLiteral("SELECT P.BookingID, Sum(P.ChargeAmount), "
                                                "Sum(P.ChargeGST) FROM Payments AS P WHERE "
                                                "P.ChargeFor = ") +
                                 Global::SqlText(ledgerRow::For::Enrolment) +
                                 QStringLiteral(" AND P.BookingID") + ofThem +
                                 QStringLiteral(" GROUP BY P.BookingID;")));
        for (; !rs.eof(); rs.moveNext())
            carried.insert(vb::CLng(rs.value(0)),
                           {vb::CCur(vb::Nz(rs.value(1), 0)), vb::CCur(vb::Nz(rs.value(2), 0))});
    }
    QSet<qint32> &unplaced = out.unplaced;
    {
        jet::Recordset rs(
            db, Global::AdaptSql(QStringLiteral("SELECT DISTINCT P.BookingID FROM Payments AS P "
                                                "WHERE P.ChargeFor = ") +
                                 Global::SqlText(ledgerRow::For::Unplaced) +
                                 QStringLiteral(" AND P.BookingID") + ofThem + QLatin1Char(';')));
        for (; !rs.eof(); rs.moveNext())
            unplaced.insert(vb::CLng(rs.value(0)));
    }
    // The difference rows, alike ones in one statement.
    QHash<qint32, Ledger> &ledgers = out.ledgers;
    QHash<qint32, Ledger> programs;
    for (const Owed &o : std::as_const(owed)) {
        if (unplaced.contains(o.bookingId))
            continue;
        if (!programs.contains(o.programId))
            programs.insert(o.programId, programLedger(o.programId));
        ledgers.insert(o.classId, programs.value(o.programId));
        const auto now = keptAmount([&] { return UpFrontCharge(o.pricing); });
        if (!now)
            refuseBeyondFile(QStringLiteral("The price"),
                             {o.classId, o.pricing.mode.toLower(), o.pricing.sessions},
                             QStringLiteral("No student was charged."));
        const SessionCharge held = carried.value(o.bookingId);
        const vb::Currency charge = *now - held.charge;
        const vb::Currency taxed = tax(*now, programs.value(o.programId).rate) - held.tax;
        if (charge == vb::Currency() && taxed == vb::Currency())
            continue;
        out.rows[{o.classId, charge.raw(), taxed.raw()}] << QString::number(o.bookingId);
    }
    return out;
}

} // namespace

int SettleUpFront(const QString &bookings, const QString &writtenBy)
{
    const UpFrontDifferences d = upFrontDifferences(bookings);
    constexpr qsizetype RowsAStatement = 500;
    for (auto it = d.rows.cbegin(); it != d.rows.cend(); ++it) {
        const auto &[classId, charge, taxed] = it.key();
        const Ledger ledger = d.ledgers.value(classId);
        for (qsizetype first = 0; first < it.value().size(); first += RowsAStatement)
            imodMoney::AddBookingCharges(
                vb::Currency::fromRaw(charge), vb::Currency::fromRaw(taxed), ledger.account,
                ledger.taxCode, QStringLiteral("Bookings AS B"),
                QStringLiteral("B.BookingID IN (") +
                    it.value().mid(first, RowsAStatement).join(QStringLiteral(", ")) +
                    QLatin1Char(')'),
                QStringLiteral("B.BookingID"), ledgerRow::For::Enrolment, writtenBy);
    }
    if (!d.unplaced.isEmpty())
        Global::TellAfterTransaction(
            QString::number(d.unplaced.size()) +
                QStringLiteral(" enrolments hold charges written by an earlier version that "
                               "could not be told apart, so what they owe up front was left as "
                               "it was: check their balances."),
            ui::vbExclamation, QStringLiteral("Ledger Rows Not Placed"));
    return int(d.unplaced.size());
}

int SettleClassesUpFront(const QList<qint32> &classIds, const QString &writtenBy)
{
    if (classIds.isEmpty())
        return 0;
    QStringList keys;
    for (const qint32 id : classIds)
        keys << Global::SqlNumber(id);
    return SettleUpFront(QStringLiteral("B.ClassID IN (") + keys.join(QStringLiteral(", ")) +
                             QLatin1Char(')'),
                         writtenBy);
}

int CountUpFrontChanges(const QString &classes)
{
    return upFrontDifferences(QStringLiteral("B.ClassID IN (SELECT C.ClassID FROM Classes AS C "
                                             "WHERE ") +
                              classes + QStringLiteral(")"))
        .bookings();
}

int SettleClassesAfterChange(const QString &classes, const QString &writtenBy)
{
    return chargeOneClass([&] {
        imodMoney::WritingAction by(writtenBy);
        Global::DbTransaction transaction;
        QList<qint32> ids;
        {
            jet::Recordset rs(Global::DbConnection(),
                              Global::AdaptSql(QStringLiteral("SELECT C.ClassID FROM Classes "
                                                              "AS C WHERE ") +
                                               classes + QStringLiteral(" ORDER BY C.ClassID;")));
            for (; !rs.eof(); rs.moveNext())
                ids << vb::CLng(rs.value(0));
        }
        SettleClassesUpFront(ids, writtenBy);
        SettleEnrolledSessions(ids);
        QStringList keys;
        for (const qint32 id : std::as_const(ids))
            keys << QString::number(id);
        commitAndTell(transaction,
                      ids.isEmpty() ? QList<std::pair<qint32, qint32>>()
                                    : studentsToTell(QStringLiteral("B.ClassID IN (") +
                                                     keys.join(QStringLiteral(", ")) +
                                                     QLatin1Char(')')));
        return 1;
    });
}

void AskAndSettleAfterChange(const QString &classes, const QString &writtenBy)
{
    int enrolments = 0;
    try {
        enrolments = CountUpFrontChanges(classes);
    } catch (...) {
        showChargeStudentsError();
        return;
    }
    if (enrolments > 0 &&
        ui::Dialogs::msgBox(
            QStringLiteral("This change alters what ") + QString::number(enrolments) +
                (enrolments == 1 ? QStringLiteral(" enrolment owes") : QStringLiteral(" enrolments owe")) +
                QStringLiteral(" for the classes.\r\nDo you want to charge or credit the students "
                               "enrolled the difference?"),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Price Change")) != ui::vbYes)
        return;
    SettleClassesAfterChange(classes, writtenBy);
}

} // namespace imodClasses
