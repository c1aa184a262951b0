// Charging a class's students when its price changes, and the price look-ups of
// a class. Re-charging never rewrites a ledger row: it adds rows for the difference.
#include "classes.h"

#include "core/bookingchanges.h"
#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "programs.h"

#include <QSet>

#include <algorithm>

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

vb::Currency GetClassCost(qint32 classId, vb::Currency amount)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, [Cost] FROM Classes WHERE ClassID=%1;").arg(classId));
    return (rs->eof() ? vb::Currency() : vb::CCur(rs->value(1))) - amount;
}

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
        const vb::Currency cost = vb::CCur(vb::Nz(rs->value(2), 0));
        if (vb::CDbl(vb::Nz(rs->value(1), 0)) != 0)
            return cost;
        // One session's price: the program's price over every session the class meets.
        int sessions = imodGlobalSubs::CountRunDays(vb::CStr(vb::Nz(rs->value(4)))) *
                       vb::CLng(vb::Nz(rs->value(3), 0));
        if (sessions == 0)
            sessions = 1;
        return cost / vb::Currency(sessions);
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
                                  bookingId, studentId, vb::CLng(rs->value(0)), taxCode, QString()))
            chargeNotWritten();
        ++count;
    }
    return count;
}

namespace {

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

// What a re-charge of one class needs to know of it.
struct ClassToCharge
{
    qint32 classId = 0;
    QString mode; // its charge mode, in lower case
    int sessions = 0;
};

// Whether the charge mode charges a price change at all.
bool chargesAChange(const QString &mode)
{
    return mode == QLatin1String("enrolment") || mode == QLatin1String("attendance") ||
           mode == QLatin1String("enrolment (discount absence)");
}

QString enrolledIn(qint32 classId)
{
    return QStringLiteral("B.ClassID = %1 AND (B.Status = 'Confirmed' OR B.Status = 'Tentative')")
        .arg(classId);
}

// Charges the enrolled students of the class the change of its price from the old to
// the new, one statement per kind of charge (each enrolment; each session whose mark
// carries a ledger row, SessionLedgerAmount), in the order the bookings and their
// sessions were written. A session is charged the change of its session charge, the
// new one less the old, each rounded as the marking rounds it: its rows then come to
// the session charge of the new price, as a session marked after the change is
// charged. Raises the first failure.
void rechargeClass(const ClassToCharge &c, const Ledger &ledger, vb::Currency oldPrice,
                   vb::Currency newPrice, int perSession)
{
    const vb::Currency amount = newPrice - oldPrice;
    auto dividedBySessions = [&c](vb::Currency value) {
        if (c.sessions == 0)
            throw vb::Error(vb::err::DivisionByZero);
        return value / vb::Currency(c.sessions);
    };
    auto enrolmentOf = [&](vb::Currency price) {
        return perSession == 1 ? price * vb::Currency(c.sessions) : price;
    };
    auto changeOfSessionCharge = [&](vb::Currency oldTotal, vb::Currency newTotal) {
        return dividedBySessions(newTotal) - dividedBySessions(oldTotal);
    };
    const QString enrolled = enrolledIn(c.classId);
    auto chargeEnrolments = [&](vb::Currency charge) {
        imodMoney::AddBookingCharges(charge, tax(charge, ledger.rate), ledger.account,
                                     ledger.taxCode, QStringLiteral("Bookings AS B"), enrolled,
                                     QStringLiteral("B.BookingID"));
    };
    auto chargeSessions = [&](vb::Currency charge, const QStringList &marks) {
        QStringList words;
        for (const QString &mark : marks)
            words << Global::SqlText(mark);
        imodMoney::AddBookingCharges(
            charge, tax(charge, ledger.rate), ledger.account, ledger.taxCode,
            QStringLiteral("Bookings AS B INNER JOIN Attend AS A ON A.BKID = B.BookingID"),
            enrolled + QStringLiteral(" AND (A.Status IN (") + words.join(QStringLiteral(", ")) +
                QStringLiteral("))"),
            QStringLiteral("B.BookingID, A.Session, A.AttendanceID"),
            QStringLiteral("A.AttendanceID"));
    };
    if (c.mode == QLatin1String("enrolment")) {
        chargeEnrolments(enrolmentOf(amount));
    } else if (c.mode == QLatin1String("attendance")) {
        chargeSessions(perSession != 0 ? amount : changeOfSessionCharge(oldPrice, newPrice),
                       {ChargedMark});
    } else if (c.mode == QLatin1String("enrolment (discount absence)")) {
        chargeEnrolments(enrolmentOf(amount));
        // Every absence credited keeps the price of one session off the enrolment: it
        // is credited the change of that price as well. A session marked otherwise
        // ("Other" among them) carries no credit and gets none.
        chargeSessions(-changeOfSessionCharge(enrolmentOf(oldPrice), enrolmentOf(newPrice)),
                       CreditedMarks);
    }
}

// The class's Cost as stored (0 when empty or no class).
vb::Currency storedCost(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassID, [Cost] FROM Classes WHERE ClassID=%1;").arg(classId));
    return rs->eof() ? vb::Currency() : vb::CCur(vb::Nz(rs->value(1), 0));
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

} // namespace

int ChargeStudentsInClass(qint32 classId, vb::Currency amount, int perSession)
{
    try {
        // The class is read under the write lock, as it is when charged: its mode,
        // sessions, program and its Cost, the new price.
        Global::DbTransaction transaction;
        const ClassToCharge c{classId, GetClassChargeMode(classId).toLower(),
                              GetClassSessionCount(classId)};
        const Ledger ledger = programLedger(GetClassProgramId(classId));
        const vb::Currency price = storedCost(classId);
        rechargeClass(c, ledger, price - amount, price, perSession);
        const auto told = chargesAChange(c.mode)
                              ? studentsToTell(QStringLiteral("B.ClassID = %1").arg(classId))
                              : QList<std::pair<qint32, qint32>>();
        transaction.commit();
        for (const auto &[cls, student] : told)
            core::BookingChanges::tell(cls, student);
        return 1;
    } catch (...) {
        showChargeStudentsError();
        return 0;
    }
}

int ResetProgramClassPrices(qint32 programId, vb::Currency newCost, int perSession,
                            int classesPerTransaction)
{
    try {
        // The classes to re-price, read once; each group of them is then re-checked,
        // charged and re-priced in a transaction of its own, so that other workstations
        // save in between.
        QList<qint32> toPrice;
        {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID=%1 AND (Cost <> %2) "
                               "ORDER BY ClassID;")
                    .arg(programId)
                    .arg(Global::SqlNumber(newCost)));
            for (; !rs->eof(); rs->moveNext())
                toPrice << vb::CLng(rs->value(0));
        }
        const Ledger ledger = programLedger(programId);
        const int programSessions = imodPrograms::GetProgramNumSessions(programId);
        QHash<QString, int> runDays;
        jet::GroupSizes sizes(Global::DbConnection(), classesPerTransaction, ClassesRepricedFirst);
        for (qsizetype first = 0, step = sizes.next(); first < toPrice.size();
             first += step, step = sizes.next()) {
            QStringList keys;
            for (const qint32 id : toPrice.mid(first, step))
                keys << QString::number(id);
            const QString group =
                QStringLiteral("ClassID IN (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
            Global::DbTransaction transaction;
            // Read again under the write lock: a class priced or filled since is taken as
            // it is now.
            QSet<qint32> enrolled;
            {
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT DISTINCT ClassID FROM Bookings WHERE %1 AND "
                                   "(Status = 'Confirmed' OR Status = 'Tentative');")
                        .arg(group));
                for (; !rs->eof(); rs->moveNext())
                    enrolled.insert(vb::CLng(rs->value(0)));
            }
            QList<std::pair<ClassToCharge, vb::Currency>> changed; // and the old price
            QStringList charged;
            {
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT ClassID, [Cost], AttendChargeOn, [Day] FROM Classes "
                                   "WHERE ProgramID=%1 AND (Cost <> %2) AND %3 ORDER BY ClassID;")
                        .arg(programId)
                        .arg(Global::SqlNumber(newCost), group));
                for (; !rs->eof(); rs->moveNext()) {
                    const qint32 classId = vb::CLng(rs->value(0));
                    if (!enrolled.contains(classId))
                        continue;
                    const QString day = vb::CStr(vb::Nz(rs->value(3)));
                    if (!runDays.contains(day))
                        runDays.insert(day, imodGlobalSubs::CountRunDays(day));
                    const ClassToCharge c{classId, vb::CStr(vb::Nz(rs->value(2))).toLower(),
                                          runDays.value(day) * programSessions};
                    changed.append({c, vb::CCur(rs->value(1))});
                    if (chargesAChange(c.mode))
                        charged << QString::number(classId);
                }
            }
            for (const auto &[c, oldCost] : std::as_const(changed)) {
                try {
                    rechargeClass(c, ledger, oldCost, newCost, perSession);
                } catch (...) {
                    showChargeStudentsError();
                    throw vb::Error(vb::err::ApplicationDefined,
                                    QStringLiteral("The students of a class could not be "
                                                   "charged; its price and those after it were "
                                                   "not changed"));
                }
            }
            const auto told =
                charged.isEmpty()
                    ? QList<std::pair<qint32, qint32>>()
                    : studentsToTell(QStringLiteral("B.ClassID IN (") +
                                     charged.join(QStringLiteral(", ")) + QLatin1Char(')'));
            // The group's prices in one statement, once its students are charged the change.
            Global::DbConnection().execute(Global::AdaptSql(
                QStringLiteral("UPDATE Classes SET [Cost] = %2 WHERE ProgramID=%1 AND (Cost <> %2) "
                               "AND %3;")
                    .arg(programId)
                    .arg(Global::SqlNumber(newCost), group)));
            transaction.commit();
            for (const auto &[cls, student] : told)
                core::BookingChanges::tell(cls, student);
        }
        return 1;
    } catch (...) {
        showError(
            QStringLiteral("An error occurred when resetting the price of classes (Err#%1 - %2)"),
            QStringLiteral("Price Reset Error"));
        return 0;
    }
}

} // namespace imodClasses
