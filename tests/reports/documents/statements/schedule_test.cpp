// The family schedule: the report page for every family or one, the refusal of a
// family text that names none, escaping, and the run through the report catalogue.
#include "statementfixture.h"

#include "core/sqlquote.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/familyschedule.h"
#include "reports/documents/statements.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>

namespace {

// The tests open a schedule or statement, take its page through shownPage and check the text. Two
// of them reach the code by procedure name, so the registrations made in SetUp must be in place
// before the test body runs.
class FamilySchedule : public StatementTest
{
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        mReports::RegisterStatementProcedures();
    }
    void TearDown() override
    {
        // An empty procedure takes the entry out again, as the catalogue test shows, so a name
        // registered here does not stay behind for tests that expect it absent.
        ui::RegisterProcedure(reports::FamilyScheduleProcedure, {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowInvoiceStatement"), {});
        StatementTest::TearDown();
    }
    // The page the viewer shows, then the viewer closed; empty when none shows.
    QString shownPage()
    {
        // The cast gives null both when no such form is open and when the form is of another type,
        // and either way the result is an empty string, which the refusal test relies on.
        auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        if (!viewer)
            return {};
        // The page has to be read before the forms are unloaded: the tests expect the temp file to
        // be gone once the viewer is closed.
        const QString html = readPage(viewer->TempFile());
        ui::Forms::unloadAll(ui::CloseReason::Code);
        return html;
    }
    QStringList tempPages() const { return QDir(dir.path()).entryList({"temp*.htm"}); }
};

} // namespace

// Runs each combination of one or all programs and families through the same checks. The expected
// names, tables and rows are counted in the page's mark-up, so a change to a tag or style there
// needs the same change here.
TEST_F(FamilySchedule, ListsEveryFamilyOrOneFamily)
{
    // The number in "(ID#n)" is what picks the family; the Cy Ho case passes that part alone,
    // without a name.
    const QString ann = QStringLiteral("Lee, Ann (ID#%1)").arg(contact);
    const QString di = QStringLiteral("Fox, Di (ID#%1)").arg(otherContact);
    const struct
    {
        const char *what;
        bool oneProgram;
        bool oneFamily;
        QString familyText;
        QString program;
        QStringList families; // the name lines, in any order
        int bookingRows;
    } cases[] = {
        // Di Fox's member only waits: her name and an empty table.
        {"every family, every program", false, false, "%", "%", {"Ann Lee", "Di Fox"}, 4},
        {"every family, Term 2", true, false, "%", "Term 2", {"Ann Lee"}, 1},
        {"Ann Lee in Term 1", true, true, ann, "Term 1", {"Ann Lee"}, 3},
        {"Di Fox without a booking in Term 2", true, true, di, "Term 2", {"Di Fox"}, 0},
        {"Cy Ho, an individual", true, true, QStringLiteral("(ID#%1)").arg(cy), "Term 1",
         {"Cy Ho"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mReports::ShowFamilySchedule(c.oneProgram, c.oneFamily, c.familyText, c.program,
                                     c.program, c.familyText);
        // The hourglass must already be down when the call returns, while the viewer is still
        // open.
        EXPECT_FALSE(ui::Hourglass::isShown());
        const QString html = shownPage();
        ASSERT_FALSE(html.isEmpty());
        EXPECT_TRUE(html.startsWith("<html>\r\n<head>\r\n<title>Family Schedule</title>\r\n"
                                    "</head>\r\n<body>\r\n<font face='Arial'>\r\n<font "
                                    "size='5'>Family Schedule</font>\r\n<font face='Arial'>\r\n"));
        // The "(All)" line closes the bold tag before the space and the line for a chosen value
        // after it, so neither check can match the other form.
        EXPECT_EQ(html.contains("<b>Program:</b> (All)<br>"), !c.oneProgram);
        EXPECT_EQ(html.contains("<b>Family:</b> (All)<br>"), !c.oneFamily);
        if (c.oneFamily) {
            EXPECT_TRUE(html.contains("<b>Family: </b>" + c.familyText.toHtmlEscaped() + "<br>"));
        }
        QStringList names;
        // The opening tag is 15 characters long, so a name starts at at + 15 and runs to the next
        // closing tag. With the tag at 100 and "</font>" at 122, mid(115, 7) gives "Ann Lee".
        // Searching on from at + 1 steps past the current match.
        for (qsizetype at = html.indexOf("<font size='4'>"); at >= 0;
             at = html.indexOf("<font size='4'>", at + 1))
            names << html.mid(at + 15, html.indexOf("</font>", at) - at - 15);
        // Only the page's names are sorted, so the families of a case must be listed in sorted
        // order.
        names.sort();
        EXPECT_EQ(names, c.families);
        // A family without bookings still gets its table, which is why this counts families and
        // not rows.
        EXPECT_EQ(html.count("<table border='0' width='600'"), c.families.size());
        EXPECT_EQ(html.count("<td style='padding: 2px;"), c.bookingRows);
        // Only a table with bookings has a heading row, with eight grey cells for its eight
        // columns. In the first case Ann Lee has four rows and Di Fox none, so one heading is
        // expected. A case with two booked families would need other numbers here.
        EXPECT_EQ(html.count(">STUDENT</font>"), c.bookingRows > 0 ? 1 : 0);
        EXPECT_EQ(html.count("#C0C0C0"), c.bookingRows > 0 ? 8 : 0);
        EXPECT_FALSE(html.contains("Waiting"));
        EXPECT_TRUE(html.contains("</font></font>\r\n</font><font size='1'>Printed by "));
    }
    EXPECT_TRUE(tempPages().isEmpty());
}

// A family's rows: each booking of its members with its class, program and status, and what
// it owes worked out from its own ledger rows (charges less payments, discounts and their
// tax): a credit, a settled booking, a booking of another program.
TEST_F(FamilySchedule, EachRowOwesWhatItsLedgerRowsComeTo)
{
    // Adds up the fixture's own entries for one booking, so the expected amounts follow the
    // fixture when its ledger rows change.
    const auto owes = [this](qint32 booking) {
        vb::Currency sum;
        for (const FixtureEntry &e : entries)
            if (e.row.booking == booking)
                sum += e.row.charge - e.row.amount - e.row.discount - e.row.discountTax;
        return dollars(sum);
    };
    QList<QStringList> expected = {
        {"Zoe Lee", "Monday 4:30 PM Level 1", "Term 1", "Confirmed", owes(zoeMonday)},
        {"Zoe Lee", "Tuesday 9:05 AM Level 2", "Term 1", "Tentative", owes(zoeTuesday)},
        {"Ben Lee", "Tuesday 9:05 AM Level 2", "Term 1", "Confirmed", owes(benTuesday)},
        {"Ben Lee", "Wednesday 5:00 PM Level 3", "Term 2", "Confirmed", owes(benTerm2)},
    };
    // Two amounts are also pinned as literals, so that a mistake in the sum or in the formatting
    // cannot pass unseen. The second is a credit, with its minus sign before the dollar sign.
    EXPECT_EQ(owes(zoeMonday), "$139.00");
    EXPECT_EQ(owes(benTuesday), "-$12.50");
    const QString ann = QStringLiteral("Lee, Ann (ID#%1)").arg(contact);
    mReports::ShowFamilySchedule(false, true, ann, "%", "%", ann);
    const QList<QStringList> rows = tableRows(shownPage(), "<table border='0' width='600'");
    // The extra row is the heading, which mid(1) drops below: four bookings make five rows.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    QList<QStringList> shown;
    for (const QStringList &row : rows.mid(1)) {
        ASSERT_EQ(row.size(), 8);
        QStringList cells;
        // Picks student, class, program, status and amount owed, in the order of the expected
        // lists; the other three columns are not compared.
        for (int c : {0, 1, 3, 6, 7}) {
            QString cell = row[c];
            EXPECT_TRUE(cell.startsWith("<font size='2'>") && cell.endsWith("&nbsp;</font>"))
                << qPrintable(cell);
            // Strips the 15 characters of the opening tag and the 13 of "&nbsp;</font>". A cell of
            // 35 characters holding "Zoe Lee" leaves 35 - 15 - 13 = 7.
            cells << cell.mid(15, cell.size() - 15 - 13);
        }
        shown << cells;
    }
    // Both lists are sorted because the test makes no claim about the order of the rows.
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
}

// The texts fail in different ways: no number part at all, no digits, no closing bracket, and a
// letter before the digit.
TEST_F(FamilySchedule, RefusesAFamilyTextWithoutItsNumber)
{
    for (const char *text : {"Lee, Ann", "Lee, Ann (ID#)", "Lee, Ann (ID#12", "Lee, Ann (ID#x1)"}) {
        SCOPED_TRACE(text);
        // The answer is queued before the call, since the message box comes up while
        // ShowFamilySchedule is running.
        script->answer(ui::vbOK);
        mReports::ShowFamilySchedule(true, true, text, "Term 1", "Term 1", text);
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text, "Please choose a family from the list.");
        EXPECT_EQ(script->shown().last().title, "Oops!");
        // A refusal must leave nothing behind: no viewer, no temp page and no hourglass.
        EXPECT_TRUE(shownPage().isEmpty());
        EXPECT_TRUE(tempPages().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// Names, a program and an instructor holding quotes, "#", ";" and "<b>&": the queries run
// and the page shows them as text, escaped once.
TEST_F(FamilySchedule, EscapesNamesAndQuotesPrograms)
{
    // The apostrophe tests the quoting in the queries, "#" the matching of the program name, and
    // "<b>&" the escaping in the page.
    const QString odd = QStringLiteral("O'Neil #1; <b>&");
    const qint32 program = addProgram(odd);
    const qint32 family = person("Kim; #3", "O'Brien <b>&", "Kim", "6 Shore St");
    const qint32 member = person("Mia <i>", "O'Hara #2;", "Kim", "6 Shore St");
    setFamily(member, family);
    // A program whose name the odd one would match if "#" were a wildcard.
    addBooking(addClass(addProgram(QStringLiteral("O'Neil 11; <b>&"))), member);
    const qint32 classId = addClass(program, "Level <1> & 'up'");
    linkInstructor(classId, addInstructor(QStringLiteral("Jo \"J\""), QStringLiteral("<b>& #4;")));
    addBooking(classId, member);
    const QString text = QStringLiteral("O'Brien <b>&, Kim; #3 (ID#%1)").arg(family);
    mReports::ShowFamilySchedule(true, true, text, odd, odd, text);
    const QString html = shownPage();
    ASSERT_FALSE(html.isEmpty());
    // Angle brackets and ampersands become entities while the apostrophe stays as it is. Text
    // escaped twice would show "&amp;lt;" and fail here.
    EXPECT_TRUE(html.contains("<b>Program: </b>O'Neil #1; &lt;b&gt;&amp;<br>"));
    EXPECT_TRUE(html.contains("<font size='4'>Kim; #3 O'Brien &lt;b&gt;&amp;</font><br>"));
    EXPECT_TRUE(html.contains(">Mia &lt;i&gt; O'Hara #2;&nbsp;</font>"));
    EXPECT_TRUE(html.contains("Level &lt;1&gt; &amp; 'up'&nbsp;</font>"));
    EXPECT_TRUE(html.contains(">O'Neil #1; &lt;b&gt;&amp;&nbsp;</font>"));
    EXPECT_TRUE(html.contains(">Jo &quot;J&quot; &lt;b&gt;&amp; #4;&nbsp;</font>"))
        << qPrintable(html);
    EXPECT_FALSE(html.contains("<b>&"));
    EXPECT_FALSE(html.contains("<i>"));
    // The member has two bookings. As a wildcard "#" stands for one digit, so "O'Neil #1" would
    // also match "O'Neil 11" and give two rows instead of one.
    EXPECT_EQ(html.count("<td style='padding: 2px;"), 1);

    // Every family of that program alone.
    mReports::ShowFamilySchedule(true, false, "%", odd, odd, "%");
    EXPECT_EQ(shownPage().count("<font size='4'>"), 1);
}

// The report options window's run of "Family Schedule" reaches the procedure.
TEST_F(FamilySchedule, RunsFromTheReportCatalogue)
{
    // The report counts as available only while its procedure is registered, which SetUp has done;
    // the end of the test removes it and checks the opposite.
    EXPECT_TRUE(reports::IsReportAvailable(reports::FamilyScheduleTitle));
    reports::ReportRun run;
    run.title = reports::FamilyScheduleTitle;
    // Only the program is chosen. The family stays at "%", so the page must name Term 2 and show
    // all families.
    run.optProgram = true;
    run.cboProgram = QStringLiteral("Term 2");
    run.filter = {QStringLiteral("Term 2"), QStringLiteral("%"), QStringLiteral("%"),
                  QStringLiteral("%")};
    reports::RunReport(run);
    const QString html = shownPage();
    EXPECT_TRUE(html.contains("<b>Program: </b>Term 2<br>"));
    EXPECT_TRUE(html.contains("<b>Family:</b> (All)<br>"));
    EXPECT_EQ(html.count("<td style='padding: 2px;"), 1);

    ui::RegisterProcedure(reports::FamilyScheduleProcedure, {});
    EXPECT_FALSE(reports::IsReportAvailable(reports::FamilyScheduleTitle));
}

// The statement and schedule buttons of the class view, the student record and the
// booking window call the procedures with these values.
TEST_F(FamilySchedule, ProceduresTakeTheCallersValues)
{
    // A QDateTime built from a valid date and a null QTime is set to midnight, so the period is
    // passed as whole days.
    ui::CallProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                      {zoe, QDateTime(periodStart, QTime()), QDateTime(periodEnd, QTime()), true,
                       term1});
    QString html = shownPage();
    EXPECT_TRUE(html.contains("Statement Period <br>All of Term 1\r\n"));
    // The call passes Zoe, a member, yet the reference carries the number of her family's contact.
    EXPECT_TRUE(html.contains("reference: F" + QString::number(contact) + "\r\n"));

    const QString family = QStringLiteral("Lee, Ann (ID#%1)").arg(contact);
    ui::CallProcedure(reports::FamilyScheduleProcedure,
                      {true, true, family, QStringLiteral("Term 2"), QStringLiteral("Term 2"),
                       family});
    html = shownPage();
    EXPECT_TRUE(html.contains("<b>Family: </b>Lee, Ann (ID#"));
    // Of the Lee family's four bookings only Ben's Wednesday class is in Term 2.
    EXPECT_EQ(html.count("<td style='padding: 2px;"), 1);
}
