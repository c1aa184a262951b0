// "Student Full Details" and the student record's button that opens it.
#include "pagesfixture.h"

#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/windowregistry.h"
#include "reports/documents/studentdetails.h"
#include "reports/viewer/frmreportviewer.h"
#include "students/details/frmstudentdetails.h"

#include <QFile>
#include <QPushButton>

namespace {

// The report's registration is shared by the whole program, so this fixture puts it in place
// before each test and empties it afterwards. A test may empty it earlier, as the second one does,
// because TearDown's emptying does no harm when repeated.
class StudentDetails : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        mReports::RegisterStudentDetailsReport();
    }
    void TearDown() override
    {
        // An empty procedure stands for "not registered": a student record loaded after this has
        // its button disabled. Without this line the report would stay registered for whatever
        // test runs next in the same process.
        ui::RegisterProcedure(mReports::StudentDetailsReportName, {});
        PagesTest::TearDown();
    }
};

// Writes the page for three IDs through the real report and compares each file whole with the
// expected text, so a missing, extra or misplaced line fails as surely as a wrong value.
TEST_F(StudentDetails, EveryLabelInTheOrderOfThePage)
{
    // The names carry an apostrophe, quotes, a semicolon and markup, so they try both the SQL
    // quoting on the way in and the HTML escaping on the way out.
    const qint32 full =
        addStudent(QStringLiteral("O'Brien <i>&</i>; #1"), QStringLiteral("Lee \"L\" <b>&"));
    // Day and month differ, so 2016-03-07 must come out as 07/03/2016 and a swap would show.
    // Chained arg() calls fill the lowest marker left, so notes holding a "%" and a digit would
    // disturb the ID that follows.
    exec(QStringLiteral(
             "UPDATE Students SET Gender = 'F', [Date of Birth] = #2016-03-07#, [Parents Name] = "
             "'Jo & Co; #1', Address = '1 <Main> St', City = 'Perth', State = 'WA', Postcode = "
             "'6000', [Home Phone] = '9111', [Work Phone] = '9222', [Mobile Phone] = '0411', "
             "[Email Address] = 'a@b.c', Notes = %1, InternalNotes = 'Owes & pays' WHERE "
             "StudentID = %2")
             .arg(Global::SqlText(QStringLiteral("Asthma\r\n<script>x</script>")))
             .arg(full));
    const qint32 bare = addStudent(QString(), QString());
    // Sets the names to Null outright, so the case does not depend on what addStudent stores for a
    // null QString.
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null, [Last Name] = Null, Student = "
                        "Null WHERE StudentID = %1")
             .arg(bare));

    // The body holds only the lines between the page's fixed parts, which recordPage adds. A Null
    // column still has its label, and an unknown ID gives a page with an empty body.
    const struct
    {
        const char *name;
        qint32 studentId;
        QStringList body;
    } cases[] = {
        {"every column set",
         full,
         {"<b>Student ID:</b> " + QString::number(full) + "<br>",
          "<b>First Name:</b> O'Brien &lt;i&gt;&amp;&lt;/i&gt;; #1<br>",
          "<b>Last Name:</b> Lee &quot;L&quot; &lt;b&gt;&amp;<br>", "<b>Gender:</b> F<br>",
          "<b>Date of Birth:</b> 07/03/2016<br>", "<b>Contact Person:</b> Jo &amp; Co; #1<br>",
          "<b>Address:</b> 1 &lt;Main&gt; St<br>", "<b>City:</b> Perth<br>", "<b>State:</b> WA<br>",
          "<b>Postcode:</b> 6000<br>", "<b>Home Phone:</b> 9111<br>", "<b>Work Phone:</b> 9222<br>",
          "<b>Mobile Phone:</b> 0411<br>", "<b>Email Address:</b> a@b.c<br>",
          // The notes keep their line break as it is, inside one written line.
          "<b>Parent/Medical Notes:</b><br>Asthma\r\n&lt;script&gt;x&lt;/script&gt;<br><br>",
          "<b>Internal Notes:</b><br>Owes &amp; pays<br><br>"}},
        {"every optional column Null",
         bare,
         {"<b>Student ID:</b> " + QString::number(bare) + "<br>", "<b>First Name:</b> <br>",
          "<b>Last Name:</b> <br>", "<b>Gender:</b> <br>", "<b>Date of Birth:</b> <br>",
          "<b>Contact Person:</b> <br>", "<b>Address:</b> <br>", "<b>City:</b> <br>",
          "<b>State:</b> <br>", "<b>Postcode:</b> <br>", "<b>Home Phone:</b> <br>",
          "<b>Work Phone:</b> <br>", "<b>Mobile Phone:</b> <br>", "<b>Email Address:</b> <br>",
          "<b>Parent/Medical Notes:</b><br><br><br>", "<b>Internal Notes:</b><br><br><br>"}},
        {"an unknown ID", 999999, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mReports::ShowStudentDetailsReport(c.studentId);
        const QString path = viewer()->TempFile();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll().mid(3));
        // join() puts CR LF between lines but none after the last, so the file's final two
        // characters come off before the comparison.
        text.chop(2);
        // The notes' own CR LF is not a line of the page: split on the lines written.
        QStringList expected = recordPage("Student Full Details", c.body);
        EXPECT_EQ(text, expected.join(QStringLiteral("\r\n")));
        // Checked in each case, so the unknown ID must also take the hourglass down.
        EXPECT_FALSE(ui::Hourglass::isShown());
    }
}

// The record's "View/Print Full Details" is there once the page is registered and
// opens the student's page; without the page it stays disabled.
TEST_F(StudentDetails, TheStudentRecordOpensThePage)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    auto *w = ui::Forms::create<frmStudentDetails>();
    w->LoadUp(s, nullptr, QString());
    EXPECT_TRUE(w->cmdPrintDetails->isEnabled());
    w->cmdPrintDetails->click();
    ASSERT_NE(viewer(), nullptr);
    const QStringList page = shownPage();
    EXPECT_EQ(page.at(2), QStringLiteral("<title>Student Full Details</title>"));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>First Name:</b> Amy<br>")));

    ui::RegisterProcedure(mReports::StudentDetailsReportName, {});
    // A new window is needed here: the button is checked on a record loaded after the registration
    // was emptied, not on the one already open.
    auto *without = ui::Forms::create<frmStudentDetails>();
    without->LoadUp(s, nullptr, QString());
    EXPECT_FALSE(without->cmdPrintDetails->isEnabled());
}

} // namespace
