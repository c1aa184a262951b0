/*
 * Tests the attendance book window on a fixture database: the texts and filter lists it opens
 * with, the block of rows the grid builds for a class, what a click on a cell marks, and how
 * failures are told. A test usually fills the tables, opens the window, sets the three filters,
 * presses Show, and then reads the grid or the stored marks. Rows have to be in place before the
 * step that loads them. Message boxes take their answers from a script, so an answer is queued
 * before the box it is meant for.
 */
#include "enrolments/book/frmattendancebook.h"
#include "enrolments/book/register.h"
#include "enrolments/fixture/enrolmentsfixture.h"

#include "access/authorisation.h"
#include "core/centresettings.h"
#include "enrolments/attendance.h"
#include "enrolments/attendancebook.h"
#include "enrolments/attendancekey.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

using namespace imodEnrolments;

namespace {

QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class AttendanceBook : public AttendanceTest
{
protected:
    frmAttendanceBook *openBook()
    {
        auto *book = ui::Forms::shared<frmAttendanceBook>();
        book->resize(1100, 600);
        return book;
    }
    // Filters are chosen by text and so must already be listed. On a box that cannot be typed in,
    // setCurrentText keeps the old selection when nothing matches and takes the first entry when
    // several share the text. The "(All)" defaults also undo the day and instructor of an earlier
    // call.
    void show(frmAttendanceBook *book, const QString &program, const QString &day = "(All)",
              const QString &instructor = "(All)")
    {
        book->cboProgram->setCurrentText(program);
        book->cboDay->setCurrentText(day);
        book->cboInstructor->setCurrentText(instructor);
        book->cmdShow_Click();
    }
    // The handler reads its cell from the grid's current row and column, so both have to be set
    // before it is called.
    static void clickBook(frmAttendanceBook *book, int row, int col)
    {
        book->agrd->setGridRow(row);
        book->agrd->setGridCol(col);
        book->agrd_Click();
    }
    static int bookRow(frmAttendanceBook *book, qint32 bookingId)
    {
        return rowOf(book->agrd, bookingId);
    }
};

TEST_F(AttendanceBook, TextsListsAndRegistration)
{
    addProgram(QStringLiteral("Term 2"));
    addProgram(QStringLiteral("Term 1"));
    // The closing argument 1 sets this program, and Gone Away below, apart from the others:
    // neither may turn up in the lists expected further down.
    addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addInstructor(QStringLiteral("Gone"), QStringLiteral("Away"), 1);
    // Stored before the window opens, because the selection is checked straight after opening:
    // Term 2 has to be chosen although Term 1 stands first in the list.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName),
                                         QStringLiteral("Term 2"));
    frmAttendanceBook *book = openBook();

    EXPECT_EQ(book->caption(), QStringLiteral("Attendance Book"));
    QStringList labels;
    for (const QLabel *label : book->findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"Attendance Book", "Program:", "Day:", "Instructor:", "Attendance Key",
                             "Attended", "DNA", "Sick", "Absent", "Called", "No Record"})
        EXPECT_TRUE(labels.contains(QLatin1String(text))) << text;
    EXPECT_EQ(book->cmdShow->text(), QStringLiteral("Show"));
    const struct
    {
        const char *square;
        QColor colour;
    } squares[] = {{"shpAttended", QColor(0, 255, 0)},    {"shpDNA", QColor(255, 128, 128)},
                   {"shpSick", QColor(128, 255, 255)},    {"shpAbsent", QColor(255, 192, 128)},
                   {"shpCalled", QColor(0, 64, 64)},      {"shpNoRecord", QColor(255, 255, 255)}};
    for (const auto &k : squares)
        EXPECT_EQ(ui::squareFillColor(book, QLatin1String(k.square)), k.colour) << k.square;

    EXPECT_EQ(items(book->cboProgram), (QStringList{"Term 1", "Term 2"}));
    EXPECT_EQ(book->cboProgram->currentText(), QStringLiteral("Term 2"));
    EXPECT_EQ(items(book->cboInstructor), (QStringList{"(All)", "Ann Lee"}));
    EXPECT_EQ(items(book->cboDay).first(), QStringLiteral("(All)"));
    EXPECT_TRUE(items(book->cboDay).contains(QStringLiteral("Mon/Wed")));
    EXPECT_EQ(book->cboDay->currentIndex(), 0);
    EXPECT_TRUE(script->shown().isEmpty());

    enrolments::RegisterAttendanceBookWindow();
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmAttendanceBook")));
    ASSERT_NE(useraccess::FindAuthorisedOperation(QStringLiteral("Attendance Book")), nullptr);
    EXPECT_EQ(useraccess::FindAuthorisedOperation(QStringLiteral("Attendance Book"))->check,
              useraccess::PermissionCheck::ByName);
    // An empty maker takes the window's registration back, and the operation goes with it, so that
    // tests run later in this process do not inherit them.
    ui::RegisterWindow(QStringLiteral("frmAttendanceBook"), {});
    useraccess::UnregisterAuthorisedOperation(QStringLiteral("Attendance Book"));
}

// Checks that a click is read by the layout of its own block. Columns 0 and 1 hold the name and
// the booking number, session n stands in column n + 1, and "PP" and "Owing" follow the last
// session.
TEST_F(AttendanceBook, BlocksOfDifferentWidthsAreMarkedEachOnItsOwn)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"), QStringLiteral("Enrolment"));
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Day"));
    const qint32 wide = addClass(p, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"), 9, 0);
    const qint32 narrow = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
    const qint32 friday = addClass(p, QStringLiteral("Level 3"), QStringLiteral("Friday"), 10, 0);
    // This class gets no instructor and the next one ends on the day it starts; the row count
    // below leaves no room for a block of either.
    const qint32 untaught = addClass(p, QStringLiteral("Level 4"), QStringLiteral("Monday"));
    const qint32 oneOff = addClass(p, QStringLiteral("Level 5"), QStringLiteral("Monday"));
    exec(QStringLiteral("UPDATE Classes SET EndDate = StartDate WHERE ClassID = %1").arg(oneOff));
    linkInstructor(wide, ann);
    // Two instructors on one class must still give one block, not one for each link.
    linkInstructor(wide, bob);
    linkInstructor(narrow, ann);
    linkInstructor(friday, bob);
    linkInstructor(oneOff, ann);
    Q_UNUSED(untaught);
    const qint32 w1 = addBooking(wide, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    const qint32 w2 = addBooking(wide, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    // A cancelled booking takes no row, which is why the Mon/Wed block has five rows and not six.
    addBooking(wide, addStudent(QStringLiteral("Cy"), QStringLiteral("Oz")),
               BookingStatus::Cancelled);
    const qint32 n1 = addBooking(narrow, addStudent(QStringLiteral("Di"), QStringLiteral("Yu")));
    addBooking(friday, addStudent(QStringLiteral("Ed"), QStringLiteral("Wu")));

    frmAttendanceBook *book = openBook();
    show(book, QStringLiteral("Term 1"));
    ui::FlexGrid *g = book->agrd;
    ovix::test::saveScreenshot(book, "enrolments-attendance-book");
    // Friday, then Mon/Wed, then Monday: each block a caption, a header, its
    // bookings and a closing row.
    ASSERT_EQ(g->rows(), 4 + 5 + 4);
    EXPECT_FALSE(g->isHidden());
    // Twenty sessions plus the name, the booking number, "PP" and "Owing" make 24; the blocks of
    // ten sessions use only columns 0 to 13.
    EXPECT_EQ(g->cols(), 24) << "as wide as the widest block";
    // The Friday block fills rows 0 to 3 and the Mon/Wed block, with two bookings, rows 4 to 8, so
    // the Monday block starts at row 9.
    const int wideCaption = 4, narrowCaption = 9;
    for (int row : {0, wideCaption, narrowCaption})
        EXPECT_TRUE(g->mergeRow(row)) << row;
    EXPECT_EQ(g->textMatrix(wideCaption, 0),
              QStringLiteral("Mon/Wed 09:00 AM Level 2 (Term 1)"));
    EXPECT_EQ(g->textMatrix(wideCaption + 1, 23), QStringLiteral("Owing"));
    EXPECT_EQ(g->textMatrix(narrowCaption + 1, 13), QStringLiteral("Owing"));
    EXPECT_EQ(bookRow(book, w1), wideCaption + 2);

    // The header of the narrow block marks only its own class.
    clickBook(book, narrowCaption + 1, 3);
    // Column 3 is session 2, and a click in a header marks that session for the bookings of its
    // block.
    EXPECT_EQ(marks(n1), QStringList{QStringLiteral("2:Attended")});
    EXPECT_TRUE(marks(w1).isEmpty());
    EXPECT_TRUE(marks(w2).isEmpty());
    // The wide block's header marks its two enrolled bookings, in a late session.
    clickBook(book, wideCaption + 1, 21);
    EXPECT_EQ(marks(w1), QStringList{QStringLiteral("20:Attended")});
    EXPECT_EQ(marks(w2), QStringList{QStringLiteral("20:Attended")});
    EXPECT_EQ(marks(n1).size(), 1);

    // Right of the narrow block's "Owing" nothing is a cell of it; its own "PP" is.
    const int rn = bookRow(book, n1);
    // Column 13 is this block's "Owing", and column 20 belongs only to the wider Mon/Wed block, so
    // neither click may add a mark.
    clickBook(book, rn, 13);
    clickBook(book, rn, 20);
    EXPECT_EQ(marks(n1).size(), 1);
    clickBook(book, rn, 12);
    EXPECT_EQ(g->textMatrix(rn, 12), QStringLiteral("In"));
    clickBook(book, rn, 5);
    EXPECT_EQ(marks(n1), (QStringList{"2:Attended", "4:Attended"}));
    EXPECT_TRUE(script->shown().isEmpty());

    // Another program without classes: an empty grid whose clicks do nothing.
    addProgram(QStringLiteral("Term 2"));
    // The window filled its program list before Term 2 existed, so the list is loaded again to
    // make the new name selectable.
    book->Load_Program_List();
    show(book, QStringLiteral("Term 2"));
    EXPECT_EQ(g->rows(), 0);
    book->agrd_Click();

    // Filters: a day, an instructor.
    show(book, QStringLiteral("Term 1"), QStringLiteral("Friday"));
    EXPECT_EQ(g->rows(), 4);
    show(book, QStringLiteral("Term 1"), QStringLiteral("(All)"), QStringLiteral("Ann Lee"));
    // Ann Lee teaches the Mon/Wed and the Monday class, five and four rows. Bob Day's Friday block
    // drops out, so the second caption moves up to row 5.
    EXPECT_EQ(g->rows(), 9);
    EXPECT_TRUE(g->mergeRow(5));
}

// Blocks share the grid's columns: a block below never cuts what one above shows, be it
// an amount owing its own Owing column is narrower for, or a passport code and an amount
// under its session columns.
TEST_F(AttendanceBook, EveryTextOfEveryBlockShowsWhole)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"), QStringLiteral("Enrolment"));
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Friday (10 sessions), then Monday (10), then Tue/Thu (20), each with a booking.
    const qint32 friday = addClass(p, QStringLiteral("Level 3"), QStringLiteral("Friday"), 10, 0);
    const qint32 monday = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
    const qint32 wide = addClass(p, QStringLiteral("Level 2"), QStringLiteral("Tue/Thu"), 9, 0);
    for (qint32 c : {friday, monday, wide})
        linkInstructor(c, ann);
    const qint32 owes = addBooking(friday, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    // A charge of 2,000 with nothing paid gives a long amount. It stands in column 13, which is
    // "Owing" for ten sessions but session 12 in the Tue/Thu block, so the shared width has to
    // serve both uses.
    exec(QStringLiteral("INSERT INTO Payments (BookingID, ChargeAmount, Amount, DiscountAmount, "
                        "DiscountGST, Type) VALUES (%1, 2000, 0, 0, 0, 'C')")
             .arg(owes));
    addBooking(monday, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    addBooking(wide, addStudent(QStringLiteral("Cy"), QStringLiteral("Oz")));

    frmAttendanceBook *book = openBook();
    show(book, QStringLiteral("Term 1"));
    ui::FlexGrid *g = book->agrd;
    ASSERT_EQ(g->rows(), 3 * 4);
    EXPECT_EQ(g->textMatrix(bookRow(book, owes), 13), QStringLiteral("$2,000.00"));
    // Every cell but the names (their column takes what the sessions leave) and the
    // captions (they span the row).
    for (int row = 0; row < g->rows(); ++row) {
        // Captions are told by their merged row and not by number, so the loop still holds when a
        // block changes its height.
        if (g->mergeRow(row))
            continue;
        for (int col = 1; col < g->cols(); ++col)
            EXPECT_TRUE(ovix::test::FitsColumn(g, col, g->textMatrix(row, col)))
                << "row " << row << " column " << col << " " << qPrintable(g->textMatrix(row, col));
    }
}

// Two programs may share a name, so the choice has to go by the id stored with the list entry. The
// helper show() is no use here: it selects by text and would find the first Term 1 both times.
TEST_F(AttendanceBook, TheChosenOfTwoProgramsOfOneNameIsShown)
{
    const qint32 first = addProgram(QStringLiteral("Term 1"), QStringLiteral("Enrolment"));
    const qint32 twin = addProgram(QStringLiteral("Term 1"), QStringLiteral("Enrolment"));
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 mine = addClass(first, QStringLiteral("Level 1"), QStringLiteral("Monday"));
    const qint32 theirs = addClass(twin, QStringLiteral("Level 2"), QStringLiteral("Monday"));
    linkInstructor(mine, ann);
    linkInstructor(theirs, ann);
    const qint32 a = addBooking(mine, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    const qint32 b = addBooking(theirs, addStudent(QStringLiteral("Bo"), QStringLiteral("Li")));
    frmAttendanceBook *book = openBook();
    for (const auto &[program, shown, hidden] : {std::tuple{first, a, b}, std::tuple{twin, b, a}}) {
        book->cboProgram->setCurrentIndex(book->cboProgram->findData(program));
        ASSERT_EQ(book->cboProgram->currentText(), QStringLiteral("Term 1"));
        book->cmdShow_Click();
        EXPECT_GT(bookRow(book, shown), 0);
        EXPECT_LT(bookRow(book, hidden), 0);
    }
}

// An instructor without a first or last name is listed with the part there is, and the
// class that instructor teaches is shown under "(All)" and under the name listed.
TEST_F(AttendanceBook, AnInstructorWithoutANamePartHidesNoClass)
{
    addProgram(QStringLiteral("Term 1"));
    const qint32 p = addProgram(QStringLiteral("Term 2"));
    const struct
    {
        const char *missing;
        // The space between first and last name stays when one part is Null, so it leads in " Tan"
        // and trails in "Bo ".
        QString listed;
    } cases[] = {{"[First Name]", QStringLiteral(" Tan")}, {"[Last Name]", QStringLiteral("Bo ")}};
    QList<qint32> bookings;
    for (const auto &c : cases) {
        const qint32 instructor = addInstructor(QStringLiteral("Bo"), QStringLiteral("Tan"));
        // An instructor's name is kept in the Students table and reached through
        // Instructors.StudentID, so the Null has to be written there.
        exec(QStringLiteral("UPDATE Students SET %1 = Null WHERE StudentID = (SELECT StudentID "
                            "FROM Instructors WHERE InstructorID = %2)")
                 .arg(QLatin1String(c.missing))
                 .arg(instructor));
        // The list of bookings is empty in the first pass and holds one in the second, so the
        // classes start at 9:00 and 10:00.
        const qint32 k = addClass(p, QStringLiteral("Squad ") + QLatin1String(c.missing),
                                  QStringLiteral("Monday"), 9 + int(bookings.size()), 0);
        linkInstructor(k, instructor);
        bookings << addBooking(k, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    }
    addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));

    frmAttendanceBook *book = openBook();
    EXPECT_EQ(items(book->cboInstructor), (QStringList{"(All)", " Tan", "Bo ", "Ann Lee"}));
    show(book, QStringLiteral("Term 2"));
    for (qint32 b : bookings)
        EXPECT_NE(bookRow(book, b), -1) << "under (All): " << b;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].missing);
        show(book, QStringLiteral("Term 2"), QStringLiteral("(All)"), cases[i].listed);
        EXPECT_NE(bookRow(book, bookings[i]), -1);
        // The index 1 - i picks the other instructor's booking: 1 when i is 0, and 0 when i is 1.
        EXPECT_EQ(bookRow(book, bookings[1 - i]), -1);
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(AttendanceBook, QuotesAndWildcardsInTheFiltersAreTextAsTyped)
{
    const QString program = QStringLiteral("Term \"A\"; O'Neil #1 <b>");
    const qint32 p = addProgram(program);
    const qint32 plain = addProgram(QStringLiteral("Term B"));
    // The two instructors differ only in their last character, % against x. Read as an SQL LIKE
    // pattern, the first name would match both, and the book would show two blocks, eight rows,
    // where four are expected.
    const qint32 odd = addInstructor(QStringLiteral("Zoe \"Z\""), QStringLiteral("O'Hara#;%"));
    const qint32 other = addInstructor(QStringLiteral("Zoe \"Z\""), QStringLiteral("O'Hara#;x"));
    const qint32 c = addClass(p, QStringLiteral("Squad <1>"), QStringLiteral("Monday"));
    const qint32 d = addClass(p, QStringLiteral("Squad 2"), QStringLiteral("Monday"), 9, 0);
    linkInstructor(c, odd);
    linkInstructor(d, other);
    // The same instructor also teaches in the other program, so the program filter has to hold
    // together with the instructor filter.
    linkInstructor(addClass(plain), odd);
    const qint32 b = addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("O'Ng")));

    frmAttendanceBook *book = openBook();
    show(book, program, QStringLiteral("Monday"), QStringLiteral("Zoe \"Z\" O'Hara#;%"));
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(book->agrd->rows(), 4) << "only the class of that instructor, of that program";
    EXPECT_EQ(book->agrd->textMatrix(0, 0), QStringLiteral("Monday 04:30 PM Squad <1> (") +
                                                program + QLatin1Char(')'));
    EXPECT_EQ(book->agrd->textMatrix(2, 0), QStringLiteral("Amy O'Ng"));
    EXPECT_EQ(book->agrd->textMatrix(2, 1), QString::number(b));
}

// Uses the error counter without a window. Its result tells the caller whether to go on filling:
// the first two errors only inform and return true, and for the third and fourth the user's Yes or
// No decides.
TEST_F(AttendanceBook, FillingErrorsAreShownTwiceThenQuestioned)
{
    BookFillErrors errors;
    script->answer(ui::vbOK);
    script->answer(ui::vbOK);
    script->answer(ui::vbYes);
    script->answer(ui::vbNo);
    const core::ErrorInfo e{3021, QStringLiteral("No current record")};
    EXPECT_TRUE(errors.report(e));
    EXPECT_TRUE(errors.report(e));
    EXPECT_TRUE(errors.report(e));
    EXPECT_FALSE(errors.report(e));
    QStringList titles;
    for (const auto &box : script->shown())
        titles << box.title;
    EXPECT_EQ(titles, (QStringList{"Oops!", "Oops!", "Error", "Error"}));
    EXPECT_EQ(script->shown().first().text,
              QStringLiteral("An error occurred when filling the attendance grid.\r\nErr#3021 - No "
                             "current record."));
    EXPECT_EQ(script->shown().last().text,
              script->shown().first().text +
                  QStringLiteral("\r\n\r\nDo you want to continue loading the grid?"));
}

TEST_F(AttendanceBook, AFailedClassQueryIsShownAndTheBookStaysEmpty)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    linkInstructor(c, addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee")));
    frmAttendanceBook *book = openBook();
    // Renaming the table makes the query behind Show fail. This is done after the window has
    // opened, so the filter lists are already filled and the one message expected comes from Show.
    runSqlite("ALTER TABLE InstructorLink RENAME TO InstructorLinks;");
    script->answer(ui::vbOK);
    show(book, QStringLiteral("Term 1"));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().first().title, QStringLiteral("Oops!"));
    EXPECT_EQ(book->agrd->rows(), 0);
    EXPECT_FALSE(book->agrd->isHidden());
}

TEST_F(AttendanceBook, ResizingGivesTheNameColumnWhatTheSessionsLeave)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    linkInstructor(c, addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee")));
    addBooking(c, addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")));
    frmAttendanceBook *book = openBook();
    book->showForm();
    show(book, QStringLiteral("Term 1"));
    ui::FlexGrid *g = book->agrd;
    // Worked out anew on each call, because the grid's width follows the window. Column widths are
    // in twips, 15 to a pixel here: 1000 pixels and 14 columns leave 15000 - 11 * 400 - 1900 =
    // 8700 for the names.
    const auto expected = [g] { return g->width() * 15 - (g->cols() - 3) * 400 - 1900; };

    book->resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_NEAR(g->colWidth(0), expected(), 15);
    EXPECT_EQ(g->scrollBars(), 3);
    book->resize(560, 600);
    QCoreApplication::processEvents();
    // Makes sure the window is narrow enough for the formula to fall below 1000; otherwise the
    // next check would not prove the lower limit of the name column.
    ASSERT_LT(expected(), 1000);
    EXPECT_NEAR(g->colWidth(0), 1000, 15);
    EXPECT_EQ(g->scrollBars(), 1);
}
