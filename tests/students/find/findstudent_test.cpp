#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "students/details/frmstudentdetails.h"
#include "students/details/register.h"
#include "students/find/frmfindstudent.h"
#include "students/find/register.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Stands in for the employee, family and authorisation windows: records each LoadUp.
class RecordStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit RecordStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
    }
    // Takes variants so that one signature serves callers whose second argument is a mode text as
    // well as those that pass a window. An employee window opened for person 7 gives
    // "7|Edit|nobody", a family window "7|frmFindStudent|nobody".
    Q_INVOKABLE void LoadUp(const QVariant &first, const QVariant &second, const QString &third)
    {
        QString middle = second.toString();
        // The type flag must be tested before the cast: constData points at whatever the variant
        // holds, and reading a QString there as an object pointer would be undefined.
        if (second.metaType().flags() & QMetaType::PointerToQObject) {
            if (auto *object = *static_cast<QObject *const *>(second.constData()))
                middle = object->objectName();
        }
        calls << QStringLiteral("%1|%2|%3").arg(first.toString(), middle, third);
    }
    QStringList calls;
};

// The authorisation window, as the requesters call it.
class PasswordStandIn : public RecordStandIn
{
    Q_OBJECT
public:
    using RecordStandIn::RecordStandIn;
    // Hides the inherited LoadUp instead of overriding it, since that one is not virtual and has
    // other parameter types. The entry begins with the asking window's object name, as in
    // "frmFindStudent|New Student|"; a null window leaves that part empty.
    Q_INVOKABLE void LoadUp(ui::Form *xf, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("%1|%2|%3").arg(xf ? xf->objectName() : QString(), mode, extra);
    }
};

namespace {

// Every test starts with three students, Ann Zeller, Bob Young and Cy Xavier. In the last-name
// order they stand reversed: Cy at index 0, Bob at 1, Ann at 2. Counts and indexes in the tests
// build on this, so another person added here shifts many expectations.
class FindStudentTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        // A user who is no administrator and gets no right here; tests sign in as him or pass him
        // as the window's user to tell the two roles apart.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
        Global::LoadCurrentUserRights();
        students::RegisterStudentDetailsWindow();
        students::RegisterFindStudentWindow();
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Zeller"));
        bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Young"));
        cy = addStudent(QStringLiteral("Cy"), QStringLiteral("Xavier"));
        settle();
    }
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        for (const char *name : {"frmPassword", "frmEmpDetails", "frmFamDetails"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        // Undoes signInAs, which changes a global that outlives the test.
        Global::CurrentUserId = QStringLiteral("i");
        TimetableTest::TearDown();
    }
    // A stand-in made anew for each opening (record windows) or shared (frmPassword).
    QList<RecordStandIn *> *standIns(const QString &name, bool shared = false)
    {
        // The list is owned jointly by the factory and by keep, so the plain pointer returned
        // stays valid for the whole test even if the name is registered anew.
        auto made = std::make_shared<QList<RecordStandIn *>>();
        ui::RegisterWindow(name, [name, made, shared]() -> ui::Form * {
            // In shared mode the window made first is handed out again, so the calls of several
            // requests collect in one place and the list stays at one element.
            if (shared && !made->isEmpty() && made->last())
                return made->last();
            auto *w = shared ? new PasswordStandIn(name) : new RecordStandIn(name);
            made->append(w);
            return w;
        });
        keep.push_back(made);
        return made.get();
    }
    // Gives back the window already loaded, if there is one;
    // ApprovedSearchesWorkForTheApprovingUser counts on that to see what an action did to it. The
    // cast is unchecked and relies on SetUp having registered this name.
    frmFindStudent *find() { return static_cast<frmFindStudent *>(ui::LoadWindowByName("frmFindStudent")); }
    // Every person of the fixture a plain row of its kinds, as the record window saves them.
    void settle()
    {
        // Only Null is replaced, so a 'Y' set before stays. A test that adds people later has to
        // call settle again for them.
        for (const char *column : {"Student", "Employee", "Vendor", "Special"})
            exec(QStringLiteral("UPDATE Students SET %1 = 'N' WHERE %1 Is Null").arg(column));
    }
    QStringList items(frmFindStudent *w)
    {
        QStringList all;
        for (int i = 0; i < w->cbo->count(); ++i)
            all << w->cbo->list(i);
        return all;
    }
    // Chooses the item of that text as a click in the list does.
    void choose(frmFindStudent *w, const QString &text)
    {
        // Exactly one match is required. A failed ASSERT here leaves only this helper, not the
        // calling test, which then goes on with the previous choice.
        const auto found = w->cbo->listWidget()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        w->cbo->setListIndex(w->cbo->listWidget()->row(found.first()));
    }
    // Tests that take the last element as the newest window rely on the forms being listed in the
    // order they were opened.
    QList<frmStudentDetails *> records()
    {
        QList<frmStudentDetails *> all;
        for (ui::Form *f : ui::Forms::all())
            if (auto *r = qobject_cast<frmStudentDetails *>(f))
                all << r;
        return all;
    }
    void signInAs(const QString &user)
    {
        // The id must be set first, as the rights are loaded for the current user. Rights changed
        // in the Users table later take effect only after another call.
        Global::CurrentUserId = user;
        Global::LoadCurrentUserRights();
    }
    // StudentIDs of the three fixture people, filled in by SetUp.
    qint32 ann = 0, bob = 0, cy = 0;
    std::vector<std::shared_ptr<QList<RecordStandIn *>>> keep;
};

} // namespace

TEST_F(FindStudentTest, EachModeSetsItsCaptionsAndListsItsKind)
{
    // Adds one person per kind: Eve is an employee without an instructor record, Ivy an
    // instructor, Fay a family. Sys is marked Special and must turn up in no list, while Cy, made
    // inactive, must still count, which gives the 3 students, 2 employees and 1 family expected
    // below.
    const qint32 emp = addStudent(QStringLiteral("Eve"), QStringLiteral("Desk"));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Employee = 'Y' WHERE StudentID = %1").arg(emp));
    const qint32 coach = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
    const qint32 fam = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'Y' WHERE StudentID = %1").arg(fam));
    const qint32 special = addStudent(QStringLiteral("Sys"), QStringLiteral("Special"));
    exec(QStringLiteral("UPDATE Students SET Special = 'Y' WHERE StudentID = %1").arg(special));
    exec(QStringLiteral("UPDATE Students SET Inactive = 1 WHERE StudentID = %1").arg(cy));
    settle();

    frmFindStudent *w = find();
    // Before any mode: the design-time texts and no list.
    EXPECT_EQ(w->caption(), QStringLiteral("Lookup Student Details"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Choose a Student from the list:"));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Searching"));
    EXPECT_EQ(w->optLF->text(), QStringLiteral("Smith, John"));
    EXPECT_EQ(w->optFL->text(), QStringLiteral("John Smith"));
    EXPECT_EQ(w->cmdNext->text(), QStringLiteral("Open"));
    EXPECT_EQ(w->cmdClose->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(w->optLF->isChecked());
    // Without a mode there is no kind to list, so loading must leave both the list and the status
    // as they were.
    w->Load_Students();
    EXPECT_EQ(w->cbo->count(), 0);
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Searching"));

    const struct
    {
        int mode;
        const char *caption, *prompt, *button, *status;
        QStringList list;
    } cases[] = {
        {1, "Search Students", "Choose a Student from the list:", "New Student", "3 students on file",
         {"Xavier, Cy", "Young, Bob", "Zeller, Ann"}},
        {2, "Search Employees", "Choose a Employee from the list:", "New Employee",
         "2 employees on file", {"Coach, Ivy", "Desk, Eve"}},
        {3, "Search Families", "Choose a Family from the list:", "New Family", "1 families on file",
         {"Home, Fay"}},
    };
    // Set once before the loop, so the same text has to survive three changes of mode and list.
    w->cbo->setText(QStringLiteral("typed"));
    for (const auto &c : cases) {
        w->LoadUp(c.mode, QString());
        EXPECT_EQ(w->caption(), QString::fromLatin1(c.caption));
        EXPECT_EQ(w->Label2->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(w->Label5->text(), QString::fromLatin1(c.prompt));
        // A screen reader names the box the name is typed into by the prompt of the mode.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w->cbo->lineEdit())
                      ->text(QAccessible::Name)
                      .toStdString(),
                  c.prompt);
        EXPECT_EQ(w->cmdAddStudent->text(), QString::fromLatin1(c.button));
        EXPECT_EQ(w->lblStatus->text(), QString::fromLatin1(c.status));
        EXPECT_EQ(items(w), c.list) << c.caption;
        EXPECT_EQ(w->cbo->text(), QStringLiteral("typed")) << "the typed text stays";
    }
    ovix::test::saveScreenshot(w, QStringLiteral("frmFindStudent-families"));
    // Employees open with the InstructorID when they have one.
    w->LoadUp(2, QString());
    EXPECT_EQ(w->cbo->itemData(0), coach);
    // Eve has no instructor record, so her entry carries the StudentID instead.
    EXPECT_EQ(w->cbo->itemData(1), emp);

    // Removes Fay, the only family, to show that an empty list still gets its count and does not
    // stay at "Searching".
    exec(QStringLiteral("DELETE FROM Students WHERE Vendor = 'Y'"));
    w->LoadUp(3, QString());
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("0 families on file"));
}

TEST_F(FindStudentTest, BothOrdersOpenTheSamePersonAndTheWindowsUser)
{
    frmFindStudent *w = find();
    w->LoadUp(1, QStringLiteral("nobody"));
    EXPECT_EQ(w->User(), QStringLiteral("nobody"));
    choose(w, QStringLiteral("Young, Bob"));
    w->cmdNext_Click();
    // The click alone must rebuild the list, with no LoadUp in between. The order changes with the
    // form of the names: now the first name leads, so Ann comes before Bob and Cy.
    w->optFL->click();
    EXPECT_EQ(items(w), (QStringList{"Ann Zeller", "Bob Young", "Cy Xavier"}));
    choose(w, QStringLiteral("Bob Young"));
    w->cmdNext_Click();
    const auto opened = records();
    // Each press of Open makes a window of its own, even for a person whose record is already
    // open.
    ASSERT_EQ(opened.size(), 2);
    for (frmStudentDetails *r : opened) {
        EXPECT_EQ(r->studentId(), bob);
        // The user is the one handed to LoadUp, not "i", who is signed in.
        EXPECT_EQ(r->userId(), QStringLiteral("nobody"));
    }
    // Typed text that begins no name opens nothing, and says so.
    w->cbo->setText(QStringLiteral("Bobby"));
    // "Bobby" shares its first three letters with "Bob Young" but is not the beginning of it, so
    // it must not be taken for him. The answer is queued first because the box appears inside
    // cmdNext_Click.
    script->answer(ui::vbOK);
    w->cmdNext_Click();
    EXPECT_EQ(records().size(), 2);
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("There is no student \"Bobby\" in the list. Please choose a student "
                             "from the list."));
    // The class search's button passes no user: the signed-in one.
    w->LoadUp(1, QString());
    EXPECT_EQ(w->User(), QStringLiteral("i"));
}

TEST_F(FindStudentTest, ATypedNameTheListMarksOpensWithOpenOrEnter)
{
    const qint32 ann2 = addStudent(QStringLiteral("Ann"), QStringLiteral("Zeller"));
    settle();
    frmFindStudent *w = find();
    w->showForm();
    w->LoadUp(1, QString());
    // Two people of one name are told apart by their numbers; the others keep their names.
    QStringList expected{QStringLiteral("Xavier, Cy"), QStringLiteral("Young, Bob"),
                         QStringLiteral("Zeller, Ann (SID#%1)").arg(ann),
                         QStringLiteral("Zeller, Ann (SID#%1)").arg(ann2)};
    // The numbers are compared as text, so "(SID#10)" would stand before "(SID#9)". Sorting the
    // expected list keeps the test independent of which numbers the database gave out.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(items(w), expected);
    // Text counts as a choice when an entry begins with it, whatever the case: "you" finds "Young,
    // Bob" and "x" finds "Xavier, Cy". "yz" begins none. For the two Anns only the text with the
    // number tells which one is meant.
    const struct
    {
        QString typed;
        bool enter;    // else Open
        qint32 opened; // 0: nothing opens
    } cases[] = {
        {QStringLiteral("you"), false, bob},
        {QStringLiteral("x"), true, cy},
        {QStringLiteral("Zeller, Ann (SID#%1)").arg(ann2), false, ann2},
        {QStringLiteral("zeller, ann (sid#%1)").arg(ann), true, ann},
        {QStringLiteral("yz"), false, 0},
        {QStringLiteral("yz"), true, 0},
    };
    QLineEdit *line = w->cbo->lineEdit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Record windows of earlier cases stay open, so each case is judged by the increase and
        // not by the total.
        const int before = int(records().size());
        line->clear();
        // Real key strokes are sent, not setText, so that the marking of an entry while typing is
        // exercised too.
        QTest::keyClicks(line, c.typed);
        // An answer is queued only where a box is expected.
        if (c.opened == 0)
            script->answer(ui::vbOK);
        if (c.enter)
            QTest::keyClick(line, Qt::Key_Return);
        else
            w->cmdNext->click();
        const auto opened = records();
        if (c.opened == 0) {
            // Text that is none of the entries is told, not passed over in silence.
            EXPECT_EQ(opened.size(), before);
            ASSERT_FALSE(script->shown().isEmpty());
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("There is no student \"") + c.typed +
                          QStringLiteral("\" in the list. Please choose a student from the list."));
            continue;
        }
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.last()->studentId(), c.opened);
        EXPECT_EQ(line->text(), c.typed) << "the typed text stays";
    }
    // The second of the two, clicked in the list, then Enter in the list.
    choose(w, QStringLiteral("Zeller, Ann (SID#%1)").arg(ann2));
    QTest::keyClick(w->cbo->listWidget(), Qt::Key_Enter);
    ASSERT_FALSE(records().isEmpty());
    EXPECT_EQ(records().last()->studentId(), ann2);
}

// A long list shows a screenful at once and fills in the rest between the window's events: a
// name typed before its piece came is marked once the list is whole, and Open on a name not
// read yet reads the rest first.
TEST_F(FindStudentTest, ALongListShowsItsFirstNamesAtOnceAndFillsInTheRestBehind)
{
    constexpr int People = 2000;
    // One recursive statement makes all the rows, which is much quicker than 2000 calls of
    // addStudent. All four kind columns are given, so settle is not needed afterwards.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
              QByteArray::number(People) +
              ") INSERT INTO Students ([First Name], [Last Name], Student, Employee, Vendor, "
              "Special) SELECT printf('F%04d', k), printf('L%04d', k), 'Y', 'N', 'N', 'N' FROM n;");
    // Padded to four digits like printf's %04d, giving "L2000, F2000". It sorts behind the other
    // 1999 generated names, so it cannot be in the first piece of the list.
    const QString last = QStringLiteral("L%1, F%1").arg(People, 4, 10, QLatin1Char('0'));
    const struct
    {
        const char *name;
        bool open; // else the list fills in behind while the name stays typed
    } cases[] = {{"filled behind", false}, {"Open before the rest came", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        frmFindStudent *w = find();
        w->showForm();
        w->LoadUp(1, QString());
        // LoadUp has to return while the list is still being filled; the checks down to the next
        // click run without handling events, so no further piece can slip in.
        ASSERT_TRUE(w->fillingList());
        EXPECT_GE(w->cbo->count(), 100);
        EXPECT_LT(w->cbo->count(), People);
        EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Searching"));
        w->cbo->setText(last);
        EXPECT_LT(w->cbo->chosenIndex(), 0) << "not read yet";
        const int before = int(records().size());
        if (c.open) {
            w->cmdNext->click();
            EXPECT_FALSE(w->fillingList());
            ASSERT_EQ(records().size(), before + 1);
            // Field 2 is the last name. The number is not padded here, which fits only as long as
            // People has four digits.
            EXPECT_EQ(records().last()->fieldText(2), QStringLiteral("L%1").arg(People));
        } else {
            // The rest arrives only while events are handled. The limit of 20000 turns makes a
            // filling that never ends fail the test instead of hanging it.
            for (int turn = 0; turn < 10 * People && w->fillingList(); ++turn)
                QCoreApplication::processEvents();
            EXPECT_FALSE(w->fillingList());
            ASSERT_GE(w->cbo->chosenIndex(), 0);
            EXPECT_EQ(w->cbo->list(w->cbo->chosenIndex()), last);
        }
        // The 2000 generated students and the three of the fixture.
        EXPECT_EQ(w->cbo->count(), People + 3);
        EXPECT_EQ(w->lblStatus->text(), QStringLiteral("%1 students on file").arg(People + 3));
        // The next case needs a window that starts filling afresh, without this one's list and
        // typed text.
        w->unload();
    }
}

// Keys far apart (a gap of two billion) and names holding quotes and marks: the first names
// show at once, every row arrives with its key, its text as it is stored.
TEST_F(FindStudentTest, RowsFarApartInTheirKeysAndNamesWithMarksAllArrive)
{
    // Gives the keys 1001 to 2000, so the next key after them is 1999999000. Reading by fixed
    // steps of the key would have to cross that gap.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 1000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Student, Employee, "
              "Vendor, Special) SELECT 1000 + k, printf('F%04d', k), printf('L%04d', k), 'Y', "
              "'N', 'N', 'N' FROM n;");
    // Doubled quotes stand for one in SQL, so the stored name is O'Neil #1; <b>&. Both keys are
    // still below 2147483647, the largest a qint32 holds.
    runSqlite("INSERT INTO Students (StudentID, [First Name], [Last Name], Student, Employee, "
              "Vendor, Special) VALUES (2000000000, 'D''Arcy', 'O''Neil #1; <b>&', 'Y', 'N', "
              "'N', 'N'), (1999999000, 'Al;', '#\"Quote\"', 'Y', 'N', 'N', 'N');");
    frmFindStudent *w = find();
    w->showForm();
    w->LoadUp(1, QString());
    EXPECT_GE(w->cbo->count(), 100);
    for (int turn = 0; turn < 100000 && w->fillingList(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_FALSE(w->fillingList());
    // Keyed by the shown text, so two entries of the same text would fall together. Equal sizes of
    // map and list therefore prove that no row arrived twice.
    QMap<QString, long> items;
    for (int i = 0; i < w->cbo->count(); ++i)
        items.insert(w->cbo->list(i), w->cbo->itemData(i));
    EXPECT_EQ(w->cbo->count(), 1000 + 2 + 3);
    EXPECT_EQ(items.size(), 1000 + 2 + 3);
    EXPECT_EQ(items.value(QStringLiteral("O'Neil #1; <b>&, D'Arcy")), 2000000000);
    EXPECT_EQ(items.value(QStringLiteral("#\"Quote\", Al;")), 1999999000);
    // Row k = 1000 was stored under the key 1000 + 1000.
    EXPECT_EQ(items.value(QStringLiteral("L1000, F1000")), 2000);
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("1005 students on file"));
    w->unload();
}

TEST_F(FindStudentTest, ApprovedSearchesWorkForTheApprovingUser)
{
    for (const auto &[text, mode] :
         {std::pair{"Search Students", 1}, {"Instructors", 2}, {"Search Families", 3}}) {
        useraccess::AuthorisationRequest request;
        request.strMode = QString::fromLatin1(text);
        request.userId = QStringLiteral("i");
        const auto *op = useraccess::FindAuthorisedOperation(request.strMode);
        ASSERT_NE(op, nullptr) << text;
        // Runs the operation directly, as after an approval; no password window takes part. The
        // result is read from the window that find() gives back.
        op->action(request);
        EXPECT_EQ(find()->mode(), mode);
        EXPECT_EQ(find()->User(), QStringLiteral("i"));
        EXPECT_TRUE(find()->isVisible());
    }
    const struct
    {
        const char *text;
        int right;
    } rights[] = {{"Search Students", 33}, {"Instructors", 6}, {"Search Families", 12}};
    // The same three names were checked for null in the loop above, so the result is used here
    // without a test.
    for (const auto &r : rights)
        EXPECT_EQ(useraccess::FindAuthorisedOperation(QString::fromLatin1(r.text))->index, r.right);
}

TEST_F(FindStudentTest, TheRememberedIndexComesBackFromOneOnly)
{
    frmFindStudent *w = find();
    w->LoadUp(1, QString());
    choose(w, QStringLiteral("Young, Bob")); // index 1
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Rob' WHERE StudentID = %1").arg(bob));
    // The list now holds "Young, Rob" at index 1, and the old text "Young, Bob" matches no entry,
    // so the remembered index decides.
    w->Load_Students();
    // The text names nobody now: the item at index 1 is chosen, whoever stands there.
    EXPECT_EQ(w->cbo->text(), QStringLiteral("Young, Rob"));

    choose(w, QStringLiteral("Xavier, Cy")); // index 0
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Kay' WHERE StudentID = %1").arg(cy));
    w->Load_Students();
    // The entry at index 0 is now "Xavier, Kay", yet the old text stays and nothing is chosen.
    // Open therefore treats it like any typed text that fits no entry.
    EXPECT_EQ(w->cbo->text(), QStringLiteral("Xavier, Cy"));
    script->answer(ui::vbOK);
    w->cmdNext_Click();
    EXPECT_TRUE(records().isEmpty()) << "index 0 is not brought back";
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("There is no student \"Xavier, Cy\" in the list. Please choose a "
                             "student from the list."));
}

TEST_F(FindStudentTest, ASavedStudentJoinsTheOpenList)
{
    frmFindStudent *w = find();
    w->LoadUp(1, QString());
    w->cbo->setText(QStringLiteral("Wal"));
    auto *record = ui::Forms::create<frmStudentDetails>();
    // Id 0 starts a new record, and the find window is passed along as the one to be told of the
    // save. Without it the open list would have no link to this record.
    record->LoadUp(0, w, QString());
    record->setFieldText(1, QStringLiteral("Wally"));
    record->setFieldText(2, QStringLiteral("Walker"));
    ASSERT_TRUE(record->cmdSave_Click());
    EXPECT_TRUE(items(w).contains(QStringLiteral("Walker, Wally")));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("4 students on file"));
    // "Walker, Wally" now begins with the typed text, but the text must not be completed or
    // replaced by the refill.
    EXPECT_EQ(w->cbo->text(), QStringLiteral("Wal"));
}

TEST_F(FindStudentTest, NewAndOpenPerModeWithAndWithoutTheRight)
{
    auto *employees = standIns(QStringLiteral("frmEmpDetails"));
    auto *families = standIns(QStringLiteral("frmFamDetails"));
    auto *password = standIns(QStringLiteral("frmPassword"), true);
    const qint32 fam = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'Y' WHERE StudentID = %1").arg(fam));
    const qint32 coach = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
    settle();

    frmFindStudent *w = find();
    w->LoadUp(2, QStringLiteral("nobody"));
    choose(w, QStringLiteral("Coach, Ivy"));
    w->cmdNext_Click();
    w->cmdAddStudent_Click();
    ASSERT_EQ(employees->size(), 2);
    // Open passes the person, "Edit" and the window's user, while New passes id 0, "Add" and no
    // user.
    EXPECT_EQ(employees->at(0)->calls, QStringList{QStringLiteral("%1|Edit|nobody").arg(coach)});
    EXPECT_EQ(employees->at(1)->calls, QStringList{QStringLiteral("0|Add|")});

    w->LoadUp(3, QStringLiteral("nobody"));
    choose(w, QStringLiteral("Home, Fay"));
    w->cmdNext_Click();
    w->cmdAddStudent_Click(); // the signed-in user holds the right
    ASSERT_EQ(families->size(), 2);
    // Family windows get the asking window in place of a mode, and the window's user both for Open
    // and for New.
    EXPECT_EQ(families->at(0)->calls,
              QStringList{QStringLiteral("%1|frmFindStudent|nobody").arg(fam)});
    EXPECT_EQ(families->at(1)->calls, QStringList{QStringLiteral("0|frmFindStudent|nobody")});

    // Signed in without rights: the students' and employees' rights are the
    // signed-in user's, the families' right the window user's.
    signInAs(QStringLiteral("nobody"));
    // Signed-in user and window user differ in the first, second and last case, which shows whose
    // right counts. Mode 1 with window user "i" still asks, because "nobody" is signed in; mode 3
    // with "i" opens, because there the window user decides.
    const struct
    {
        int mode;
        const char *user;
        const char *asked; // "" when the record opens
    } cases[] = {
        {1, "i", "New Student"},
        {2, "i", "New Employee"},
        {3, "nobody", "New Family"},
        {3, "i", ""},
    };
    for (const auto &c : cases) {
        // The password window is shared, so calls of the previous case are dropped to let the
        // comparison expect exactly one.
        if (!password->isEmpty())
            password->last()->calls.clear();
        const qsizetype before = families->size() + records().size();
        w->LoadUp(c.mode, QString::fromLatin1(c.user));
        w->cmdAddStudent_Click();
        if (*c.asked) {
            ASSERT_FALSE(password->isEmpty());
            EXPECT_EQ(password->last()->calls,
                      QStringList{QStringLiteral("frmFindStudent|%1|").arg(c.asked)});
            EXPECT_EQ(families->size() + records().size(), before) << c.asked;
        } else {
            // Two family windows came from the first half of the test, and this is the third.
            EXPECT_EQ(families->size(), 3);
        }
    }
    // The new rights are stored first and then read by signing in again; the rights loaded before
    // would still refuse.
    exec(QStringLiteral("UPDATE Users SET AddStudents = 1, EditStudents = 1 WHERE UserID = 'nobody'"));
    signInAs(QStringLiteral("nobody"));
    w->LoadUp(1, QString());
    w->cmdAddStudent_Click();
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->studentId(), 0);
    EXPECT_TRUE(records().first()->cmdSave->isEnabled()) << "a new record opens for editing";
}

// A person deleted on another workstation after the list was filled: Open tells him by
// the entry's name, opens no record window, and the list is filled again without him.
TEST_F(FindStudentTest, OpenOnAPersonDeletedElsewhereTellsHimByNameAndFillsTheListAgain)
{
    auto *families = standIns(QStringLiteral("frmFamDetails"));
    const qint32 fam = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'Y' WHERE StudentID = %1")
             .arg(fam));
    settle();
    const struct
    {
        int mode;
        qint32 person;
        const char *entry;
        const char *told;
    } cases[] = {
        {1, bob, "Young, Bob",
         "This student (\"Young, Bob\") was deleted on another workstation. The list is filled "
         "again."},
        {3, fam, "Home, Fay",
         "This family (\"Home, Fay\") was deleted on another workstation. The list is filled "
         "again."},
    };
    frmFindStudent *w = find();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        w->LoadUp(c.mode, QString());
        choose(w, QString::fromLatin1(c.entry));
        // Deletes behind the window's back, so the list still holds an entry whose person is gone
        // when Open is pressed.
        execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(c.person));
        script->answer(ui::vbOK);
        w->cmdNext->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().text, QString::fromLatin1(c.told));
        EXPECT_EQ(script->shown().size(), 1) << "no error box besides";
        EXPECT_TRUE(records().isEmpty());
        EXPECT_TRUE(families->isEmpty());
        EXPECT_FALSE(items(w).contains(QString::fromLatin1(c.entry)));
        // A fresh script makes shown() start empty, so that each case can expect exactly one box.
        // The old one is reset first because a plain assignment would construct the new script
        // while the old one still exists.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

TEST_F(FindStudentTest, EmployeeAndFamilyButtonsWaitForTheirWindows)
{
    // No employee window is registered here, so both buttons have nothing to open and must be off.
    // Mode 1 turns them on again, since SetUp registers the student window.
    frmFindStudent *w = find();
    w->LoadUp(2, QString());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_FALSE(w->cmdAddStudent->isEnabled());
    w->LoadUp(1, QString());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdAddStudent->isEnabled());
    // Registered before LoadUp, which is where the buttons are set for the new mode.
    standIns(QStringLiteral("frmFamDetails"));
    w->LoadUp(3, QString());
    EXPECT_TRUE(w->cmdNext->isEnabled());
}

#include "findstudent_test.moc"

// The window stands on its own, in the middle of the main window wherever that is.
TEST_F(FindStudentTest, OpensInTheMiddleOfTheMainWindow)
{
    QWidget main;
    auto *area = new QMdiArea(&main);
    main.setGeometry(120, 90, 1100, 860);
    main.show();
    // Declared after main and therefore destroyed before it, so the host lets go of the area while
    // the area still exists. The undo step is noted before setArea is called.
    ovix::test::Restore restore;
    restore.undo([] { ui::MdiHost::setArea(nullptr); });
    ui::MdiHost::setArea(area);
    frmFindStudent *w = find();
    w->showForm();
    // Half the space left over on each axis is added to the main window's corner: a window 500
    // wide would start at 120 + (1100 - 500) / 2 = 420.
    EXPECT_EQ(w->frameGeometry().topLeft(),
              QPoint(120 + (1100 - w->width()) / 2, 90 + (860 - w->height()) / 2));
    w->unload();
}
