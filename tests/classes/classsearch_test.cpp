/*
 * Checks the class search from end to end: tests write classes, instructors and bookings to a test
 * database, run the search against a real grid, and compare the rows and summary text with what
 * they expect. Most tests go the same way: the fixture adds a program and an instructor, a test
 * builds Filters from all(), found() runs them and returns the ClassIDs read back from the grid.
 * The window, grid and label live as long as the fixture, so a test can look at them after a
 * search or search again. Failures inside a search appear as message boxes, which a scripted
 * dialog object records and answers. The last test stands apart and checks plain window-placement
 * arithmetic.
 */
#include "classes/classsearch.h"
#include "classes/classsearchquery.h"
#include "classes/searchlists.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "timetable/fixture/timetablefixture.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/color.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/twips.h"
#include "platform/vb/error.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSet>

using classsearch::Filters;

namespace {

const QString All = QStringLiteral("(All)");
const QColor PaleBlue(192, 192, 255);

// A window with a results grid and a summary label, as the class search window and
// the move window have them.
struct SearchWindow
{
    // The window must stay the first member: grid and label are created with it as parent, and
    // members are initialised in declaration order. It also owns both as Qt children, which is why
    // nothing deletes them here.
    QWidget window;
    ui::FlexGrid *grid = new ui::FlexGrid(&window);
    QLabel *label = new QLabel(&window);

    SearchWindow()
    {
        // The search is handed the window and the grid but not the label, so the label has to be
        // reachable through the window; this is the name the class search window uses for its own
        // summary label.
        label->setObjectName(QStringLiteral("Label4"));
        window.resize(900, 400);
        // The size is set before the grid's set-up because column widths are worked out from the
        // grid's width at that moment.
        grid->resize(880, 300);
        Global::SetupClassSearchGrid(grid, &window);
    }

    void run(const Filters &f)
    {
        // The arguments are passed by position and several neighbours share a type, so a swapped
        // pair would compile and simply filter on the wrong value.
        Global::RunClassSearch(grid, &window, f.program, f.instructor, f.day, f.level,
                               f.vacanciesOnly, f.timeMode, f.location, f.level2, f.level3,
                               f.activity);
    }
    // The ClassIDs listed, in the grid's order.
    QList<qint32> ids() const
    {
        QList<qint32> out;
        // Row 0 holds the headings, so the listing starts at row 1. Column 0 has no width on
        // screen but its text can still be read.
        for (int r = 1; r < grid->rows(); ++r)
            out << grid->textMatrix(r, 0).toInt();
        return out;
    }
    // For tests in which the order does not matter. A set swallows duplicates, so a class listed
    // twice would go unnoticed here; the class count in the summary label shows that.
    QSet<qint32> idSet() const
    {
        // The list is kept in a variable because both iterators must come from the same container,
        // and each call of ids() builds a new one.
        const QList<qint32> list = ids();
        return QSet<qint32>(list.begin(), list.end());
    }
    // Includes the zero-width columns, so the hidden sort keys can be checked as well.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < grid->cols(); ++c)
            cells << grid->textMatrix(r, c);
        return cells;
    }
};

// The SearchWindow member is built with the fixture, before SetUp() and before a test adds
// activities or pool areas. Its grid set-up therefore never sees those rows; what a test finds in
// these columns comes from the search itself.
class ClassSearchTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        program = addProgram(QStringLiteral("Autumn"));
        ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    }

    // A class of the program taught by Ann.
    qint32 taught(const QString &level = QStringLiteral("Level 1"),
                  const QString &day = QStringLiteral("Monday"), int hour = 16, int minute = 30,
                  int max = 10)
    {
        // The hour is on the 24-hour clock, and max is the number of places from which bookings
        // are later subtracted to give the free places.
        const qint32 id = addClass(program, level, day, hour, minute, vb::Currency(100), max);
        // Without this link the class would never be listed, whatever the filters say.
        linkInstructor(id, ann);
        return id;
    }
    // The assignment goes into the SQL as it stands, so callers quote text values themselves. It
    // must not contain a place marker such as %1, because the second arg() would replace that too.
    void set(qint32 classId, const QString &assignment)
    {
        exec(QStringLiteral("UPDATE Classes SET %1 WHERE ClassID = %2").arg(assignment).arg(classId));
    }
    // Fields other than the program keep their defaults, which the search treats as "(All)", so a
    // test sets just the filters it is about.
    Filters all() const
    {
        Filters f;
        f.program = program;
        return f;
    }
    // The results stay in w after the call, so a test can go on to check the label or single cells
    // of the same search.
    QSet<qint32> found(const Filters &f)
    {
        w.run(f);
        return w.idSet();
    }

    qint32 program = 0;
    qint32 ann = 0;
    SearchWindow w;
};

// A value put through LikeLiteral matches only itself (in any case), whatever wildcard
// characters it holds; a "%" added after it still matches any ending.
TEST_F(ClassSearchTest, LikeLiteralMatchesOnlyItself)
{
    // Each wildcard is wrapped in brackets to make a set of one character. A closing bracket and
    // "!" stay bare, as they have no special meaning outside an open bracket.
    EXPECT_EQ(classsearch::LikeLiteral(QStringLiteral("a*b?c#d[e]f%g_h!")),
              QStringLiteral("a[*]b[?]c[#]d[[]e]f[%]g[_]h!"));
    const struct
    {
        const char *value;
        const char *suffix; // added to the pattern after the value
        const char *text;
        bool matches;
    } cases[] = {
        {"Squad #2", "%", "Squad #2", true},
        {"Squad #2", "%", "squad #2 (evening)", true},
        {"Squad #2", "%", "Squad 22", false},
        {"Mon_Wed", "", "Mon_Wed", true},
        {"Mon_Wed", "", "Mon/Wed", false},
        {"100%", "", "100%", true},
        {"100%", "", "1000", false},
        {"Why?", "", "Whyo", false},
        {"A*", "", "A*", true},
        {"A*", "", "Ab", false},
        {"[Deep]", "", "[deep]", true},
        {"[Deep]", "", "D", false},
        {"O'Brien", "", "o'brien", true},
        {"", "%", "", true},
    };
    // The patterns are tried with the database's own Like, as the search does, rather than judged
    // by their spelling. Each false case would match if left unescaped: "#2" would take the digits
    // of "22", "_" the slash of "Mon/Wed", and "[Deep]" would be a set that matches the single
    // letter "D".
    exec(QStringLiteral("CREATE TABLE Texts (T NVARCHAR(50))"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " ~ " + c.text);
        // Each pass leaves exactly one row in the table, so the count below can only be 1 or 0.
        exec(QStringLiteral("DELETE FROM Texts"));
        exec(QStringLiteral("INSERT INTO Texts (T) VALUES (%1)")
                 .arg(Global::SqlText(QString::fromUtf8(c.text))));
        const QString pattern =
            classsearch::LikeLiteral(QString::fromUtf8(c.value)) + QString::fromUtf8(c.suffix);
        EXPECT_EQ(count(QStringLiteral("SELECT T FROM Texts WHERE T Like %1")
                            .arg(Global::SqlText(pattern))),
                  c.matches ? 1 : 0);
    }
}

// Noon is the border: 11:59 counts as AM and 12:00 as PM. An empty mode and "Evenings" leave
// nothing out. "AM + Weekdays" needs both conditions, so Saturday at 9:00 is missing. "PM +
// Weekends" is neither the overlap nor the sum of its two single modes: it lists Saturday at 9:00
// and Mon/Wed at 12:30, but not Tuesday at noon.
TEST_F(ClassSearchTest, TimeModes)
{
    const qint32 beforeNoon = taught(QStringLiteral("Level 1"), QStringLiteral("Tuesday"), 11, 59);
    const qint32 noon = taught(QStringLiteral("Level 1"), QStringLiteral("Tuesday"), 12, 0);
    const qint32 afternoon = taught(QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"), 12, 30);
    const qint32 saturday = taught(QStringLiteral("Level 1"), QStringLiteral("Saturday"), 9, 0);
    const struct
    {
        const char *mode;
        QSet<qint32> listed;
    } cases[] = {
        {"(All)", {beforeNoon, noon, afternoon, saturday}},
        {"", {beforeNoon, noon, afternoon, saturday}},
        {"Evenings", {beforeNoon, noon, afternoon, saturday}},
        {"AM Only", {beforeNoon, saturday}},
        {"PM Only", {noon, afternoon}},
        {"All Weekends", {saturday}},
        {"All Weekdays", {beforeNoon, noon, afternoon}},
        {"AM + Weekdays", {beforeNoon}},
        {"PM + Weekends", {afternoon, saturday}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Filters f = all();
        f.timeMode = QString::fromLatin1(c.mode);
        EXPECT_EQ(found(f), c.listed);
    }
}

// A level matches by its beginning, so "Gold" finds "Gold Star" but not "Old Gold". As soon as one
// of the three names a level, a slot that is empty or "(All)" is dropped instead of matching
// everything: "Gold", "(All)", "Silver" gives the two gold classes and the silver one, not all
// five.
TEST_F(ClassSearchTest, LevelsAreAlternativesThatMatchTheirBeginning)
{
    const qint32 gold = taught(QStringLiteral("Gold"));
    const qint32 goldStar = taught(QStringLiteral("Gold Star"));
    const qint32 silver = taught(QStringLiteral("Silver"));
    const qint32 bronze = taught(QStringLiteral("Bronze"));
    const qint32 oldGold = taught(QStringLiteral("Old Gold"));
    const struct
    {
        const char *level, *level2, *level3;
        QSet<qint32> listed;
    } cases[] = {
        {"(All)", "", "", {gold, goldStar, silver, bronze, oldGold}},
        {"(All)", "(All)", "(All)", {gold, goldStar, silver, bronze, oldGold}},
        {"Gold", "", "", {gold, goldStar}},
        {"gold star", "(All)", "", {goldStar}},
        {"(All)", "Silver", "", {silver}},
        {"(All)", "", "Bronze", {bronze}},
        {"(All)", "Silver", "Bronze", {silver, bronze}},
        {"Gold", "(All)", "Silver", {gold, goldStar, silver}},
        {"Gold", "Silver", "Bronze", {gold, goldStar, silver, bronze}},
        {"", "Silver", "", {silver}},
        {"Platinum", "", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.level) + " / " + c.level2 + " / " + c.level3);
        Filters f = all();
        f.level = QString::fromLatin1(c.level);
        f.level2 = QString::fromLatin1(c.level2);
        f.level3 = QString::fromLatin1(c.level3);
        EXPECT_EQ(found(f), c.listed);
    }
}

// Only classes of the program with their level, day, activity, both dates differing
// and a linked instructor are listed.
TEST_F(ClassSearchTest, ClassesThatAreNeverListed)
{
    const qint32 listed = taught();
    // Made with addClass directly, so it has no instructor link, unlike the classes from taught().
    const qint32 noLink = addClass(program);
    const qint32 bo = addInstructor(QStringLiteral("Bo"), QStringLiteral("Tan"));
    // Instructors take their names from the Students table, so the part is removed from the
    // student row that the instructor points to.
    exec(QStringLiteral("UPDATE Students SET [Last Name] = Null WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(bo));
    // With two links this class could come out of a join twice. The set of ids would hide that,
    // but the "[2 classes]" in the label would not.
    const qint32 alsoTaughtByBo = taught();
    linkInstructor(alsoTaughtByBo, bo);
    const char *const missing[] = {"Description = Null", "[Day] = Null", "ActivityName = Null",
                                   "StartDate = Null",   "EndDate = Null", "EndDate = StartDate"};
    // Every assignment gets a fresh class that is otherwise fit to be listed, so one that slipped
    // through could be put down to that single change.
    for (const char *assignment : missing)
        set(taught(), QString::fromLatin1(assignment));
    set(taught(), QStringLiteral("ProgramID = %1").arg(addProgram(QStringLiteral("Winter"))));

    EXPECT_EQ(found(all()), QSet<qint32>({listed, alsoTaughtByBo}));
    EXPECT_EQ(w.label->text(), "Program: Autumn   Day: (All)  Instructor: (All)  Class Group: "
                               "(All) [2 classes]");
    Q_UNUSED(noLink);
    // A name part missing shows empty, as the class's own look-up gives it.
    const int r = w.ids().indexOf(alsoTaughtByBo) + 1;
    EXPECT_EQ(w.grid->textMatrix(r, 8), "Ann Lee and Bo ");
}

// A class whose only instructor lacks a part of the name is found by "(All)" and by the
// name the instructor list gives for that instructor, the missing part left empty.
TEST_F(ClassSearchTest, AnInstructorWithoutANamePartHidesNoClass)
{
    const struct
    {
        const char *missing;
        // The space between the two parts stays when one is missing, which gives " Tan" with a
        // space in front and "Bo " with one behind.
        QString listed;
    } cases[] = {{"[First Name]", QStringLiteral(" Tan")}, {"[Last Name]", QStringLiteral("Bo ")}};
    // Classes pile up over the passes, so the second search must also leave out the class of the
    // first, and the final "(All)" search must find both.
    QSet<qint32> classes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing);
        const qint32 instructor = addInstructor(QStringLiteral("Bo"), QStringLiteral("Tan"));
        exec(QStringLiteral("UPDATE Students SET %1 = Null WHERE StudentID = (SELECT StudentID "
                            "FROM Instructors WHERE InstructorID = %2)")
                 .arg(QLatin1String(c.missing))
                 .arg(instructor));
        const qint32 id = addClass(program);
        linkInstructor(id, instructor);
        classes << id;

        QStringList names;
        // Reads the names from the same statement that fills the instructor list. The search has
        // to build a name in exactly the same way, or choosing an entry from that list would find
        // nothing.
        jet::Recordset list(Global::DbConnection(), classsearch::InstructorListSql);
        for (; !list.eof(); list.moveNext())
            names << list.value(0).toString();
        EXPECT_TRUE(names.contains(c.listed)) << names.join(QLatin1Char('|')).toStdString();
        Filters f = all();
        f.instructor = c.listed;
        EXPECT_EQ(found(f), QSet<qint32>({id}));
    }
    EXPECT_EQ(found(all()), classes);
}

// Unlike levels, the instructor, day and activity must match in full: "Ann", "Tue" and "Learn"
// find nothing, while "ann lee" and "TUESDAY" do, since case is ignored.
TEST_F(ClassSearchTest, FiltersMatchTheWholeValueInAnyCase)
{
    // The area's ID is given out by the database, so it is read back after the insert instead of
    // being assumed.
    const qint32 areaTwo = [this] {
        exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Deep End')"));
        return value(QStringLiteral("SELECT AreaID FROM PoolAreas WHERE AreaName = 'Deep End'"))
            .toInt();
    }();
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Squad')"));
    const qint32 monday = taught();
    const qint32 tuesday = taught(QStringLiteral("Level 1"), QStringLiteral("Tuesday"));
    const qint32 deep = taught();
    set(deep, QStringLiteral("PoolArea = %1").arg(areaTwo));
    const qint32 squad = taught();
    set(squad, QStringLiteral("ActivityName = 'Squad'"));
    const qint32 bob = taught();
    // taught() has already linked Ann, so her link is removed first; otherwise the class would
    // also turn up in the search for "ann lee".
    exec(QStringLiteral("DELETE FROM InstructorLink WHERE ClassID = %1").arg(bob));
    linkInstructor(bob, addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray")));
    const QSet<qint32> ofAnn{monday, tuesday, deep, squad};

    const struct
    {
        const char *what;
        // A plain function pointer accepts only lambdas without captures, so the area's ID is
        // passed in as a parameter.
        void (*choose)(Filters &, qint32 area);
        QSet<qint32> listed;
    } cases[] = {
        {"instructor", [](Filters &f, qint32) { f.instructor = "ann lee"; }, ofAnn},
        {"instructor part", [](Filters &f, qint32) { f.instructor = "Ann"; }, {}},
        {"day", [](Filters &f, qint32) { f.day = "TUESDAY"; }, {tuesday}},
        {"day part", [](Filters &f, qint32) { f.day = "Tue"; }, {}},
        {"location", [](Filters &f, qint32 area) { f.location = area; }, {deep}},
        {"activity", [](Filters &f, qint32) { f.activity = "squad"; }, {squad}},
        {"activity part", [](Filters &f, qint32) { f.activity = "Learn"; }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Filters f = all();
        c.choose(f, areaTwo);
        EXPECT_EQ(found(f), c.listed);
    }

    // With two areas and two activities their columns are written.
    w.run(all());
    const int r = w.ids().indexOf(deep) + 1;
    EXPECT_EQ(w.grid->textMatrix(r, 1), "Learn to Swim");
    EXPECT_EQ(w.grid->textMatrix(r, 2), "Deep End");
}

// Several classes are decoys that a raw wildcard would bring in: "#2" as a digit pattern would
// find the class with "22", "Mon_Wed" would find "Mon/Wed", "Level%1" would find "Level 1", and
// "Level_" would find each "Level 1" class besides "Level_1".
TEST_F(ClassSearchTest, ValuesWithQuotesAndWildcardsFindTheirClasses)
{
    // The doubled apostrophe is SQL's way of writing one inside a quoted text, so the stored name
    // is "Kids' Squad".
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Kids'' Squad')"));
    const qint32 kids = taught(QStringLiteral("Squad \"A\" #2; evening"));
    set(kids, QStringLiteral("ActivityName = 'Kids'' Squad'"));
    const qint32 squad22 = taught(QStringLiteral("Squad \"A\" 22"));
    const qint32 monWed = taught(QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
    const qint32 obrien = taught(QStringLiteral("Level 1"), QStringLiteral("Friday"));
    // This class has both Ann and Pat. Searching for Pat's full name finds it, so the filter
    // compares each linked instructor and not the joined text shown in the grid.
    linkInstructor(obrien, addInstructor(QStringLiteral("Pat"), QStringLiteral("O'Brien")));
    const qint32 underscore = taught(QStringLiteral("Level_1"));

    const struct
    {
        const char *what;
        void (*choose)(Filters &);
        QSet<qint32> listed;
    } cases[] = {
        {"activity with an apostrophe", [](Filters &f) { f.activity = "Kids' Squad"; }, {kids}},
        {"level with quotes, # and ;", [](Filters &f) { f.level = "Squad \"A\" #2"; }, {kids}},
        {"# is no digit", [](Filters &f) { f.level = "Squad \"A\" #"; }, {kids}},
        {"instructor with an apostrophe", [](Filters &f) { f.instructor = "Pat O'Brien"; },
         {obrien}},
        {"_ is no single character", [](Filters &f) { f.day = "Mon_Wed"; }, {}},
        {"_ matches itself", [](Filters &f) { f.level2 = "Level_"; f.level = "(All)"; },
         {underscore}},
        {"% in a level", [](Filters &f) { f.level = "Level%1"; }, {}},
        {"* in a day", [](Filters &f) { f.day = "*"; }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Filters f = all();
        c.choose(f);
        EXPECT_EQ(found(f), c.listed);
        // A search that failed could also leave the grid empty, so the cases that expect no class
        // mean something only if no error box came up.
        EXPECT_TRUE(script->shown().isEmpty());
    }
    EXPECT_EQ(found(all()), QSet<qint32>({kids, squad22, monWed, obrien, underscore}));
}

// Free places count the bookings "Confirmed" and "Tentative" of every session; the
// waiting list those "Waiting". Vacancies only leaves out full and over-filled classes
// without counting them, and paints the whole grid pale blue.
TEST_F(ClassSearchTest, VacanciesOnly)
{
    // The hours 9, 10 and 11 fix the order of the rows, so the checks below can rely on rows 1 to
    // 3 being full, over and open.
    const qint32 full = taught(QStringLiteral("Full"), QStringLiteral("Monday"), 9, 0, 2);
    const qint32 over = taught(QStringLiteral("Over"), QStringLiteral("Monday"), 10, 0, 1);
    const qint32 open = taught(QStringLiteral("Open"), QStringLiteral("Monday"), 11, 0, 3);
    const qint32 kid = addStudent(QStringLiteral("Sam"), QStringLiteral("Fish"));
    addBooking(full, kid, QStringLiteral("Confirmed"));
    addBooking(full, kid, QStringLiteral("Tentative"));
    addBooking(over, kid, QStringLiteral("Confirmed"));
    // The booking is added first, as the inner call, and the ID it returns is then moved to
    // session 3. Together with the lower-case status this shows that neither the session nor the
    // case keeps a booking from counting: 1 place less 2 bookings gives -1.
    exec(QStringLiteral("UPDATE Bookings SET SessionNo = 3 WHERE BookingID = %1")
             .arg(addBooking(over, kid, QStringLiteral("confirmed"))));
    // The two "Waiting" bookings make the waiting list 2, and the other statuses count nowhere, so
    // all 3 places stay free.
    for (const char *status : {"Waiting", "Waiting", "Catch Up", "Cancelled", "Moved"})
        addBooking(open, kid, QString::fromLatin1(status));

    Filters f = all();
    w.run(f);
    EXPECT_EQ(w.ids(), QList<qint32>({full, over, open}));
    // Cells from index 9 on are the free places and the waiting list. Here 2 places less one
    // confirmed and one tentative booking leave 0.
    EXPECT_EQ(w.row(1).mid(9), QStringList({"0", "0"}));
    EXPECT_EQ(w.row(2).mid(9), QStringList({"-1", "0"}));
    EXPECT_EQ(w.row(3).mid(9), QStringList({"3", "2"}));
    // Header and data cells have colours of their own without the vacancies filter, so the blue
    // checked further down must come from the second search.
    EXPECT_EQ(w.grid->cellBackColor(0, 4), ui::fromVbColor(0x8000000F));
    EXPECT_EQ(w.grid->cellBackColor(2, 7), ui::fromVbColor(0x80000005));

    f.vacanciesOnly = true;
    w.run(f);
    EXPECT_EQ(w.ids(), QList<qint32>({open}));
    EXPECT_EQ(w.label->text(), "Program: Autumn   Day: (All)  Instructor: (All)  Class Group: "
                               "(All)  {Vacancies}  [1 classes]");
    // Starts at row 0 because the header is painted as well.
    for (int r = 0; r < w.grid->rows(); ++r) {
        for (int c = 0; c < w.grid->cols(); ++c)
            EXPECT_EQ(w.grid->cellBackColor(r, c), PaleBlue) << r << "," << c;
    }
    ovix::test::saveScreenshot(&w.window, QStringLiteral("classsearch-vacancies"));
}

// Rows sort by the day pattern's sequence as a number, then the day and the 24-hour
// time; the first row is selected whole; the sort keys are hidden.
TEST_F(ClassSearchTest, RowsSortByDaySequenceAndTime)
{
    const qint32 other = taught(QStringLiteral("Level 1"), QStringLiteral("Other"), 9, 0);
    const qint32 tuesday = taught(QStringLiteral("Level 1"), QStringLiteral("Tuesday"), 9, 0);
    const qint32 late = taught(QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 5);
    const qint32 early = taught(QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 5);
    const qint32 monWed = taught(QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"), 9, 0);
    const qint32 unknown = taught(QStringLiteral("Level 1"), QStringLiteral("Fortnightly"), 8, 0);
    // 12 and 2 tell number order from text order: compared as text, "12" would come before "2" and
    // put Other ahead of Tuesday.
    exec(QStringLiteral("UPDATE Days SET Sequence = 12 WHERE DayName = 'Other'"));
    exec(QStringLiteral("UPDATE Days SET Sequence = 2 WHERE DayName = 'Tuesday'"));

    w.run(all());
    // Fortnightly and Monday both show sequence 0, so the day name decides and F comes before M.
    // Within Monday the key is "16:05" and not the displayed "04:05 PM", which as text would sort
    // ahead of 09:05.
    EXPECT_EQ(w.ids(), QList<qint32>({unknown, early, late, monWed, tuesday, other}));
    // Columns 1 and 2 stay empty because there is just one activity and one pool area to tell
    // apart. With no bookings, all 10 places are free.
    EXPECT_EQ(w.row(1), QStringList({QString::number(unknown), "", "", "0", "Fortnightly",
                                     "08:00", "08:00 AM", "Level 1", "Ann Lee", "10", "0"}));
    EXPECT_EQ(w.row(3).mid(3, 4), QStringList({"0", "Monday", "16:05", "04:05 PM"}));
    EXPECT_EQ(w.row(6).mid(3, 2), QStringList({"12", "Other"}));
    EXPECT_EQ(w.grid->cellForeColor(4, 3), QColor(Qt::white));
    EXPECT_EQ(w.label->text(), "Program: Autumn   Day: (All)  Instructor: (All)  Class Group: "
                               "(All) [6 classes]");
    EXPECT_FALSE(w.grid->isHidden());
    EXPECT_EQ(w.grid->gridRow(), 1);
    EXPECT_EQ(w.grid->gridCol(), 0);
    // The selection runs from the current cell, column 0, to column 10 in the same row, which
    // covers the full width.
    EXPECT_EQ(w.grid->rowSel(), 1);
    EXPECT_EQ(w.grid->colSel(), 10);
    for (int c : {0, 3, 5})
        EXPECT_EQ(w.grid->colWidth(c), 0) << c;
    EXPECT_EQ(w.grid->colAlignment(7), ui::flexAlignCenterCenter);
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_TRUE(script->shown().isEmpty());

    // A second search starts from the header row.
    Filters f = all();
    f.day = QStringLiteral("Other");
    w.run(f);
    EXPECT_EQ(w.ids(), QList<qint32>({other}));
}

// A search without results still writes its summary with a count of 0. The second and third levels
// and the time mode are not part of that text. Program 0 stands for one-off enrolments: the grid
// is emptied and hidden, and the summary ends without a count.
TEST_F(ClassSearchTest, SummaryAndProgramZero)
{
    taught();
    Filters f = all();
    f.day = QStringLiteral("Friday");
    f.instructor = QStringLiteral("Ann Lee");
    f.level = QStringLiteral("Level");
    f.level2 = QStringLiteral("Not shown");
    f.timeMode = QStringLiteral("AM Only");
    w.run(f);
    EXPECT_EQ(w.label->text(), "Program: Autumn   Day: Friday  Instructor: Ann Lee  Class Group: "
                               "Level [0 classes]");
    EXPECT_EQ(w.grid->rows(), 1);

    // Adds another class to the database, yet the grid must still hold nothing but its header
    // after the search for program 0.
    taught(QStringLiteral("Level 2"));
    f.program = 0;
    f.vacanciesOnly = true;
    w.run(f);
    EXPECT_EQ(w.label->text(), "Program: One-Off Enrolments   Day: Friday  Instructor: Ann Lee  "
                               "Class Group: Level  {Vacancies} ");
    EXPECT_TRUE(w.grid->isHidden());
    EXPECT_EQ(w.grid->rows(), 1);
    EXPECT_FALSE(ui::Hourglass::isShown());
}

// Each failure shows one box and the search carries on, until the third ends it with the grid
// hidden and no count in the label. The tally starts again with each search: the second run below
// shows three boxes although the first has already had two.
TEST_F(ClassSearchTest, FailuresAreShownAndTheThirdEndsTheSearch)
{
    // The error's number and description come between these two texts, so the test checks how a
    // box begins and ends and leaves the middle open.
    const QString message =
        QStringLiteral("An error occurred while filling the results grid with classes.\r\nErr#");
    const QString ending = QStringLiteral(
        ".\r\nThe results may not display correctly and/or some classes may not be displayed");
    const qint32 first = taught();
    // The bookings cannot be read: both figures of the class fail, the search goes on.
    runSqlite("ALTER TABLE Bookings RENAME TO Bookings_gone;");
    // One answer for each expected box: the first for the free places, the second for the waiting
    // list.
    script->answer(ui::vbOK).answer(ui::vbOK);
    w.run(all());
    ASSERT_EQ(script->shown().size(), 2);
    for (const auto &box : script->shown()) {
        EXPECT_EQ(box.title, "Fill Grid Error");
        EXPECT_EQ(box.icon, ui::vbExclamation);
        EXPECT_TRUE(box.text.startsWith(message) && box.text.endsWith(ending))
            << qPrintable(box.text);
    }
    EXPECT_EQ(w.ids(), QList<qint32>({first}));
    EXPECT_EQ(w.grid->textMatrix(1, 10), "");
    EXPECT_TRUE(w.label->text().endsWith(" [1 classes]"));
    EXPECT_FALSE(w.grid->isHidden());

    // A second class brings the third failure: the search ends with the grid hidden.
    taught();
    // The old script is destroyed before the new one is made. Assigning alone would build the new
    // object while the old one still exists. A new script also starts with an empty record of
    // boxes.
    script.reset();
    script = std::make_unique<ui::DialogScript>();
    script->answer(ui::vbOK).answer(ui::vbOK).answer(ui::vbOK);
    w.run(all());
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_TRUE(w.grid->isHidden());
    EXPECT_FALSE(w.label->text().contains("classes]"));
    EXPECT_FALSE(ui::Hourglass::isShown());

    // A statement the database refuses fails three times: the run, the end test, the read.
    runSqlite("ALTER TABLE Bookings_gone RENAME TO Bookings; DROP TABLE InstructorLink;");
    script.reset();
    script = std::make_unique<ui::DialogScript>();
    script->answer(ui::vbOK).answer(ui::vbOK).answer(ui::vbOK);
    w.run(all());
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_TRUE(w.grid->isHidden());
    EXPECT_EQ(w.grid->rows(), 1);
    EXPECT_EQ(w.label->text(),
              "Program: Autumn   Day: (All)  Instructor: (All)  Class Group: (All)");
}

// The grid's set-up and sizing follow the number of activities and pool areas.
TEST_F(ClassSearchTest, GridSetUpAndSizing)
{
    // The shares leave about 5 percent of the usable width unassigned, and the last two columns
    // get widths of their own. With both tables empty, the area column keeps its share though its
    // heading is blank.
    const struct
    {
        const char *what;
        int activities, areas;
        int widthTwips;
        const char *activityHeader, *areaHeader;
        double shares[9]; // columns 0 to 8 of the usable width
    } cases[] = {
        {"one of each", 1, 1, 12000, "", "", {0, 0, 0, 0, .20, 0, .20, .29, .26}},
        {"three activities, one area", 3, 1, 12000, "Activity", "",
         {0, .17, 0, 0, .17, 0, .14, .24, .22}},
        {"one activity, two areas", 1, 2, 12000, "", "Location",
         {0, 0, .17, 0, .17, 0, .14, .24, .22}},
        {"two of each", 2, 2, 12000, "Activity", "Location",
         {0, .16, .16, 0, .14, 0, .11, .19, .19}},
        {"none", 0, 0, 12000, "", "", {0, 0, .17, 0, .17, 0, .14, .24, .22}},
        {"narrower than 8685 twips", 1, 1, 6000, "", "", {0, 0, 0, 0, .20, 0, .20, .29, .26}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM Activities"));
        exec(QStringLiteral("DELETE FROM PoolAreas"));
        for (int i = 0; i < c.activities; ++i)
            exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('A%1')").arg(i));
        for (int i = 0; i < c.areas; ++i)
            exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('P%1')").arg(i));
        ui::FlexGrid grid;
        // Begins with more rows and fixed rows than wanted, so the checks show that the set-up
        // puts both back to 1.
        grid.setRows(5);
        grid.setFixedRows(2);
        grid.resize(ui::twipsToPixels(c.widthTwips), 200);
        Global::SetupClassSearchGrid(&grid, nullptr);
        EXPECT_EQ(grid.rows(), 1);
        EXPECT_EQ(grid.cols(), 11);
        EXPECT_EQ(grid.fixedRows(), 1);
        QStringList headers;
        for (int col = 0; col < 11; ++col)
            headers << grid.textMatrix(0, col);
        EXPECT_EQ(headers, QStringList({"ID", c.activityHeader, c.areaHeader, "", "Day", "",
                                        "Time", "Level", "Instructor", "Spots", "Wait"}));
        // 1000 twips are set aside and the rest never counts as less than 7685. A grid about 12000
        // wide has about 11000 to share, so a .20 column gets about 2200; one 6000 wide would have
        // 5000 left and is treated as 7685, giving 1537.
        const double usable =
            std::max(7685.0, double(ui::pixelsToTwips(grid.width()) - 1000));
        for (int col = 0; col < 9; ++col) {
            // A width ends up on whole pixels, so the expected value is rounded to twips and then
            // taken to pixels and back before comparing.
            const int twips = int(std::nearbyint(usable * c.shares[col]));
            EXPECT_EQ(grid.colWidth(col), ui::pixelsToTwips(ui::twipsToPixels(twips))) << col;
        }
        // 500 twips, or more where our font needs it to show the heading whole.
        for (int col : {9, 10}) {
            EXPECT_GE(grid.colWidth(col), ui::pixelsToTwips(ui::twipsToPixels(500))) << col;
            EXPECT_TRUE(ovix::test::FitsColumn(&grid, col, headers[col])) << col;
        }
        EXPECT_EQ(grid.colAlignment(4), ui::flexAlignCenterCenter);
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// The refresh reads the filters from the class search window's controls.
TEST_F(ClassSearchTest, RefreshReadsTheClassSearchWindow)
{
    Global::RefreshClassSearch(); // not loaded: nothing
    const qint32 monday = taught(QStringLiteral("Level 1"), QStringLiteral("Monday"), 9, 0, 5);
    // With 0 places this class is full without a booking. The first refresh leaves it out by its
    // pool area, the second by the vacancies filter.
    const qint32 full = taught(QStringLiteral("Level 1"), QStringLiteral("Monday"), 10, 0, 0);
    taught(QStringLiteral("Level 1"), QStringLiteral("Tuesday"));
    taught(QStringLiteral("Level 2"), QStringLiteral("Monday"));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Deep End')"));
    // Counts on the area just inserted having received the ID 2.
    exec(QStringLiteral("UPDATE Classes SET PoolArea = 2 WHERE ClassID = %1").arg(full));

    TimetableFakeWindow *main = loadClassSearch();
    Global::SetupClassSearchGrid(main->grd, main);
    ui::addComboItem(main->cboProgram, QStringLiteral("Autumn"), program);
    // The entry just added is the last one, whatever the list held before.
    main->cboProgram->setCurrentIndex(main->cboProgram->count() - 1);
    main->cboDay->addItem(QStringLiteral("monday"));
    main->cboDay->setCurrentIndex(1);
    main->cboLevel->addItem(QStringLiteral("Level 1"));
    main->cboLevel->setCurrentIndex(1);
    main->cboAMPM->addItem(QStringLiteral("AM Only"));
    main->cboAMPM->setCurrentIndex(1);
    main->cboPoolArea->addItem(QStringLiteral("Main Pool"));
    main->cboPoolArea->setCurrentIndex(1);
    Global::RefreshClassSearch();
    EXPECT_EQ(main->Label4->text(), "Program: Autumn   Day: monday  Instructor: (All)  Class "
                                    "Group: Level 1 [1 classes]");
    EXPECT_EQ(main->grd->textMatrix(1, 0), QString::number(monday));

    // Back to the first entry, so the area no longer keeps the full class out and the ticked box
    // has to do it.
    main->cboPoolArea->setCurrentIndex(0);
    main->chkSpots->setTristate(true);
    main->chkSpots->setCheckState(Qt::PartiallyChecked); // greyed counts as ticked
    Global::RefreshClassSearch();
    EXPECT_TRUE(main->Label4->text().endsWith("  {Vacancies}  [1 classes]"));

    // Emptied so that any text written by the next refresh would show.
    main->Label4->clear();
    // With no program selected the refresh raises an error to its caller instead of showing a box,
    // and does so before a search starts.
    main->cboProgram->setCurrentIndex(-1);
    EXPECT_THROW(Global::RefreshClassSearch(), vb::Error);
    EXPECT_EQ(main->Label4->text(), "") << "no search ran";
    EXPECT_TRUE(script->shown().isEmpty());
}

} // namespace

// Where the class search window goes without a stored place: across the middle of the
// working area, 500 twips higher, never at a negative place, halves to the even twip.
TEST(ClassSearchPlace, DefaultPlaceCentresAboveTheMiddle)
{
    // Across, the place is half the spare width: (20000 - 10650) / 2 = 4675. Down, it is half the
    // spare height less 500: (12000 - 7800) / 2 - 500 = 1600. An area smaller than the window
    // would give negative numbers, which become 0.
    const QSize design(10650, 7800);
    const struct
    {
        QSize area;
        QPoint place;
    } cases[] = {
        {{20000, 12000}, {4675, 1600}},
        {{10000, 7000}, {0, 0}},
        {{10651, 8801}, {0, 0}},   // 0.5 and -0.5 round to 0
        {{10653, 8803}, {2, 2}},   // 1.5 rounds to 2 (even)
        {{10655, 9805}, {2, 502}}, // 2.5 rounds to 2 (even)
    };
    for (const auto &c : cases)
        EXPECT_EQ(classsearch::DefaultPlace(c.area, design), c.place)
            << c.area.width() << "x" << c.area.height();
}
