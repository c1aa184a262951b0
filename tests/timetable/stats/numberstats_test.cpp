/*
 * Checks the window that counts a program's enrolments by level and weekday, and the report page
 * made from its grid. SetUp() books students so that the counts can be worked out by hand, and
 * TermTable holds that result once for both the grid and the page. openFor() picks a program and
 * runs the click handler that does the counting; the tests then read the grid, the visibility of
 * the controls and the scripted messages. The awkward program and level names also test quoting in
 * the SQL and escaping in the HTML.
 */
#include "timetable/fixture/timetablefixture.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "reports/viewer/frmreportviewer.h"
#include "support/screenshot.h"
#include "timetable/stats/frmnumberstats.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>

namespace {

// A program named with both quotes, "#", ";" and mark-up.
const QString Term = QStringLiteral("Term 1 'A' \"B\" #2; <b>& Co");
// Its grid (and page), worked out from the bookings below: levels in name order ('"'
// before '1'), the totals row last.
const QList<QStringList> TermTable = {
    {"Level", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Other", "Total"},
    {"Level \"3\"", "0", "0", "0", "0", "0", "0", "1", "0", "1"},
    {"Level 1", "3", "0", "2", "0", "0", "0", "0", "1", "6"},
    {"", "3", "0", "2", "0", "0", "0", "1", "1", "7"}};

// TermTable depends on these bookings: a booking added or removed here changes a cell, its row
// total and the totals row together.
class NumberStatsTest : public TimetableTest
{
protected:
    // Term: Level 1 with 3 enrolments on Monday, 2 on Wednesday and 1 on
    // Other, and more on Mon/Wed (counted in no column); Level 2 with
    // enrolments only on Mon/Wed and a waiting list on Saturday; Level "3" with
    // 1 on Sunday. Another program's Monday class and an inactive program.
    void SetUp() override
    {
        TimetableTest::SetUp();
        term = addProgram(Term);
        empty = addProgram(QStringLiteral("Empty Term"));
        addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
        const qint32 elsewhere = addProgram(QStringLiteral("Term 2"));

        // Eight bookings, of which three count: two Confirmed and one Tentative. Waiting, Catch
        // Up, Moved, Cancelled and No Show add nothing, which gives the 3 under Mon.
        const qint32 monday = addClass(term, QStringLiteral("Level 1"), QStringLiteral("Monday"));
        for (const char *status : {"Confirmed", "Tentative", "Confirmed", "Waiting", "Catch Up",
                                   "Moved", "Cancelled", "No Show"})
            book(monday, QLatin1String(status));
        const qint32 wednesday =
            addClass(term, QStringLiteral("Level 1"), QStringLiteral("Wednesday"));
        book(wednesday, QStringLiteral("Tentative"));
        book(wednesday, QStringLiteral("Tentative"));
        book(addClass(term, QStringLiteral("Level 1"), QStringLiteral("Other")),
             QStringLiteral("Confirmed"));
        // This booking is missing from the row total as well as from the day columns: Level 1
        // shows 3 + 2 + 1 = 6, not 7.
        const qint32 twice = addClass(term, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
        book(twice, QStringLiteral("Confirmed"));
        // Level 2 has one booking on a day without a column and one with a status that is not
        // counted. It would be a row of zeros, and TermTable expects no row for it.
        book(addClass(term, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed")),
             QStringLiteral("Confirmed"));
        book(addClass(term, QStringLiteral("Level 2"), QStringLiteral("Saturday")),
             QStringLiteral("Waiting"));
        book(addClass(term, QStringLiteral("Level \"3\""), QStringLiteral("Sunday")),
             QStringLiteral("Confirmed"));
        // Same level name and day as a class in Term, so a count that forgot the program would
        // show 4 on Monday in place of 3.
        book(addClass(elsewhere, QStringLiteral("Level 1"), QStringLiteral("Monday")),
             QStringLiteral("Confirmed"));
    }

    // Adds a new student for each booking, so several bookings in one class never belong to the
    // same student row.
    void book(qint32 classId, const QString &status)
    {
        addBooking(classId, addStudent(QStringLiteral("Kim"), QStringLiteral("Ng")), status);
    }

    // Selects the program and then calls the click handler itself, so the count has run by the
    // time the window is returned. The check is an EXPECT because GoogleTest's ASSERT macros
    // cannot be used in a function that returns a value.
    frmNumberStats *openFor(const QString &program)
    {
        auto *w = ui::Forms::shared<frmNumberStats>();
        w->showForm();
        const int index = w->cboProgram->findText(program);
        EXPECT_GE(index, 0) << qPrintable(program);
        w->cboProgram->setCurrentIndex(index);
        w->cboProgram_Click();
        return w;
    }

    // Reads a grid row from column 0, the level name, to the last column, so it compares directly
    // with a row of TermTable; row 0 is the heading.
    static QStringList row(frmNumberStats *w, int r)
    {
        QStringList cells;
        for (int c = 0; c < w->grd->cols(); ++c)
            cells << w->grd->textMatrix(r, c);
        return cells;
    }

    qint32 term = 0;
    qint32 empty = 0;
};

TEST_F(NumberStatsTest, CountsEachLevelOnEachDay)
{
    auto *w = ui::Forms::shared<frmNumberStats>();
    w->showForm();
    QStringList programs;
    for (int i = 0; i < w->cboProgram->count(); ++i)
        programs << w->cboProgram->itemText(i);
    EXPECT_FALSE(programs.contains("Old Term"));
    // Grid and button stay hidden until a program has been counted.
    EXPECT_TRUE(w->grd->isHidden());
    EXPECT_TRUE(w->Command1->isHidden());

    // The returned pointer is dropped and w is read below, which relies on shared() handing out
    // the same window again.
    openFor(Term);
    ASSERT_EQ(w->grd->rows(), TermTable.size());
    for (int r = 0; r < TermTable.size(); ++r)
        EXPECT_EQ(row(w, r), TermTable[r]) << r;
    // Column 9 is Total: bold in a level's row, while the day columns beside it are not. In the
    // totals row, columns 1 to 9 are all bold.
    EXPECT_TRUE(w->grd->cellFontBold(2, 9));
    EXPECT_FALSE(w->grd->cellFontBold(2, 8));
    for (int c = 1; c <= 9; ++c)
        EXPECT_TRUE(w->grd->cellFontBold(3, c)) << c;
    EXPECT_FALSE(w->grd->isHidden());
    EXPECT_FALSE(w->Command1->isHidden());
    EXPECT_TRUE(w->fraWait->isHidden());
    EXPECT_TRUE(script->shown().isEmpty());
    ovix::test::saveScreenshot(w, QStringLiteral("frmNumberStats"));

    // A program without classes: the heading row and a totals row of zeros.
    openFor(QStringLiteral("Empty Term"));
    ASSERT_EQ(w->grd->rows(), 2);
    EXPECT_EQ(row(w, 1), QStringList({"", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(NumberStatsTest, AFailingCountShowsTheErrorAndNoGrid)
{
    // Counts once with success, so the grid is already filled and visible when the second count
    // fails. That shows the old figures are removed and not left standing beside the error.
    frmNumberStats *w = openFor(Term);
    exec(QStringLiteral("DROP TABLE Bookings"));
    script->answer(ui::vbOK);
    w->cboProgram_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        "An error occurred when counting the enrolments.\r\nErr#"))
        << qPrintable(script->shown()[0].text);
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    // Just the heading row is left.
    EXPECT_EQ(w->grd->rows(), 1);
    EXPECT_TRUE(w->grd->isHidden());
    EXPECT_TRUE(w->Command1->isHidden());
    EXPECT_TRUE(w->fraWait->isHidden());
}

TEST_F(NumberStatsTest, ViewOrPrintShowsTheGridInTheReportViewer)
{
    // The page is read back from the viewer's temporary file, so the checks cover the text as
    // written to disk.
    frmNumberStats *w = openFor(Term);
    w->Command1_Click();
    auto *viewer = qobject_cast<frmReportViewer *>(ui::Forms::find("frmReportViewer"));
    ASSERT_NE(viewer, nullptr);
    QFile file(viewer->TempFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains("<title>Number Enrolled</title>"));
    // The program's name is the data file's text: escaped once under the bold label.
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("<b>Program: </b>Term 1 'A' &quot;B&quot; #2; &lt;b&gt;&amp; Co")))
        << qPrintable(html);
    // Each row of the grid on a line of its own, the heads shaded and bold, every text
    // escaped once.
    QStringList rows;
    // Builds the expected lines from TermTable. Replacing the quotes is enough, as its cells hold
    // no other character that needs escaping: Level "3" becomes Level &quot;3&quot;.
    for (int r = 0; r < TermTable.size(); ++r) {
        QString line = QStringLiteral("<tr>");
        for (const QString &cell : TermTable[r])
            line += r == 0 ? "<td bgcolor='#C0C0C0'><b>" + cell + "</b></td>"
                           : "<td>" + QString(cell).replace("\"", "&quot;") + "</td>";
        rows << line + "</tr>";
    }
    // Finds the heading row; the rows after it must follow line by line, in order and with nothing
    // between them.
    const qsizetype at = lines.indexOf(rows[0]);
    ASSERT_GE(at, 0) << qPrintable(html);
    EXPECT_EQ(lines.mid(at, rows.size()), rows);
    // The raw program name contains "<b>& Co", so this sequence would appear if the name reached
    // the page unescaped anywhere.
    EXPECT_FALSE(html.contains("<b>&"));
    // One heading, two levels and the totals: no further table row may be on the page.
    EXPECT_EQ(html.count("<tr>"), 4);
    EXPECT_TRUE(script->shown().isEmpty());
}

} // namespace
