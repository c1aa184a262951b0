#include "programcopy.h"
#include "money/imodmoney.h"
#include "core/ledgerrows.h"

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/runningmark.h"
#include "platform/jet/sql/error.h"
#include "platform/jet/sql/types.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace programcopy {

namespace {

const QString amountPattern = QStringLiteral("$#####0.00;-$#####0.00");

// Runs one step of a recomputation; a step that fails leaves its box alone.
template <class F> void tryStep(F step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

// A box that holds an amount is written in the amount form; any other text stays.
void reformat(QString &box)
{
    tryStep([&] { box = FormatAmount(QVariant::fromValue(vb::CCur(box))); });
}

void perSessionFromCost(Prices &p)
{
    tryStep([&] {
        const int sessions = vb::CInt(p.sessions);
        if (sessions == 0)
            throw vb::Error(vb::err::DivisionByZero);
        p.perSession = FormatAmount(vb::CCur(p.cost).toDouble() / sessions);
    });
}

void costFromPerSession(Prices &p)
{
    tryStep([&] {
        p.cost = FormatAmount(
            QVariant::fromValue(vb::Currency(vb::CInt(p.sessions)) * vb::CCur(p.perSession)));
    });
}

} // namespace

QString FormatAmount(const QVariant &amount)
{
    return vb::Format(amount, amountPattern);
}

QString CheckEntries(const Entries &e)
{
    const QString quoteRefusal =
        QStringLiteral("You cannot have a %1 character in the Program name. Please correct this.");
    if (e.name.trimmed().isEmpty())
        return QStringLiteral("You must enter a program name.");
    if (e.name.contains(QLatin1Char('\'')))
        return quoteRefusal.arg(QLatin1Char('\''));
    if (e.name.contains(QLatin1Char('"')))
        return quoteRefusal.arg(QLatin1Char('"'));
    if (e.startDate.trimmed().isEmpty() || e.endDate.trimmed().isEmpty())
        return QStringLiteral("You must enter both a start date and an end date for the program");
    if (e.sessions.trimmed().isEmpty())
        return QStringLiteral("You must enter the number of sessions");
    if (!vb::IsDate(e.startDate) || !vb::IsDate(e.endDate))
        return QStringLiteral(
            "The program start date and program end date must be in the correct format.");
    // Every number box is read as its column takes it, before anything is written.
    const auto sessions = core::ReadWholeNumber(e.sessions);
    if (!sessions)
        return QStringLiteral(
            "The number of sessions you have entered is not a number. Please correct this!");
    const auto cost = core::ReadCurrency(e.cost);
    if (!cost)
        return QStringLiteral("Please enter a proper number for the cost for the full program.");
    const auto perSession = core::ReadCurrency(e.perSession);
    if (!perSession)
        return QStringLiteral("Please enter a proper number for the cost per session.");
    if (const QString refusal = imodPrograms::RefuseBelowNothing(*sessions, *cost, *perSession);
        !refusal.isEmpty())
        return refusal;
    if (ProgramNameInUse(e.name))
        return NameInUseText(e.name);
    return {};
}

QString NameInUseText(const QString &name)
{
    return QStringLiteral("There is already a program called \"%1\". Please enter another name "
                          "for the new program.")
        .arg(name);
}

QString CreditsOwedText(const QString &name)
{
    return QStringLiteral("An error stopped the questions whether to apply the students' credit, "
                          "so the copy into the new program \"%1\" is not finished: open Copy "
                          "Program again to be asked the remaining ones and finish it.")
        .arg(name);
}

bool ProgramNameInUse(const QString &name)
{
    return imodPrograms::ProgramNameInUse(name);
}

void FromFullCost(Prices &p)
{
    perSessionFromCost(p);
    reformat(p.perSession);
    reformat(p.cost);
}

void FromPerSession(Prices &p)
{
    costFromPerSession(p);
    reformat(p.perSession);
    reformat(p.cost);
}

void FromSessions(Prices &p, bool chargedPerSession)
{
    if (chargedPerSession)
        costFromPerSession(p);
    else
        perSessionFromCost(p);
}

NewProgram CreateProgram(qint32 sourceProgramId, const Entries &e)
{
    enum Column {
        ProgramID,
        Program,
        Inactive,
        DefaultCost,
        DefaultMax,
        StartDate,
        DefaultDay,
        EndDate,
        Sessions,
        AssessGen,
        TaxCode,
        RevenueAccount,
        AssumeAttendance,
        AssessFinalise,
        AttendChargeOn,
        PricePerSession,
        ChargePerSession,
        AmountOverdue,
        ColumnCount
    };

    QVariant source[ColumnCount];
    QString columnNames[ColumnCount];
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT * FROM Programs WHERE ProgramID=%1;").arg(sourceProgramId));
        if (rs->eof())
            throw vb::Error(vb::err::ApplicationDefined,
                            QStringLiteral("The program to copy no longer exists"));
        for (int i = 0; i < ColumnCount; ++i) {
            source[i] = rs->value(i);
            columnNames[i] = rs->fieldName(i);
        }
    }

    // Another workstation may have saved a program of the name since it was checked.
    if (ProgramNameInUse(e.name))
        throw vb::Error(vb::err::ApplicationDefined, NameInUseText(e.name));

    NewProgram made;
    made.startDate = vb::CDate(e.startDate);
    made.endDate = vb::CDate(e.endDate);
    made.cost = vb::CCur(e.cost);
    made.perSession = vb::CCur(e.perSession);
    const int sessions = vb::CLng(e.sessions);
    const int chargePerSession = vb::CLng(vb::Nz(source[ChargePerSession], 0)) == 1 ? 1 : 0;
    const double overdueDays =
        vb::CDbl(vb::Nz(Global::CentreSettings().Settings(int(CentreSettingIds::OverdueDays)), 0));

    // The source's own values are written as they are stored, whatever their type.
    const QString values[ColumnCount] = {
        QString(),
        Global::SqlText(e.name),
        Global::SqlNumber(0),
        Global::SqlNumber(made.cost),
        Global::SqlValue(source[DefaultMax]),
        Global::SqlDate(made.startDate),
        Global::SqlValue(source[DefaultDay]),
        Global::SqlDate(made.endDate),
        Global::SqlNumber(sessions),
        Global::SqlNumber(0),
        Global::SqlValue(source[TaxCode]),
        Global::SqlValue(source[RevenueAccount]),
        Global::SqlValue(source[AssumeAttendance]),
        Global::SqlNumber(0),
        Global::SqlValue(source[AttendChargeOn]),
        Global::SqlNumber(made.perSession),
        Global::SqlNumber(chargePerSession),
        Global::SqlDate(vb::DateAdd(QStringLiteral("d"), overdueDays, made.startDate)),
    };
    QStringList names, texts;
    for (int i = Program; i < ColumnCount; ++i) {
        names << QLatin1Char('[') + columnNames[i] + QLatin1Char(']');
        texts << values[i];
    }
    jet::Connection &db = Global::DbConnection();
    db.execute(Global::AdaptSql(QStringLiteral("INSERT INTO Programs (") +
                                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                texts.join(QStringLiteral(", ")) + QStringLiteral(");")));
    // The caller's transaction holds the write lock taken by the insert, so that
    // no other workstation adds a program before the key is read.
    jet::Recordset rs(db, QStringLiteral("SELECT Max(ProgramID) FROM Programs;"));
    made.programId = vb::CLng(rs.value(0));
    return made;
}

namespace {

QList<qint32> classKeys(qint32 programId)
{
    QList<qint32> ids;
    jet::Recordset rs(
        Global::DbConnection(),
        Global::AdaptSql(
            QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID=%1 ORDER BY ClassID;")
                .arg(programId)));
    for (; !rs.eof(); rs.moveNext())
        ids << vb::CLng(rs.value(0));
    return ids;
}

qint32 highestKey(const QString &table, const QString &key)
{
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT Max(%1) FROM %2;").arg(key, table));
    return vb::CLng(vb::Nz(rs.value(0), 0));
}

qsizetype countOf(const QString &rowsOf)
{
    jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT Count(*) FROM ") + rowsOf);
    return vb::CLng(rs.value(0));
}

[[noreturn]] void classesChanged()
{
    throw vb::Error(vb::err::ApplicationDefined,
                    QStringLiteral("The classes of the program changed while they were copied"));
}

std::function<void(qsizetype)> &groupHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

// The field as the class window names it.
QString fieldCaption(const QString &column)
{
    static const std::pair<const char *, const char *> captions[] = {
        {"Description", "Level/Name"},
        {"Day", "Day"},
        {"AttendChargeOn", "Charged On"},
        {"ActivityName", "Activity"},
    };
    for (const auto &[name, caption] : captions) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(caption);
    }
    return column;
}

// After the file refused a class's text as too long for its column: the first class of
// the program that holds one, and the field, as an error of the same number.
[[noreturn]] void refuseLongText(qint32 sourceProgramId, const jet::Error &refusal)
{
    jet::Connection &db = Global::DbConnection();
    for (const jet::Column &column : db.columns(QStringLiteral("Classes"))) {
        if (column.type != jet::JetType::Text || column.size <= 0 ||
            column.name.compare(QLatin1String("Notes"), Qt::CaseInsensitive) == 0)
            continue;
        jet::Recordset rs(db, Global::AdaptSql(QStringLiteral("SELECT ClassID, Len([%1]) FROM "
                                                              "Classes WHERE ProgramID = %2 AND "
                                                              "Len([%1]) > %3 ORDER BY ClassID;")
                                                   .arg(column.name)
                                                   .arg(sourceProgramId)
                                                   .arg(column.size)));
        if (rs.eof())
            continue;
        const qint32 classId = vb::CLng(rs.value(0));
        const int length = vb::CLng(rs.value(1));
        rs.close();
        throw vb::Error(
            refusal.number(),
            QStringLiteral("The class \"%1\" (class ID %2) has a %3 of %4 characters, longer "
                           "than the %5 its column takes. Shorten it in the class's window and "
                           "copy again")
                .arg(imodClasses::GetClassFullCaption(classId))
                .arg(classId)
                .arg(fieldCaption(column.name))
                .arg(length)
                .arg(column.size));
    }
    throw refusal;
}

// A condition true of a key that one of the program's ProgramCopy rows gives as written
// by the copy (ranges "Bookings" or "Payments").
QString writtenByCopy(qint32 programId, const QString &key, const QString &ranges)
{
    return QStringLiteral("EXISTS (SELECT * FROM ProgramCopy AS R WHERE R.ProgramID = %1 AND %2 "
                          "> R.%3After AND %2 <= R.%3UpTo)")
        .arg(programId)
        .arg(key, ranges);
}

// The last class done of the program's copy: 0 when none is, nothing when the copy is
// not marked unfinished.
std::optional<qint32> copiedUpTo(qint32 programId)
{
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT Count(*), Max(ClassID) FROM ProgramCopy WHERE "
                                     "ProgramID = %1;")
                          .arg(programId));
    if (vb::CLng(rs.value(0)) == 0)
        return std::nullopt;
    return vb::CLng(vb::Nz(rs.value(1), 0));
}

// Whether the new program's classes are the copies of the sources, one after another in
// their order: the copy of a source class is the first copy's key plus its place.
bool copiesInOrder(const CopiedClasses &classes)
{
    bool inOrder = classes.sources.size() == classes.copies.size();
    for (qsizetype i = 0; inOrder && i < classes.copies.size(); ++i)
        inOrder = classes.copies[i] == classes.copies[0] + i;
    return inOrder;
}

int studentsFlag(bool copyStudents, bool copyWaiting)
{
    return copyStudents ? (copyWaiting ? 2 : 1) : 0;
}

// Ends the copy: its marks go.
void endCopy(qint32 programId)
{
    Global::DbConnection().execute(Global::AdaptSql(
        QStringLiteral("DELETE FROM ProgramCopy WHERE ProgramID = %1;").arg(programId)));
}

// The credit questions a group of the copy owes: its row of its own (ClassID the group's
// last class, negated) names the charges (after, up to] the group wrote whose questions
// are still to be asked.
struct OwedOffers
{
    qint32 mark = 0; // the row's ClassID
    qint32 paymentsAfter = 0;
    qint32 paymentsUpTo = 0;
};

// The groups whose credit questions have not been asked to the end, in the order of the
// groups.
QList<OwedOffers> owedOffers(qint32 programId)
{
    QList<OwedOffers> owed;
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT ClassID, PaymentsAfter, PaymentsUpTo FROM "
                                     "ProgramCopy WHERE ProgramID = %1 AND ClassID < 0 ORDER BY "
                                     "ClassID DESC;")
                          .arg(programId));
    for (; !rs.eof(); rs.moveNext())
        owed.append({vb::CLng(rs.value(0)), vb::CLng(vb::Nz(rs.value(1), 0)),
                     vb::CLng(vb::Nz(rs.value(2), 0))});
    return owed;
}

// Asks a group's credit questions, then takes its mark away (with the copy's marks when
// it was the last group). The mark's first key moves past each booking once its question
// has been answered: a stop leaves the rest to the finish, where a credit applied just
// before the stop is not offered again. An error while they are asked (told) ends them
// there with the mark kept, giving false: the rest are owed to the finish as after a stop.
bool offerCredits(qint32 programId, const OwedOffers &offers, bool lastGroup)
{
    jet::Connection &db = Global::DbConnection();
    if (!imodEnrolments::OfferCreditOnNewCharges(
            programId, offers.paymentsAfter, offers.paymentsUpTo, [&](qint32 firstRow) {
                db.execute(Global::AdaptSql(
                    QStringLiteral("UPDATE ProgramCopy SET PaymentsAfter = %1 WHERE ProgramID = "
                                   "%2 AND ClassID = %3;")
                        .arg(firstRow)
                        .arg(programId)
                        .arg(offers.mark)));
            }))
        return false;
    Global::DbTransaction transaction;
    if (lastGroup)
        endCopy(programId);
    else
        db.execute(Global::AdaptSql(
            QStringLiteral("DELETE FROM ProgramCopy WHERE ProgramID = %1 AND ClassID = %2;")
                .arg(programId)
                .arg(offers.mark)));
    transaction.commit();
    return true;
}

} // namespace

CopyTakenOver::CopyTakenOver(bool running)
    : vb::Error(vb::err::ApplicationDefined,
                running ? QStringLiteral("The copy is being run on another workstation")
                        : QStringLiteral("The copy was finished or removed on another workstation"))
{}

void SetGroupHook(std::function<void(qsizetype)> hook)
{
    groupHook() = std::move(hook);
}

CopiedClasses CopyClassRows(qint32 sourceProgramId, const NewProgram &program)
{
    jet::Connection &db = Global::DbConnection();

    // Every class in one statement, in the order of their keys: every column as it is but
    // the program, the dates, the cost and the notes.
    QStringList names, values;
    {
        jet::Recordset columns(
            db, Global::AdaptSql(QStringLiteral("SELECT * FROM Classes WHERE ClassID = 0;")));
        for (int i = 1; i < columns.fieldCount(); ++i) {
            const QString name = columns.fieldName(i);
            const QString column = QLatin1Char('[') + name + QLatin1Char(']');
            names << column;
            if (name.compare(QLatin1String("ProgramID"), Qt::CaseInsensitive) == 0)
                values << Global::SqlNumber(program.programId);
            else if (name.compare(QLatin1String("StartDate"), Qt::CaseInsensitive) == 0)
                values << Global::SqlDate(program.startDate);
            else if (name.compare(QLatin1String("EndDate"), Qt::CaseInsensitive) == 0)
                values << Global::SqlDate(program.endDate);
            else if (name.compare(QLatin1String("Cost"), Qt::CaseInsensitive) == 0)
                values << QStringLiteral(
                              "IIf(UCase(Nz(AttendChargeOn, '')) = 'ATTENDANCE', %1, %2)")
                              .arg(Global::SqlNumber(program.perSession),
                                   Global::SqlNumber(program.cost));
            else if (name.compare(QLatin1String("Notes"), Qt::CaseInsensitive) == 0)
                values << QStringLiteral("''");
            else
                values << column;
        }
    }
    try {
        db.execute(Global::AdaptSql(QStringLiteral("INSERT INTO Classes (") +
                                    names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                                    values.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM Classes WHERE ProgramID=%1 ORDER BY "
                                                   "ClassID;")
                                        .arg(sourceProgramId)));
    } catch (const jet::Error &e) {
        if (e.number() != jet::err::FieldTooSmall)
            throw;
        refuseLongText(sourceProgramId, e);
    }

    // The new program is new: its classes are the copies, in the order of the sources.
    // One statement under the write lock numbers them one after another, so that the copy
    // of a source class is the first copy's key plus the number of source classes before
    // it.
    CopiedClasses copied{classKeys(sourceProgramId), classKeys(program.programId)};
    if (!copiesInOrder(copied))
        classesChanged();
    return copied;
}

void MarkUnfinished(const NewProgram &program, qint32 sourceProgramId, bool copyStudents,
                    bool copyWaiting)
{
    Global::DbConnection().execute(Global::AdaptSql(
        QStringLiteral("INSERT INTO ProgramCopy (ProgramID, SourceID, Students, ClassID, "
                       "BookingsAfter, BookingsUpTo, PaymentsAfter, PaymentsUpTo, [Time]) VALUES "
                       "(%1, %2, %3, 0, 0, 0, 0, 0, %4);")
            .arg(program.programId)
            .arg(sourceProgramId)
            .arg(studentsFlag(copyStudents, copyWaiting))
            .arg(Global::SqlDate(vb::Now()))));
}

bool CopyClassContents(qint32 sourceProgramId, const NewProgram &program,
                       const CopiedClasses &classes, bool copyStudents, bool copyWaiting,
                       int classesPerTransaction, qsizetype from)
{
    jet::Connection &db = Global::DbConnection();
    jet::GroupSizes sizes(db, classesPerTransaction);
    for (qsizetype first = std::max<qsizetype>(from, 0), step = sizes.next(), nextStep = step;
         first < classes.sources.size(); first += step, step = nextStep) {
        const qsizetype last = std::min(first + step, classes.sources.size()) - 1;
        const bool lastGroup = last == classes.sources.size() - 1;
        QList<std::pair<qint32, qint32>> told;
        std::pair<qint32, qint32> bookings{0, 0}, payments{0, 0};
        {
            Global::DbTransaction transaction;
            // The write lock taken first (a key read below counts only under it), then the
            // copy is still where this workstation left it: no other has taken it over
            // (a removal there takes the classes too, which is told as such).
            db.execute(Global::AdaptSql(
                QStringLiteral("UPDATE ProgramCopy SET [Time] = %1 WHERE ProgramID = %2;")
                    .arg(Global::SqlDate(vb::Now()))
                    .arg(program.programId)));
            if (copiedUpTo(program.programId) != (first == 0 ? 0 : classes.copies[first - 1]))
                throw CopyTakenOver();
            // The copy of a source class is found by its place among the sources: the
            // classes of both programs are read again under the write lock.
            if (classKeys(sourceProgramId) != classes.sources ||
                countOf(QStringLiteral("Classes WHERE ProgramID = %1 AND ClassID BETWEEN %2 AND %3")
                            .arg(program.programId)
                            .arg(classes.copies.first())
                            .arg(classes.copies.last())) != classes.copies.size())
                classesChanged();
            // The group's instructor links, in the order they had, class by class.
            db.execute(Global::AdaptSql(
                QStringLiteral("INSERT INTO InstructorLink (InstructorID, ClassID) SELECT "
                               "L.InstructorID, %1 + (SELECT Count(*) FROM Classes AS K WHERE "
                               "K.ProgramID = %2 AND K.ClassID < L.ClassID) FROM InstructorLink "
                               "AS L INNER JOIN Classes AS C ON L.ClassID = C.ClassID WHERE "
                               "C.ProgramID = %2 AND L.ClassID BETWEEN %3 AND %4 ORDER BY "
                               "L.ClassID, L.InstructorLinkID;")
                    .arg(classes.copies[0])
                    .arg(sourceProgramId)
                    .arg(classes.sources[first])
                    .arg(classes.sources[last])));
            if (copyStudents) {
                bookings.first = highestKey(QStringLiteral("Bookings"), QStringLiteral("BookingID"));
                payments.first = highestKey(QStringLiteral("Payments"), QStringLiteral("PaymentID"));
                // The group's bookings, in the order they had, class by class, each naming
                // the booking it copies. Every source booking is copied once: those of the
                // classes done before too that came there since their class's group (moved
                // or made there: a key past the highest one as that group began) and have no
                // copy yet (the last test, for those alone), none that has one (a move carries
                // the copy's mark to the booking it makes), nor one its group copied whose
                // copy has since been deleted.
                db.execute(Global::AdaptSql(
                    QStringLiteral(
                        "INSERT INTO Bookings (StudentID, [Status], Owing, ClassID, SessionNo, "
                        "CopiedFrom) SELECT Nz(B.StudentID, 0), B.Status, %1, %2 + (SELECT "
                        "Count(*) FROM Classes AS K WHERE K.ProgramID = %3 AND K.ClassID < "
                        "B.ClassID), 0, B.BookingID FROM Bookings AS B INNER JOIN Classes AS C "
                        "ON B.ClassID = C.ClassID WHERE C.ProgramID = %3 AND B.ClassID BETWEEN "
                        "%4 AND %5 AND (B.Status = 'Confirmed' OR B.Status = 'Tentative'%6) AND "
                        "NOT EXISTS (SELECT * FROM Bookings AS N WHERE N.CopiedFrom = "
                        "B.BookingID AND N.ClassID BETWEEN %2 AND %7) AND (B.ClassID >= %8 OR "
                        "B.BookingID > (SELECT Min(R.BookingsAfter) FROM ProgramCopy AS R WHERE "
                        "R.ProgramID = %9 AND R.ClassID >= %2 + (SELECT Count(*) FROM Classes AS "
                        "D WHERE D.ProgramID = %3 AND D.ClassID < B.ClassID))) ORDER BY "
                        "B.ClassID, B.BookingID;")
                        .arg(Global::SqlNumber(vb::Currency()))
                        .arg(classes.copies[0])
                        .arg(sourceProgramId)
                        .arg(classes.sources[0])
                        .arg(classes.sources[last])
                        .arg(copyWaiting ? QStringLiteral(" OR B.Status = 'Waiting'")
                                         : QString())
                        .arg(classes.copies.last())
                        .arg(classes.sources[first])
                        .arg(program.programId)));
                bookings.second = highestKey(QStringLiteral("Bookings"), QStringLiteral("BookingID"));
                // The enrolled copies just written are charged as new bookings, and only
                // they: a booking another workstation made in a copied class has its own
                // charge. A waiting one is charged when it takes a place.
                const QString copied =
                    QStringLiteral("C.ProgramID = %1 AND B.ClassID BETWEEN %2 AND %3 AND "
                                   "B.BookingID > %4 AND B.BookingID <= %5")
                        .arg(program.programId)
                        .arg(classes.copies[0])
                        .arg(classes.copies[last])
                        .arg(bookings.first)
                        .arg(bookings.second);
                imodMoney::WritingAction by(ledgerRow::By::ProgramCopy);
                imodEnrolments::ChargeBookings(program.programId,
                                               copied + QStringLiteral(" AND (B.Status = "
                                                                       "'Confirmed' OR B.Status "
                                                                       "= 'Tentative')"));
                payments.second = highestKey(QStringLiteral("Payments"), QStringLiteral("PaymentID"));
                jet::Recordset students(
                    db,
                    Global::AdaptSql(QStringLiteral("SELECT B.ClassID, B.StudentID FROM Bookings "
                                                    "AS B INNER JOIN Classes AS C ON B.ClassID = "
                                                    "C.ClassID WHERE ") +
                                     copied + QLatin1Char(';')));
                for (; !students.eof(); students.moveNext())
                    told.append(
                        {vb::CLng(students.value(0)), vb::CLng(vb::Nz(students.value(1), 0))});
            }
            // The group is done with its transaction; the last one ends the copy, unless
            // its credit questions are still to be asked: a copy stopped before they are
            // answered (a kill, the end of the computer) stays unfinished, and its finish
            // asks them.
            const bool offersOwed = copyStudents && payments.second > payments.first;
            if (lastGroup && !offersOwed) {
                endCopy(program.programId);
            } else {
                const QString row =
                    QStringLiteral("INSERT INTO ProgramCopy (ProgramID, SourceID, Students, "
                                   "ClassID, BookingsAfter, BookingsUpTo, PaymentsAfter, "
                                   "PaymentsUpTo, [Time]) VALUES (%1, %2, %3, %4, %5, %6, %7, "
                                   "%8, %9);")
                        .arg(program.programId)
                        .arg(sourceProgramId)
                        .arg(studentsFlag(copyStudents, copyWaiting));
                const QString now = Global::SqlDate(vb::Now());
                db.execute(Global::AdaptSql(QString(row)
                                                .arg(classes.copies[last])
                                                .arg(bookings.first)
                                                .arg(bookings.second)
                                                .arg(payments.first)
                                                .arg(payments.second)
                                                .arg(now)));
                if (offersOwed)
                    db.execute(Global::AdaptSql(QString(row)
                                                    .arg(-classes.copies[last])
                                                    .arg(0)
                                                    .arg(0)
                                                    .arg(payments.first)
                                                    .arg(payments.second)
                                                    .arg(now)));
            }
            transaction.commit();
        }
        // The next group is sized by this one's hold of the file, before the credit offers
        // write in transactions of their own.
        nextStep = sizes.next();
        for (const auto &[cls, student] : told)
            core::BookingChanges::tell(cls, student);
        if (groupHook())
            groupHook()(last + 1);
        // The group's charges committed, each student's credit is offered on them, as on a
        // booking made alone (no question waits inside the group's write).
        // An error among them stops the copy there, unfinished: the questions not answered
        // come before any later group's, at the finish.
        if (copyStudents && payments.second > payments.first &&
            !offerCredits(program.programId,
                          {-classes.copies[last], payments.first, payments.second}, lastGroup))
            return false;
    }
    return true;
}

int CopyClasses(qint32 sourceProgramId, const NewProgram &program, bool copyStudents,
                bool copyWaiting)
{
    const CopiedClasses classes = CopyClassRows(sourceProgramId, program);
    if (classes.copies.isEmpty())
        return 0;
    MarkUnfinished(program, sourceProgramId, copyStudents, copyWaiting);
    CopyClassContents(sourceProgramId, program, classes, copyStudents, copyWaiting,
                      ClassesCopiedPerTransaction);
    return int(classes.copies.size());
}

namespace {

// Whether another job (of this workstation or another) holds the copy's running mark.
bool runningElsewhere(qint32 programId)
{
    return jet::RunningMark::isRunning(Global::DbConnection().dataSource(), programId);
}

// RemoveCopy; `ownCopy` when the caller is the copy's own run, which holds its mark.
bool removeCopy(qint32 programId, bool ownCopy)
{
    if (programId == 0)
        return true;
    jet::Connection &db = Global::DbConnection();
    Global::DbTransaction transaction;
    // Only a copy still unfinished: one finished or removed meanwhile is no longer this
    // to undo (its classes without bookings are the program's own).
    if (!copiedUpTo(programId))
        throw CopyTakenOver();
    // Nor one that another workstation runs.
    if (!ownCopy && runningElsewhere(programId))
        throw CopyTakenOver(true);
    // The bookings the copy wrote that nothing else has come to use: no attendance mark,
    // no row of the ledger but the copy's own charge. Each goes with its charge; a
    // booking kept keeps every charge it has.
    const QString removable =
        QStringLiteral("SELECT B.BookingID FROM Bookings AS B WHERE B.ClassID IN (SELECT "
                       "ClassID FROM Classes WHERE ProgramID = %1) AND ")
            .arg(programId) +
        writtenByCopy(programId, QStringLiteral("B.BookingID"), QStringLiteral("Bookings")) +
        QStringLiteral(" AND NOT EXISTS (SELECT * FROM Attend AS A WHERE A.BKID = B.BookingID) "
                       "AND NOT EXISTS (SELECT * FROM Payments AS P WHERE P.BookingID = "
                       "B.BookingID AND NOT ") +
        writtenByCopy(programId, QStringLiteral("P.PaymentID"), QStringLiteral("Payments")) +
        QLatin1Char(')');
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM Payments WHERE BookingID IN (") +
                                removable + QStringLiteral(");")));
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM Bookings WHERE BookingID IN (") +
                                removable + QStringLiteral(");")));
    const QString unused =
        QStringLiteral(
            "SELECT ClassID FROM Classes AS C WHERE C.ProgramID = %1 AND NOT EXISTS (SELECT * FROM "
            "Bookings AS B WHERE B.ClassID = C.ClassID)")
            .arg(programId);
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM InstructorLink WHERE ClassID IN (") +
                                unused + QStringLiteral(");")));
    db.execute(Global::AdaptSql(QStringLiteral("DELETE FROM Classes WHERE ClassID IN (") + unused +
                                QStringLiteral(");")));
    db.execute(Global::AdaptSql(
        QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1 AND NOT EXISTS (SELECT * FROM "
                       "Classes AS C WHERE C.ProgramID = %1);")
            .arg(programId)));
    db.execute(Global::AdaptSql(
        QStringLiteral("DELETE FROM ProgramCopy WHERE ProgramID = %1;").arg(programId)));
    const bool gone = countOf(QStringLiteral("Programs WHERE ProgramID = %1").arg(programId)) == 0;
    transaction.commit();
    return gone;
}

} // namespace

bool RemoveCopy(qint32 programId)
{
    return removeCopy(programId, false);
}

QList<Unfinished> UnfinishedCopies()
{
    QList<Unfinished> copies;
    {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral(
                "SELECT R.ProgramID, Min(R.SourceID), Min(R.Students), Max(R.ClassID), "
                "Min(N.Program), Min(S.Program) FROM (ProgramCopy AS R INNER JOIN "
                "Programs AS N ON R.ProgramID = N.ProgramID) LEFT JOIN Programs AS S ON "
                "R.SourceID = S.ProgramID GROUP BY R.ProgramID ORDER BY R.ProgramID;")));
        for (; !rs.eof(); rs.moveNext()) {
            Unfinished u;
            u.programId = vb::CLng(rs.value(0));
            u.sourceId = vb::CLng(vb::Nz(rs.value(1), 0));
            const int students = vb::CLng(vb::Nz(rs.value(2), 0));
            u.copyStudents = students >= 1;
            u.copyWaiting = students >= 2;
            u.classesDone = vb::CLng(vb::Nz(rs.value(3), 0)); // the last class, for now
            u.name = vb::CStr(vb::Nz(rs.value(4)));
            u.sourceName = vb::CStr(vb::Nz(rs.value(5)));
            // One still running is its workstation's, not unfinished.
            if (!runningElsewhere(u.programId))
                copies << u;
        }
    }
    for (Unfinished &u : copies) {
        const qint32 upTo = qint32(u.classesDone);
        {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT [Time] FROM ProgramCopy WHERE ProgramID = %1 "
                                             "ORDER BY [Time] DESC;")
                                  .arg(u.programId));
            if (!rs.eof())
                u.lastWritten = vb::CDate(rs.value(0));
        }
        u.classes = countOf(QStringLiteral("Classes WHERE ProgramID = %1").arg(u.programId));
        u.classesDone = upTo == 0 ? 0
                                  : countOf(QStringLiteral("Classes WHERE ProgramID = %1 AND "
                                                           "ClassID <= %2")
                                                .arg(u.programId)
                                                .arg(upTo));
    }
    return copies;
}

CopyOutcome CopyProgram(qint32 sourceProgramId, const Entries &entries, bool copyStudents,
                        bool copyWaiting, const std::function<void()> &copyingClasses,
                        int classesPerTransaction)
{
    CopyOutcome outcome;
    qint32 made = 0;
    // Held until the copy has ended, its undoing included: marked before any other
    // workstation can see the program.
    std::optional<jet::RunningMark> running;
    try {
        NewProgram program;
        CopiedClasses classes;
        {
            // The program, its classes and the mark together: the classes' keys are read
            // under the write lock that the program's row took.
            Global::DbTransaction transaction;
            program = CreateProgram(sourceProgramId, entries);
            running.emplace(Global::DbConnection().dataSource(), program.programId);
            outcome.stage = CopyOutcome::Stage::Copying;
            if (copyingClasses)
                copyingClasses();
            classes = CopyClassRows(sourceProgramId, program);
            if (!classes.copies.isEmpty())
                MarkUnfinished(program, sourceProgramId, copyStudents, copyWaiting);
            transaction.commit();
        }
        made = program.programId;
        if (!CopyClassContents(sourceProgramId, program, classes, copyStudents, copyWaiting,
                               classesPerTransaction)) {
            // Kept as written, to be finished: its credit questions are owed.
            outcome.undone = false;
            outcome.creditsOwed = true;
            return outcome;
        }
        outcome.stage = CopyOutcome::Stage::Done;
        return outcome;
    } catch (const CopyTakenOver &) {
        outcome.error = core::currentError();
        outcome.takenOver = true;
        outcome.undone = false;
        return outcome;
    } catch (...) {
        outcome.error = core::currentError();
    }
    try {
        outcome.undone = removeCopy(made, true);
    } catch (const CopyTakenOver &) {
        outcome.undone = false;
        outcome.takenOver = true;
    } catch (...) {
        outcome.undone = false;
        outcome.unfinished = true;
    }
    return outcome;
}

CopyOutcome FinishCopy(qint32 programId, int classesPerTransaction)
{
    CopyOutcome outcome;
    outcome.stage = CopyOutcome::Stage::Copying;
    outcome.undone = false;
    std::optional<jet::RunningMark> running;
    try {
        {
            // One workstation runs it: the mark is looked for and taken under the write
            // lock.
            Global::DbTransaction transaction;
            if (runningElsewhere(programId))
                throw CopyTakenOver(true);
            running.emplace(Global::DbConnection().dataSource(), programId);
            transaction.commit();
        }
        qint32 sourceId = 0;
        int students = 0;
        {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT SourceID, Students FROM ProgramCopy WHERE "
                                             "ProgramID = %1 AND ClassID = 0;")
                                  .arg(programId));
            if (rs.eof())
                throw CopyTakenOver();
            sourceId = vb::CLng(vb::Nz(rs.value(0), 0));
            students = vb::CLng(vb::Nz(rs.value(1), 0));
        }
        const std::optional<qint32> upTo = copiedUpTo(programId);
        if (!upTo)
            throw CopyTakenOver();
        // The questions a stop left unasked come first, in the order of their groups,
        // whatever has become of the classes since.
        for (const OwedOffers &offers : owedOffers(programId)) {
            if (!offerCredits(programId, offers, false)) {
                outcome.creditsOwed = true;
                return outcome;
            }
        }
        NewProgram program;
        program.programId = programId;
        const CopiedClasses classes{classKeys(sourceId), classKeys(programId)};
        if (!copiesInOrder(classes) || classes.copies.isEmpty())
            classesChanged();
        const qsizetype from = *upTo == 0 ? 0 : classes.copies.indexOf(*upTo) + 1;
        if (*upTo != 0 && from == 0)
            classesChanged();
        if (from < classes.copies.size()) {
            if (!CopyClassContents(sourceId, program, classes, students >= 1, students >= 2,
                                   classesPerTransaction, from)) {
                outcome.creditsOwed = true;
                return outcome;
            }
        } else {
            // Every class was done before the stop: what is left is the copy's end.
            Global::DbTransaction transaction;
            if (!copiedUpTo(programId))
                throw CopyTakenOver();
            endCopy(programId);
            transaction.commit();
        }
        outcome.stage = CopyOutcome::Stage::Done;
    } catch (const CopyTakenOver &) {
        outcome.error = core::currentError();
        outcome.takenOver = true;
    } catch (...) {
        outcome.error = core::currentError();
    }
    return outcome;
}

} // namespace programcopy
