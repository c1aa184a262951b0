// Power cuts at random moments under the program's own writes: after each, the disk as
// the cut left it opens as the program opens a data file, whole, with every save that was
// said done, and every write under way whole or absent. The seed comes from
// OVIXIAN_POWERCUT_SEED when set; a failure prints it with the step of the cut.

#include "model/powercut.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/declaration.h"
#include "core/structure.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "core/irecobjectcode.h"
#include "core/shownrecord.h"
#include "core/upgrade.h"
#include "datafile/filedump.h"
#include "datafile/templatedatafile.h"
#include "enrolments/attendance.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/vb/currency.h"
#include "shell/appfiles.h"
#include "shell/backup.h"
#include "shell/datapathfile.h"
#include "shell/frmparent.h"
#include "support/tempdir.h"
#include "timetable/classes.h"
#include "timetable/fixture/timetablefixture.h"
#include "timetable/programs/programrules.h"
#include "timetable/rollover/programcopy.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>

using ovix::test::PowerCut;

namespace {

// One seed for every run of the process.
quint64 seedOfRun()
{
    static const quint64 seed = [] {
        bool ok = false;
        const quint64 set = qEnvironmentVariable("OVIXIAN_POWERCUT_SEED").toULongLong(&ok);
        // A fixed seed by default, so that a run is repeatable; another is set to explore.
        return ok ? set : quint64(20261214);
    }();
    return seed;
}

// The rows a statement gives on the program's connection, as text.
QString view(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), sql);
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << (rs.value(i).isNull() ? QStringLiteral("<null>") : rs.value(i).toString());
        rows << row.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

enum class Presence { Absent, Whole, Partial };

const char *said(Presence p)
{
    return p == Presence::Whole ? "whole" : p == Presence::Absent ? "absent" : "partly there";
}

// The actions of a run under the model and what each left, then the disks of its cuts
// opened and looked at.
class Cuts
{
public:
    Cuts(const QString &dataFile, int cuts)
        : m_dataFile(dataFile)
        , m_model(dataFile, seedOfRun(), cuts)
    {}
    // A run that stopped early leaves no connection over the model that goes.
    ~Cuts() { Global::DropDbConnection(); }
    Cuts(const Cuts &) = delete;
    Cuts &operator=(const Cuts &) = delete;

    PowerCut &model() { return m_model; }

    // An action said done when `write` returns: `look` read on the file before and after
    // it tells, on a disk, whether it is there whole (as after), absent (as before) or
    // neither. An action of a `series` (writes of several transactions over the same rows,
    // each whole) may leave each row (by its first column) as before or as after while it
    // is under way; the last of a series begun tells of those before it.
    void act(const QString &name, const QString &look, const std::function<void()> &write,
             const QString &series = {})
    {
        m_group.push_back(series);
        const QString before = view(look);
        m_model.begin(name);
        write();
        m_model.done();
        const QString after = view(look);
        m_presence.push_back([=] {
            const QString now = view(look);
            if (now == after)
                return Presence::Whole;
            if (now == before)
                return Presence::Absent;
            if (series.isEmpty())
                return Presence::Partial;
            const QStringList was = before.split(QLatin1Char('\n')),
                              will = after.split(QLatin1Char('\n')),
                              is = now.split(QLatin1Char('\n'));
            if (is.size() != will.size() || was.size() != will.size())
                return Presence::Partial;
            for (qsizetype i = 0; i < is.size(); ++i)
                if (is[i] != was[i] && is[i] != will[i])
                    return Presence::Partial;
            return Presence::Absent;
        });
    }
    // The same with a look of its own.
    void act(const QString &name, const std::function<Presence()> &presence,
             const std::function<void()> &write)
    {
        m_group.push_back(QString());
        m_model.begin(name);
        write();
        m_model.done();
        m_presence.push_back(presence);
    }

    // Closes the program's connection, cuts once more after everything, and opens every
    // disk the cuts left as the program opens its data file (a hot journal played back),
    // checks the whole file and verifies it, then looks for every action: each said done
    // is there whole, the one under way whole or absent. `opened` looks further at the
    // disk's file, closed, when given. Gives the number of disks looked at.
    int check(const std::function<void(const QString &file, const PowerCut::Disk &disk)> &opened = {})
    {
        Global::DropDbConnection();
        m_model.cutNow();
        // The disks are opened over the model too, which is no longer watching them but
        // keeps their syncs from the real disk.
        const QString folder = QFileInfo(m_dataFile).absolutePath() + QStringLiteral("/cut");
        const QString file = folder + QLatin1Char('/') + QFileInfo(m_dataFile).fileName();
        const std::vector<PowerCut::Disk> disks = m_model.disks();
        for (const PowerCut::Disk &disk : disks) {
            SCOPED_TRACE(QStringLiteral("seed %1 (OVIXIAN_POWERCUT_SEED), cut at step %2 of %3, "
                                        "after \"%4\", during \"%5\"")
                             .arg(m_model.seed())
                             .arg(disk.step)
                             .arg(m_model.steps())
                             .arg(disk.told > 0 ? m_model.actions()[size_t(disk.told - 1)]
                                                : QStringLiteral("nothing"))
                             .arg(disk.inFlight >= 0 ? m_model.actions()[size_t(disk.inFlight)]
                                                     : QStringLiteral("nothing"))
                             .toStdString());
            if (!PowerCut::writeOut(disk, folder)) {
                ADD_FAILURE() << "the disk could not be written out";
                break;
            }
            lookAt(file, disk);
            Global::DropDbConnection();
            if (opened && !::testing::Test::HasFailure())
                opened(file, disk);
            if (::testing::Test::HasFailure())
                break;
        }
        m_model.use(false);
        QDir(folder).removeRecursively();
        return int(disks.size());
    }

private:
    void lookAt(const QString &file, const PowerCut::Disk &disk)
    {
        try {
            Global::DbConnection().open(jet::connectionStringFor(file));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the file does not open: " << e.what();
            return;
        }
        char **rows = nullptr;
        int rowCount = 0, columns = 0;
        ASSERT_EQ(sqlite3_get_table(Global::DbConnection().handle(), "PRAGMA integrity_check",
                                    &rows, &rowCount, &columns, nullptr),
                  SQLITE_OK);
        QStringList problems;
        for (int i = 1; i <= rowCount; ++i)
            problems << QString::fromUtf8(rows[i]);
        sqlite3_free_table(rows);
        ASSERT_EQ(problems, QStringList{QStringLiteral("ok")});
        {
            ui::DialogScript quiet(ui::DialogScript::Mode::Record);
            EXPECT_EQ(imodData::VerifyDatabase(), 0);
            for (const ui::ShownDialog &box : quiet.shown())
                EXPECT_EQ(box.title, QStringLiteral("Older File")) << qPrintable(box.text);
        }
        const auto looked = [&](int i) { return i < disk.told || i == disk.inFlight; };
        for (int i = 0; i < int(m_presence.size()); ++i) {
            if (!looked(i))
                continue;
            bool followed = false;
            for (int j = i + 1; j < int(m_presence.size()) && !m_group[size_t(i)].isEmpty(); ++j)
                followed = followed || (looked(j) && m_group[size_t(j)] == m_group[size_t(i)]);
            if (followed)
                continue;
            const Presence p = m_presence[size_t(i)]();
            if (i < disk.told)
                EXPECT_EQ(p, Presence::Whole)
                    << "said done, yet " << said(p) << ": " << qPrintable(m_model.actions()[size_t(i)]);
            else
                EXPECT_NE(p, Presence::Partial)
                    << "under way and left partly there: " << qPrintable(m_model.actions()[size_t(i)]);
        }
    }

    QString m_dataFile;
    PowerCut m_model;
    std::vector<std::function<Presence()>> m_presence;
    std::vector<QString> m_group; // a series of writes over the same rows, by row
};

// The template's data file with a program of classes and bookings, opened again through
// the model when a run begins.
class PowerCutTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Term 1"));
        for (int c = 0; c < 3; ++c) {
            const qint32 cls = addClass(program, QStringLiteral("Level %1").arg(c + 1));
            classes << cls;
            for (int s = 0; s < 3; ++s) {
                const qint32 student = addStudent(QStringLiteral("Kid %1").arg(c * 3 + s),
                                                  QStringLiteral("Fish"));
                students << student;
                bookings << addBooking(cls, student);
            }
        }
    }

    // The data file opened again through the model: from here every request is recorded.
    std::unique_ptr<Cuts> under(int cuts, const QString &file = {})
    {
        const QString path = file.isEmpty() ? dataFile : file;
        Global::DropDbConnection();
        auto run = std::make_unique<Cuts>(path, cuts);
        run->model().use(true);
        Global::CurrentDataFile = QFileInfo(path).fileName();
        Global::DbConnection().open(jet::connectionStringFor(path));
        return run;
    }

    qint32 program = 0;
    QList<qint32> classes, students, bookings;
};

} // namespace

// A window's save through the rule of shown records, a recordset's new row and a booking
// with its payment and receipt number in one transaction, each several times.
TEST_F(PowerCutTest, EverySaveSaidDoneOutlivesACutAndNoneIsLeftHalfDone)
{
    auto run = under(120);
    for (int round = 0; round < 4; ++round) {
        const qint32 student = students[round];
        run->act(QStringLiteral("a window's save %1").arg(round),
                 QStringLiteral("SELECT Postcode, City FROM Students WHERE StudentID = %1").arg(student),
                 [&] {
                     core::ShownRecord shown = core::ShownRecord::read(
                         QStringLiteral("student"), QStringLiteral("Students"),
                         QStringLiteral("StudentID"), student, {QStringLiteral("[Last Name]")});
                     ASSERT_EQ(core::writeShown(shown, core::ShownAction::Save, [&] {
                                   Global::DbConnection().execute(
                                       QStringLiteral("UPDATE Students SET Postcode = '%1', "
                                                      "City = 'Bay %1' WHERE StudentID = %2")
                                           .arg(5000 + round)
                                           .arg(student));
                                   return true;
                               }),
                               core::ShownWrite::Written);
                 });
        run->act(QStringLiteral("a recordset's new row %1").arg(round),
                 QStringLiteral("SELECT [First Name], [Home Phone] FROM Students WHERE "
                                "[Last Name] = 'Row %1'")
                     .arg(round),
                 [&] {
                     auto rs = irecObjectCode::OpenRecordset(
                         QStringLiteral("SELECT * FROM Students WHERE StudentID = 0"));
                     rs->addNew();
                     rs->setValue(QStringLiteral("First Name"), QStringLiteral("New"));
                     rs->setValue(QStringLiteral("Last Name"), QStringLiteral("Row %1").arg(round));
                     rs->setValue(QStringLiteral("Home Phone"), QStringLiteral("555 %1").arg(round));
                     rs->update();
                 });
        run->act(QStringLiteral("a booking with its payment %1").arg(round),
                 QStringLiteral("SELECT Bookings.BookingID, Payments.Amount, Payments.ReceiptNo FROM "
                                "Bookings LEFT JOIN Payments ON Bookings.BookingID = "
                                "Payments.BookingID WHERE Bookings.Description = 'Paid %1'")
                     .arg(round),
                 [&] {
                     jet::Connection &db = Global::DbConnection();
                     Global::DbTransaction transaction;
                     const qint32 receipt = imodMoney::TakeNextReceiptNo();
                     db.execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, "
                                               "Status, Description) VALUES (%1, %2, 0, "
                                               "'Confirmed', 'Paid %3')")
                                    .arg(student)
                                    .arg(classes[0])
                                    .arg(round));
                     const QVariant booking = ovix::test::FirstValue(
                         QStringLiteral("SELECT Max(BookingID) FROM Bookings"));
                     db.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, Method, "
                                               "Type, ReceiptNo) VALUES (%1, %2, 25, 'Cash', "
                                               "'Payment', '%3')")
                                    .arg(booking.toInt())
                                    .arg(student)
                                    .arg(receipt));
                     transaction.commit();
                 });
    }
    EXPECT_GE(run->check(), 100);
}

// Over a slow link a write reads its pages ahead and holds its writes back to their syncs:
// a booking with its payment, cut anywhere, is whole or absent, and whole once said done.
TEST_F(PowerCutTest, SavesOverASlowLinkOutliveACut)
{
    auto run = under(40);
    PowerCut::setLinkDelayUs(6000);
    const auto back = qScopeGuard([] { PowerCut::setLinkDelayUs(0); });
    for (int round = 0; round < 3; ++round) {
        const qint32 student = students[round];
        run->act(QStringLiteral("a booking with its payment over the link %1").arg(round),
                 QStringLiteral("SELECT Bookings.BookingID, Payments.Amount FROM Bookings LEFT "
                                "JOIN Payments ON Bookings.BookingID = Payments.BookingID WHERE "
                                "Bookings.Description = 'Linked %1'")
                     .arg(round),
                 [&] {
                     jet::Connection &db = Global::DbConnection();
                     Global::DbTransaction transaction;
                     db.execute(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, "
                                               "Status, Description) VALUES (%1, %2, 0, "
                                               "'Confirmed', 'Linked %3')")
                                    .arg(student)
                                    .arg(classes[0])
                                    .arg(round));
                     const QVariant booking = ovix::test::FirstValue(
                         QStringLiteral("SELECT Max(BookingID) FROM Bookings"));
                     db.execute(QStringLiteral("INSERT INTO Payments (BookingID, SID, Amount, Method, "
                                               "Type) VALUES (%1, %2, 25, 'Cash', 'Payment')")
                                    .arg(booking.toInt())
                                    .arg(student));
                     transaction.commit();
                 });
    }
    PowerCut::setLinkDelayUs(0);
    EXPECT_GE(run->check(), 30);
}

// Attendance marked one booking at a time beside the re-pricing of another program's
// classes, which goes a group of classes a transaction: each mark whole or absent, each
// class re-priced with its charges or not at all.
TEST_F(PowerCutTest, MarksAndRePricingAreWholeOrAbsentAfterACut)
{
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    QList<qint32> priced;
    for (int c = 0; c < 4; ++c) {
        const qint32 cls = addClass(other, QStringLiteral("Level %1").arg(c + 1));
        priced << cls;
        addBooking(cls, students[c]);
    }
    const QString prices = QStringLiteral(
        "SELECT Classes.ClassID, Classes.Cost, (SELECT Sum(Payments.ChargeAmount) FROM Payments "
        "INNER JOIN Bookings ON Payments.BookingID = Bookings.BookingID WHERE Bookings.ClassID = "
        "Classes.ClassID) FROM Classes WHERE ProgramID = %1 ORDER BY Classes.ClassID")
                               .arg(other);
    auto run = under(120);
    const QDateTime firstMonday(QDate(2026, 2, 2), QTime(16, 30));
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 3; ++b) {
            const qint32 booking = bookings[round * 3 + b];
            const qint32 student = students[round * 3 + b];
            run->act(QStringLiteral("mark %1 of booking %2").arg(round).arg(booking),
                     QStringLiteral("SELECT Attend.Session, Attend.Status, (SELECT "
                                    "Sum(ChargeAmount) FROM Payments WHERE BookingID = %1) FROM "
                                    "Attend WHERE BKID = %1 ORDER BY Session")
                         .arg(booking),
                     [&] {
                         imodEnrolments::MarkAttendanceOnDate(
                             booking, student, firstMonday.addDays(7 * round),
                             round == 1 ? imodEnrolments::AttendanceStatus::Attended
                                        : QStringLiteral("DNA"),
                             QStringLiteral("Confirmed"));
                     });
        }
        run->act(QStringLiteral("re-pricing %1").arg(round), prices,
                 [&] {
                     ASSERT_EQ(imodClasses::ResetProgramClassPrices(other, vb::Currency(120 + 10 * round),
                                                                   0, 2),
                               1);
                 },
                 QStringLiteral("re-pricing"));
    }
    EXPECT_GE(run->check(), 100);
}

// The copy of a program with its students: the program, its classes and the mark of an
// unfinished copy come in one transaction, the students a group of classes at a time. After
// a cut the copy is absent, or there with all its classes (unfinished and marked so, or
// whole).
TEST_F(PowerCutTest, AProgramCopyIsAbsentWholeOrMarkedUnfinishedAfterACut)
{
    const auto copied = [] {
        return view(QStringLiteral(
            "SELECT (SELECT Count(*) FROM Programs WHERE Program = 'Copy'), (SELECT Count(*) FROM "
            "Classes INNER JOIN Programs ON Classes.ProgramID = Programs.ProgramID WHERE "
            "Programs.Program = 'Copy'), (SELECT Count(*) FROM (Bookings INNER JOIN Classes ON "
            "Bookings.ClassID = Classes.ClassID) INNER JOIN Programs ON Classes.ProgramID = "
            "Programs.ProgramID WHERE Programs.Program = 'Copy')"));
    };
    auto run = under(80);
    run->act(QStringLiteral("the program copy"),
             [&copied] {
                 const QString now = copied();
                 if (now == QStringLiteral("0|0|0"))
                     return Presence::Absent;
                 if (now == QStringLiteral("1|3|9"))
                     return Presence::Whole;
                 // Classes all there, the students not yet: an unfinished copy, offered to
                 // be finished.
                 if (now.startsWith(QStringLiteral("1|3|")) &&
                     !programcopy::UnfinishedCopies().isEmpty())
                     return Presence::Absent;
                 return Presence::Partial;
             },
             [&] {
                 const programcopy::Entries entries{
                     QStringLiteral("Copy"),  QStringLiteral("4/05/2026"), QStringLiteral("10/07/2026"),
                     QStringLiteral("10"),    QStringLiteral("$150.00"),  QStringLiteral("$15.00")};
                 const programcopy::CopyOutcome outcome =
                     programcopy::CopyProgram(program, entries, true, false, {}, 1);
                 ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
                     << qPrintable(outcome.error.description);
             });
    EXPECT_EQ(copied(), QStringLiteral("1|3|9"));
    EXPECT_GE(run->check(), 50);
}

// The reset of a program's charge mode, a group of classes a transaction: after a cut its
// classes and their students' charges are as before it or as after it, or the reset is
// marked unfinished and finishing it brings them to what the whole reset made of them.
TEST_F(PowerCutTest, AChargeModeResetIsWholeAbsentOrFinishedWholeAfterACut)
{
    const QDateTime firstMonday(QDate(2026, 2, 2), QTime(16, 30));
    for (int b = 0; b < bookings.size(); ++b)
        imodEnrolments::MarkAttendanceOnDate(bookings[b], students[b],
                                             firstMonday.addDays(7 * (b % 3)),
                                             b % 2 == 0 ? imodEnrolments::AttendanceStatus::Attended
                                                        : QStringLiteral("DNA"),
                                             QStringLiteral("Confirmed"));
    const auto reset = [this] {
        return view(QStringLiteral(
                        "SELECT C.ClassID, C.AttendChargeOn, C.Cost, C.ChargePerSession, (SELECT "
                        "Sum(P.ChargeAmount) FROM Payments AS P INNER JOIN Bookings AS B ON "
                        "P.BookingID = B.BookingID WHERE B.ClassID = C.ClassID) FROM Classes AS C "
                        "WHERE C.ProgramID = %1 ORDER BY C.ClassID")
                        .arg(program)) +
               QStringLiteral("\nmarks ") +
               view(QStringLiteral("SELECT Count(*) FROM ModeReset"));
    };
    const QString before = reset();
    QString after;
    auto run = under(80);
    run->act(QStringLiteral("the charge-mode reset"),
             [&] {
                 if (!programrules::UnfinishedModeResets().isEmpty()) {
                     programrules::FinishModeReset(program, 1);
                     return reset() == after ? Presence::Absent : Presence::Partial;
                 }
                 const QString now = reset();
                 return now == after    ? Presence::Whole
                        : now == before ? Presence::Absent
                                        : Presence::Partial;
             },
             [&] {
                 programrules::ResetClassChargeMode(program, QStringLiteral("Attendance"), 1);
                 after = reset();
             });
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.endsWith(QStringLiteral("marks 0")));
    EXPECT_GE(run->check(), 50);
}

// A restore over the data file in use, then a save on it: after a cut the file holds the
// backup's content or what it held before, never a mix, and once the restore is said done
// it holds the backup's.
TEST_F(PowerCutTest, ARestoreIsWholeOrAbsentAfterACut)
{
    const QString backup = dir.file(QStringLiteral("backup.mdb"));
    shell::CopyDataFile(dataFile, backup);
    ovix::test::Exec(QStringLiteral("INSERT INTO Students ([First Name], [Last Name]) VALUES "
                                    "('After', 'Backup')"));
    ovix::test::Exec(QStringLiteral("UPDATE Classes SET Cost = 99"));
    auto run = under(60);
    run->act(QStringLiteral("the restore"),
             QStringLiteral("SELECT (SELECT Count(*) FROM Students WHERE [Last Name] = 'Backup'), "
                            "(SELECT Count(*) FROM Classes WHERE Cost = 99), (SELECT Count(*) "
                            "FROM Students)"),
             [&] {
                 // The restore window leaves the file first.
                 Global::DropDbConnection();
                 shell::RestoreDataFile(backup, dataFile);
                 Global::DbConnection().open(jet::connectionStringFor(dataFile));
             });
    run->act(QStringLiteral("a save after the restore"),
             QStringLiteral("SELECT Postcode FROM Students WHERE StudentID = %1").arg(students[0]),
             [&] {
                 ovix::test::Exec(QStringLiteral("UPDATE Students SET Postcode = '6000' WHERE "
                                                 "StudentID = %1")
                                      .arg(students[0]));
             });
    EXPECT_GE(run->check(), 40);
}

// A backup of the file in use between two saves, as the backup window makes it: the file it
// reads stays whole, and both saves outlive a cut.
TEST_F(PowerCutTest, SavesBesideABackupOutliveACut)
{
    const QString backup = dir.file(QStringLiteral("backup.mdb"));
    auto run = under(40);
    const auto save = [&](int round) {
        run->act(QStringLiteral("a save %1").arg(round),
                 QStringLiteral("SELECT Postcode FROM Students WHERE StudentID = %1").arg(students[round]),
                 [&] {
                     ovix::test::Exec(QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE "
                                                     "StudentID = %2")
                                          .arg(7000 + round)
                                          .arg(students[round]));
                 });
    };
    save(0);
    run->act(QStringLiteral("the backup"), [] { return Presence::Whole; },
             [&] { shell::CopyDataFile(dataFile, backup); });
    save(1);
    EXPECT_GE(run->check(), 30);
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
}

// A backup said done is on the disk after a cut, whole, with the save before it; under way,
// it is absent or whole: the folder is synced once the copy takes its name, or a cut could
// take the name back, and the copy with it.
TEST_F(PowerCutTest, ABackupSaidDoneOutlivesACut)
{
    const QString backup = dir.file(QStringLiteral("backup.mdb"));
    auto run = under(60);
    run->act(QStringLiteral("a save"),
             QStringLiteral("SELECT Postcode FROM Students WHERE StudentID = %1").arg(students[0]),
             [&] {
                 ovix::test::Exec(QStringLiteral("UPDATE Students SET Postcode = '7100' WHERE "
                                                 "StudentID = %1")
                                      .arg(students[0]));
             });
    // The copy on the cut's disk, beside its data file.
    const QString copy = dir.file(QStringLiteral("cut/backup.mdb"));
    run->act(QStringLiteral("the backup"),
             [&] {
                 if (!QFileInfo::exists(copy))
                     return Presence::Absent;
                 try {
                     jet::Connection read(jet::connectionStringFor(copy));
                     read.open();
                     jet::Recordset rs(read, QStringLiteral("SELECT Postcode FROM Students WHERE "
                                                            "StudentID = %1")
                                                 .arg(students[0]));
                     return !rs.eof() && rs.value(0).toString() == QLatin1String("7100")
                                ? Presence::Whole
                                : Presence::Partial;
                 } catch (const std::exception &) {
                     return Presence::Partial;
                 }
             },
             [&] { shell::CopyDataFile(dataFile, backup); });
    EXPECT_GE(run->check(), 30);
}

// The upgrade of a file an older version of the program left, cut anywhere: the next open
// brings it to exactly what an upgrade never cut gives.
TEST_F(PowerCutTest, AnUpgradeCutAnywhereEndsAsAnUnbrokenOne)
{
    Global::DropDbConnection();
    const QString old = dir.file(QStringLiteral("old.mdb")), clean = dir.file(QStringLiteral("clean.mdb"));
    sqlite3 *made = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(old).constData(), &made), SQLITE_OK);
    sqlite3_exec(made, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    sqlite3_close(made);
    const auto verified = [](const QString &file) {
        Global::CurrentDataFile = QFileInfo(file).fileName();
        Global::DbConnection().open(jet::connectionStringFor(file));
        ui::DialogScript quiet(ui::DialogScript::Mode::Record);
        const int result = imodData::VerifyDatabase();
        Global::DropDbConnection();
        return result;
    };
    Global::DbConnection().open(jet::connectionStringFor(old));
    ovix::test::FillOldDataFile();
    Global::DropDbConnection();
    ASSERT_TRUE(QFile::copy(old, clean));
    ASSERT_EQ(verified(clean), 0);
    const QString upgraded = ovix::test::DumpDataFile(clean);

    auto run = under(40, old);
    run->act(QStringLiteral("the upgrade"), [] { return Presence::Whole; },
             [&] {
                 ui::DialogScript quiet(ui::DialogScript::Mode::Record);
                 ASSERT_EQ(imodData::VerifyDatabase(), 0);
             });
    EXPECT_GE(run->check([&](const QString &file, const PowerCut::Disk &) {
                  EXPECT_EQ(ovix::test::FirstDifference(ovix::test::DumpDataFile(file), upgraded), "");
              }),
              30);
}

// The model itself, under SQLite alone: thirty commits of a row each, cut at four hundred
// steps of a seed of its own (the same figures at every run: 0 and 0 with FULL, 1 file
// damaged and 6 commits undone with NORMAL). Syncing the journal's emptying (FULL)
// leaves no file damaged and no commit undone; leaving it to the disk (NORMAL) does both,
// as a power cut does.
TEST(PowerCutModel, FindsWhatAnUnsyncedEmptyingOfTheJournalLoses)
{
    const struct
    {
        const char *synchronous;
        bool harmed;
    } cases[] = {{"FULL", false}, {"NORMAL", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.synchronous);
        ovix::test::TempDir dir;
        const QString path = dir.file(QStringLiteral("plain.db"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::vector<PowerCut::Disk> disks;
        {
            PowerCut model(path, 1, 400);
            ovix::test::UnderPowerCut over(model);
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            sqlite3_exec(db,
                         QStringLiteral("PRAGMA journal_mode = TRUNCATE; PRAGMA synchronous = %1")
                             .arg(QLatin1String(c.synchronous))
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
            for (int n = 1; n <= 30; ++n) {
                model.begin(QString::number(n));
                ASSERT_EQ(sqlite3_exec(db,
                                       QStringLiteral("INSERT INTO t VALUES (%1, '%2')")
                                           .arg(n)
                                           .arg(QString(500, QLatin1Char(char('a' + n))))
                                           .toUtf8()
                                           .constData(),
                                       nullptr, nullptr, nullptr),
                          SQLITE_OK);
                model.done();
            }
            sqlite3_close(db);
            model.cutNow();
            disks = model.disks();
        }
        ASSERT_GE(disks.size(), size_t(400));
        int damaged = 0, undone = 0;
        const QString folder = dir.file(QStringLiteral("cut"));
        // Opened over a model that watches another folder: their syncs cost no time.
        PowerCut quick(dir.file(QStringLiteral("elsewhere/none")), 1, 1);
        ovix::test::UnderPowerCut over(quick);
        for (const PowerCut::Disk &disk : disks) {
            ASSERT_TRUE(PowerCut::writeOut(disk, folder));
            ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + QStringLiteral("/plain.db")).constData(),
                                   &db),
                      SQLITE_OK);
            char **rows = nullptr;
            int rowCount = 0, columns = 0;
            const bool whole =
                sqlite3_get_table(db, "PRAGMA integrity_check", &rows, &rowCount, &columns,
                                  nullptr) == SQLITE_OK &&
                rowCount == 1 && qstrcmp(rows[1], "ok") == 0;
            sqlite3_free_table(rows);
            sqlite3_stmt *count = nullptr;
            int kept = -1;
            if (whole && sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr) ==
                             SQLITE_OK &&
                sqlite3_step(count) == SQLITE_ROW)
                kept = sqlite3_column_int(count, 0);
            sqlite3_finalize(count);
            sqlite3_close(db);
            damaged += whole ? 0 : 1;
            undone += whole && kept < disk.told ? 1 : 0;
        }
        EXPECT_EQ(damaged + undone > 0, c.harmed) << damaged << " damaged, " << undone << " undone";
    }
}

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file of a disk: its bytes, or nothing when the disk has no file of that name.
std::optional<QByteArray> onDisk(const PowerCut::Disk &disk, const QString &name)
{
    const auto found = disk.files.find(name);
    return found == disk.files.end() ? std::nullopt : std::optional<QByteArray>(found->second);
}

std::string cutAt(const PowerCut &model, const PowerCut::Disk &disk)
{
    return QStringLiteral("seed %1 (OVIXIAN_POWERCUT_SEED), cut at step %2 of %3, %4")
        .arg(model.seed())
        .arg(disk.step)
        .arg(model.steps())
        .arg(disk.told > 0 ? QStringLiteral("after it was said done")
                           : QStringLiteral("while under way"))
        .toStdString();
}

} // namespace

// New Data File over an existing data file and under a new name, cut at any moment: the file
// at the name is always whole (the old one or the new one, never a part, never no file where
// one was), and the new one is there once it is said made; so is each support file copied
// beside it, while one that was there already stays as it was.
TEST(PowerCutFiles, NewDataFileIsWholeAtItsNameAfterAnyCut)
{
    const struct
    {
        const char *way;
        bool existing;
    } ways[] = {{"over an existing file", true}, {"under a new name", false}};
    // Each seed a run of its own: the few steps between a change of the folder and its sync
    // are cut several times over.
    for (int run = 0; run < 8; ++run)
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        ovix::test::TempDir dir;
        const QString supply = dir.file(QStringLiteral("app"));
        const QString templateFile = supply + QStringLiteral("/new.md_");
        QDir().mkpath(supply);
        imodStructure::CreateTemplate(templateFile);
        std::map<QString, QByteArray> support;
        for (const QString &name : shell::SupportFileNames()) {
            const QByteArray bytes = QByteArray(3000, 's') + name.toUtf8();
            writeBytes(supply + QLatin1Char('/') + name, bytes);
            support[name == QStringLiteral("detailsdeclaration.txt")
                        ? QStringLiteral("DetailsDeclaration.txt")
                        : name] = bytes;
        }
        const QString chosen = dir.file(QStringLiteral("data/centre.mdb"));
        QDir().mkpath(QFileInfo(chosen).absolutePath());
        QByteArray old;
        if (way.existing) {
            imodStructure::CreateTemplate(chosen);
            jet::Connection db(jet::connectionStringFor(chosen));
            db.open();
            db.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Old Centre'"));
            db.close();
            old = bytesOf(chosen);
        }
        // A support file the folder holds already stays.
        const QByteArray kept = "the centre's own logo";
        writeBytes(dir.file(QStringLiteral("data/barlogo.bmp")), kept);
        support[QStringLiteral("barlogo.bmp")] = kept;
        const QByteArray made = bytesOf(templateFile);

        PowerCut model(chosen, seedOfRun() + quint64(run), 300);
        {
            ovix::test::UnderPowerCut over(model);
            model.begin(QStringLiteral("New Data File"));
            shell::CreateDataFile(templateFile, chosen, supply);
            model.done();
            model.cutNow();
        }
        const std::vector<PowerCut::Disk> disks = model.disks();
        ASSERT_GE(disks.size(), 10u);
        for (const PowerCut::Disk &disk : disks) {
            SCOPED_TRACE(cutAt(model, disk));
            const bool told = disk.told > 0;
            const std::optional<QByteArray> file = onDisk(disk, QStringLiteral("centre.mdb"));
            if (told || way.existing) {
                ASSERT_TRUE(file.has_value()) << "no data file at its name";
            }
            if (file) {
                EXPECT_TRUE(*file == made || (!told && way.existing && *file == old))
                    << "the data file at its name is neither the old one nor the new one whole";
            }
            for (const auto &[name, bytes] : support) {
                const std::optional<QByteArray> copy = onDisk(disk, name);
                if (told) {
                    EXPECT_TRUE(copy.has_value()) << qPrintable(name) << " missing";
                }
                if (copy) {
                    EXPECT_TRUE(*copy == bytes) << qPrintable(name) << " not whole";
                }
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// The files the program replaces in place beside the data file and in the application data
// folder (the declaration, the per-machine data path file): after a cut at any moment of a
// replacement the file is the old text or the new one, whole, and the new one once said done.
TEST(PowerCutFiles, AFileReplacedInPlaceIsTheOldOrTheNewWhole)
{
    const QString savedFolder = Global::CentreSettings().DataFilesDirectory();
    const auto restore = qScopeGuard(
        [&] { Global::CentreSettings().setDataFilesDirectory(savedFolder); });
    const struct
    {
        const char *file;
        const char *name;
        std::function<void(const QString &folder, const QString &text)> write;
    } files[] = {
        {"the declaration", "DetailsDeclaration.txt",
         [](const QString &folder, const QString &text) {
             Global::CentreSettings().setDataFilesDirectory(folder);
             Module2::WriteDeclarationFile(text);
         }},
        {"the data path file", "DataPath.txt",
         [](const QString &folder, const QString &text) {
             shell::WriteTextLinesAnew(folder + QStringLiteral("/DataPath.txt"),
                                       text.split(QLatin1Char('\n')));
         }},
    };
    for (int run = 0; run < 8; ++run)
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        ovix::test::TempDir dir;
        const QString folder = dir.file(QStringLiteral("data"));
        const QString path = folder + QLatin1Char('/') + QLatin1String(f.name);
        QDir().mkpath(folder);
        const QString first = QString(2000, QLatin1Char('a')) + QStringLiteral("\nfirst");
        const QString second = QString(9000, QLatin1Char('b')) + QStringLiteral("\nsecond");
        f.write(folder, first);
        const QByteArray before = bytesOf(path);
        ASSERT_FALSE(before.isEmpty());
        PowerCut model(path, seedOfRun() + quint64(run), 200);
        {
            ovix::test::UnderPowerCut over(model);
            model.begin(QStringLiteral("replace"));
            f.write(folder, second);
            model.done();
            model.cutNow();
        }
        const QByteArray after = bytesOf(path);
        ASSERT_NE(after, before);
        ASSERT_GE(model.disks().size(), 5u);
        for (const PowerCut::Disk &disk : model.disks()) {
            SCOPED_TRACE(cutAt(model, disk));
            const std::optional<QByteArray> file = onDisk(disk, QLatin1String(f.name));
            ASSERT_TRUE(file.has_value()) << "no file at its name";
            EXPECT_TRUE(*file == after || (disk.told == 0 && *file == before))
                << "neither the old nor the new file whole";
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// A file the program installs when missing (the Help menu's guide), cut at any moment: no
// guide, or the whole guide; never one cut short, which would be shown broken from then on.
TEST(PowerCutFiles, AnInstalledGuideIsWholeOrAbsentAfterACut)
{
    QFile resource(QStringLiteral(":/shell/Ovix_Manual.pdf"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray guide = resource.readAll();
    for (int run = 0; run < 8; ++run) {
        ovix::test::TempDir dir;
        const QString home = dir.file(QStringLiteral("home"));
        QDir().mkpath(home);
        EnvGuard homeGuard("OVIXIAN_HOME", home.toUtf8());
        PowerCut model(home + QStringLiteral("/Ovix_Manual.pdf"), seedOfRun() + quint64(run), 200);
        {
            ovix::test::UnderPowerCut over(model);
            model.begin(QStringLiteral("install"));
            frmParent::UserGuidePath();
            model.done();
            model.cutNow();
        }
        ASSERT_GE(model.disks().size(), 3u);
        for (const PowerCut::Disk &disk : model.disks()) {
            SCOPED_TRACE(cutAt(model, disk));
            const std::optional<QByteArray> file = onDisk(disk, QStringLiteral("Ovix_Manual.pdf"));
            if (disk.told > 0) {
                ASSERT_TRUE(file.has_value()) << "no guide once it was installed";
            }
            if (file) {
                EXPECT_TRUE(*file == guide) << "a guide cut short, " << file->size() << " bytes";
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}
