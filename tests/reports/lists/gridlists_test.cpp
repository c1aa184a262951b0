// The attendance grid class lists, the catch-up list and the class notes, on the lists'
// timetable: the rows each class shows, the cells worked out here from the rows the
// test wrote, the frame of each page, escaping, and runs from the options window.
#include "listsfixture.h"

#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "enrolments/attendance.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "support/celllook.h"
#include "support/firstpart.h"
#include "support/restore.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/lists/classwalk.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTreeWidgetItemIterator>

namespace {

const QString GridTitle = QStringLiteral("Class List with Attendance Grid");
const QString BlankGridTitle = QStringLiteral("Class List with Blank Attendance Grid");
const QString CatchUpTitle = QStringLiteral("Catch-Up List");
const QString NotesTitle = QStringLiteral("Class Notes");
// A class's group header, written by class on its own line.
const QString ClassHeaderMark = QStringLiteral("bgcolor='#C0C0C0' class='g'><b>");
// The session cells: a session not the booking's, an empty box, a mark.
const QString OtherSession = QStringLiteral("<td class='s'>-</td>");
const QString BlankSession = QStringLiteral("<td class='s'>&nbsp;</td>");
QString markSession(const QString &label)
{
    return "<td class='m'>" + label + "</td>";
}

// The cells of a line, each from its "<td" on: a row's session cells share one line.
QStringList cellsOf(const QString &line)
{
    QStringList cells;
    for (qsizetype at = line.indexOf(QLatin1String("<td")); at >= 0;) {
        const qsizetype next = line.indexOf(QLatin1String("<td"), at + 1);
        cells << line.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    return cells;
}

// A class's spacer row, by class on its own line.
bool isSpacer(const QString &line)
{
    return line.startsWith(QLatin1String("<tr><td colspan='")) &&
           line.endsWith(QLatin1String("' class='x'>&nbsp;</td></tr>"));
}

int colspan(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("colspan='(\\d+)'"));
    return re.match(line).captured(1).toInt();
}

// One class block of a grid page: its header line, heads and booking rows (each row's
// cells), and the spacer that closes it.
struct GridBlock
{
    QString header;
    QStringList heads;
    QList<QStringList> rows;
    QString spacer;
};

QList<GridBlock> gridBlocks(const QStringList &lines)
{
    QList<GridBlock> blocks;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(ClassHeaderMark))
            continue;
        GridBlock block;
        block.header = lines[i];
        // The header, the heads' row, each booking's row and the spacer each on one line: a
        // class takes as many lines as it has bookings and three more, whatever its sessions.
        ++i;
        const bool headsOnOneLine = lines[i].startsWith("<tr>") && lines[i].endsWith("</tr>");
        EXPECT_TRUE(headsOnOneLine) << qPrintable(lines[i]);
        if (!headsOnOneLine)
            return blocks;
        block.heads = cellsOf(lines[i].chopped(5));
        for (++i; !isSpacer(lines[i]); ++i) {
            EXPECT_TRUE(lines[i].startsWith("<tr>") && lines[i].endsWith("</tr>"))
                << qPrintable(lines[i]);
            block.rows << cellsOf(lines[i].chopped(5));
        }
        block.spacer = lines[i];
        blocks << block;
    }
    return blocks;
}

QString sessionDate(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy")).toUpper();
}

} // namespace

class GridListsTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // Ages on the clock's day, 15 March 2026: 26 months, 7½ years, 18 years.
        exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2024-01-10# WHERE StudentID = %1")
                 .arg(amy));
        exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2018-08-01# WHERE StudentID = %1")
                 .arg(ben));
        exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2008-03-01# WHERE StudentID = %1")
                 .arg(dan));
        // The centre's own words, one of them with mark-up.
        GlobalSettings &settings = Global::CentreSettings();
        settings.setSettings(int(CentreSettingIds::Attended), QStringLiteral("Here & <now>"));
        settings.setSettings(int(CentreSettingIds::Sick), QStringLiteral("Unwell"));
        settings.setSettings(int(CentreSettingIds::Contacted), QStringLiteral("Rang"));
        const qint32 amyC = bookingIds.value(QStringLiteral("amyC"));
        addAttend(amyC, 1, QStringLiteral("Attended"));
        addAttend(amyC, 1, QStringLiteral("DNA")); // a second mark of the session
        addAttend(amyC, 2, QStringLiteral("Sick"));
        addAttend(amyC, 10, QStringLiteral("Absent"));
        const qint32 catU3 = bookingIds.value(QStringLiteral("catU3"));
        addAttend(catU3, 3, QStringLiteral("Other"));
        addAttend(catU3, 4, QStringLiteral("Attended")); // not its session
        // Marks outside the program's ten sessions, beside other bookings' unmarked ones.
        const qint32 nulC = bookingIds.value(QStringLiteral("nulC"));
        addAttend(nulC, 13, QStringLiteral("Sick"));
        addAttend(amyC, 0, QStringLiteral("Sick"));
        const qint32 level1 = classIds.value(QStringLiteral("Level 1"));
        booking(QStringLiteral("amyU12"), level1, amy, QStringLiteral("Catch Up"), 12);
        // A second Amy, booked last: the grid sorts by first name only.
        booking(QStringLiteral("amyA"), level1,
                student(QStringLiteral("Amy"), QStringLiteral("Aardvark"), 0),
                QStringLiteral("Confirmed"));
        // A booking without a session number is an ordinary one.
        exec(QStringLiteral("UPDATE Bookings SET SessionNo = Null WHERE BookingID = %1")
                 .arg(bookingIds.value(QStringLiteral("nulC"))));
    }

    // The catch-up list (or any date report) for the dates as typed.
    QStringList datedPage(const QString &title, const QString &fromText, const QString &toText)
    {
        reports::ReportRun run;
        run.title = title;
        run.tempFile = dir.file(QStringLiteral("dated%1.htm").arg(++m_dated));
        run.filter = {QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%"),
                      QStringLiteral("%")};
        run.fromText = fromText;
        run.toText = toText;
        EXPECT_TRUE(
            reports::DateRefusal(title, fromText, toText, &run.from, &run.to).isEmpty());
        const int shownBefore = script->shown().size();
        reports::RunReport(run);
        EXPECT_EQ(script->shown().size(), shownBefore);
        EXPECT_TRUE(run.handedOff());
        QString text = QString::fromUtf8(readBytes(run.tempFile).mid(3));
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // The catch-up page reduced to "P:" program headings, "C:" class headers, "B:" rows
    // (booking name, session, date) and "S" spacer rows.
    QStringList catchUpOutline(const QStringList &lines) const
    {
        static const QRegularExpression caption(QStringLiteral("\\d\\d:\\d\\d [AP]M (.*?)</b>"));
        QHash<QString, QString> names;
        for (auto it = bookingIds.cbegin(); it != bookingIds.cend(); ++it)
            names.insert(QString::number(it.value()), it.key());
        QStringList out;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (line.startsWith(QLatin1String("<font size='4'>")))
                out << QStringLiteral("P:") + line.mid(15).chopped(11);
            else if (line.contains(ClassHeaderMark))
                out << QStringLiteral("C:") + caption.match(line).captured(1);
            else if (isSpacer(line))
                out << QStringLiteral("S");
            else if (line.startsWith(QLatin1String("<tr><td class='c'>"))) {
                // A booking's row on one line: BKID, SID, AGE, NAME, SESSION, DATE.
                QStringList texts;
                for (const QString &c : cellsOf(line.chopped(5)))
                    texts << c.mid(c.indexOf(QLatin1Char('>')) + 1).chopped(11); // "&nbsp;</td>"
                out << QStringLiteral("B:%1 %2 %3")
                           .arg(names.value(texts.value(0)), texts.value(4), texts.value(5));
            }
        }
        return out;
    }

    // Catch-ups beside the fixture's (catU3 for session 3 and danU0 without a session in
    // Level 1): two for session 5 of Level 1, one in the class without instructor, two
    // in a "Mon/Wed" class, and sessionless ones in classes that have no other.
    void addCatchUps()
    {
        const qint32 level1 = classIds.value(QStringLiteral("Level 1"));
        booking(QStringLiteral("amyU5"), level1, amy, QStringLiteral("Catch Up"), 5);
        booking(QStringLiteral("benU5"), level1, ben, QStringLiteral("Catch Up"), 5);
        booking(QStringLiteral("amyU4"), classIds.value(QStringLiteral("Level 4")), amy,
                QStringLiteral("Catch Up"), 1);
        const qint32 monWed =
            addClass(term1, QStringLiteral("Level 9"), QStringLiteral("Mon/Wed"), 7, 0);
        linkInstructor(monWed, ann);
        booking(QStringLiteral("eveU3"), monWed, eve, QStringLiteral("Catch Up"), 3);
        booking(QStringLiteral("eveU4"), monWed, eve, QStringLiteral("Catch Up"), 4);
        booking(QStringLiteral("danZ"), classIds.value(QStringLiteral("Level 8")), dan,
                QStringLiteral("Catch Up"), 0);
        booking(QStringLiteral("danZ2"), classIds.value(QStringLiteral("Level 1/2")), dan,
                QStringLiteral("Catch Up"), 0);
    }

    // Lays out the page and the page written back in the cells' own mark-up.
    void cellsLookAsTheirOwnMarkUp(const QString &byClass, const QStringList &shown, int atLeast);

private:
    int m_dated = 0;
};

// Each class of the grid lists its tentative, confirmed and catch-up bookings by first
// name; the age, the alert and every session cell follow from the booking's own rows:
// a dash outside a catch-up's session, an empty box on the blank grid, else the label of
// the session's first mark as the one-booking look-up writes it. Two born in the clock's
// month of the same year, one before its day and one after, are 10 and 9.
TEST_F(GridListsTest, GridRowsFollowTheirBookings)
{
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2016-03-10# WHERE StudentID = %1")
             .arg(cat));
    exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2016-03-20# WHERE StudentID = %1")
             .arg(eve));
    const QStringList level1 = {"nulC", "amyC", "amyU12", "amyA", "benT", "catU3", "danU0"};
    const struct
    {
        QString header; // description and program
        QStringList bookings;
    } classes[] = {
        {"Level 2</b><br>Instructor: Instructor TBA and Bob O'Neil &quot;Jr&quot; "
         "&nbsp;&nbsp;&nbsp;Program: Term 1",
         {"danT", "eveC"}},
        {"Level 1</b><br>Instructor: Ann Coach &nbsp;&nbsp;&nbsp;Program: Term 1", level1},
        {"Level 3</b><br>Instructor: Instructor TBA &nbsp;&nbsp;&nbsp;Program: Term 1", {"zoeC"}},
        {"Level 7</b><br>Instructor: Ann Coach &nbsp;&nbsp;&nbsp;Program: Term 1", {}},
        {"Level 8</b><br>Instructor: Ann Coach &nbsp;&nbsp;&nbsp;Program: Term 1",
         {"amyO", "benO"}},
        {"Level 1</b><br>Instructor: Ann Coach &nbsp;&nbsp;&nbsp;Program: Term 2", {"catC"}},
    };
    const QHash<qint32, QString> ages = {
        {amy, "26m"}, {ben, "7½"}, {dan, "18"}, {cat, "10"}, {eve, "9"}};
    for (const QString &title : {GridTitle, BlankGridTitle}) {
        const bool blank = title == BlankGridTitle;
        const QList<GridBlock> blocks = gridBlocks(page(title));
        ASSERT_EQ(blocks.size(), std::size(classes)) << qPrintable(title);
        for (size_t c = 0; c < std::size(classes); ++c) {
            const GridBlock &block = blocks[c];
            EXPECT_TRUE(block.header.startsWith("<tr><td colspan='12' " + ClassHeaderMark))
                << qPrintable(block.header);
            EXPECT_TRUE(block.header.endsWith(classes[c].header + "</td></tr>"))
                << qPrintable(block.header);
            EXPECT_EQ(colspan(block.spacer), 12);
            QStringList heads = {"AGE", "NAME"};
            for (int n = 1; n <= 10; ++n)
                heads << QString::number(n);
            for (QString &head : heads)
                head = "<td bgcolor='#C0C0C0' class='h'>" + head + "</td>";
            EXPECT_EQ(block.heads, heads);
            ASSERT_EQ(block.rows.size(), classes[c].bookings.size()) << qPrintable(block.header);
            for (int r = 0; r < block.rows.size(); ++r) {
                const QString &name = classes[c].bookings[r];
                const qint32 bookingId = bookingIds.value(name);
                const QStringList &cells = block.rows[r];
                ASSERT_EQ(cells.size(), 12) << qPrintable(name);
                const qint32 studentId =
                    value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1")
                              .arg(bookingId))
                        .toInt();
                EXPECT_EQ(cells[0], "<td class='l'>" + ages.value(studentId) + "&nbsp;</td>")
                    << qPrintable(name);
                // Only Ben has internal notes; Amy and Zoë have parent notes alone.
                EXPECT_EQ(cells[1].endsWith(" <font size='1'>&nbsp;&nbsp;&nbsp;&nbsp;"
                                            "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;ALERT!</font></td>"),
                          studentId == ben)
                    << qPrintable(name);
                const int sessionNo =
                    value(QStringLiteral("SELECT SessionNo FROM Bookings WHERE BookingID = %1")
                              .arg(bookingId))
                        .toInt();
                for (int n = 1; n <= 10; ++n) {
                    QString expected;
                    if (sessionNo > 0 && sessionNo != n)
                        expected = OtherSession;
                    else if (blank)
                        expected = BlankSession;
                    else
                        expected =
                            markSession(imodEnrolments::GetSessionStatusHtml(bookingId, n));
                    EXPECT_EQ(cells[1 + n], expected) << qPrintable(name) << " session " << n;
                }
            }
        }
    }
    // The labels in the centre's own words, escaped once; a session's first mark counts;
    // a catch-up's mark outside its session is not shown.
    const QList<GridBlock> blocks = gridBlocks(page(GridTitle));
    const QStringList amyC = blocks[1].rows[level1.indexOf("amyC")];
    EXPECT_EQ(amyC[2], markSession("Here &amp; &lt;now&gt;"));
    EXPECT_EQ(amyC[3], markSession("Unwell"));
    EXPECT_EQ(amyC[4], markSession("&nbsp;"));
    EXPECT_EQ(amyC[11], markSession("Absent"));
    const QStringList catU3 = blocks[1].rows[level1.indexOf("catU3")];
    EXPECT_EQ(catU3[4], markSession("Rang"));
    EXPECT_EQ(catU3[5], OtherSession);
    EXPECT_EQ(blocks[1].rows[level1.indexOf("amyU12")].mid(2), QStringList(10, OtherSession));
    EXPECT_EQ(blocks[1].rows[level1.indexOf("nulC")][2], markSession("DNA"));
}

// The cells by class look as the cells of their own mark-up did: written back in that
// mark-up, each page with rows on one line (and the class blocks' header, heads and spacer
// rows) lays out every cell and every cell's text in the same place.
TEST_F(GridListsTest, TheCellsByClassLookAsTheirOwnMarkUp)
{
    addCatchUps();
    const struct
    {
        QString title;
        // Cells of the page's own mark-up that the page written back holds.
        QStringList own;
        int cells; // at least
    } cases[] = {
        {GridTitle,
         {"ALERT!", "<font size='1'>Unwell</font>",
          "<td bgcolor='#C0C0C0' align='center'><font size='1'>AGE</font></td>",
          "<td colspan='12' bgcolor='#C0C0C0' align='center'><font size='2'><b>Monday",
          "<td colspan='12' style='border-left-style: none;"},
         50},
        {"Confirmed Bookings", {"<td align='center'><font size='2'>$40.00&nbsp;</font></td>"}, 50},
        {"Classes List",
         {"<td align='center'><font size='2'>Instructor TBA&nbsp;</font></td>"},
         30},
        {"Class List with Full Student Details",
         {"<td align='center'><font size='2'>Catch Up (Session 3)</font></td>",
          "<td><font size='2'>26m&nbsp;</font></td>"},
         50},
        {"Class List with Summary Data",
         {"<td align='center'><font size='2'>&nbsp;</font></td>"},
         30},
        {"Class List with Assessments",
         {"<td align='center'><font size='2'>-&nbsp;</font></td>"},
         30},
        {CatchUpTitle, {"<td align='center'><font size='2'>02-MAR-2026&nbsp;</font></td>"}, 6},
        {"All Alerts",
         {"<td align='center' style='border-bottom-style: none; border-left-style: none;'><font "
          "size='2'>$0.00&nbsp;</font></td>"},
         30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QStringList lines = c.title == CatchUpTitle
                                      ? datedPage(c.title, "01/01/2026", "31/12/2026")
                                      : page(c.title);
        cellsLookAsTheirOwnMarkUp(lines.join(QStringLiteral("\r\n")), c.own, c.cells);
    }
}

void GridListsTest::cellsLookAsTheirOwnMarkUp(const QString &byClass, const QStringList &shown,
                                              int atLeast)
{
    // A cell's class, the attributes before and after it, its text (which may hold a line
    // break).
    static const QRegularExpression cell(
        QStringLiteral("<td([^>]*?) class='([a-z])'([^>]*)>(.*?)</td>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString own;
    qsizetype at = 0;
    int cells = 0;
    for (QRegularExpressionMatchIterator it = cell.globalMatch(byClass); it.hasNext(); ++cells) {
        const QRegularExpressionMatch m = it.next();
        own += byClass.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString kind = m.captured(2);
        const QString before = "<td" + m.captured(1);
        const QString after = m.captured(3) + ">";
        QString text = m.captured(4);
        // The alert lists' cells with borders left out, as they were written; the full
        // details' alerts; the class blocks' header, heads and spacer as the frame wrote them.
        const auto open = listspage::OpenCellClasses().constFind(kind);
        const auto frame = ovix::test::FrameCellClasses().constFind(kind);
        if (open != listspage::OpenCellClasses().cend()) {
            own += before + open->attributes + after + open->font + text + "</font></td>";
        } else if (kind == "a") {
            own += before + " align='center'" + after + "<font size='1'>" + text + "</font></td>";
        } else if (kind == "l") {
            own += before + after + "<font size='2'>" +
                   text.replace(" <font size='1'>", " </font><font size='1'>") +
                   (text.endsWith("</font>") ? "</td>" : "</font></td>");
        } else if (kind == "s") {
            own += before + " style='width:30px;' align='center'" + after + text + "</td>";
        } else if (kind == "m") {
            own += before + " style='width:30px;' align='center'" + after + "<font size='1'>" +
                   text + "</font></td>";
        } else if (frame != ovix::test::FrameCellClasses().cend()) {
            own += before + frame->attributes + after +
                   (frame->font.isEmpty() ? text : frame->font + text + "</font>") + "</td>";
        } else {
            ADD_FAILURE() << "a cell of class " << qPrintable(kind);
        }
    }
    own += byClass.mid(at);
    ASSERT_GT(cells, atLeast);
    for (const QString &cell : shown)
        ASSERT_TRUE(own.contains(cell)) << qPrintable(cell);
    // No cell is left with its look by class.
    const qsizetype left = own.indexOf(QStringLiteral("class='"));
    EXPECT_LT(left, 0) << qPrintable(own.mid(std::max<qsizetype>(left - 80, 0), 160));
    // Every cell's place and size, and its text's.
    const QString ownPlaces = ovix::test::CellPlaces(own, dir.file(QStringLiteral("own.htm")));
    ASSERT_TRUE(ownPlaces.startsWith("[["));
    EXPECT_EQ(ovix::test::CellPlaces(byClass, dir.file(QStringLiteral("byclass.htm"))), ownPlaces);
}

// The bookings of the grid and of the booking lists, the grid's marks and the lists' owing
// are read as their statements read them, no copy of their rows kept first: a page keeps
// as many rows whatever the bookings, marks and ledger rows of its classes (each a row of
// a snapshot before).
TEST_F(GridListsTest, BookingsMarksAndOwingAreReadWithoutCopiesOfTheirRows)
{
    const auto written = [this](const QString &title) {
        const qint64 before = jet::Recordset::snapshotRowsKept();
        QStringList lines = page(title);
        return std::pair(jet::Recordset::snapshotRowsKept() - before, lines);
    };
    const QString listTitle = QStringLiteral("Confirmed Bookings");
    const auto [gridKept, gridLines] = written(GridTitle);
    const auto [listKept, listLines] = written(listTitle);
    for (const char *name : {"amyC", "eveC", "zoeC"}) {
        const qint32 bookingId = bookingIds.value(QLatin1String(name));
        for (int n = 5; n <= 9; ++n)
            addAttend(bookingId, n, QStringLiteral("Attended"));
        ledger(bookingId, "10", "4");
    }
    const qint32 level1 = classIds.value(QStringLiteral("Level 1"));
    for (const char *first : {"Ida", "Jon", "Kim"})
        booking(QLatin1String(first), level1,
                student(QLatin1String(first), QStringLiteral("New"), 0),
                QStringLiteral("Confirmed"));
    const auto [gridKeptAfter, gridLinesAfter] = written(GridTitle);
    const auto [listKeptAfter, listLinesAfter] = written(listTitle);
    // The marks, the owing and the bookings are on the pages.
    EXPECT_EQ(gridLinesAfter.size(), gridLines.size() + 3);
    EXPECT_EQ(listLinesAfter.size(), listLines.size() + 3);
    EXPECT_NE(gridLinesAfter.join('\n').count(markSession("Here &amp; &lt;now&gt;")),
              gridLines.join('\n').count(markSession("Here &amp; &lt;now&gt;")));
    EXPECT_EQ(gridKeptAfter, gridKept);
    EXPECT_EQ(listKeptAfter, listKept);
}

TEST_F(GridListsTest, GridColumnsFollowTheProgramsSessions)
{
    const struct
    {
        const char *sessions;
        int columns;
    } cases[] = {{"10", 12}, {"0", 2}, {"Null", 2}, {"3", 5}};
    for (const auto &c : cases) {
        exec(QStringLiteral("UPDATE Programs SET Sessions = %1 WHERE ProgramID = %2")
                 .arg(QLatin1String(c.sessions))
                 .arg(term2));
        for (const QString &title : {GridTitle, BlankGridTitle}) {
            const QStringList lines = page(title, {QStringLiteral("Term 2"), {}, {}});
            const QList<GridBlock> blocks = gridBlocks(lines);
            ASSERT_EQ(blocks.size(), 1) << c.sessions;
            EXPECT_EQ(colspan(blocks[0].header), c.columns) << c.sessions;
            EXPECT_EQ(colspan(blocks[0].spacer), c.columns) << c.sessions;
            EXPECT_EQ(blocks[0].heads.size(), c.columns) << c.sessions;
            ASSERT_EQ(blocks[0].rows.size(), 1);
            EXPECT_EQ(blocks[0].rows[0].size(), c.columns) << c.sessions;
            // catC's mark of session 2, in the centre's words.
            if (c.columns > 3) {
                EXPECT_EQ(blocks[0].rows[0][3], title == GridTitle
                                                    ? markSession("Here &amp; &lt;now&gt;")
                                                    : BlankSession);
            }
        }
    }
}

// Both grid pages carry one title and differ only in their session cells; the filter
// summary has no closing break of its own, each program opens with one, and a single
// "<br>" follows the last table.
TEST_F(GridListsTest, GridPageFrame)
{
    const QStringList marked = page(GridTitle);
    const QStringList blank = page(BlankGridTitle);
    ASSERT_EQ(marked.size(), blank.size());
    for (int i = 0; i < marked.size(); ++i)
        if (marked[i] != blank[i]) {
            EXPECT_TRUE(marked[i].startsWith("<tr><td class='") && blank[i].startsWith("<tr><td class='"))
                << qPrintable(marked[i]);
        }
    // The session cells' look by class, as "<td style='width:30px;' align='center'>" and,
    // for a mark, "<font size='1'>" gave it cell by cell.
    const QStringList head = {"<html>",
                              "<head>",
                              "<title>Class List with Attendance Grid</title>",
                              "<style type='text/css'>",
                              "td.c {text-align: -webkit-center; font-size: small}",
                              "td.l {font-size: small}",
                              "td.s {width: 30px; text-align: -webkit-center}",
                              "td.m {width: 30px; text-align: -webkit-center; font-size: x-small}",
                              "td.h {text-align: -webkit-center; font-size: x-small}",
                              "td.g {text-align: -webkit-center; font-size: small}",
                              "td.x {border-left-style: none; border-left-width: medium; "
                              "border-right-style: none; border-right-width: medium; "
                              "border-bottom-style: none; border-bottom-width: medium}",
                              "</style>",
                              "</head>",
                              "<body>",
                              "<font face='Arial'>",
                              "<font size='5'>Class List with Attendance Grid</font>",
                              "<font size='2'><br><br>",
                              "<b>Program:</b> (All)<br>",
                              "<b>Instructor:</b> (All)<br>",
                              "<b>Day:</b> (All)<br>",
                              "<br><br>",
                              "<font size ='4'>Term 1</font><br>"};
    EXPECT_EQ(blank.mid(0, head.size()), head);
    EXPECT_EQ(blank.filter(QRegularExpression("^<table")).size(), 2);
    const int term2 = blank.indexOf("<font size ='4'>Term 2</font><br>");
    ASSERT_GT(term2, 2);
    EXPECT_EQ(blank.mid(term2 - 2, 2), QStringList({"</table>", "<br><br>"}));
    const QStringList tail = blank.mid(blank.size() - 5);
    EXPECT_EQ(tail.mid(0, 2), QStringList({"</table>", "<br>"}));
    EXPECT_TRUE(tail[2].startsWith("</font><font size='1'>Printed by "));
    EXPECT_EQ(blank.count("<br>"), 1);
}

// The catch-up list by its dates: the range becomes each class's session numbers (calendar
// weeks for a one-day pattern, run days for one of several), the class header and rows
// only when a catch-up falls in it, a spacer for every class with catch-ups for a session.
TEST_F(GridListsTest, CatchUpRange)
{
    addCatchUps();
    const QDate monday1(2026, 2, 2);
    const auto monday = [&](int session) { return sessionDate(monday1.addDays(7 * (session - 1))); };
    const auto monWed = [&](int session) {
        return sessionDate(monday1.addDays(7 * ((session - 1) / 2) + ((session - 1) % 2) * 2));
    };
    const QString level1 = QStringLiteral("C:Level 1");
    const QString level9 = QStringLiteral("C:Level 9");
    const QString spacer = QStringLiteral("S");
    const struct
    {
        const char *from, *to;
        QStringList outline; // after "P:Term 1"
    } cases[] = {
        // A Thursday From still takes that week's Monday session; on "Mon/Wed" it is no
        // run day and gives the next session, Monday 23 February.
        {"19/02/2026", "19/02/2026", {level1, "B:catU3 3 " + monday(3), spacer, spacer, spacer}},
        // On "Mon/Wed" the run days count: Tuesday gives Wednesday's session 4.
        {"10/02/2026", "11/02/2026", {spacer, spacer, level9, "B:eveU4 4 " + monWed(4), spacer}},
        // From in a later week than To.
        {"02/03/2026", "16/02/2026", {spacer, spacer, spacer}},
        // Before the first session (a From of 0 or less): every catch-up up to To, the one
        // without a session (SessionNo 0) first; classes whose only catch-ups have none
        // stay off the page.
        {"01/01/2026",
         "16/02/2026",
         {level1, "B:danU0 0 " + monday(0), "B:catU3 3 " + monday(3), spacer, spacer, level9,
          "B:eveU3 3 " + monWed(3), "B:eveU4 4 " + monWed(4), spacer}},
        // All outside the range.
        {"01/05/2026", "31/05/2026", {spacer, spacer, spacer}},
        // A session past the program's last is still dated.
        {"20/04/2026", "20/04/2026", {level1, "B:amyU12 12 " + monday(12), spacer, spacer, spacer}},
        // Two catch-ups of one session, in the order they were booked.
        {"01/03/2026",
         "07/03/2026",
         {level1, "B:amyU5 5 " + monday(5), "B:benU5 5 " + monday(5), spacer, spacer, spacer}},
    };
    // The catch-ups and their classes' spans read in pieces of one class, of two and sized
    // by time.
    for (const int piece : {1, 2, int(reports::RowsByClass::ByTime)}) {
        SCOPED_TRACE(piece);
        const auto restore = qScopeGuard(
            [saved = reports::RowsByClass::setClassesPerPiece(piece)] {
                reports::RowsByClass::setClassesPerPiece(saved);
            });
        for (const auto &c : cases) {
            const QStringList lines = datedPage(CatchUpTitle, c.from, c.to);
            EXPECT_EQ(catchUpOutline(lines), QStringList{"P:Term 1"} + c.outline)
                << c.from << c.to;
        }
    }
}

// The catch-up list and the class notes write their first part from the first reads: the
// walk tests the programs a few at a time as it comes to them, and the catch-up list reads
// a program's catch-ups and their spans piece by piece as it lists the classes. A program of
// twenty classes, each with a catch-up and notes, before ten more programs; a class a piece
// and a part limit of a few classes: the first part ends after a few pieces with a program
// or two tested, every class and program is read in all, and the page is the one the run
// writes when it reads its pieces by their time; no whole program's catch-ups are read
// before the first part.
TEST_F(GridListsTest, TheCatchUpListAndTheNotesWriteTheirFirstPartFromTheirFirstReads)
{
    const qint32 big = program(QStringLiteral("Big"), QDate(2026, 1, 5));
    QSet<qint32> bigClasses;
    for (int i = 0; i < 20; ++i) {
        const qint32 id = addClass(big, QStringLiteral("Level 1"), QStringLiteral("Monday"),
                                   6 + i / 2, (i % 2) * 30);
        linkInstructor(id, ann);
        exec(QStringLiteral("UPDATE Classes SET Notes = 'Notes of class %1' WHERE ClassID = %2")
                 .arg(i)
                 .arg(id));
        booking(QStringLiteral("big%1").arg(i), id, ben, QStringLiteral("Catch Up"), 1 + i % 3);
        bigClasses.insert(id);
    }
    for (int i = 1; i <= 10; ++i) {
        const qint32 later =
            program(QStringLiteral("Later %1").arg(i), QDate(2026, 3, 1).addDays(i));
        const qint32 id =
            addClass(later, QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 0);
        linkInstructor(id, ann);
        exec(QStringLiteral("UPDATE Classes SET Notes = 'Later' WHERE ClassID = %1").arg(id));
        booking(QStringLiteral("later%1").arg(i), id, ben, QStringLiteral("Catch Up"), 2);
    }
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(reports::RowsByClass::ByTime)] {
        reports::RowsByClass::setClassesPerPiece(saved);
    });
    ui::HtmlView::setPartLimit(2500);
    const struct
    {
        const QString &title;
        bool pieces; // reads its classes' rows in pieces
    } pages[] = {{CatchUpTitle, true}, {NotesTitle, false}};
    for (const auto &p : pages) {
        SCOPED_TRACE(p.title.toStdString());
        const auto runOf = [&](reports::ReportRun &run, const QString &file) {
            run.title = p.title;
            run.tempFile = dir.file(file);
            run.filter = {QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%"),
                          QStringLiteral("%")};
            run.fromText = QStringLiteral("01/01/2026");
            run.toText = QStringLiteral("31/12/2026");
            ASSERT_TRUE(reports::DateRefusal(CatchUpTitle, run.fromText, run.toText, &run.from,
                                             &run.to)
                            .isEmpty());
        };
        reports::ReportRun byTimeRun;
        runOf(byTimeRun, QStringLiteral("bytime.htm"));
        reports::ReportGeneratorOf(p.title)(byTimeRun);
        const QByteArray byTime = readBytes(byTimeRun.tempFile);
        QFile::remove(byTimeRun.tempFile);
        const auto saved = reports::RowsByClass::setClassesPerPiece(1);
        reports::ReportRun run;
        runOf(run, QStringLiteral("first.htm"));
        const ovix::test::FirstPartReads reads = ovix::test::ReadsAtFirstPart(run);
        reports::RowsByClass::setClassesPerPiece(saved);
        ovix::test::ExpectFirstPartFromFirstReads(reads, p.pieces ? bigClasses : QSet<qint32>(),
                                                  12);
        EXPECT_EQ(readBytes(run.tempFile), byTime);
        // The big program's last class is on the page.
        EXPECT_TRUE(byTime.contains(
            p.pieces ? "<td class='c'>" +
                           QByteArray::number(bookingIds.value(QStringLiteral("big19"))) +
                           "&nbsp;</td>"
                     : QByteArray("Notes of class 19")));
        QFile::remove(run.tempFile);
    }
}

// The catch-up page's frame and the cells of a row.
TEST_F(GridListsTest, CatchUpPage)
{
    addCatchUps();
    const QStringList lines = datedPage(CatchUpTitle, "01/03/2026", "07/03/2026");
    const QStringList head = {"<html>",
                              "<head>",
                              "<title>Catch-Up List</title>",
                              "<style type='text/css'>",
                              "td.c {text-align: -webkit-center; font-size: small}",
                              "td.l {font-size: small}",
                              "td.h {text-align: -webkit-center; font-size: x-small}",
                              "td.g {text-align: -webkit-center; font-size: small}",
                              "td.x {border-left-style: none; border-left-width: medium; "
                              "border-right-style: none; border-right-width: medium; "
                              "border-bottom-style: none; border-bottom-width: medium}",
                              "</style>",
                              "</head>",
                              "<body>",
                              "<font face='Arial'>",
                              "<font size='5'>Catch-Up List</font>",
                              "<font size='2'><br><br>",
                              "<b>From </b>01/03/2026<b> To </b>07/03/2026<br>",
                              "<br><br>",
                              "<font size='4'>Term 1</font><br>"};
    EXPECT_EQ(lines.mid(0, head.size()), head);
    const int header = lines.indexOf(QRegularExpression(
        "^<tr><td colspan='6' " + QRegularExpression::escape(ClassHeaderMark) + ".*</td></tr>$"));
    ASSERT_GT(header, 0);
    EXPECT_EQ(lines[header + 1],
              listspage::headRow({"BKID", "SID", "AGE", "NAME", "SESSION", "DATE"}));
    const auto centred = [](const QString &v) { return "<td class='c'>" + v + "&nbsp;</td>"; };
    const auto left = [](const QString &v) { return "<td class='l'>" + v + "&nbsp;</td>"; };
    const QString amyRow = "<tr>" + centred(QString::number(bookingIds.value("amyU5"))) +
                           centred(QString::number(amy)) + left("26m") + left("Amy Able") +
                           centred("5") + centred("02-MAR-2026") + "</tr>";
    EXPECT_EQ(lines[header + 2], amyRow);
    EXPECT_EQ(cellsOf(lines[header + 3]).value(2), left("7½")); // Ben
    const int end = lines.lastIndexOf("</table>");
    EXPECT_EQ(lines[end + 1], "<br><br>");
    EXPECT_TRUE(lines[end + 2].startsWith("</font><font size='1'>Printed by "));
    EXPECT_FALSE(lines.join('\n').contains("<b>Program:"));
}

// The catch-up list's class blocks by class (header, heads and spacer cells) and its rows'
// cells look as the cells of their own mark-up did, through the frame's classes.
TEST_F(GridListsTest, TheCatchUpListsBlocksLookAsTheirOwnMarkUp)
{
    addCatchUps();
    const QString byClass =
        datedPage(CatchUpTitle, "01/01/2026", "31/12/2026").join(QStringLiteral("\r\n"));
    ovix::test::ExpectFrameCellsLookAsTheirOwnMarkUp(
        byClass, "<td bgcolor='#C0C0C0' align='center'><font size='1'>SESSION</font></td>", 40,
        dir.path());
}

// The class notes: only classes whose notes hold text, each caption then its notes with
// every line break one "<br>", escaped; a program none of whose classes has notes gets
// no heading.
TEST_F(GridListsTest, ClassNotes)
{
    const struct
    {
        const char *level;
        QVariant notes;
    } notes[] = {
        {"Level 1", "Line one\r\nLine two\r\nLine three"},
        {"Level 2", "Alpha\nBeta"},
        {"Level 3", "   "},
        {"Level 7", QVariant()},
        {"Level 8", "<b>Bold</b> & co\rnext"},
        {"Level 1/2", ""},
    };
    for (const auto &n : notes)
        exec(QStringLiteral("UPDATE Classes SET Notes = %1 WHERE ClassID = %2")
                 .arg(n.notes.isNull() ? QStringLiteral("Null") : Global::SqlText(n.notes.toString()))
                 .arg(classIds.value(QLatin1String(n.level))));
    const QStringList lines = page(NotesTitle);
    EXPECT_EQ(outline(lines), QStringList({"P:Term 1", "C:Level 2", "L:Alpha<br>Beta", "C:Level 1",
                                           "L:Line one<br>Line two<br>Line three", "C:Level 3",
                                           "L:   ", "C:Level 8",
                                           "L:&lt;b&gt;Bold&lt;/b&gt; &amp; co<br>next"}));
    const int caption = lines.indexOf(QRegularExpression("^<b>Monday 08:00 AM Level 2.*"));
    ASSERT_GT(caption, 0);
    EXPECT_EQ(lines.mid(caption, 3),
              QStringList({"<b>Monday 08:00 AM Level 2</b><br><b>Instructor: </b>Instructor TBA "
                           "and Bob O'Neil &quot;Jr&quot; &nbsp;&nbsp;&nbsp;<b>Program: "
                           "</b>Term 1<br>",
                           "Alpha<br>Beta", "<br><br>"}));
    EXPECT_EQ(lines.mid(7, 5), QStringList({"<font size='2'><br><br>", "<b>Program:</b> (All)<br>",
                                            "<b>Instructor:</b> (All)<br>", "<b>Day:</b> (All)<br>",
                                            "<br><br>"}));
    EXPECT_FALSE(lines.join('\n').contains("<table"));
}

// A program, an instructor and a student with quotes and mark-up in their names: escaped
// on each page, the program chosen by its name as typed, no statement fails.
TEST_F(GridListsTest, NamesWithQuotesAndMarkUp)
{
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const QString escaped = QStringLiteral("Term 'A' #1; &lt;b&gt;&amp;");
    exec(QStringLiteral("UPDATE Programs SET Program = %1 WHERE ProgramID = %2")
             .arg(Global::SqlText(name))
             .arg(term2));
    const qint32 t2 = classIds.value(QStringLiteral("Level 1/2"));
    linkInstructor(t2, bob);
    booking(QStringLiteral("zoeU"), t2, zoe, QStringLiteral("Catch Up"), 2);
    const QString zoeName = QStringLiteral("&lt;i&gt;Zoë&lt;/i&gt; &amp; Co");
    const QString bobName = QStringLiteral("Bob O'Neil &quot;Jr&quot;");
    for (const QString &title : {GridTitle, BlankGridTitle, NotesTitle}) {
        const QString text = page(title, {name, {}, {}}).join('\n');
        EXPECT_TRUE(text.contains("<b>Program: </b>" + escaped + "<br>")) << qPrintable(title);
        EXPECT_TRUE(text.contains(title == NotesTitle ? "<font size='4'>" + escaped + "</font><br>"
                                                      : "<font size ='4'>" + escaped + "</font><br>"))
            << qPrintable(title);
        EXPECT_FALSE(text.contains("Term 1")) << qPrintable(title);
        EXPECT_TRUE(text.contains(bobName)) << qPrintable(title);
        EXPECT_EQ(text.contains(zoeName), title != NotesTitle) << qPrintable(title);
        EXPECT_FALSE(text.contains("<i>")) << qPrintable(title);
        for (const char *twice : {"&amp;quot;", "&amp;lt;", "&amp;gt;", "&amp;amp;"})
            EXPECT_FALSE(text.contains(twice)) << qPrintable(title) << " " << twice;
    }
    const QString text = datedPage(CatchUpTitle, "01/01/2026", "31/12/2026").join('\n');
    EXPECT_TRUE(text.contains("<font size='4'>" + escaped + "</font><br>"));
    EXPECT_TRUE(text.contains(zoeName));
    EXPECT_TRUE(text.contains(bobName));
    EXPECT_FALSE(text.contains("<i>"));
    for (const char *twice : {"&amp;quot;", "&amp;lt;", "&amp;gt;", "&amp;amp;"})
        EXPECT_FALSE(text.contains(twice)) << twice;
}

// The program option as typed: "%" and "_" stay wildcards, every other character stands
// for itself.
TEST_F(GridListsTest, TypedProgramPatterns)
{
    const struct
    {
        const char *typed;
        QStringList programs;
    } cases[] = {
        {"Term _", {"Term 1", "Term 2"}},
        {"%2", {"Term 2"}},
        {"Term [12]", {}},
        {"Term *", {}},
    };
    for (const auto &c : cases)
        for (const QString &title : {GridTitle, NotesTitle}) {
            QStringList programs;
            for (const QString &line : page(title, {QLatin1String(c.typed), {}, {}}))
                if (line.startsWith("<font size ='4'>") || line.startsWith("<font size='4'>"))
                    programs << line.section('>', 1).section('<', 0, 0);
            EXPECT_EQ(programs, c.programs) << c.typed << qPrintable(title);
        }
}

// Through the report tree and the options window: each title runs from its node and its
// page reaches the viewer; a From that is no date is refused before anything is written;
// a failing statement says "Oops!" and leaves no page.
TEST_F(GridListsTest, ThroughTheOptionsWindow)
{
    const auto optionsWindow = []() -> frmReportOpt * {
        for (ui::Form *f : ui::Forms::all())
            if (auto *o = qobject_cast<frmReportOpt *>(f))
                return o;
        return nullptr;
    };
    const auto reportFiles = [this] {
        return QDir(dir.path()).entryList({QStringLiteral("temp*.htm")}, QDir::Files);
    };
    auto *tree = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    for (const QString &title : {GridTitle, BlankGridTitle, CatchUpTitle, NotesTitle}) {
        EXPECT_TRUE(reports::IsReportAvailable(title));
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(tree->tree); *it; ++it)
            if ((*it)->text(0) == title)
                node = *it;
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->flags() & Qt::ItemIsEnabled) << qPrintable(title);
        tree->tree->setCurrentItem(node);
        tree->tree_DblClick();
        frmReportOpt *w = optionsWindow();
        ASSERT_NE(w, nullptr) << qPrintable(title);
        w->Command1->click();
        beginRun(w);
        EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(title);
        auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        ASSERT_NE(viewer, nullptr) << qPrintable(title);
        const QString pageTitle = title == BlankGridTitle ? GridTitle : title;
        EXPECT_TRUE(read(viewer->TempFile()).contains("<title>" + pageTitle + "</title>"))
            << qPrintable(title);
        viewer->unload();
        w->unload();
    }
    tree->unload();

    // A From that is no date: the message, no page, no viewer.
    frmReportOpt *w = options(CatchUpTitle, true);
    w->showForm();
    w->txtFrom->setText(QStringLiteral("31/02/2026"));
    script->answer(ui::vbOK);
    w->Command1->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("Please enter the From and To dates as dates."));
    EXPECT_FALSE(w->RunWaiting());
    EXPECT_TRUE(reportFiles().isEmpty());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    w->unload();

    // A failing statement.
    QList<frmReportOpt *> windows;
    for (const QString &title : {GridTitle, CatchUpTitle, NotesTitle}) {
        windows << options(title, title == CatchUpTitle);
        windows.last()->showForm();
        windows.last()->txtFrom->setText(QStringLiteral("01/02/2026")); // catU3's session
    }
    runSqlite("DROP TABLE InstructorLink;");
    for (frmReportOpt *o : windows) {
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        script->answer(ui::vbOK);
        o->Command1->click();
        beginRun(o);
        ASSERT_EQ(script->shown().size(), 1) << qPrintable(o->strReportName);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown()[0].text.startsWith("The report could not be created. (Err#"))
            << qPrintable(script->shown()[0].text);
        EXPECT_TRUE(reportFiles().isEmpty()) << qPrintable(o->strReportName);
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
        o->unload();
    }
}
