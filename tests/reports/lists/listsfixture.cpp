/*
 * Fills a test database with programs, classes, students and bookings, then runs list reports
 * against it and reduces their HTML to short lines a test can compare. SetUp stores ids under
 * readable names in classIds and bookingIds. A test then calls page, which has setUpRun turn its
 * options into a ReportRun, runs the report and returns the file's lines. outline uses bookingIds
 * in reverse to turn the ids on those lines back into names, so bookings made through the booking
 * helper are the ones it can name. expectFailingRuns takes the other path, through the option
 * windows, and checks what a failed run leaves behind.
 */
#include "listsfixture.h"

#include "core/sqlquote.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "reports/lists/register.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/reportrun.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

void ListsTest::SetUp()
{
    ReportRunTest::SetUp();
    reports::RegisterListReports();
    addIncomeAccount();

    // Term 2 is created before Term 1 although it starts later, so creation order and start date
    // order disagree and a list sorted by the wrong one shows it.
    term2 = program(QStringLiteral("Term 2"), QDate(2026, 4, 20));
    term1 = program(QStringLiteral("Term 1"), QDate(2026, 2, 2));
    ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Coach"));
    tba = addInstructor(QStringLiteral("Instructor"), QStringLiteral("TBA"));
    // The surname holds an apostrophe and double quotes, so it tests quoting both in SQL and in
    // the page.
    bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("O'Neil \"Jr\""));

    // A programId of 0 stands for term1, so only a class in another program has to name one. An
    // empty instructor list leaves the class with no link rows.
    const auto cls = [this](const QString &level, const QString &day, int hour, int minute,
                            QList<qint32> instructors, qint32 programId = 0, int max = 10) {
        const qint32 id = addClass(programId ? programId : term1, level, day, hour, minute,
                                   vb::Currency(100), max);
        for (qint32 instructor : instructors)
            linkInstructor(id, instructor);
        // Level 1 exists in both programs. The suffix keeps the second, "Level 1/2", from
        // replacing the first in the map.
        classIds.insert(level + (programId == term2 ? QStringLiteral("/2") : QString()), id);
        return id;
    };
    const qint32 mon930 = cls(QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 30, {ann});
    const qint32 mon800 =
        cls(QStringLiteral("Level 2"), QStringLiteral("Monday"), 8, 0, {tba, bob});
    const qint32 tue = cls(QStringLiteral("Level 3"), QStringLiteral("Tuesday"), 16, 0, {tba});
    const qint32 noInstructor = cls(QStringLiteral("Level 4"), QStringLiteral("Monday"), 11, 0, {});
    const qint32 noDay = cls(QStringLiteral("Level 5"), QStringLiteral("Someday"), 12, 0, {ann});
    // Fortnight copies Tuesday's Sequence, so two day names tie in day order and sorting by
    // Sequence alone can't separate them. The SELECT inserts nothing if Days has no Tuesday row.
    exec(QStringLiteral("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, RunThu, RunFri, "
                        "RunSat, RunSun, Sequence) SELECT 'Fortnight', 0, 1, 0, 0, 0, 0, 0, "
                        "Sequence FROM Days WHERE DayName = 'Tuesday'"));
    const qint32 shared = cls(QStringLiteral("Level 6"), QStringLiteral("Fortnight"), 12, 0, {ann});
    const qint32 waitOnly =
        cls(QStringLiteral("Level 7"), QStringLiteral("Wednesday"), 10, 0, {ann});
    // A maximum of 1 against the two Confirmed bookings made below, amyO and benO, puts this class
    // over its limit.
    const qint32 over =
        cls(QStringLiteral("Level 8"), QStringLiteral("Thursday"), 10, 0, {ann}, term1, 1);
    const qint32 t2mon =
        cls(QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 30, {ann}, term2);

    // Passports: 1 held, 2 out, 0 none, 3 none of the four (the file holds no Null).
    amy = student(QStringLiteral("Amy"), QStringLiteral("Able"), 1, QStringLiteral("Nut allergy"));
    ben = student(QStringLiteral("Ben"), QStringLiteral("Brown"), 2, QString(),
                  QStringLiteral("Pays late"));
    cat = student(QStringLiteral("Cat"), QStringLiteral("Cole"), 0);
    dan = student(QStringLiteral("Dan"), QStringLiteral("Dee"), 0);
    eve = student(QStringLiteral("Eve"), QStringLiteral("Ezra"), 3);
    nul = student(QStringLiteral("Nil"), QStringLiteral("Nobody"), 1);
    // Missing values: a first name, and notes that are Null rather than empty.
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null, Notes = Null, InternalNotes = "
                        "Null WHERE StudentID IN (%1, %2)")
             .arg(nul)
             .arg(eve));
    // The update above cleared both first names. Putting Eve's back leaves her with Null notes
    // only, while nul keeps a Null first name as well.
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Eve' WHERE StudentID = %1").arg(eve));
    // Markup, an ampersand, a non-ASCII letter and a line break inside the data show whether a
    // report escapes text before writing it into HTML.
    zoe = student(QStringLiteral("<i>Zoë</i>"), QStringLiteral("& Co"), 2,
                  QStringLiteral("<b>Epi-pen</b>\r\nin bag"));
    exec(QStringLiteral("UPDATE Students SET [Parents Name] = 'Pat Able', [Home Phone] = '5550 "
                        "1000', [Work Phone] = '5550 2000', [Mobile Phone] = '0400 000 001' "
                        "WHERE StudentID = %1")
             .arg(amy));

    // Monday 09:30: one booking of each status.
    ledger(booking(QStringLiteral("amyC"), mon930, amy, QStringLiteral("Confirmed")), "100", "60");
    booking(QStringLiteral("benT"), mon930, ben, QStringLiteral("Tentative"));
    ledger(booking(QStringLiteral("catW"), mon930, cat, QStringLiteral("Waiting")), "0", "40");
    booking(QStringLiteral("danX"), mon930, dan, QStringLiteral("Cancelled"));
    ledger(booking(QStringLiteral("eveN"), mon930, eve, QStringLiteral("No Show")), "12345.5", "0");
    addAttend(booking(QStringLiteral("nulC"), mon930, nul, QStringLiteral("Confirmed")), 1,
              QStringLiteral("DNA"));
    // Cat and Dan already have bookings in this class under other statuses, so a student can
    // appear twice here and rows must be told apart by booking id. The two Catch Up rows differ in
    // session number, 3 and 0.
    booking(QStringLiteral("catU3"), mon930, cat, QStringLiteral("Catch Up"), 3);
    booking(QStringLiteral("danU0"), mon930, dan, QStringLiteral("Catch Up"), 0);
    booking(QStringLiteral("amyM"), mon930, amy, QStringLiteral("Moved"));
    exec(QStringLiteral("UPDATE Bookings SET Notes = 'Bring <cap>' WHERE BookingID = %1")
             .arg(bookingIds.value(QStringLiteral("benT"))));
    exec(QStringLiteral("UPDATE Bookings SET Notes = 'Needs a noodle' WHERE BookingID = %1")
             .arg(bookingIds.value(QStringLiteral("nulC"))));
    // Monday 08:00: a booking note alone brings no class into the alert lists.
    booking(QStringLiteral("eveC"), mon800, eve, QStringLiteral("Confirmed"));
    booking(QStringLiteral("danT"), mon800, dan, QStringLiteral("Tentative"));
    exec(QStringLiteral("UPDATE Bookings SET Notes = 'Late pick-up' WHERE BookingID = %1")
             .arg(bookingIds.value(QStringLiteral("danT"))));
    booking(QStringLiteral("zoeC"), tue, zoe, QStringLiteral("Confirmed"));
    booking(QStringLiteral("amy4"), noInstructor, amy, QStringLiteral("Confirmed"));
    booking(QStringLiteral("ben5"), noDay, ben, QStringLiteral("Confirmed"));
    booking(QStringLiteral("cat6"), shared, cat, QStringLiteral("Confirmed"));
    // Both bookings of this class are Waiting, so a report that leaves out waiting students has
    // nobody to list for it.
    booking(QStringLiteral("danW"), waitOnly, dan, QStringLiteral("Waiting"));
    booking(QStringLiteral("benW"), waitOnly, ben, QStringLiteral("Waiting"));
    booking(QStringLiteral("amyO"), over, amy, QStringLiteral("Confirmed"));
    booking(QStringLiteral("benO"), over, ben, QStringLiteral("Confirmed"));
    addAttend(booking(QStringLiteral("catC"), t2mon, cat, QStringLiteral("Confirmed")), 2,
              QStringLiteral("Attended"));
}

qint32 ListsTest::program(const QString &name, const QDate &start)
{
    const qint32 id = addProgram(name);
    exec(QStringLiteral("UPDATE Programs SET StartDate = %1 WHERE ProgramID = %2")
             .arg(Global::SqlDate(start))
             .arg(id));
    return id;
}

// The statement has no quotes around its markers, so the Sql helpers must supply complete
// literals. The three values go in with one arg call, which keeps a marker inside one from being
// filled by another. The id then takes the lowest marker left, %4, as long as the notes contain
// none themselves.
qint32 ListsTest::student(const QString &first, const QString &last, const QVariant &issued,
                          const QString &notes, const QString &internal)
{
    const qint32 id = addStudent(first, last);
    exec(QStringLiteral("UPDATE Students SET Issued = %1, Notes = %2, InternalNotes = %3 WHERE "
                        "StudentID = %4")
             .arg(Global::SqlValue(issued), Global::SqlText(notes), Global::SqlText(internal))
             .arg(id));
    return id;
}

// Names must be unique within a test: a repeated name replaces the earlier id in bookingIds, and
// outline would then show the earlier booking as a bare number.
qint32 ListsTest::booking(const QString &name, qint32 classId, qint32 studentId,
                          const QString &status, int session)
{
    const qint32 id = addBooking(classId, studentId, status);
    exec(QStringLiteral("UPDATE Bookings SET SessionNo = %1 WHERE BookingID = %2")
             .arg(session)
             .arg(id));
    bookingIds.insert(name, id);
    return id;
}

// Charge and amount are pasted into the SQL as written, without quotes, so they must be plain
// numbers such as "12345.5".
void ListsTest::ledger(qint32 bookingId, const char *charge, const char *amount)
{
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, "
                        "DiscountAmount, DiscountGST, Banked) VALUES (%1, 0, 'C', %2, %3, 0, 0, 0)")
             .arg(bookingId)
             .arg(QLatin1String(charge), QLatin1String(amount)));
}

// Needs a void return type because ASSERT_EQ leaves the function on failure. InstructorLink stays
// dropped afterwards, so later steps of the same test can't link instructors or run reports that
// read the table.
void ListsTest::expectFailingRuns(const QStringList &titles)
{
    QList<frmReportOpt *> windows;
    for (const QString &title : titles) {
        windows << options(title);
        windows.last()->showForm();
    }
    // The windows have filled their lists; the walk's statements need the links.
    runSqlite("DROP TABLE InstructorLink;");
    for (frmReportOpt *w : windows) {
        SCOPED_TRACE(qPrintable(w->windowTitle()));
        // The answer is queued before the click so that the error box finds it waiting.
        script->answer(ui::vbOK);
        w->Command1->click();
        beginRun(w);
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown()[0].text.startsWith("The report could not be created. (Err#"));
        EXPECT_TRUE(QDir(dir.path()).entryList({"temp*.htm"}, QDir::Files).isEmpty());
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
        w->unload();
        // Destroys the old script before the new one is constructed; assigning directly would
        // build the new one while the old still existed. A new script also restarts the count of
        // shown boxes, which the next window expects to be exactly 1.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// An empty option means no restriction: its flag is false and its filter entry is the wildcard.
// With only day set to "Monday", the filter becomes "%", "Monday", "%", "%".
void ListsTest::setUpRun(reports::ReportRun &run, const QString &title, const Options &options)
{
    run.title = title;
    // SetUp makes 20 bookings, so with seen empty the name is temp20.htm. page adds to seen after
    // this call, which moves its next run to another file; calling setUpRun twice without that
    // gives the same name.
    run.tempFile = dir.file(QStringLiteral("temp%1.htm").arg(bookingIds.size() + seen.size()));
    run.optProgram = !options.program.isEmpty();
    run.optDay = !options.day.isEmpty();
    run.optInstructor = !options.instructor.isEmpty();
    run.cboProgram = options.program;
    run.cboDay = options.day;
    run.cboInstructor = options.instructor;
    run.filter = {run.optProgram ? options.program : QStringLiteral("%"),
                  run.optDay ? options.day : QStringLiteral("%"),
                  run.optInstructor ? options.instructor : QStringLiteral("%"),
                  QStringLiteral("%")};
    run.showTba = options.showTba;
}

QStringList ListsTest::page(const QString &title, const Options &options)
{
    reports::ReportRun run;
    setUpRun(run, title, options);
    seen << SeenRun();
    // Boxes shown earlier in the test stay in the script, so the run is judged by whether the
    // count grows, not by its being zero.
    const int shownBefore = script->shown().size();
    reports::RunReport(run);
    EXPECT_EQ(script->shown().size(), shownBefore)
        << qPrintable(script->shown().isEmpty() ? QString() : script->shown().last().text);
    EXPECT_TRUE(run.handedOff());
    QByteArray bytes = readBytes(run.tempFile);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the UTF-8 byte order mark checked above.
    QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Dropping the final line break keeps split from returning an extra empty line: "a\r\nb\r\n"
    // gives "a" and "b".
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Tags each line it recognises: P for a large heading, C for a class, B for a booking and L for
// other text inside a class list. Lines that fit none of these are dropped. The order of the tests
// matters, since the L case takes whatever is left while a class list is open.
QStringList ListsTest::outline(const QStringList &lines) const
{
    // Captures what follows the time, so "<b>Monday 09:30 AM Level 1</b>" yields "Level 1".
    static const QRegularExpression caption(
        QStringLiteral("<b>(?:<b>)?[^<]* \\d\\d:\\d\\d [AP]M (.*?)</b>"));
    static const QRegularExpression cell(QStringLiteral("<font size='2'>(.*)&nbsp;</font></td>$"));
    QHash<QString, QString> names;
    // Turns the map round to look up by id text: if benT has id 7, a cell holding 7 comes out as
    // "B:benT".
    for (auto it = bookingIds.cbegin(); it != bookingIds.cend(); ++it)
        names.insert(QString::number(it.value()), it.key());
    QStringList out;
    bool inClassList = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The opening tag is 15 characters long and the closing markup is taken to be 11, so a
        // heading line needs at least 26.
        if (line.startsWith(QLatin1String("<font size='4'>"))) {
            out << QStringLiteral("P:") + line.mid(15).chopped(11);
        } else if (line.contains(
                       QLatin1String("bgcolor='#C0C0C0' align='center'><font size='2'><b>")) ||
                   line.contains(QLatin1String("bgcolor='#C0C0C0' class='g'><b>")) ||
                   (line.startsWith(QLatin1String("<b>")) &&
                    line.contains(QLatin1String("</b><br><b>Instructor: </b>")))) {
            const QRegularExpressionMatch m = caption.match(line);
            // A caption that doesn't match is kept whole, so an unexpected layout shows up in the
            // comparison instead of vanishing.
            out << QStringLiteral("C:") + (m.hasMatch() ? m.captured(1) : line);
            // Only the caption form that starts with a bold tag opens a class list. A caption of
            // either table form closes one that is still open.
            inClassList = line.startsWith(QLatin1String("<b>"));
        } else if (line == QLatin1String("<tr>") && i + 1 < lines.size() &&
                   lines[i + 1].startsWith(QLatin1String("<td align='center'")) &&
                   !lines[i + 1].contains(QLatin1String("bgcolor"))) {
            // The row's first cell is on the next line; coloured cells were ruled out above. An id
            // missing from the map stays as its raw text.
            const QString id = cell.match(lines[i + 1]).captured(1);
            out << QStringLiteral("B:") + names.value(id, id);
        } else if (line.startsWith(QLatin1String("<tr><td class='c'>")) ||
                   line.startsWith(QLatin1String("<tr><td class='b'>"))) {
            // A row on one line, its first cell the key.
            const QString id = line.mid(18, line.indexOf(QLatin1String("&nbsp;</td>")) - 18);
            out << QStringLiteral("B:") + names.value(id, id);
        } else if (inClassList && line == QLatin1String("<br><br>")) {
            // The double break ends the list and is not output itself.
            inClassList = false;
        } else if (inClassList) {
            out << QStringLiteral("L:") + line;
        }
    }
    return out;
}
