// Upgrade steps of the lookup, link and added tables.
#include "upgrade.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "core/structure.h"
#include "core/timetablelookups.h"
#include "core/upgradesupport.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"

#include <QStringList>

namespace imodData {

namespace {

using detail::exec;

// Runs a step as one transaction (detail::runStep); a failure that escapes it shows the
// step's "Data Error" box once the step is rolled back.
template <typename F> void trapped(const char *sentence, F &&step)
{
    if (const auto failure = detail::runStep(std::forward<F>(step)))
        detail::stepErrorBox(QLatin1String(sentence), *failure);
}

// The first value the query gives, or Null; a failure reaches the caller.
QVariant firstValue(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql));
    const QVariant value = rs.eof() ? QVariant() : rs.value(0);
    rs.close();
    return value;
}

// Whether the query gives a row; a failure reaches the step.
bool anyRow(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql));
    const bool any = !rs.eof();
    rs.close();
    return any;
}

} // namespace

void UpgradeClassGroups()
{
    trapped("An error occurred while checking and updating the class groups. ", [] {
        exec(QStringLiteral("ALTER TABLE ClassGroups ADD COLUMN MaxInClass INT;"));
        exec(QStringLiteral("UPDATE ClassGroups SET MaxInClass = 0 WHERE MaxInClass IS NULL;"));
        exec(QStringLiteral("ALTER TABLE ClassGroups DROP COLUMN MinAge;"));
        exec(QStringLiteral("ALTER TABLE ClassGroups DROP COLUMN MaxAge;"));
        exec(QStringLiteral("ALTER TABLE ClassGroups DROP COLUMN DisplayUnit;"));
    });
}

void UpgradeLevels()
{
    trapped("An error occurred while updating the award levels. ", [] {
        if (exec(QStringLiteral("ALTER TABLE Levels ADD COLUMN Inactive INT")))
            exec(QStringLiteral("UPDATE Levels SET Inactive = 0;"));
        if (exec(QStringLiteral("ALTER TABLE Levels ADD COLUMN Sequence INT")))
            exec(QStringLiteral("UPDATE Levels SET Sequence = 0 WHERE Sequence IS NULL;"));
        if (exec(QStringLiteral("ALTER TABLE Levels ADD COLUMN Stream INT")))
            exec(QStringLiteral("UPDATE Levels SET Stream = 1;"));
    });
}

void UpgradeWaterTesting()
{
    // Every failure here is passed over.
    detail::runStep([] {
        if (exec(QStringLiteral("ALTER TABLE WaterTesting ADD COLUMN PoolArea INT")))
            exec(QStringLiteral("UPDATE WaterTesting SET PoolArea = 1 WHERE PoolArea IS NULL;"));
        exec(QStringLiteral("ALTER TABLE WaterTesting ADD Column Temperature INT"));
    });
}

void UpgradeInstructors()
{
    trapped("An error occurred while updating the instructors table. ", [] {
        if (exec(QStringLiteral("ALTER TABLE Instructors ADD COLUMN ShowInOOE INT")))
            exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1;"));
    });
}

void UpgradeDays()
{
    trapped("An error occurred while checking and updating the days. ", [] {
        struct Pattern
        {
            const char *name;
            const char *values; // the seven run flags, Monday first, and the sequence
            int sequence;
        };
        static const Pattern patterns[] = {
            {"Monday", "1,0,0,0,0,0,0,0", 0},    {"Mon/Wed", "1,0,1,0,0,0,0,1", 1},
            {"Tuesday", "0,1,0,0,0,0,0,2", 2},   {"Tue/Thu", "0,1,0,1,0,0,0,3", 3},
            {"Wednesday", "0,0,1,0,0,0,0,4", 4}, {"Thursday", "0,0,0,1,0,0,0,5", 5},
            {"Friday", "0,0,0,0,1,0,0,6", 6},    {"Saturday", "0,0,0,0,0,1,0,7", 7},
            {"Sunday", "0,0,0,0,0,0,1,8", 8},    {"Mon-Fri", "1,1,1,1,1,0,0,9", 9},
            {"Other", "0,0,0,0,0,0,0,10", 10},
        };
        const bool created = exec(QStringLiteral(
            "CREATE TABLE Days (DayName NVARCHAR(50) PRIMARY KEY, RunMon INT DEFAULT 0, RunTue INT "
            "DEFAULT 0, RunWed INT DEFAULT 0, RunThu INT DEFAULT 0, RunFri INT DEFAULT 0, RunSat "
            "INT DEFAULT 0, RunSun INT DEFAULT 0, Sequence INT);"));
        if (created) {
            for (const Pattern &p : patterns)
                exec(QStringLiteral("INSERT INTO Days VALUES ('%1',%2);")
                         .arg(QLatin1String(p.name), QLatin1String(p.values)));
            return;
        }
        exec(QStringLiteral("ALTER TABLE Days ADD COLUMN Sequence INT;"));
        // Added once: the file keeps a pattern of that name as it is.
        if (imodGlobalSubs::CountRecords(
                QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Mon-Fri';")) == 0)
            exec(QStringLiteral("INSERT INTO Days VALUES ('Mon-Fri',1,1,1,1,1,0,0,9);"));
        // One read finds whether any pattern's place is off; only then is each set.
        QStringList off;
        for (const Pattern &p : patterns)
            off << QStringLiteral("(DayName = '%1' AND (Sequence IS NULL OR Sequence <> %2))")
                       .arg(QLatin1String(p.name))
                       .arg(p.sequence);
        if (irecObjectCode::OpenRecordset(QStringLiteral("SELECT DayName FROM Days WHERE ") +
                                          off.join(QStringLiteral(" OR ")) + QLatin1Char(';'))
                ->eof())
            return;
        for (const Pattern &p : patterns)
            exec(QStringLiteral("UPDATE Days SET Sequence = %1 WHERE DayName='%2';")
                     .arg(p.sequence)
                     .arg(QLatin1String(p.name)));
    });
}

void UpgradeActivities()
{
    trapped("An error occurred while checking and updating the activities. ", [] {
        if (exec(
                QStringLiteral("CREATE TABLE Activities (ActivityName NVARCHAR(50) PRIMARY KEY);")))
            exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Learn to Swim');"));
        if (imodGlobalSubs::CountRecords(QStringLiteral("SELECT ActivityName FROM Activities;")) >
            0)
            detail::fill(QStringLiteral("UPDATE Classes SET ActivityName = ") +
                         Global::SqlText(Global::GetDefaultActivity()) +
                         QStringLiteral(" WHERE ActivityName IS NULL;"));
    });
}

void UpgradeMemberships()
{
    trapped("An error occurred while checking and updating the memberships. ", [] {
        // The membership types are made afresh, empty, unless they are so already.
        const QString memTypes = QStringLiteral(
            "CREATE TABLE MemTypes (MemTypeID COUNTER PRIMARY KEY, MemTypeName NVARCHAR(255) NOT "
            "NULL, MemType INT NOT NULL, Duration INT NOT NULL, Description NVARCHAR(255));");
        if (!Global::DbConnection().hasTableAsCreated(Global::AdaptSql(memTypes)) ||
            imodGlobalSubs::CountRecords(QStringLiteral("SELECT TOP 1 MemTypeID FROM MemTypes;")) >
                0) {
            exec(QStringLiteral("DROP TABLE MemTypes"));
            exec(memTypes);
        }
        exec(QStringLiteral("CREATE TABLE Membership (MembershipID COUNTER PRIMARY KEY, StudentID "
                            "INT NOT NULL, MemType INT NOT NULL, Duration INT NOT NULL, StartDate "
                            "DATE NOT NULL, VisitsUsed INT);"));
        exec(QStringLiteral("ALTER TABLE Membership ADD COLUMN Barcode NVARCHAR(50);"));
    });
}

void UpgradeQualifications()
{
    trapped("An error occurred while checking and updating the qualifications. ", [] {
        exec(QStringLiteral("ALTER TABLE QualRec ADD COLUMN Inactive INT;"));
        detail::fill(QStringLiteral("UPDATE QualRec SET Inactive = 0 WHERE Inactive IS NULL;"));
        // The qualifications of staff made inactive, at every open. The statement reads
        // every student (its subquery); it is run only when a qualification of such staff
        // is still active, found from the qualifications and each one's person by key.
        if (anyRow(QStringLiteral(
                "SELECT TOP 1 QualRec.QualRecID FROM QualRec WHERE (QualRec.Inactive IS NULL OR "
                "QualRec.Inactive <> 1) AND EXISTS (SELECT Instructors.InstructorID FROM "
                "Instructors INNER JOIN Students ON Instructors.StudentID = Students.StudentID "
                "WHERE Instructors.InstructorID = QualRec.InstructorID AND Students.Inactive = "
                "1);")))
            exec(QStringLiteral("UPDATE QualRec SET Inactive = 1 WHERE InstructorID IN (SELECT "
                                "InstructorID FROM Instructors WHERE StudentID IN (SELECT "
                                "StudentID FROM Students WHERE Inactive = 1));"));
    });
}

void UpgradeEvents()
{
    trapped("An error occurred while checking and updating the events. ", [] {
        exec(QStringLiteral("CREATE TABLE Events (EventID COUNTER PRIMARY KEY, EventName "
                            "NVARCHAR(50), EventDate DATE);"));
    });
}

void UpgradeDiscounts()
{
    trapped("An error occurred while checking and updating the discounts. ", [] {
        if (!exec(QStringLiteral("CREATE TABLE Discounts (DiscountID COUNTER PRIMARY KEY, "
                                 "DiscountName NVARCHAR(75), Amount CURRENCY, PoolDiscounts INT, "
                                 "PerSession INT);")))
            return;
        static const char *const rows[] = {
            "1,'Upfront payment of term',-1.00,1,1",
            "2,'4 week block',-0.50,1,1",
            "3,'Second/third night',-4.00,1,1",
            "4,'Call sick discount',-4.00,1,1",
            "5,'Staff discount',-4.00,1,1",
            "6,'Credit for missed class but no makeup',-3.50,0,1",
            "7,'Credit for missed class but no makeup',-3.00,0,1",
        };
        for (const char *values : rows)
            exec(QStringLiteral("INSERT INTO Discounts (DiscountID, DiscountName, Amount, "
                                "PoolDiscounts, PerSession) VALUES (") +
                 QLatin1String(values) + QLatin1Char(')'));
    });
}

void UpgradePreEnrol()
{
    trapped("An error occurred while checking and updating the pre-enrolments. ", [] {
        exec(QStringLiteral("CREATE TABLE PreEnrol (StudentID INT, ProgramID INT, Preferences "
                            "NVARCHAR(255), ListedAt TIMESTAMP, PRIMARY KEY (StudentID, "
                            "ProgramID));"));
    });
}

void UpgradeProgramCopy()
{
    trapped("An error occurred while checking and updating the program copies. ", [] {
        exec(QStringLiteral("CREATE TABLE ProgramCopy (ProgramID INT, SourceID INT, Students INT, "
                            "ClassID INT, BookingsAfter INT, BookingsUpTo INT, PaymentsAfter "
                            "INT, PaymentsUpTo INT, [Time] DATE);"));
        // Each booking a copy writes names its source booking. A file written before, with
        // a copy not finished, has the bookings its groups wrote (the keys of each group's
        // row) named now: the source is the booking of the same student in the source
        // class at the copy's class's place among the programs' classes (the earliest, of
        // two). A copied booking whose source is no longer there is left unnamed.
        if (!exec(QStringLiteral("ALTER TABLE Bookings ADD COLUMN CopiedFrom INT;")))
            return;
        auto &db = Global::DbConnection();
        const auto keys = [&db](const QString &sql) {
            QList<qint32> out;
            jet::Recordset rs(db, Global::AdaptSql(sql));
            for (; !rs.eof(); rs.moveNext())
                out << vb::CLng(vb::Nz(rs.value(0), 0));
            return out;
        };
        const auto classesOf = [&keys](qint32 programId) {
            return keys(QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = %1 ORDER BY "
                                       "ClassID;")
                            .arg(programId));
        };
        struct Written
        {
            qint32 program, source, after, upTo;
        };
        QList<Written> written;
        {
            jet::Recordset rs(db, Global::AdaptSql(QStringLiteral(
                                      "SELECT ProgramID, SourceID, BookingsAfter, BookingsUpTo "
                                      "FROM ProgramCopy WHERE BookingsUpTo > BookingsAfter;")));
            for (; !rs.eof(); rs.moveNext())
                written.append({vb::CLng(vb::Nz(rs.value(0), 0)), vb::CLng(vb::Nz(rs.value(1), 0)),
                                vb::CLng(vb::Nz(rs.value(2), 0)),
                                vb::CLng(vb::Nz(rs.value(3), 0))});
        }
        QStringList updates;
        for (const Written &w : written) {
            const QList<qint32> copies = classesOf(w.program), sources = classesOf(w.source);
            jet::Recordset rs(db, Global::AdaptSql(
                                      QStringLiteral("SELECT BookingID, StudentID, ClassID FROM "
                                                     "Bookings WHERE BookingID > %1 AND "
                                                     "BookingID <= %2;")
                                          .arg(w.after)
                                          .arg(w.upTo)));
            for (; !rs.eof(); rs.moveNext()) {
                const qsizetype place = copies.indexOf(vb::CLng(vb::Nz(rs.value(2), 0)));
                if (place < 0 || place >= sources.size())
                    continue;
                const QVariant from = firstValue(
                    QStringLiteral("SELECT Min(BookingID) FROM Bookings WHERE ClassID = %1 AND "
                                   "StudentID = %2;")
                        .arg(sources[place])
                        .arg(vb::CLng(vb::Nz(rs.value(1), 0))));
                if (!from.isNull())
                    updates << QStringLiteral("UPDATE Bookings SET CopiedFrom = %1 WHERE "
                                              "BookingID = %2;")
                                   .arg(Global::SqlValue(from), Global::SqlValue(rs.value(0)));
            }
        }
        for (const QString &sql : updates)
            exec(sql);
    });
}

void UpgradeModeReset()
{
    trapped("An error occurred while checking and updating the charge-mode resets. ", [] {
        exec(QStringLiteral("CREATE TABLE ModeReset (ProgramID INT, Mode NVARCHAR(50), ClassID "
                            "INT, [Time] DATE);"));
    });
}

void UpgradePlanCharging()
{
    trapped("An error occurred while checking and updating the payment plan charges. ", [] {
        exec(QStringLiteral("CREATE TABLE PlanCharging (ChargeDateID INT, BookingID INT, [Time] "
                            "DATE);"));
        // Each instalment row names its plan row. A file written before charged a row
        // being charged (a PlanCharging row) in the order of the bookings' keys, up to
        // the last one charged: each enrolled booking of the row's program up to that key
        // has its instalment named, its latest charge of the row's amount on no session.
        // A row that ran is never charged again and one not begun has none, so neither
        // needs its rows named.
        if (!exec(QStringLiteral("ALTER TABLE Payments ADD COLUMN ChargeDateID INT;")))
            return;
        QList<std::pair<QVariant, QVariant>> begun; // (ChargeDateID, BookingID)
        {
            jet::Recordset rs(Global::DbConnection(),
                              Global::AdaptSql(QStringLiteral(
                                  "SELECT ChargeDateID, BookingID FROM PlanCharging;")));
            for (; !rs.eof(); rs.moveNext())
                begun.append({rs.value(0), rs.value(1)});
        }
        QStringList updates;
        for (const auto &[row, upTo] : begun) {
            jet::Recordset rs(Global::DbConnection(),
                              Global::AdaptSql(QStringLiteral("SELECT ProgramID, Amount FROM "
                                                              "ChargeDate WHERE Run = 0 AND "
                                                              "ChargeDateID = ") +
                                               Global::SqlValue(row) + QLatin1Char(';')));
            if (rs.eof())
                continue;
            updates << QStringLiteral(
                           "UPDATE Payments SET ChargeDateID = %1 WHERE PaymentID In (SELECT "
                           "Max(P.PaymentID) FROM Payments AS P, Bookings AS B, Classes AS C "
                           "WHERE P.BookingID = B.BookingID AND B.ClassID = C.ClassID AND "
                           "C.ProgramID = %2 AND B.BookingID <= %3 AND (B.Status = 'Confirmed' "
                           "OR B.Status = 'Tentative') AND P.Type = 'C' AND P.AttendanceID = 0 "
                           "AND P.ChargeAmount = %4 AND P.ChargeDateID Is Null GROUP BY "
                           "P.BookingID);")
                           .arg(Global::SqlValue(row), Global::SqlValue(rs.value(0)),
                                Global::SqlValue(upTo),
                                Global::SqlNumber(vb::CCur(vb::Nz(rs.value(1), 0))));
        }
        for (const QString &sql : updates)
            exec(sql);
    });
}

void FixInstructorLinks()
{
    const char *const sentence =
        "An error occurred while checking and updating the instructor/class links. ";
    auto &db = Global::DbConnection();
    // A file without the marks gets them, with the mark of every class, so that its links
    // are checked whole once.
    trapped(sentence, [&db] {
        if (imodStructure::HasInstructorLinkTriggers(db))
            return;
        exec(imodStructure::CreateTableSql(
            *imodStructure::FindTable(imodStructure::InstructorLinkMarksTable)));
        exec(QStringLiteral("INSERT INTO InstructorLinkMarks (ClassID) VALUES (%1);")
                 .arg(imodStructure::EveryClassMark));
        imodStructure::WriteInstructorLinkTriggers(db);
    });
    // The marked classes alone are read; a file without marks reads no class.
    bool every = false;
    bool some = false;
    try {
        if (!imodStructure::HasInstructorLinkTriggers(db))
            return;
        jet::Recordset rs(db, QStringLiteral("SELECT ClassID FROM InstructorLinkMarks;"));
        for (; !rs.eof(); rs.moveNext())
            (rs.value(0).toInt() == imodStructure::EveryClassMark ? every : some) = true;
        rs.close();
    } catch (const jet::Error &e) {
        if (!detail::passable(e))
            throw;
        detail::stepErrorBox(QLatin1String(sentence), {e.number(), e.description()});
        return;
    }
    const QString unlinked = QStringLiteral(
        " AND NOT EXISTS (SELECT 1 FROM InstructorLink WHERE InstructorLink.ClassID = "
        "Classes.ClassID)");
    // Each marked class that has no link gets one, the marks going with it in the same
    // transaction: a mark made since is one of a class this write sees.
    if (some)
        trapped(sentence, [&] {
            exec(QStringLiteral("INSERT INTO InstructorLink (ClassID, InstructorID) SELECT "
                                "ClassID, 1 FROM Classes WHERE ClassID IN (SELECT ClassID FROM "
                                "InstructorLinkMarks WHERE ClassID <> %1)")
                     .arg(imodStructure::EveryClassMark) +
                 unlinked);
            exec(QStringLiteral("DELETE FROM InstructorLinkMarks WHERE ClassID <> %1;")
                     .arg(imodStructure::EveryClassMark));
        });
    if (!every)
        return;
    // Every class, by ranges of keys, each written only where a class has no link; the
    // mark goes once all are checked.
    const QVariant first = firstValue(QStringLiteral("SELECT Min(ClassID) FROM Classes;"));
    const QVariant last = firstValue(QStringLiteral("SELECT Max(ClassID) FROM Classes;"));
    bool checked = true;
    if (!first.isNull() && !last.isNull())
        core::ReadInRanges(db, first.toLongLong(), last.toLongLong(), 50, 100,
                           [&](qint64 from, qint64 to) -> qint64 {
                               const QString ranged =
                                   QStringLiteral(" FROM Classes WHERE ClassID BETWEEN %1 AND %2")
                                       .arg(from)
                                       .arg(to) +
                                   unlinked;
                               if (!checked ||
                                   !anyRow(QStringLiteral("SELECT ClassID") + ranged))
                                   return -1;
                               if (const auto failure = detail::runStep([&] {
                                       exec(QStringLiteral("INSERT INTO InstructorLink (ClassID, "
                                                           "InstructorID) SELECT ClassID, 1") +
                                            ranged);
                                   })) {
                                   // Told once; the mark stays for the next open.
                                   checked = false;
                                   detail::stepErrorBox(QLatin1String(sentence), *failure);
                               }
                               return -1;
                           });
    if (checked)
        trapped(sentence, [] {
            exec(QStringLiteral("DELETE FROM InstructorLinkMarks WHERE ClassID = %1;")
                     .arg(imodStructure::EveryClassMark));
        });
}

void EnsureIndexes(const QString &table)
{
    auto &db = Global::DbConnection();
    // Building or dropping an index of a table that grows with the school reads or frees the
    // whole table under the write lock: over a slow link that holds every other workstation
    // up for minutes. Such a workstation leaves them to the next open of one on a quick link,
    // the reads served meanwhile as before; a unique index, which keeps duplicates out, is
    // made whatever the link.
    const bool slowLink = jet::detail::readsCrossASlowLink(db.handle());
    // An index the structure has given up goes, found by preparing its drop (no lock);
    // one that cannot go now (another workstation's lock) is dropped at a later open.
    for (const imodStructure::RetiredIndex &r : imodStructure::RetiredIndexes()) {
        if (!table.isEmpty() && r.table != table)
            continue;
        const QString drop = QStringLiteral("DROP INDEX %1 ON %2").arg(r.name, r.table);
        if (slowLink)
            continue;
        try {
            if (db.wouldChange(drop))
                db.execute(drop);
        } catch (const jet::Error &) {
        }
    }
    for (const imodStructure::TableDef &t : imodStructure::Tables()) {
        if (!table.isEmpty() && t.name != table)
            continue;
        for (const QString &sql : imodStructure::CreateIndexSql(t)) {
            if (slowLink && !sql.startsWith(QLatin1String("CREATE UNIQUE ")))
                continue;
            try {
                // An index in place already is found as the statement is weighed, reading
                // nothing: no turn in the line of writes and no structure read again, which
                // over a slow link would cost each index of every open seconds.
                if (db.wouldChange(sql))
                    db.execute(sql);
            } catch (const jet::Error &e) {
                // In place already, or refused (a duplicate in an older file): passed over.
                // An index left out for a lock would let duplicates in until the next open.
                if (!detail::passable(e))
                    throw;
            } catch (...) {
            }
        }
    }
    // The due cancellations' partial index, made by SQLite's own statement: looked for (a
    // statement) only where it would be made, over a quick link.
    if (!slowLink && (table.isEmpty() || table == QLatin1String("Bookings"))) {
        try {
            if (!imodStructure::HasDueCancellationsIndex(db)) {
                Global::DbTransaction transaction;
                imodStructure::WriteDueCancellationsIndex(db);
                transaction.commit();
            }
        } catch (const jet::Error &e) {
            // As the indexes above: a lock or a failure of the file is told.
            if (!detail::passable(e))
                throw;
        }
    }
}

void EnsureTextSizes()
{
    auto &db = Global::DbConnection();
    for (const imodStructure::TableDef &t : imodStructure::Tables()) {
        if (!db.tableExists(t.name))
            continue;
        const std::vector<jet::Column> inFile = db.columns(t.name);
        for (const imodStructure::ColumnDef &c : t.columns) {
            const int wanted = imodStructure::DeclaredTextSize(c);
            if (wanted <= 0)
                continue;
            for (const jet::Column &f : inFile) {
                if (f.name.compare(c.name, Qt::CaseInsensitive) != 0 ||
                    f.type != jet::JetType::Text || f.size <= 0 || f.size >= wanted)
                    continue;
                try {
                    db.execute(Global::AdaptSql(QStringLiteral("ALTER TABLE [%1] ALTER COLUMN [%2] "
                                                               "NVARCHAR(%3);")
                                                    .arg(t.name, c.name)
                                                    .arg(wanted)));
                } catch (const jet::Error &e) {
                    if (!detail::passable(e))
                        throw;
                }
            }
        }
    }
}

} // namespace imodData
