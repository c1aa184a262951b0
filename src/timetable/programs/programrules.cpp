/*
 * Holds the rules for a program's entries and the writes behind them: entries are checked as text,
 * turned into column values and stored in one transaction that looks at the name, tax code and
 * account again. Two longer jobs, dating a program's classes and resetting their charge mode, walk
 * the classes by ascending ClassID in groups, one transaction per group, so a stop loses no more
 * than the group in hand. The mode reset also keeps a row in ModeReset with its mode and furthest
 * class, and holds a running mark while it works. From these two a stopped reset is told apart
 * from one still running, and can be finished later.
 */
#include "programrules.h"
#include "money/imodmoney.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

namespace programrules {

namespace {

// Throws on text that can't be read as an amount, where CheckProgramEntries answers with a
// message. Entries that passed that check use the same reader, so they don't fail here.
vb::Currency amountOf(const QString &text)
{
    if (const auto amount = core::ReadCurrency(text))
        return *amount;
    throw vb::Error(vb::err::TypeMismatch);
}

QString dateValue(const QDate &date)
{
    return Global::SqlDate(date); // Null for an empty field
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList &ChargeModes()
{
    static const QStringList modes = {QStringLiteral("Enrolment"), AttendanceMode,
                                      QStringLiteral("Enrolment (discount absence)"),
                                      PaymentPlanMode};
    return modes;
}

// Has no thousands separators: 1234.5 gives $1234.50 and -1234.5 gives -$1234.50.
QString FormatProgramAmount(vb::Currency amount)
{
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#####0.00;-$#####0.00"));
}

// Groups the thousands, unlike FormatProgramAmount: 1234.5 gives $1,234.50.
QString FormatConfirmAmount(vb::Currency amount)
{
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#,###,##0.00;-$#,###,##0.00"));
}

// Gives the message for the first entry that fails, or an empty string when all pass, so the user
// meets one refusal at a time. Dates are compared only when both are filled in, and a program may
// start and end on the same day. Whether the name is already in use is not looked at here; that is
// RefuseNameInUse.
QString CheckProgramEntries(const ProgramEntries &entries)
{
    // Blanks alone would stand in every list as a program without a name.
    if (entries.name.trimmed().isEmpty())
        return QStringLiteral("You must enter a program name");
    if (entries.name.contains(QLatin1Char('\'')))
        return QStringLiteral(
            "You cannot have a ' character in the Program name. Please correct this.");
    if (entries.sessions.isEmpty())
        return QStringLiteral("You must enter the number of sessions");
    // Every number box is read as its column takes it, before anything is written.
    const auto sessions = SessionCount(entries.sessions);
    // Tests whether a number was read, not its value: a count of 0 gets past this line.
    if (!sessions)
        return QStringLiteral(
            "The number of sessions you have entered is not a number. Please correct this!");
    const auto fullCost = core::ReadCurrency(entries.fullCost);
    if (!fullCost)
        return QStringLiteral("Please enter a proper number for the cost for the full program.");
    const auto costPerSession = core::ReadCurrency(entries.costPerSession);
    if (!costPerSession)
        return QStringLiteral("Please enter a proper number for the cost per session.");
    // The three values are dereferenced here, so this has to stay below the checks that each of
    // them was read.
    if (const QString refusal =
            imodPrograms::RefuseBelowNothing(*sessions, *fullCost, *costPerSession);
        !refusal.isEmpty())
        return refusal;
    // A program ending before it starts gives its classes dates no class runs between.
    if (entries.startDate.isValid() && entries.endDate.isValid() &&
        entries.endDate < entries.startDate)
        return QStringLiteral("The end date must not be before the start date.");
    return {};
}

// Gives a refusal to show, or an empty string when the name may be used. Without a programId the
// program is a new one.
QString RefuseNameInUse(const QString &name, std::optional<qint32> programId)
{
    // A program that keeps its stored name is let through before duplicates are looked for, so it
    // can still be saved when another program bears the same name.
    if (programId && imodPrograms::GetProgramName(*programId) == name)
        return {};
    // A new program has no key yet and passes 0 in its place.
    if (!imodPrograms::ProgramNameInUse(name, programId.value_or(0)))
        return {};
    return QStringLiteral("There is already a program called \"%1\". Please enter another name "
                          "for this program.")
        .arg(name);
}

// Inserts a new program when programId is empty, otherwise updates that one, and returns the key
// either way. Throws ProgramNameTaken or ProgramChoiceGone when the file no longer allows the
// entries; each throw comes before the commit. The entries should have passed CheckProgramEntries,
// since the conversions here throw instead of giving a message.
qint32 SaveProgram(const ProgramEntries &e, std::optional<qint32> programId)
{
    // The columns in the order of the row; AssessGen, AssumeAttendance and
    // AssessFinalise always take the same values, DefaultMax is left alone.
    const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("Program"), Global::SqlText(e.name)},
        {QStringLiteral("Inactive"), Global::SqlNumber(e.inactive ? 1 : 0)},
        {QStringLiteral("DefaultCost"), Global::SqlNumber(amountOf(e.fullCost))},
        {QStringLiteral("StartDate"), dateValue(e.startDate)},
        {QStringLiteral("DefaultDay"),
         e.defaultDay < 0 ? Global::SqlNull() : Global::SqlText(QString::number(e.defaultDay))},
        {QStringLiteral("EndDate"), dateValue(e.endDate)},
        {QStringLiteral("[Sessions]"), Global::SqlNumber(vb::CLng(e.sessions))},
        {QStringLiteral("AssessGen"), Global::SqlNumber(0)},
        {QStringLiteral("TaxCode"), Global::SqlText(e.taxCode)},
        {QStringLiteral("RevenueAccount"), Global::SqlText(e.revenueAccount)},
        {QStringLiteral("AssumeAttendance"), Global::SqlText(QStringLiteral("Attended"))},
        {QStringLiteral("AssessFinalise"), Global::SqlNumber(0)},
        {QStringLiteral("AttendChargeOn"), Global::SqlText(e.chargeMode)},
        {QStringLiteral("PricePerSession"), Global::SqlNumber(amountOf(e.costPerSession))},
        {QStringLiteral("ChargePerSession"), Global::SqlNumber(e.chargePerSession ? 1 : 0)},
        {QStringLiteral("AmountOverdue"), dateValue(e.feesDue)},
    };
    // One column list feeds both statements, names and values for the INSERT and "name = value"
    // pairs for the UPDATE, so a new column needs adding in one place only. The values are
    // converted before the transaction opens, so an unreadable number stops the save before it
    // holds anything.
    QStringList names, values, sets;
    for (const auto &[name, value] : columns) {
        names << name;
        values << value;
        sets << name + QStringLiteral(" = ") + value;
    }

    jet::Connection &db = Global::DbConnection();
    Global::DbTransaction transaction;
    // The name read again inside the write; the transaction's read keeps the file as
    // read until it ends.
    if (const QString taken = RefuseNameInUse(e.name, programId); !taken.isEmpty())
        throw ProgramNameTaken{taken};
    // The tax code and account chosen, read again with the write unless the program holds
    // them already.
    const auto gone = [&](const QString &chosen, const QString &column, const QString &table,
                          const QString &key) {
        // Nothing chosen is a valid choice and can't have gone.
        if (chosen.isEmpty())
            return false;
        // A program may keep the code it already has even when the lookup table has lost it;
        // otherwise an old program could not be saved without changing its code. A different
        // choice goes on to the lookup below.
        if (programId) {
            jet::Recordset stored(db, QStringLiteral("SELECT ") + column +
                                          QStringLiteral(" FROM Programs WHERE ProgramID = ") +
                                          Global::SqlNumber(*programId) + QLatin1Char(';'));
            if (!stored.eof() && vb::CStr(vb::Nz(stored.value(0), QString())) == chosen)
                return false;
        }
        jet::Recordset now(db, QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table +
                                   QStringLiteral(" WHERE ") + key + QStringLiteral(" = ") +
                                   Global::SqlText(chosen) + QLatin1Char(';'));
        return now.eof();
    };
    if (gone(e.taxCode, QStringLiteral("TaxCode"), QStringLiteral("TaxCode"),
             QStringLiteral("TaxCode")))
        throw ProgramChoiceGone{ProgramChoiceGone::TaxCode, e.taxCode};
    if (gone(e.revenueAccount, QStringLiteral("RevenueAccount"), QStringLiteral("Accounts"),
             QStringLiteral("AccountNo")))
        throw ProgramChoiceGone{ProgramChoiceGone::RevenueAccount, e.revenueAccount};
    qint32 id = 0;
    // With a key the row is updated; no row changed means the program was deleted meanwhile, and
    // the save fails instead of passing silently.
    if (programId) {
        id = *programId;
        const qint64 changed = db.execute(Global::AdaptSql(
            QStringLiteral("UPDATE Programs SET ") + sets.join(QStringLiteral(", ")) +
            QStringLiteral(" WHERE ProgramID = ") + Global::SqlNumber(id) + QStringLiteral(";")));
        if (changed != 1)
            throw jet::Error(jet::err::NoCurrentRecord,
                             QStringLiteral("The program no longer exists."));
    } else {
        db.execute(Global::AdaptSql(QStringLiteral("INSERT INTO Programs (") +
                                    names.join(QStringLiteral(", ")) +
                                    QStringLiteral(") VALUES (") +
                                    values.join(QStringLiteral(", ")) + QStringLiteral(");")));
        // The write lock taken by the insert keeps other workstations from adding
        // a row before the key is read.
        jet::Recordset rs(db, QStringLiteral("SELECT Max(ProgramID) FROM Programs;"));
        // The highest key is the new row's only because keys ascend and the insert happened in
        // this same transaction.
        id = vb::CLng(rs.value(0));
    }
    transaction.commit();
    return id;
}

// Used by the check and by both cost calculations, so they agree on what counts as a number of
// sessions.
std::optional<int> SessionCount(const QString &text)
{
    return core::ReadWholeNumber(text);
}

// Shares the full cost over the sessions: 500 over 4 sessions gives 125. Gives nothing when either
// text can't be read, so the caller can leave the other box alone.
std::optional<vb::Currency> CostPerSessionFor(const QString &fullCost, const QString &sessions)
{
    const auto full = core::ReadCurrency(fullCost);
    const auto count = SessionCount(sessions);
    // Zero sessions gives no result, as there is nothing to divide by.
    if (!full || !count || *count == 0)
        return std::nullopt;
    return *full / vb::Currency(*count);
}

// The reverse of CostPerSessionFor: 12.50 for 8 sessions gives 100. Zero sessions is accepted here
// and gives 0.
std::optional<vb::Currency> FullCostFor(const QString &costPerSession, const QString &sessions)
{
    const auto each = core::ReadCurrency(costPerSession);
    const auto count = SessionCount(sessions);
    if (!each || !count)
        return std::nullopt;
    try {
        return vb::Currency(*count) * *each;
    } catch (const vb::Error &) {
        return std::nullopt; // beyond the range of an amount
    }
}

// Dates every class of the program and returns how many were written. The dates passed in go only
// to classes whose day is "Other"; the rest get the first and last date that imodPrograms works
// out for their weekday. When given, updated is brought up to date after each commit, so a caller
// still knows how many classes were done if a later group throws.
int FixAllClassDates(qint32 programId, const QDate &startDate, const QDate &endDate,
                     int classesPerTransaction, int *updated)
{
    // An unset date is written as Null, which clears the class's date.
    const QVariant start = startDate.isValid() ? QVariant(startDate) : QVariant();
    const QVariant end = endDate.isValid() ? QVariant(endDate) : QVariant();
    int count = 0;
    if (updated)
        *updated = 0;
    // A group of classes a transaction, in the order of their keys, each read under the
    // write lock: a class another workstation adds meanwhile is dated too.
    jet::GroupSizes sizes(Global::DbConnection(), classesPerTransaction, ClassesDatedFirst);
    // The key of the last class committed. Each group starts after it, so no class is dated twice
    // and rows added or removed in between don't shift the position, as a row count would.
    qint32 done = 0;
    for (bool more = true; more;) {
        const int step = sizes.next();
        Global::DbTransaction transaction;
        // One row more than the group is asked for, to see whether another group follows. With 5
        // classes and a step of 2 the groups read 3, 3 and 1 rows and date 2, 2 and 1; the last
        // read reaches the end and stops the loop.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT TOP %1 ClassID, [Day], StartDate, EndDate FROM Classes WHERE "
                           "ProgramID = ")
                .arg(step + 1) +
            Global::SqlNumber(programId) + QStringLiteral(" AND ClassID > ") +
            Global::SqlNumber(done) + QStringLiteral(" ORDER BY ClassID;"));
        int inGroup = 0;
        qint32 last = done;
        for (; !rs->eof() && inGroup < step; rs->moveNext(), ++inGroup) {
            last = vb::CLng(rs->value(0));
            const QString day = rs->value(1).toString(); // a Null pattern runs on no weekday
            if (day == QStringLiteral("Other")) {
                rs->setValue(2, start);
                rs->setValue(3, end);
            } else {
                rs->setValue(2, imodPrograms::GetFirstClassDateInProgram(programId, day));
                rs->setValue(3, imodPrograms::GetLastClassDateInProgram(programId, day));
            }
            rs->update();
        }
        // Has to be read before the close: a row left over is the first class of the next group.
        more = !rs->eof();
        rs->close();
        transaction.commit();
        // Moved on only after the commit, so the position and the count speak of classes that are
        // really stored.
        done = last;
        count += inGroup;
        if (updated)
            *updated = count;
    }
    return count;
}

namespace {

// The reset's running mark: past the keys of the program copies' marks, which are the new
// programs' keys.
qint64 runningKey(qint32 programId)
{
    // Sets bit 30 and keeps the low 30 bits of the key: program 5 gets 1073741824 + 5 =
    // 1073741829. A mark that uses a plain key below 1073741824 can't meet it.
    return (qint64(1) << 30) | (qint64(programId) & ((qint64(1) << 30) - 1));
}

bool resetRunningElsewhere(qint32 programId)
{
    return jet::RunningMark::isRunning(Global::DbConnection().dataSource(), runningKey(programId));
}

// The program's reset mark: its mode and the last class done.
std::optional<std::pair<QString, qint32>> resetMarkOf(qint32 programId)
{
    // Gives nothing when the program has no reset on file. A Null class is read as 0, meaning no
    // class done yet.
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT Mode, ClassID FROM ModeReset WHERE "
                                                      "ProgramID = ") +
                                       Global::SqlNumber(programId) + QLatin1Char(';')));
    if (rs.eof())
        return std::nullopt;
    return std::pair{vb::CStr(vb::Nz(rs.value(0))), vb::CLng(vb::Nz(rs.value(1), 0))};
}

// Takes whatever follows FROM, a WHERE included. Count(*) gives one row even when nothing matches,
// so the value is read without testing for the end.
qsizetype countOf(const QString &from)
{
    jet::Recordset rs(
        Global::DbConnection(),
        Global::AdaptSql(QStringLiteral("SELECT Count(*) FROM ") + from + QLatin1Char(';')));
    return vb::CLng(rs.value(0));
}

} // namespace

// One error for two cases: running means another workstation is at work on the reset now,
// otherwise the ModeReset row was gone or no longer as this reset left it.
ModeResetTakenOver::ModeResetTakenOver(bool running)
    : vb::Error(vb::err::ApplicationDefined,
                running ? QStringLiteral("The charge mode of this program is being reset on "
                                         "another workstation")
                        : QStringLiteral("The reset of the charge mode of this program was "
                                         "finished or begun again on another workstation"))
{}

// Begins a reset, or takes up a stopped one of the same mode. It must be built inside a
// transaction that the caller commits, and that commit has to come before run(), which opens
// transactions of its own.
ModeReset::ModeReset(qint32 programId, const QString &mode)
    : m_programId(programId)
    , m_mode(mode)
{
    // The caller's transaction holds the write lock: no other workstation begins or takes
    // over a reset of the program between the look and the mark.
    if (resetRunningElsewhere(programId))
        throw ModeResetTakenOver(true);
    // The running mark is taken before the row is read or written, so UnfinishedModeResets on
    // another workstation doesn't offer this reset as a stopped one.
    take();
    const auto mark = resetMarkOf(programId);
    jet::Connection &db = Global::DbConnection();
    // A reset of the same mode run again after a stop goes over every class of the program,
    // as its question says: a class re-priced since the stop is reset too. What the classes
    // done before the stop were given is settled again and writes nothing.
    if (mark && mark->first == mode) {
        // m_mark has to equal the ClassID in the row, because run() finds the row by it. Only the
        // position of the pass goes back to the start.
        m_mark = mark->second;
        restart();
        return;
    }
    // A stopped reset to another mode is dropped: the row is replaced by one with the new mode and
    // class 0, the value m_mark must hold when run() starts.
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM ModeReset WHERE ProgramID = ") +
                                Global::SqlNumber(programId) + QLatin1Char(';')));
    db.execute(Global::AdaptSql(
        QStringLiteral("INSERT INTO ModeReset (ProgramID, Mode, ClassID, [Time]) VALUES (") +
        Global::SqlNumber(programId) + QStringLiteral(", ") + Global::SqlText(mode) +
        QStringLiteral(", 0, ") + Global::SqlDate(vb::Now()) + QStringLiteral(");")));
}

// Takes up a stopped reset with the mode found in its row, so the caller needs only the program.
// Throws ModeResetTakenOver when the reset is running elsewhere or its row is gone. The row itself
// is not changed here.
ModeReset ModeReset::resume(qint32 programId)
{
    ModeReset reset;
    reset.m_programId = programId;
    Global::DbTransaction transaction;
    if (resetRunningElsewhere(programId))
        throw ModeResetTakenOver(true);
    const auto mark = resetMarkOf(programId);
    if (!mark)
        throw ModeResetTakenOver();
    reset.m_mode = mark->first;
    reset.m_mark = mark->second;
    reset.take();
    reset.restart();
    transaction.commit();
    return reset;
}

// m_done is how far this pass has come, while m_mark is what the row says. They differ when a
// stopped reset is run again from its first class.
void ModeReset::restart()
{
    m_done = 0;
}

// The reset owns its running mark through m_running, so the object has to be kept alive for as
// long as the work lasts.
void ModeReset::take()
{
    m_running = std::make_unique<jet::RunningMark>(Global::DbConnection().dataSource(),
                                                   runningKey(m_programId));
}

// Resets the classes group by group until none is left, then deletes the ModeReset row. If a group
// throws, the groups before it stay committed and the row stays on file, from which the reset can
// be finished later.
void ModeReset::run(int classesPerTransaction)
{
    jet::Connection &db = Global::DbConnection();
    const QString program = Global::SqlNumber(m_programId);
    imodMoney::WritingAction by(ledgerRow::By::ModeReset);
    jet::GroupSizes sizes(db, classesPerTransaction, ClassesResetFirst);
    for (bool more = true; more;) {
        const int step = sizes.next();
        // Bookings touched by the group are gathered here and told only after the commit, so
        // nobody is told of changes that were not stored.
        QList<std::pair<qint32, qint32>> told;
        qint32 last = m_done;
        {
            Global::DbTransaction transaction;
            // The write lock taken first, then the reset is still where this workstation
            // left it.
            if (db.execute(Global::AdaptSql(
                    QStringLiteral("UPDATE ModeReset SET [Time] = ") + Global::SqlDate(vb::Now()) +
                    QStringLiteral(" WHERE ProgramID = ") + program +
                    QStringLiteral(" AND ClassID = ") + Global::SqlNumber(m_mark) +
                    QStringLiteral(" AND Mode = ") + Global::SqlText(m_mode) + QLatin1Char(';'))) !=
                1)
                throw ModeResetTakenOver();
            // The group's classes as they are now, and whether any come after them.
            QList<qint32> group;
            {
                // Reads one class beyond the group; if it is there, more is set and the class is
                // left for the next round.
                jet::Recordset rs(
                    db, Global::AdaptSql(QStringLiteral("SELECT TOP %1 ClassID FROM Classes WHERE "
                                                        "ProgramID = ")
                                             .arg(step + 1) +
                                         program + QStringLiteral(" AND ClassID > ") +
                                         Global::SqlNumber(m_done) +
                                         QStringLiteral(" ORDER BY ClassID;")));
                for (; !rs.eof(); rs.moveNext())
                    group << vb::CLng(rs.value(0));
            }
            more = group.size() > step;
            if (more)
                group.removeLast();
            // A program without classes skips the work but still reaches the DELETE below, which
            // ends its reset.
            if (!group.isEmpty()) {
                QStringList keys;
                for (const qint32 id : group)
                    keys << Global::SqlNumber(id);
                const QString in = QStringLiteral("ClassID IN (") +
                                   keys.join(QStringLiteral(", ")) + QLatin1Char(')');
                imodClasses::FetchEnrolledChargingPages(m_programId, group);
                // Mode and price are written before the two settle calls, which work from what the
                // classes now hold.
                db.execute(Global::AdaptSql(
                    QStringLiteral("UPDATE Classes SET Cost = 0.00, ChargePerSession = 0, "
                                   "AttendChargeOn = ") +
                    Global::SqlText(m_mode) + QStringLiteral(" WHERE ProgramID = ") + program +
                    QStringLiteral(" AND ") + in + QLatin1Char(';')));
                // The prices are 0: each enrolment is credited what it carries up front, and
                // the marked sessions come to what the new mode and price make of them.
                imodClasses::SettleClassesUpFront(group, ledgerRow::By::ModeReset);
                imodClasses::SettleEnrolledSessions(group);
                // DISTINCT gives one row for a student with several bookings in a class, so each
                // pair is told once per group.
                jet::Recordset rs(
                    db, Global::AdaptSql(QStringLiteral("SELECT DISTINCT B.ClassID, B.StudentID "
                                                        "FROM Bookings AS B WHERE B.") +
                                         in +
                                         QStringLiteral(" AND (B.Status = 'Confirmed' OR "
                                                        "B.Status = 'Tentative');")));
                for (; !rs.eof(); rs.moveNext())
                    told.append({vb::CLng(rs.value(0)), vb::CLng(vb::Nz(rs.value(1), 0))});
                last = group.last();
            }
            // The group is done with its transaction; the last one ends the reset.
            // The mark keeps the furthest class reached, by this run or the one stopped.
            const qint32 mark = std::max(m_mark, last);
            // Example of a rerun after a stop at class 40: a group ending at class 20 leaves the
            // row at 40, and one ending at 60 moves it to 60. The row never goes back, so a second
            // stop doesn't lose the progress of the first.
            if (more)
                db.execute(Global::AdaptSql(
                    QStringLiteral("UPDATE ModeReset SET ClassID = ") + Global::SqlNumber(mark) +
                    QStringLiteral(" WHERE ProgramID = ") + program + QLatin1Char(';')));
            else
                db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM ModeReset WHERE "
                                                           "ProgramID = ") +
                                            program + QLatin1Char(';')));
            transaction.commit();
        }
        // Both follow the commit, so they match the file. The next group's UPDATE looks for the
        // row with ClassID = m_mark, and a wrong value would end the run with ModeResetTakenOver.
        m_done = last;
        m_mark = std::max(m_mark, last);
        for (const auto &[cls, student] : told)
            core::BookingChanges::tell(cls, student);
    }
}

// Sets one charge mode on all classes of the program and clears their prices, from the first mark
// to the last group.
void ResetClassChargeMode(qint32 programId, const QString &mode, int classesPerTransaction)
{
    // Declared outside the block because the reset has to outlive the transaction that puts its
    // row on file. Once that is committed, a stop in the first group already leaves a reset that
    // can be found and finished.
    std::optional<ModeReset> reset;
    {
        Global::DbTransaction transaction;
        reset.emplace(programId, mode);
        transaction.commit();
    }
    reset->run(classesPerTransaction);
}

// Lists the resets that have a row on file but no workstation running them, with how far each
// came. The inner join leaves out rows whose program no longer exists.
QList<UnfinishedModeReset> UnfinishedModeResets()
{
    QList<UnfinishedModeReset> resets;
    {
        jet::Recordset rs(Global::DbConnection(),
                          Global::AdaptSql(QStringLiteral(
                              "SELECT R.ProgramID, R.Mode, R.ClassID, R.[Time], P.Program FROM "
                              "ModeReset AS R INNER JOIN Programs AS P ON R.ProgramID = "
                              "P.ProgramID ORDER BY R.ProgramID;")));
        for (; !rs.eof(); rs.moveNext()) {
            UnfinishedModeReset u;
            u.programId = vb::CLng(rs.value(0));
            u.mode = vb::CStr(vb::Nz(rs.value(1)));
            u.classesDone = vb::CLng(vb::Nz(rs.value(2), 0)); // the last class, for now
            // A Null time leaves lastWritten as it was constructed.
            if (!rs.value(3).isNull())
                u.lastWritten = vb::CDate(rs.value(3));
            u.program = vb::CStr(vb::Nz(rs.value(4)));
            // One still running is its workstation's, not unfinished.
            if (!resetRunningElsewhere(u.programId))
                resets << u;
        }
    }
    // Counted after the recordset above is closed. Here classesDone turns from a key into a
    // number: with classes 3, 8 and 15 and a mark at 8, it becomes 2 of 3. Classes added or
    // deleted since the stop are counted as they stand now.
    for (UnfinishedModeReset &u : resets) {
        const QString program =
            QStringLiteral("Classes WHERE ProgramID = ") + Global::SqlNumber(u.programId);
        u.classes = countOf(program);
        u.classesDone = countOf(program + QStringLiteral(" AND ClassID <= ") +
                                Global::SqlNumber(qint32(u.classesDone)));
    }
    return resets;
}

// Goes over all classes of the program again, not only those after the mark. The temporary reset
// lives until run() returns, which keeps its running mark for the whole job. Throws
// ModeResetTakenOver if the reset was finished or taken up elsewhere since it was listed.
void FinishModeReset(qint32 programId, int classesPerTransaction)
{
    ModeReset::resume(programId).run(classesPerTransaction);
}

} // namespace programrules
