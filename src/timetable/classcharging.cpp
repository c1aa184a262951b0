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

// The ledger rows of the booking's session, in the order written: each row of the
// booking whose AttendanceID is one of the booking's own Attend rows of that session
// (the marking's own and those re-charges added beside it). The rows a move without
// its attendance brought along hang on the old booking's Attend rows and are none
// of them.
QList<SessionRow> sessionRows(qint32 bookingId, int session)
{
    const QString key = Global::SqlNumber(bookingId);
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Payments.PaymentID, Payments.ChargeAmount, Payments.ChargeGST FROM "
                       "Payments INNER JOIN Attend ON Attend.AttendanceID = Payments.AttendanceID "
                       "WHERE Payments.BookingID=") +
        key + QStringLiteral(" AND Attend.BKID=") + key + QStringLiteral(" AND Attend.[Session]=") +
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

QString enrolledIn(qint32 classId)
{
    return QStringLiteral("B.ClassID = %1 AND (B.Status = 'Confirmed' OR B.Status = 'Tentative')")
        .arg(classId);
}

// The price of the whole program of a class priced on the basis given (1: the price
// of one session).
vb::Currency wholePrice(vb::Currency price, int basis, int sessions)
{
    return basis == 1 ? price * vb::Currency(sessions) : price;
}

// Adds to each enrolled booking of the class one row of the change of what it owes up
// front, in one statement, in the order the bookings were written; a change of 0 writes
// nothing.
void addUpFrontChange(qint32 classId, const Ledger &ledger, vb::Currency change)
{
    if (change != vb::Currency())
        imodMoney::AddBookingCharges(change, tax(change, ledger.rate), ledger.account,
                                     ledger.taxCode, QStringLiteral("Bookings AS B"),
                                     enrolledIn(classId), QStringLiteral("B.BookingID"),
                                     ledgerRow::For::Enrolment, ledgerRow::By::ClassView);
}

// Charges each enrolled booking of a class charged on its enrolment the change of its
// enrolment price (addUpFrontChange).
void chargeEnrolmentChange(const ClassToCharge &c, const Ledger &ledger,
                           vb::Currency enrolmentChange)
{
    if (chargesEnrolment(c.mode))
        addUpFrontChange(c.classId, ledger, enrolmentChange);
}

// Charges the enrolled students of the class the change of its enrolment price
// (chargeEnrolmentChange); their sessions are then brought to the class as it is now
// (SettleEnrolledSessions). A class that meets no session has no session charge for an
// "Attendance" class priced for the whole program or an "Enrolment (discount absence)"
// class: division by zero, before anything is written. Raises the first failure.
void chargeEnrolments(const ClassToCharge &c, const Ledger &ledger, vb::Currency enrolmentChange,
                      int basis)
{
    if (c.sessions == 0 && (c.mode == QLatin1String("enrolment (discount absence)") ||
                            (c.mode == QLatin1String("attendance") && basis != 1)))
        throw vb::Error(vb::err::DivisionByZero);
    chargeEnrolmentChange(c, ledger, enrolmentChange);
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
        const Ledger ledger = programLedger(GetClassProgramId(classId));
        // The change over the whole program, refused before any row when the file would
        // not keep it.
        const auto change = keptAmount([&] { return wholePrice(amount, perSession, c.sessions); });
        if (!change && chargesEnrolment(c.mode))
            refuseBeyondFile(QStringLiteral("The change of the price"), c,
                             QStringLiteral("No student was charged."));
        chargeEnrolments(c, ledger, change.value_or(vb::Currency()), perSession);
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
        const Ledger ledger = programLedger(GetClassProgramId(classId));
        const auto change =
            keptAmount([&] { return UpFrontCharge(after) - UpFrontCharge(before); });
        if (!change)
            refuseBeyondFile(QStringLiteral("The change of the price"), c,
                             QStringLiteral("No student was charged."));
        chargeEnrolments(c, ledger, {}, now.perSession); // refuses a class of no session
        addUpFrontChange(classId, ledger, *change);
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
        // The classes to re-price, read once; each group of them is then re-checked,
        // charged and re-priced in a transaction of its own, so that other workstations
        // save in between.
        QList<qint32> toPrice;
        {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID=%1 AND %2 "
                               "ORDER BY ClassID;")
                    .arg(Global::SqlNumber(programId), differs));
            for (; !rs->eof(); rs->moveNext())
                toPrice << vb::CLng(rs->value(0));
        }
        // Every change of price the file could not keep is refused before any group is
        // written.
        enrolledClassChangesNow(programId, differs, newCost, basis, notDone);
        const Ledger ledger = programLedger(programId);
        jet::GroupSizes sizes(Global::DbConnection(), classesPerTransaction, ClassesRepricedFirst);
        for (qsizetype first = 0, step = sizes.next(); first < toPrice.size();
             first += step, step = sizes.next()) {
            repriced = int(first);
            toReprice = int(toPrice.size());
            const QList<qint32> ids = toPrice.mid(first, step);
            QStringList keys;
            for (const qint32 id : ids)
                keys << QString::number(id);
            const QString group =
                QStringLiteral("ClassID IN (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
            Global::DbTransaction transaction;
            FetchEnrolledChargingPages(programId, ids);
            // Read again under the write lock: a class priced or filled since is taken as
            // it is now, each with the change of its enrolment price.
            const QList<std::pair<ClassToCharge, vb::Currency>> changed = enrolledClassChangesNow(
                programId, differs + QStringLiteral(" AND ") + group, newCost, basis, notDone);
            QStringList charged;
            for (const auto &[c, change] : changed) {
                if (chargesAChange(c.mode))
                    charged << QString::number(c.classId);
            }
            // The group's prices in one statement; the students are then charged the
            // change of their enrolments, class by class, and their sessions come to what
            // the classes now make of them.
            Global::DbConnection().execute(Global::AdaptSql(
                QStringLiteral("UPDATE Classes SET [Cost] = %2, ChargePerSession = %3 WHERE "
                               "ProgramID=%1 AND %4 AND %5;")
                    .arg(Global::SqlNumber(programId), Global::SqlNumber(newCost),
                         Global::SqlNumber(basis), differs, group)));
            try {
                QList<qint32> settled;
                for (const auto &[c, change] : changed) {
                    chargeEnrolments(c, ledger, change, basis);
                    settled << c.classId;
                }
                SettleEnrolledSessions(settled);
            } catch (...) {
                showChargeStudentsError();
                throw vb::Error(vb::err::ApplicationDefined,
                                QStringLiteral("The students of a class could not be "
                                               "charged; its price and those after it were "
                                               "not changed"));
            }
            commitAndTell(transaction,
                          charged.isEmpty()
                              ? QList<std::pair<qint32, qint32>>()
                              : studentsToTell(QStringLiteral("B.ClassID IN (") +
                                               charged.join(QStringLiteral(", ")) +
                                               QLatin1Char(')')));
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

void CreditProgramEnrolments(qint32 programId, const QString &classes)
{
    const Ledger ledger = programLedger(programId);
    // The caller tells what was not done.
    for (const auto &[c, change] :
         enrolledClassChangesNow(programId, classes, vb::Currency(), 0, QString()))
        chargeEnrolmentChange(c, ledger, change);
}

} // namespace imodClasses
