/*
 * Answers questions about a program from the database, deletes a program with all that hangs on
 * it, and fills lists of programs. The small getters go through first(), which tells a missing row
 * from a found one, and then pick their own fallback for the missing row. The deletion is the one
 * part that writes to the tables. It works through the classes in groups, a transaction for each,
 * and its counts let DeletionStoppedText say how far it got.
 */
#include "programs.h"

#include <QSet>

#include "classes.h"
#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/ledgerrows.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/groupsizes.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"

namespace imodPrograms {

namespace {

std::unique_ptr<jet::Recordset> open(const QString &sql)
{
    return irecObjectCode::OpenRecordset(sql);
}

// The select text has to end where the number belongs: "... WHERE ProgramID=" with program 12
// becomes "... WHERE ProgramID=12;".
QString byId(const char *select, qint32 programId)
{
    return QString::fromLatin1(select) + QString::number(programId) + QLatin1Char(';');
}

// The first row's column, or nothing when the statement gives no row.
std::optional<QVariant> first(const QString &sql, int column = 0)
{
    auto rs = open(sql);
    if (rs->eof())
        return std::nullopt;
    // A row whose column is Null still gives a value, one that holds Null. Callers that expect
    // this pass it through Nz.
    return rs->value(column);
}

// A count that fails gives -1, so that it cannot be taken for a program that has none.
int countOrMinusOne(const QString &sql)
{
    try {
        const auto n = first(sql);
        return n ? vb::CLng(*n) : 0;
    } catch (...) {
        return -1;
    }
}

// The fallback, here and in amount and date below, is for a missing row. A value that was found
// goes to the conversion as it is.
QString text(const std::optional<QVariant> &value)
{
    return value ? vb::CStr(*value) : QString();
}

vb::Currency amount(const std::optional<QVariant> &value)
{
    return value ? vb::CCur(*value) : vb::Currency();
}

QDateTime date(const std::optional<QVariant> &value)
{
    return value ? vb::CDate(*value) : vb::zeroDate();
}

// Walks from the date one day at a time (step +1 or -1) to the weekday named.
QDateTime walkToWeekday(QDateTime day, const QString &weekday, int step)
{
    // Seven days hold each weekday once, and the starting day is tried first, so a date already on
    // the weekday comes back unchanged. From a Wednesday to Monday with step 1 the walk moves five
    // days on.
    for (int i = 0; i < 7; ++i) {
        if (Global::DayNameForNumber(vb::Weekday(day)) == weekday)
            return day;
        day = day.addDays(step);
    }
    // Reached when no day name equals the text, which is compared letter for letter.
    return vb::zeroDate();
}

QDateTime classDate(qint32 programId, const char *column, const QString &weekday, int step)
{
    auto rs = open(QStringLiteral("SELECT %1 FROM Programs WHERE ProgramID=%2;")
                       .arg(QLatin1String(column))
                       .arg(programId));
    // The order matters: the value may be read only once a row is known to be there. A missing
    // program, a date that is Null and an empty weekday all give the zero date.
    if (rs->eof() || rs->value(0).isNull() || weekday.isEmpty())
        return vb::zeroDate();
    return walkToWeekday(vb::DateValue(rs->value(0)), weekday, step);
}

} // namespace

int GetProgramNumClasses(qint32 programId)
{
    return countOrMinusOne(
        byId("SELECT Count(ClassID) AS TotalClasses FROM Classes WHERE ProgramID=", programId));
}

int GetProgramNumEnrolments(qint32 programId)
{
    return countOrMinusOne(byId("SELECT Count(BookingID) AS TotalBookings FROM Classes INNER JOIN "
                                "Bookings ON Bookings.ClassID = Classes.ClassID WHERE ProgramID=",
                                programId));
}

QString GetProgramRevenueAccount(qint32 programId)
{
    // Taken by position, counted from 0, so it depends on the order of the columns in Programs.
    // The same holds for the other getters here that select Programs.* and give a number.
    return text(first(byId("SELECT Programs.* FROM Programs WHERE ProgramID=", programId), 11));
}

QString GetProgramDefaultDay(const QString &programName)
{
    auto rs = open(QStringLiteral("SELECT Programs.* FROM Programs WHERE Program=%1;")
                       .arg(Global::SqlText(programName)));
    QString day;
    for (; !rs->eof(); rs->moveNext()) {
        // The statement can also match a name that differs in case; this comparison keeps the
        // exact one. The loop does not stop at a match, so among programs of the same name the
        // last one read gives the day.
        if (vb::CStr(vb::Nz(rs->value(1))) == programName)
            day = vb::CStr(rs->value(6));
    }
    return day;
}

// A program that is not found counts as "Enrolment", while one whose mode is Null gives empty
// text.
QString GetProgramChargeMode(qint32 programId)
{
    const auto mode =
        first(byId("SELECT AttendChargeOn FROM Programs WHERE ProgramID=", programId));
    return mode ? vb::CStr(vb::Nz(*mode)) : QStringLiteral("Enrolment");
}

// Gives the column as an amount, not as yes or no; it is 0 when there is no such program.
vb::Currency IsProgramChargedPerSession(qint32 programId)
{
    return amount(first(byId("SELECT Programs.* FROM Programs WHERE ProgramID=", programId), 16));
}

vb::Currency GetProgramCostPerSession(qint32 programId)
{
    return amount(first(byId("SELECT PricePerSession FROM Programs WHERE ProgramID=", programId)));
}

vb::Currency GetProgramCost(qint32 programId)
{
    return amount(first(byId("SELECT DefaultCost FROM Programs WHERE ProgramID=", programId)));
}

QDateTime GetProgramStartDate(qint32 programId)
{
    return date(first(byId("SELECT StartDate FROM Programs WHERE ProgramID=", programId)));
}

QDateTime GetProgramEndDate(qint32 programId)
{
    return date(first(byId("SELECT EndDate FROM Programs WHERE ProgramID=", programId)));
}

// An unknown name gives 0, the same number that GetProgramName and GetProgramNumSessions treat as
// one-off enrolments, so a caller has to tell the two apart itself.
qint32 GetProgramIdForName(const QString &programName)
{
    const auto id = first(QStringLiteral("SELECT ProgramID FROM Programs WHERE Program=%1;")
                              .arg(Global::SqlText(programName)));
    return id ? vb::CLng(*id) : 0;
}

double GetProgramGstRate(qint32 programId)
{
    const auto code = first(byId("SELECT TaxCode FROM Programs WHERE ProgramID=", programId));
    return code ? Global::GetTaxRate(vb::CStr(*code)) : 0.0;
}

QString GetProgramTaxCode(qint32 programId)
{
    return text(first(byId("SELECT TaxCode FROM Programs WHERE ProgramID=", programId)));
}

QString GetProgramName(qint32 programId)
{
    // One-off enrolments have the program ID 0 and are answered without a query;
    // GetProgramNumSessions likewise gives them one session.
    if (programId == 0)
        return QStringLiteral("One-Off Enrolments");
    // A program without a name (Null, from a file of another version) has empty text.
    const auto name = first(byId("SELECT Programs.* FROM Programs WHERE ProgramID=", programId), 1);
    return name ? vb::CStr(vb::Nz(*name)) : QString();
}

int GetProgramNumSessions(qint32 programId)
{
    if (programId == 0)
        return 1;
    const auto n = first(byId("SELECT [Sessions] FROM Programs WHERE ProgramID=", programId));
    return n ? vb::CInt(*n) : 0;
}

// Walks forward from the start date. A program starting on a Thursday whose first run weekday is
// Tuesday has its first class five days later.
QDateTime GetFirstClassDateInProgram(qint32 programId, const QString &dayName)
{
    return classDate(programId, "StartDate", imodClasses::GetFirstRunWeekday(dayName), 1);
}

// The mirror of the method above, walking back from the end date: an end on Friday with Tuesday as
// the last run weekday gives the date three days earlier.
QDateTime GetLastClassDateInProgram(qint32 programId, const QString &dayName)
{
    return classDate(programId, "EndDate", imodClasses::GetLastRunWeekday(dayName), -1);
}

namespace {

// Every open programs window reloads its list after a deletion, done or not; gives the
// result.
int finishedDeletion(int result)
{
    // A deletion that stopped may already have committed some groups, so the lists are out of date
    // even then. The method is called by its name as text, so renaming it in the window has to be
    // followed here.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QLatin1String("frmPrograms"))
            ui::callByName(f, QStringLiteral("Load_Program_List"));
    }
    return result;
}

} // namespace

// Gives 0 when the program is gone, one of the Program... codes when other users' work stopped it,
// and otherwise the error number. What was done is handed out through done, if given, whichever
// way it ends.
int DeleteProgramCascade(qint32 programId, std::optional<int> enrolmentsTold,
                         int classesPerTransaction, ProgramDeletionDone *done)
{
    const QString id = QString::number(programId);
    int result = 0;
    ProgramDeletionDone did;
    try {
        // A group of classes a transaction, each with its bookings, their payments and its
        // instructor links, so that other workstations save in between; the last group takes
        // the program with it (and the marks of a copy into it or a reset of its charge mode
        // that was never finished). A class goes whole or not at all; a deletion that stops
        // leaves the program with the classes not reached, and deleting it again ends it.
        jet::GroupSizes sizes(Global::DbConnection(), classesPerTransaction, ClassesDeletedFirst);
        // The bookings the program has as the deletion begins: those are what it deletes.
        QSet<qint32> bookings;
        // The last ledger row as the deletion begins: money taken on one of its bookings
        // after it was never the user's to delete.
        qint32 rowsUpTo = 0;
        // A program without classes still makes one pass: the group is empty, more becomes false,
        // and the rows of the program itself are deleted.
        for (bool first = true, more = true; more && result == 0; first = false) {
            const int step = sizes.next();
            Global::DbTransaction transaction;
            // Compared inside the transaction and before anything is deleted. Without a number
            // told, the check is left out.
            if (first && enrolmentsTold && GetProgramNumEnrolments(programId) != *enrolmentsTold) {
                result = ProgramEnrolmentsChanged;
                break; // rolled back before the windows reload
            }
            // Taken on the first pass only. Read again later, the set would take in the very
            // bookings it is there to detect.
            if (first) {
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID IN (SELECT "
                                   "ClassID FROM Classes WHERE ProgramID = %1);")
                        .arg(id),
                    false);
                for (; !rs->eof(); rs->moveNext())
                    bookings.insert(vb::CLng(rs->value(0)));
                // With no payments at all Max gives Null, which Nz turns into 0.
                rowsUpTo = vb::CLng(
                    vb::Nz(irecObjectCode::OpenRecordset(
                               QStringLiteral("SELECT Max(PaymentID) FROM Payments;"), false)
                               ->value(0),
                           0));
            }
            if (first)
                did.classesBefore = vb::CLng(vb::Nz(
                    irecObjectCode::OpenRecordset(
                        QStringLiteral("SELECT Count(*) FROM Classes WHERE ProgramID = %1;").arg(id),
                        false)
                        ->value(0),
                    0));
            QStringList group;
            {
                // Asks for one class more than the group holds, to learn whether another group
                // follows. With a step of 50, 51 rows mean that more is true and the last is put
                // back; 50 or fewer mean this is the final group. Classes already deleted no
                // longer appear, so the same statement finds the next group on each pass.
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT TOP %1 ClassID FROM Classes WHERE ProgramID = %2 "
                                   "ORDER BY ClassID;")
                        .arg(step + 1)
                        .arg(id),
                    false);
                for (; !rs->eof(); rs->moveNext())
                    group << QString::number(vb::CLng(rs->value(0)));
            }
            more = group.size() > step;
            if (more)
                group.removeLast();
            QStringList statements;
            if (!group.isEmpty()) {
                const QString classes = group.join(QStringLiteral(", "));
                // A booking made in (or moved into) these classes since the deletion began was
                // never the user's to delete: the deletion stops before them.
                auto rs = irecObjectCode::OpenRecordset(
                    QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID IN (%1);")
                        .arg(classes),
                    false);
                // The check goes one way: a booking that was not there at the start stops the
                // deletion, one that has gone since does not.
                for (; !rs->eof(); rs->moveNext()) {
                    if (!bookings.contains(vb::CLng(rs->value(0))))
                        result = ProgramBookingsArrived;
                }
                if (result != 0)
                    break; // rolled back before the windows reload
                // Nor was a payment taken on one of their bookings since it began: it stops
                // before them too, so that no receipt given meanwhile loses its row.
                if (!irecObjectCode::OpenRecordset(
                         QStringLiteral("SELECT TOP 1 PaymentID FROM Payments WHERE PaymentID > "
                                        "%1 AND ChargeFor = %2 AND BookingID IN (SELECT "
                                        "BookingID FROM Bookings WHERE ClassID IN (%3));")
                             .arg(QString::number(rowsUpTo),
                                  Global::SqlText(ledgerRow::For::Payment), classes),
                         false)
                         ->eof()) {
                    result = ProgramPaymentsArrived;
                    break; // rolled back before the windows reload
                }

                // The order is needed: payments are found through the bookings and bookings
                // through the classes, so each has to go before the rows that lead to it.
                statements << QStringLiteral("DELETE * FROM Payments WHERE BookingID IN (SELECT "
                                             "BookingID FROM Bookings WHERE ClassID IN (%1));")
                                  .arg(classes)
                           << QStringLiteral("DELETE * FROM Bookings WHERE ClassID IN (%1);")
                                  .arg(classes)
                           << QStringLiteral("DELETE * FROM InstructorLink WHERE ClassID IN (%1);")
                                  .arg(classes)
                           << QStringLiteral("DELETE * FROM Classes WHERE ClassID IN (%1);")
                                  .arg(classes);
            }
            // The program row goes with the last group, in the same transaction, so it cannot
            // disappear while classes of it from the earlier groups remain.
            if (!more)
                for (const char *table : {"ProgramCopy", "ModeReset", "Programs"})
                    statements << QStringLiteral("DELETE * FROM %1 WHERE ProgramID = %2;")
                                      .arg(QLatin1String(table), id);
            // A failure rolls the group back as it ends.
            for (const QString &sql : statements)
                Global::DbConnection().execute(Global::AdaptSql(sql));
            transaction.commit();
            // Counted after the commit, so a group that was rolled back is not included.
            did.classesDeleted += int(group.size());
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // An error without a number becomes -1, because 0 would report the deletion as done.
        result = e.number != 0 ? int(e.number) : -1;
        did.failure = e.description;
    }
    if (done)
        *done = did;
    return finishedDeletion(result);
}

QString DeletionStoppedText(const ProgramDeletionDone &done, int number)
{
    const QString error = QStringLiteral("(") + done.failure + QStringLiteral(" - Err#") +
                          QString::number(number) + QStringLiteral(")");
    if (done.classesDeleted == 0)
        return QStringLiteral("The program could not be deleted ") + error +
               QStringLiteral(". Nothing was deleted.");
    // The two numbers are filled into the last text alone, before the parts are joined, so a
    // percent sign in the failure text is left as it is. With 40 of 100 classes gone it reads "40
    // of its 100 classes were deleted".
    return QStringLiteral("The program was only partly deleted ") + error +
           QStringLiteral(": %1 of its %2 classes were deleted, with their bookings and "
                          "payments. The program and the rest are as they were; delete it "
                          "again to finish.")
               .arg(done.classesDeleted)
               .arg(done.classesBefore);
}

// Both sides are put in upper case, so "Swim" and "SWIM" are the same name. The program given by
// besidesProgramId is left out, so that a program can keep its own name when it is saved.
bool ProgramNameInUse(const QString &name, qint32 besidesProgramId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ProgramID FROM Programs WHERE UCase$(Program) = %1 AND "
                       "ProgramID <> %2;")
            .arg(Global::SqlText(name.toUpper()), Global::SqlNumber(besidesProgramId)));
    return !rs->eof();
}

// Names the first value below 0, in the order sessions, full cost, cost per session. A 0 passes in
// all three.
QString RefuseBelowNothing(int sessions, vb::Currency fullCost, vb::Currency costPerSession)
{
    if (sessions < 0)
        return QStringLiteral("The number of sessions cannot be less than 0. Please correct this!");
    if (fullCost < vb::Currency())
        return QStringLiteral("Please enter a proper number for the cost for the full program.");
    if (costPerSession < vb::Currency())
        return QStringLiteral("Please enter a proper number for the cost per session.");
    return {};
}

void ShowProgramListError()
{
    // Reads the current error, so it is meant to be called from the handler that caught it.
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("There was an error when loading the program list.\r\nErr#") +
                            QString::number(e.number) + QStringLiteral(" - ") + e.description +
                            QStringLiteral(".\r\nThe list of programs may not display correctly."),
                        ui::vbExclamation, QStringLiteral("Error loading program list"));
}

// Gives 0, or the error number (-1 if it has none), and shows no message itself. The list is
// emptied first, so a failure halfway leaves the entries added up to then. Without
// includeInactive, a program whose Inactive is Null is left out too, since Null does not equal 0.
int FillProgramCombo(QWidget *list, bool includeInactive)
{
    try {
        core::listClear(list);
        auto rs = irecObjectCode::OpenRecordset(
            includeInactive
                ? QStringLiteral("SELECT ProgramID, Program FROM Programs;")
                : QStringLiteral(
                      "SELECT ProgramID, Program FROM Programs WHERE Programs.Inactive = 0;"),
            false);
        // The ProgramID goes in with the name, and a program without a name gets an empty entry.
        for (; !rs->eof(); rs->moveNext())
            core::listAddItem(list, vb::CStr(vb::Nz(rs->value(1))), vb::CLng(rs->value(0)));
        return 0;
    } catch (...) {
        const long number = core::currentError().number;
        return number != 0 ? int(number) : -1;
    }
}

} // namespace imodPrograms
