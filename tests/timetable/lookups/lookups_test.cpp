/*
 * Drives the four lookup editor windows (class groups, pool areas, activities and events) through
 * their common LookupEditor base and checks both the widgets and the rows in the data file. The
 * table of editor cases holds what differs between the windows; the parameterised tests run over
 * its rows, and the plain fixture tests cover what belongs to particular windows. Answers to
 * message boxes are queued in the dialog script before the action that raises them, and the boxes
 * are read back afterwards. Another workstation is played by statements run through execElsewhere.
 * A test that checks absolute box counts over several cases replaces the script between them.
 */
#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "core/sqlquote.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "shell/loginuser.h"
#include "support/beforetransaction.h"
#include "support/screenshot.h"
#include "timetable/lookups/frmactivities.h"
#include "timetable/lookups/frmclassgroups.h"
#include "timetable/lookups/frmevents.h"
#include "timetable/lookups/frmpoolareas.h"
#include "timetable/lookups/register.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// What the four editors share, and where each keeps its name.
struct EditorCase
{
    // Class name of the window. It is also the key by which the plain tests find a row of the
    // table, the suffix of the parameterised test names and the file name of the screenshots.
    const char *window;
    // A plain function pointer, so each row can name its own instance of openEditor although the
    // window types differ.
    LookupEditor *(*open)();
    // The lambdas stored here downcast without a check, so a row's nameBox may only be given the
    // window that the same row's open returned.
    QLineEdit *(*nameBox)(LookupEditor *);
    // The word the window itself uses in its messages. It is spliced into the expected texts, so
    // it must match them letter for letter: frmPoolAreas says "location", not "pool area".
    const char *kind;
    // A row of that name (%1, quoted), and the rows of a name.
    const char *insertSql;
    // Must keep the shape "Table WHERE Column = %1": tests cut it at its first space or at " WHERE
    // " to get the table and the column, besides filling in the name.
    const char *whereName;
    // What the class search window is asked when the editor closes, and whether its
    // grid is laid out again and its search runs.
    QStringList refresh;
    bool searches;
};

// Returns the base type whatever T is, which gives all instances one signature for the table and
// lets a conditional expression pick between two of them. Tests that need certain rows in the list
// insert them before calling this.
template <class T> LookupEditor *openEditor()
{
    T *w = ui::Forms::shared<T>();
    w->showForm();
    return w;
}

// The insert statements fix every value but the name, so one %1 is enough. Class groups are
// inserted with Inactive 0, because the list hides inactive groups when the window opens and an
// inactive one could not be selected.
const EditorCase editors[] = {
    {"frmClassGroups",
     openEditor<frmClassGroups>,
     [](LookupEditor *w) { return static_cast<frmClassGroups *>(w)->txtField[1]; },
     "class group",
     "INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES (%1, 0, 8)",
     "ClassGroups WHERE Description = %1",
     {"Load_Level_List"},
     false},
    {"frmPoolAreas",
     openEditor<frmPoolAreas>,
     [](LookupEditor *w) { return static_cast<frmPoolAreas *>(w)->txtField[1]; },
     "location",
     "INSERT INTO PoolAreas (AreaName) VALUES (%1)",
     "PoolAreas WHERE AreaName = %1",
     {},
     true},
    {"frmActivities",
     openEditor<frmActivities>,
     [](LookupEditor *w) { return static_cast<frmActivities *>(w)->txtActivityName; },
     "activity",
     "INSERT INTO Activities (ActivityName) VALUES (%1)",
     "Activities WHERE ActivityName = %1",
     {},
     true},
    {"frmEvents",
     openEditor<frmEvents>,
     [](LookupEditor *w) { return static_cast<frmEvents *>(w)->txtEventName; },
     "event",
     "INSERT INTO Events (EventName, EventDate) VALUES (%1, #2026-03-07#)",
     "Events WHERE EventName = %1",
     {},
     false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditorCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const EditorCase &e, std::ostream *os)
{
    *os << e.window;
}

QListWidget *listOf(LookupEditor *w)
{
    // Searches the whole widget tree by type, not by object name, so it relies on the list of
    // entries being the one QListWidget an editor has.
    return w->findChild<QListWidget *>();
}

QStringList entries(LookupEditor *w)
{
    // Keeps the order of the list, so a test that compares the whole result checks the sorting as
    // well as the texts.
    QStringList out;
    for (int i = 0; i < listOf(w)->count(); ++i)
        out << listOf(w)->item(i)->text();
    return out;
}

// Selects the entry that holds the text, as a click does.
void select(LookupEditor *w, const QString &text)
{
    QListWidget *list = listOf(w);
    for (int i = 0; i < list->count(); ++i) {
        // A part of the text is enough, which spares callers the decoration around a name:
        // "(ID#2)" picks the second of two groups both called "Beginners". The match is
        // case-sensitive and the topmost hit wins, so an ambiguous text takes the first entry.
        if (list->item(i)->text().contains(text)) {
            // Setting the row from code sends the same change signal as a click that moves it. If
            // the row is already current, Qt sends none.
            list->setCurrentRow(i);
            return;
        }
    }
    // Not fatal: the test goes on with whatever entry was current, so later failures in the same
    // test may only follow from this one.
    ADD_FAILURE() << "no entry holds " << qPrintable(text);
}

// The entries a class group needs besides its name.
void fillOthers(LookupEditor *w)
{
    // The cast gives null for the other three windows, so parameterised tests can call this for
    // any of them. A class group needs it because its save refuses a maximum that is not a valid
    // number.
    if (auto *groups = qobject_cast<frmClassGroups *>(w))
        groups->txtField[3]->setText(QStringLiteral("12"));
}

// Adds to the timetable fixture the helpers that build statements from a name, so that quoting
// happens in one place, through Global::SqlText.
class LookupsTest : public TimetableTest
{
protected:
    void TearDown() override
    {
        // A window left editing is closed without saving.
        for (ui::Form *f : ui::Forms::all()) {
            // One No is queued for each window still in edit mode, and before the base class tears
            // down, since an answer has to be waiting when its question comes. Screenshots, for
            // instance, ends with every editor in edit mode.
            if (auto *editor = qobject_cast<LookupEditor *>(f); editor && editor->isEditing())
                script->answer(ui::vbNo);
        }
        TimetableTest::TearDown();
    }

    int rows(const EditorCase &e, const QString &name)
    {
        return count(QStringLiteral("SELECT * FROM ") + rowsOf(e, name));
    }
    // Gives the table and condition without a verb, so the same text can follow "SELECT * FROM" to
    // count the rows or "DELETE FROM" to remove them.
    static QString rowsOf(const EditorCase &e, const QString &name)
    {
        return QString::fromLatin1(e.whereName).arg(Global::SqlText(name));
    }
    void insert(const char *insertSql, const QString &name)
    {
        exec(QString::fromLatin1(insertSql).arg(Global::SqlText(name)));
    }
    // The maximum is passed as text and goes in unquoted, so a caller can write "Null" and get a
    // Null column. The name is filled in first, so it must not hold a marker such as %2, which the
    // next arg would replace.
    void addGroup(const char *name, int inactive, const char *max)
    {
        exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                            "(%1, %2, %3)")
                 .arg(Global::SqlText(QString::fromLatin1(name)))
                 .arg(inactive)
                 .arg(QLatin1String(max)));
    }
    // Needs at least one box to have been shown. Read it straight after the action under test,
    // since the next box changes what it returns.
    const ui::ShownDialog &lastBox() const { return script->shown().last(); }
};

// Joins the fixture to a parameter, so each TEST_P below runs once for every row of the table with
// a fresh fixture.
class EditorTest : public LookupsTest, public ::testing::WithParamInterface<EditorCase>
{
};

// Walks a window through its states: browsing, adding, browsing again after the save, editing, and
// browsing once more. While adding, the list and New are disabled and the name box is writable; a
// successful save must undo that without showing any box.
TEST_P(EditorTest, AddsAndRenames)
{
    const EditorCase &e = GetParam();
    LookupEditor *w = e.open();
    EXPECT_FALSE(w->isEditing());

    w->cmdNew_Click();
    EXPECT_TRUE(w->isAdding());
    EXPECT_FALSE(listOf(w)->isEnabled());
    EXPECT_FALSE(w->cmdNew->isEnabled());
    EXPECT_FALSE(e.nameBox(w)->isReadOnly());
    e.nameBox(w)->setText(QStringLiteral("Sharks & Rays"));
    fillOthers(w);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(rows(e, QStringLiteral("Sharks & Rays")), 1);
    EXPECT_FALSE(w->isEditing());
    EXPECT_FALSE(w->isAdding());
    EXPECT_TRUE(e.nameBox(w)->isReadOnly());
    EXPECT_TRUE(listOf(w)->isEnabled());
    EXPECT_EQ(listOf(w)->currentRow(), 0) << "the reloaded list shows its first entry";

    // The save went back to the first entry, so the new one has to be selected before Edit.
    // Without this step, Edit would change whichever row comes first, "Main Pool" in the case of
    // the locations.
    select(w, QStringLiteral("Sharks & Rays"));
    EXPECT_EQ(e.nameBox(w)->text(), "Sharks & Rays");
    w->cmdEdit_Click();
    EXPECT_FALSE(w->isAdding());
    e.nameBox(w)->setText(QStringLiteral("Dolphins"));
    ASSERT_TRUE(w->cmdSave_Click());
    // No row of the old name and one of the new shows that Edit updated the row; a save that
    // inserted instead would leave both.
    EXPECT_EQ(rows(e, QStringLiteral("Sharks & Rays")), 0);
    EXPECT_EQ(rows(e, QStringLiteral("Dolphins")), 1);
    // Filters by part of the text because entries may carry more than the name, such as "(ID#1)"
    // or an event's date.
    EXPECT_TRUE(entries(w).filter(QStringLiteral("Dolphins")).size() == 1)
        << qPrintable(entries(w).join(QLatin1Char('|')));
}

// A name pasted longer than its column (50 characters) is cut by the box, so that the save
// stores what the box shows and the user never meets the data file's refusal.
TEST_P(EditorTest, TheNameBoxTakesNoMoreThanItsColumn)
{
    const EditorCase &e = GetParam();
    LookupEditor *w = e.open();
    w->cmdNew_Click();
    // Six times the column's width. QLineEdit applies its maximum length to text set from code
    // too, so setText stands in for a paste here, and the box must hold exactly 50 characters
    // afterwards.
    e.nameBox(w)->setText(QString(300, QLatin1Char('n')));
    EXPECT_EQ(e.nameBox(w)->text(), QString(50, QLatin1Char('n')));
    fillOthers(w);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(rows(e, QString(50, QLatin1Char('n'))), 1);
}

// Deletes the entry that sorts last of the two inserted, so that the jump back to row 0 after a
// reload can be seen and a deletion of the wrong row would show up in the count of "Aardvarks".
TEST_P(EditorTest, DeleteAsksFirst)
{
    const EditorCase &e = GetParam();
    insert(e.insertSql, QStringLiteral("Aardvarks"));
    insert(e.insertSql, QStringLiteral("Zebras"));
    LookupEditor *w = e.open();
    select(w, QStringLiteral("Zebras"));

    // Queued ahead of the click because the box is raised and answered inside cmdDelete_Click,
    // which returns only when it is done.
    script->answer(ui::vbNo);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, "Confirm Delete");
    EXPECT_EQ(
        lastBox().text,
        QStringLiteral("Are you sure you wish to delete this %1 (\"Zebras\")?").arg(QLatin1String(e.kind)));
    EXPECT_EQ(lastBox().icon, ui::vbQuestion);
    EXPECT_EQ(rows(e, QStringLiteral("Zebras")), 1);
    EXPECT_EQ(listOf(w)->currentRow(), 0) << "No still reloads the list";

    // The No above moved the selection to the first entry; deleting without selecting again would
    // ask about that one.
    select(w, QStringLiteral("Zebras"));
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(rows(e, QStringLiteral("Zebras")), 0);
    EXPECT_EQ(rows(e, QStringLiteral("Aardvarks")), 1);
    EXPECT_TRUE(entries(w).filter(QStringLiteral("Zebras")).isEmpty());
}

// A list filled before another workstation renamed an entry: a click shows the row of the
// entry's key as it is now, and Delete deletes that row, naming it; a row deleted there after
// it was shown is told and nothing else is deleted. (An activity's key is its name: one
// renamed there is told as gone.)
TEST_P(EditorTest, AStaleListActsOnTheRowOfTheEntryClicked)
{
    const EditorCase &e = GetParam();
    insert(e.insertSql, QStringLiteral("Aardvarks"));
    insert(e.insertSql, QStringLiteral("Zebras"));
    LookupEditor *w = e.open();
    const QString where = QString::fromLatin1(e.whereName);
    // For the locations, "PoolAreas WHERE AreaName = %1" yields the table "PoolAreas" and the
    // column "AreaName". The statement below then sets AreaName to 'Yaks' where AreaName is
    // "Zebras", while the open list still reads "Zebras".
    const QString table = where.section(QStringLiteral(" WHERE "), 0, 0);
    const QString column = where.section(QStringLiteral(" WHERE "), 1).section(QLatin1Char(' '), 0, 0);
    execElsewhere(QStringLiteral("UPDATE %1 SET %2 = 'Yaks' WHERE %3")
                      .arg(table, column, rowsOf(e, QStringLiteral("Zebras")).section(QStringLiteral(" WHERE "), 1)));
    // For an activity the rename removes the key the list entry holds, so the click itself raises
    // a box and its OK has to be queued before the selection.
    const bool keyedByName = QLatin1String(e.window) == QLatin1String("frmActivities");
    if (keyedByName)
        script->answer(ui::vbOK);
    select(w, QStringLiteral("Zebras"));
    // Ends here for activities: the refilled list has "Yaks" in place of "Zebras", and the steps
    // below need an entry whose key still finds its row.
    if (keyedByName) {
        EXPECT_EQ(lastBox().text, QStringLiteral("This activity (\"Zebras\") was deleted on another "
                                                 "workstation. The list is filled again."));
        EXPECT_EQ(entries(w).filter(QStringLiteral("Yaks")).size(), 1);
        EXPECT_TRUE(entries(w).filter(QStringLiteral("Zebras")).isEmpty());
        return;
    }
    EXPECT_TRUE(script->shown().isEmpty());
    // The entry clicked still said "Zebras"; the box says "Yaks" because the row is read by its
    // key at the moment of the click. The question below must name what is shown, not the old text
    // of the list.
    EXPECT_EQ(e.nameBox(w)->text(), "Yaks");
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("Are you sure you wish to delete this %1 (\"Yaks\")?")
                                  .arg(QLatin1String(e.kind)));
    EXPECT_EQ(rows(e, QStringLiteral("Yaks")), 0);
    EXPECT_EQ(rows(e, QStringLiteral("Aardvarks")), 1);

    select(w, QStringLiteral("Aardvarks"));
    // Order matters: the row is shown first and removed afterwards, so the window holds the key of
    // a row that no longer exists when Delete is clicked. Only an OK is queued, for a message; no
    // Yes stands ready for a confirmation.
    execElsewhere(QStringLiteral("DELETE FROM ") + rowsOf(e, QStringLiteral("Aardvarks")));
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, QStringLiteral("This %1 (\"Aardvarks\") was already deleted on "
                                             "another workstation.")
                                  .arg(QLatin1String(e.kind)));
    EXPECT_TRUE(entries(w).filter(QStringLiteral("Aardvarks")).isEmpty());
}

// Names with quotes that a window accepts are found again by their entries.
TEST_P(EditorTest, NamesSurviveTheRowLookup)
{
    const EditorCase &e = GetParam();
    insert(e.insertSql, QStringLiteral("Lap"));
    // Put in by SQL, not typed, because every editor refuses at least one of the two quote
    // characters when it saves a new name. Such a row can still be in the table and must be found.
    insert(e.insertSql, QStringLiteral("Kids' \"Squad\""));
    LookupEditor *w = e.open();
    select(w, QStringLiteral("Kids'"));
    EXPECT_EQ(e.nameBox(w)->text(), "Kids' \"Squad\"");
    // Moving on to a second entry shows that the box follows the selection and did not merely keep
    // the row loaded at first.
    select(w, QStringLiteral("Lap"));
    EXPECT_EQ(e.nameBox(w)->text(), "Lap");
}

TEST_P(EditorTest, ClosingWhileEditingAsks)
{
    const EditorCase &e = GetParam();
    // Each case gives the answer to the closing question, the name typed, whether the window then
    // closes and whether "Otters" ends up stored. Of the two cases that answer Yes, the one with
    // an empty name fails in the save, so it must neither close nor store.
    struct Case
    {
        int answer;
        const char *name;
        bool closes;
        bool saved;
    } cases[] = {
        {ui::vbYes, "", false, false}, // a refused save keeps the window
        {ui::vbCancel, "Otters", false, false},
        {ui::vbNo, "Otters", true, false},
        {ui::vbYes, "Otters", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        LookupEditor *w = e.open();
        w->cmdNew_Click();
        e.nameBox(w)->setText(QString::fromLatin1(c.name));
        fillOthers(w);
        script->answer(c.answer);
        // Yes with an empty name raises two boxes, the question and then the refusal, so the
        // answers are queued in that order.
        if (!*c.name)
            script->answer(ui::vbOK); // the refusal
        EXPECT_EQ(w->unload(ui::CloseReason::ControlMenu), c.closes);
        // Looks for the question by its title because it need not be the last box: in the case
        // with the empty name the refusal comes after it.
        const auto question = std::find_if(
            script->shown().cbegin(), script->shown().cend(),
            [](const ui::ShownDialog &b) { return b.title == QLatin1String("Wait a minute"); });
        // Fatal on purpose: the lines below dereference the iterator.
        ASSERT_NE(question, script->shown().cend());
        EXPECT_EQ(
            question->text,
            QStringLiteral("Do you want to save changes to this %1?").arg(QLatin1String(e.kind)));
        EXPECT_EQ(question->buttons, ui::vbYesNoCancel);
        EXPECT_EQ(rows(e, QStringLiteral("Otters")), c.saved ? 1 : 0);
        // A window that stayed open must still be adding, with the typed text in place. It is then
        // closed with No, so that the next case does not start in a half-edited window.
        if (!c.closes) {
            EXPECT_TRUE(w->isEditing());
            EXPECT_TRUE(w->isAdding());
            EXPECT_EQ(e.nameBox(w)->text(), QString::fromLatin1(c.name));
            script->answer(ui::vbNo);
            ASSERT_TRUE(w->unload());
        }
        flush();
        // Clears what this case may have stored, so that the count of "Otters" in a following case
        // starts from zero.
        exec(QStringLiteral("DELETE FROM ") + rowsOf(e, QStringLiteral("Otters")));
        // Reset before the new script is built: plain assignment would construct the second while
        // the first is still alive.
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// The class search is loaded before the editor opens, and its call list is checked in between, so
// whatever is recorded later comes from the closing. Class groups expect one call,
// "Load_Level_List", and no search; locations expect no such call but a search, which takes the
// grid from 2 columns to 11; events expect neither.
TEST_P(EditorTest, ClosingRefreshesTheClassSearch)
{
    const EditorCase &e = GetParam();
    TimetableFakeWindow *main = loadClassSearch();
    LookupEditor *w = e.open();
    EXPECT_TRUE(main->calls.isEmpty());
    ASSERT_TRUE(w->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(main->calls, e.refresh);
    EXPECT_EQ(main->searched(), e.searches);
    EXPECT_EQ(main->grd->cols(), e.searches ? 11 : 2) << "the grid is laid out again";
    EXPECT_TRUE(script->shown().isEmpty()) << "browse closes without a question";
}

// GoogleTest appends this name to each test, as in AddsAndRenames/frmEvents. It must be unique in
// the table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Lookups, EditorTest, ::testing::ValuesIn(editors),
                         [](const auto &info) { return std::string(info.param.window); });

TEST_F(LookupsTest, SaveRefusesNamesAndKeepsTheEntries)
{
    // Names of blanks alone count as empty. Among the maximums, "1e400" is beyond the range of a
    // double (about 1.8e308), "1e20" fits a double but not even a 64-bit integer (about 9.2e18),
    // "12;3" is no number and "-4" is one but negative. The bad names come with a maximum of "10",
    // so the name alone is at fault.
    struct Case
    {
        const char *window;
        const char *name;
        const char *max; // class groups only
        const char *message;
    } cases[] = {
        {"frmClassGroups", "", "10", "You must enter a class group name."},
        {"frmClassGroups", "   ", "10", "You must enter a class group name."},
        {"frmClassGroups", "Level \"3\"", "10",
         "You cannot have a \" character in the class group name."},
        {"frmClassGroups", "Level 3", "",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmClassGroups", "Level 3", "ten",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmClassGroups", "Level 3", "1e400",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmClassGroups", "Level 3", "1e20",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmClassGroups", "Level 3", "12;3",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmClassGroups", "Level 3", "-4",
         "You must enter a valid number for the maximum number of students in the class."},
        {"frmPoolAreas", "", nullptr, "You must enter a location name."},
        {"frmPoolAreas", "Kids' Pool", nullptr,
         "You cannot have a ' character in the location name."},
        {"frmPoolAreas", "main pool", nullptr, "There is already a location with this name."},
        {"frmActivities", "", nullptr, "You must enter an activity name."},
        {"frmActivities", "Say \"hi\"", nullptr,
         "You cannot have a \" character in the activity name."},
        {"frmActivities", "Mums' Swim", nullptr,
         "You cannot have a ' character in the activity name."},
        {"frmActivities", "LEARN TO SWIM", nullptr, "There is already an activity with this name."},
        {"frmEvents", "", nullptr, "You must enter an event name."},
        {"frmEvents", "Gala \"A\"", nullptr, "You cannot have a \" character in the event name."},
        {"frmEvents", "Kids' Gala", nullptr, "You cannot have a ' character in the event name."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the characters, not the pointers. The result is dereferenced at once, so a
        // window named in the cases must have a row in the table.
        const EditorCase &e =
            *std::find_if(std::begin(editors), std::end(editors), [&](const EditorCase &x) {
                return QLatin1String(x.window) == QLatin1String(c.window);
            });
        LookupEditor *w = e.open();
        w->cmdNew_Click();
        e.nameBox(w)->setText(QString::fromLatin1(c.name));
        if (c.max)
            static_cast<frmClassGroups *>(w)->txtField[3]->setText(QString::fromLatin1(c.max));
        // The script is not replaced between these cases, so the boxes of earlier ones are still
        // counted; only the difference of one matters.
        const int before = script->shown().size();
        // Compared with the count before the save instead of zero, because a refused name may be
        // refused precisely for being in the table already.
        const int stored = rows(e, QString::fromLatin1(c.name));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_EQ(script->shown().size(), before + 1);
        EXPECT_EQ(lastBox().text, QString::fromLatin1(c.message));
        EXPECT_EQ(lastBox().title, "Oops!");
        EXPECT_EQ(lastBox().icon, ui::vbExclamation);
        EXPECT_TRUE(w->isEditing());
        EXPECT_TRUE(w->isAdding());
        EXPECT_EQ(e.nameBox(w)->text(), QString::fromLatin1(c.name));
        EXPECT_EQ(rows(e, QString::fromLatin1(c.name)), stored);
        // For the question about unsaved changes: the window is still adding after the refusal,
        // and No drops what was typed.
        script->answer(ui::vbNo);
        ASSERT_TRUE(w->unload());
        flush();
    }
}

// A new location or activity whose name is taken in other case is refused whatever the
// letters that differ; a name that differs by an accent, or holds a wildcard, is a new one.
TEST_F(LookupsTest, AddingRefusesATakenNameInAnyCaseAndTakesWildcardsAsTyped)
{
    const char *location = "There is already a location with this name.";
    const char *activity = "There is already an activity with this name.";
    // The "É" and "Ø" pairs need case folding beyond ASCII. The names with *, _, ?, % or brackets
    // would match the stored name if they were used as a pattern: "Main P*" would find "Main Pool"
    // and be refused, where it has to be saved as a name of its own.
    struct Case
    {
        const char *window;
        const char *stored;
        const char *typed;
        const char *refusal; // nullptr: saved
    } cases[] = {
        {"frmPoolAreas", "Étang Nord", "étang nord", location},
        {"frmPoolAreas", "Øvre Pool", "ØVRE POOL", location},
        {"frmPoolAreas", "Étang Nord", "Etang Nord", nullptr},
        {"frmPoolAreas", "Main Pool", "Main P*", nullptr},
        {"frmPoolAreas", "Main Pool", "Main Poo_", nullptr},
        {"frmPoolAreas", "Main Pool", "[M]ain Pool", nullptr},
        {"frmActivities", "Éveil Aquatique", "éVEIL aquatique", activity},
        {"frmActivities", "Learn to Swim", "Learn to %", nullptr},
        {"frmActivities", "Learn to Swim", "Learn to Sw?m", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const EditorCase &e =
            *std::find_if(std::begin(editors), std::end(editors), [&](const EditorCase &x) {
                return QLatin1String(x.window) == QLatin1String(c.window);
            });
        // The accented literals are read as UTF-8; fromLatin1 would turn each "É" into two
        // characters.
        const QString name = QString::fromUtf8(c.stored);
        const QString typed = QString::fromUtf8(c.typed);
        // Rows stay in the table from case to case and "Étang Nord" is used by two of them, so it
        // is inserted only when absent. A second copy would upset the count of exactly one below.
        if (rows(e, name) == 0)
            exec(QString::fromLatin1(e.insertSql).arg(Global::SqlText(name)));
        // The first word of whereName is the table. Counting all its rows shows whether anything
        // was added without depending on how the data file compares case or accents.
        const QString all =
            QStringLiteral("SELECT * FROM ") + QString::fromLatin1(e.whereName).section(' ', 0, 0);
        const int stored = count(all);
        LookupEditor *w = e.open();
        w->cmdNew_Click();
        e.nameBox(w)->setText(typed);
        const int before = script->shown().size();
        if (c.refusal) {
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            ASSERT_EQ(script->shown().size(), before + 1);
            EXPECT_EQ(lastBox().text, QString::fromLatin1(c.refusal));
            EXPECT_EQ(count(all), stored);
            script->answer(ui::vbNo);
        } else {
            EXPECT_TRUE(w->cmdSave_Click());
            EXPECT_EQ(script->shown().size(), before);
            EXPECT_EQ(count(all), stored + 1);
            EXPECT_EQ(rows(e, typed), 1);
            // The stored name must still match one row only, so the new row is a separate name to
            // the data file as well.
            EXPECT_EQ(rows(e, name), 1);
        }
        ASSERT_TRUE(w->unload());
        flush();
    }
}

// Adding refuses a location's name that is taken; renaming onto it does not.
TEST_F(LookupsTest, PoolAreaRenameMayRepeatAName)
{
    // "Main Pool" already has ID 1, so this location gets ID 2, the number used for the class and
    // expected in the entries below.
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Toddler Pool')"));
    const qint32 classId = addClass(addProgram(QStringLiteral("Term 1")));
    exec(QStringLiteral("UPDATE Classes SET PoolArea = 2 WHERE ClassID = %1").arg(classId));
    auto *w = static_cast<frmPoolAreas *>(openEditor<frmPoolAreas>());
    select(w, QStringLiteral("Toddler Pool"));
    EXPECT_EQ(w->txtField[0]->text(), "2");
    w->cmdEdit_Click();
    w->txtField[1]->setText(QStringLiteral("Main Pool"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PoolAreas WHERE AreaName = 'Main Pool'")), 2);
    EXPECT_EQ(entries(w), QStringList({"Main Pool (ID#1)", "Main Pool (ID#2)"}));
    // The class refers to its location by ID, so it stays with location 2 although both locations
    // now read "Main Pool".
    EXPECT_EQ(value(QStringLiteral("SELECT PoolArea FROM Classes")).toInt(), 2);
}

// Another workstation adds the name typed between the window's check and its write: the
// name is asked again inside the write and refused by name there, nothing written, what was
// typed kept and the list read again; another name is then saved.
TEST_F(LookupsTest, ANameAddedElsewhereAfterTheCheckIsRefusedInsideTheWrite)
{
    // These are the two editors that refuse to add a name already taken, so the race over a name
    // concerns them.
    for (const char *window : {"frmPoolAreas", "frmActivities"}) {
        SCOPED_TRACE(window);
        const EditorCase &e =
            *std::find_if(std::begin(editors), std::end(editors), [&](const EditorCase &x) {
                return QLatin1String(x.window) == QLatin1String(window);
            });
        const QString all =
            QStringLiteral("SELECT * FROM ") + QString::fromLatin1(e.whereName).section(' ', 0, 0);
        const int stored = count(all);
        LookupEditor *w = e.open();
        w->cmdNew_Click();
        e.nameBox(w)->setText(QStringLiteral("Lap Lane"));
        {
            // In other case: the same name by the window's rule.
            ovix::test::BeforeTransaction other(1, [&] {
                // Runs when the save opens its transaction, after the window's own check has found
                // the name free. This puts the conflicting row exactly into the gap between check
                // and write.
                execElsewhere(QString::fromLatin1(e.insertSql)
                                  .arg(Global::SqlText(QStringLiteral("LAP LANE"))));
            });
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            // Proves that the other workstation's insert really happened during the save;
            // otherwise the refusal could have another cause. The enclosing braces end the hook
            // here, so it plays no part in the second save below.
            EXPECT_TRUE(other.ran);
        }
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(lastBox().text, QStringLiteral("The %1 \"Lap Lane\" was added on another "
                                                 "workstation, so nothing was saved. Enter "
                                                 "another name; what you typed is still in the "
                                                 "window.")
                                      .arg(QLatin1String(e.kind)));
        EXPECT_EQ(lastBox().title, "Changed on Another Workstation");
        // The one extra row is the other workstation's. After the second save the table has two
        // more than at the start.
        EXPECT_EQ(count(all), stored + 1);
        EXPECT_EQ(rows(e, QStringLiteral("LAP LANE")), 1);
        EXPECT_TRUE(w->isAdding());
        EXPECT_EQ(e.nameBox(w)->text(), "Lap Lane");
        EXPECT_TRUE(entries(w).join(QLatin1Char('|')).contains(QStringLiteral("LAP LANE")))
            << entries(w).join(QLatin1Char('|')).toStdString();
        e.nameBox(w)->setText(QStringLiteral("Lap Lane 2"));
        EXPECT_TRUE(w->cmdSave_Click());
        EXPECT_EQ(count(all), stored + 2);
        ASSERT_TRUE(w->unload());
        flush();
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// A rename onto a name another activity holds is refused by the file's key, told by name.
TEST_F(LookupsTest, ActivityRenameOntoATakenNameIsToldByName)
{
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Diving')"));
    auto *w = static_cast<frmActivities *>(openEditor<frmActivities>());
    select(w, QStringLiteral("Diving"));
    // The window keeps the name it loaded apart from the text box, since the name is the key and
    // the box is about to hold a different one.
    EXPECT_EQ(w->CurrentActivityName, "Diving");
    w->cmdEdit_Click();
    w->txtActivityName->setText(QStringLiteral("Learn to Swim"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().text, "The name \"Learn to Swim\" is taken by another activity, so "
                              "nothing was saved. Enter another name; what you typed is still in "
                              "the window.");
    EXPECT_TRUE(w->isEditing());
    EXPECT_EQ(w->txtActivityName->text(), "Learn to Swim");
    // Both activities, "Learn to Swim" and "Diving", are still there under their own names, so the
    // failed update left nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Activities")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Activities WHERE ActivityName = 'Diving'")), 1);
}

// Renaming an activity leaves its classes with the name they carry.
TEST_F(LookupsTest, ActivityRenameKeepsTheClassesName)
{
    addClass(addProgram(QStringLiteral("Term 1")));
    auto *w = static_cast<frmActivities *>(openEditor<frmActivities>());
    select(w, QStringLiteral("Learn to Swim"));
    w->cmdEdit_Click();
    w->txtActivityName->setText(QStringLiteral("Swim School"));
    ASSERT_TRUE(w->cmdSave_Click());
    // A single entry shows that the activity row itself was renamed, with no second one added. The
    // class is read separately below because it holds the activity's name as text of its own.
    EXPECT_EQ(entries(w), QStringList({"Swim School"}));
    EXPECT_EQ(value(QStringLiteral("SELECT ActivityName FROM Classes")).toString(),
              "Learn to Swim");
}

TEST_F(LookupsTest, DeleteRefusedWhileClassesUseTheRow)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    for (int i = 0; i < 3; ++i)
        addClass(program); // at "Main Pool", of "Learn to Swim"
    struct Case
    {
        const char *window;
        const char *entry;
        const char *message;
        const char *countSql;
    } cases[] = {
        {"frmPoolAreas", "Main Pool",
         "There are 3 classes assigned to this location. You cannot delete it until these classes "
         "are reassigned to a new location.",
         "SELECT * FROM PoolAreas"},
        {"frmActivities", "Learn to Swim",
         "There are 3 classes assigned to this activity. You cannot delete it while these classes "
         "exist.",
         "SELECT * FROM Activities"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // Both branches have the type LookupEditor *, because openEditor returns the base class.
        LookupEditor *w = QLatin1String(c.window) == QLatin1String("frmPoolAreas")
                              ? openEditor<frmPoolAreas>()
                              : openEditor<frmActivities>();
        select(w, QString::fromLatin1(c.entry));
        script->answer(ui::vbOK);
        w->cmdDelete_Click();
        // The classes are counted before the confirmation is asked, so the refusal is the only box
        // and the one queued OK is enough.
        ASSERT_EQ(script->shown().size(), 1) << "refused without the question";
        EXPECT_EQ(lastBox().text, QString::fromLatin1(c.message));
        EXPECT_EQ(lastBox().title, "Oops!");
        EXPECT_EQ(count(QString::fromLatin1(c.countSql)), 1);
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// The row was unused when asked about; another workstation gives it a class while
// the question waits: the deletion asks again inside its write and keeps the row.
TEST_F(LookupsTest, ARowThatCameIntoUseWhileTheQuestionWaitedIsKept)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Toddler Pool')"));
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Diving')"));
    const struct
    {
        const char *window;
        const char *entry;
        // The location's statement looks up AreaID by name, so the test need not know the new
        // row's number; an activity is referred to by its name directly.
        const char *use; // the other workstation's class, %1 the program
        const char *message;
        const char *countSql;
    } cases[] = {
        {"frmPoolAreas", "Toddler Pool",
         "INSERT INTO Classes (ProgramID, Description, PoolArea) SELECT %1, 'Tots', AreaID FROM "
         "PoolAreas WHERE AreaName = 'Toddler Pool'",
         "There are 1 classes assigned to this location. You cannot delete it until these classes "
         "are reassigned to a new location.",
         "SELECT * FROM PoolAreas WHERE AreaName = 'Toddler Pool'"},
        {"frmActivities", "Diving",
         "INSERT INTO Classes (ProgramID, Description, ActivityName) VALUES (%1, 'Dive', 'Diving')",
         "There are 1 classes assigned to this activity. You cannot delete it while these classes "
         "exist.",
         "SELECT * FROM Activities WHERE ActivityName = 'Diving'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        LookupEditor *w = QLatin1String(c.window) == QLatin1String("frmPoolAreas")
                              ? openEditor<frmPoolAreas>()
                              : openEditor<frmActivities>();
        select(w, QString::fromLatin1(c.entry));
        // The callback runs while the question is on screen and before its Yes takes effect. By
        // then the first check for classes has passed, so only a second check inside the write can
        // still keep the row.
        script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
            execElsewhere(QString::fromLatin1(c.use).arg(program));
        });
        script->answer(ui::vbOK);
        w->cmdDelete_Click();
        // First the question, then the refusal. The count of 1 is put into the same wording as any
        // other, hence "There are 1 classes" in the expected text.
        ASSERT_EQ(script->shown().size(), 2);
        EXPECT_EQ(lastBox().text, QString::fromLatin1(c.message));
        EXPECT_EQ(count(QString::fromLatin1(c.countSql)), 1);
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// The groups get the IDs 1 to 3 in the order they are added. Check1 starts ticked and keeps "Level
// 2", the inactive one, out of the list; changing the tick refills the list at once.
TEST_F(LookupsTest, ClassGroupsHideInactive)
{
    addGroup("Level 1", 0, "8");
    addGroup("Level 2", 1, "6");
    addGroup("Level 3", 0, "4");
    auto *w = static_cast<frmClassGroups *>(openEditor<frmClassGroups>());
    EXPECT_TRUE(w->Check1->isChecked());
    EXPECT_EQ(entries(w), QStringList({"Level 1 (ID#1)", "Level 3 (ID#3)"}));
    w->Check1->setChecked(false);
    EXPECT_EQ(entries(w), QStringList({"Level 1 (ID#1)", "Level 2 (ID#2)", "Level 3 (ID#3)"}));
    select(w, QStringLiteral("Level 2"));
    EXPECT_TRUE(w->chkInactive->isChecked());
    EXPECT_EQ(w->txtField[3]->text(), "6");

    w->Check1->setChecked(true);
    select(w, QStringLiteral("Level 3"));
    w->cmdEdit_Click();
    EXPECT_FALSE(w->Check1->isEnabled());
    // Marks the group inactive while the list hides such groups, so after the save its entry is
    // gone and the window has to fall back to "Level 1".
    w->chkInactive->setChecked(true);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(entries(w), QStringList({"Level 1 (ID#1)"}));
    EXPECT_EQ(w->txtField[0]->text(), "1") << "the first entry is shown instead";
    // Read by key, to show that the tick was stored on group 3 even though the window now shows
    // group 1.
    EXPECT_EQ(
        value(QStringLiteral("SELECT Inactive FROM ClassGroups WHERE ClassGroupCode = 3")).toInt(),
        1);
}

// Two groups may share a name; each entry shows its own row, and a Null column
// never shows (or saves) the value of the row shown before.
TEST_F(LookupsTest, ClassGroupsOfOneNameAndNullColumns)
{
    addGroup("Beginners", 0, "8");
    addGroup("Beginners", 1, "Null");
    auto *w = static_cast<frmClassGroups *>(openEditor<frmClassGroups>());
    // The second group is inactive, so the tick has to go before its entry appears.
    w->Check1->setChecked(false);
    EXPECT_EQ(entries(w), QStringList({"Beginners (ID#1)", "Beginners (ID#2)"}));
    // The first group's 8 is on show before the switch, so a value left over from it would be seen
    // in the box that has to be empty for group 2.
    EXPECT_EQ(w->txtField[3]->text(), "8");
    select(w, QStringLiteral("(ID#2)"));
    EXPECT_EQ(w->txtField[0]->text(), "2");
    EXPECT_TRUE(w->txtField[3]->text().isEmpty());
}

// New keeps the Inactive tick; an empty table shows nothing, and Edit and Save or
// Delete there fail with the window's errors.
TEST_F(LookupsTest, ClassGroupsOnAnEmptyTable)
{
    auto *w = static_cast<frmClassGroups *>(openEditor<frmClassGroups>());
    EXPECT_EQ(listOf(w)->count(), 0);
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());

    // One answer for each of the two errors: the failed delete and, further down, the failed save.
    script->answer(ui::vbOK).answer(ui::vbOK);
    w->cmdDelete_Click();
    ASSERT_EQ(script->shown().size(), 1) << "nothing to delete: no question";
    // Only the start is compared, since an error number and text follow it.
    EXPECT_TRUE(
        lastBox().text.startsWith("An error occurred when deleting the class group.\r\nErr#"));

    w->cmdEdit_Click();
    w->txtField[1]->setText(QStringLiteral("Level 1"));
    w->txtField[3]->setText(QStringLiteral("8"));
    // With no row shown there is nothing to update, and the save must fail without inserting one.
    // The window stays in edit mode, so TearDown answers its closing question.
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_TRUE(lastBox().text.startsWith("An unexpected error occurred ("));
    EXPECT_TRUE(lastBox().text.endsWith(") when saving the class group."));
    EXPECT_TRUE(w->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM ClassGroups")), 0);
}

TEST_F(LookupsTest, EventsAreWrittenAsDates)
{
    auto *w = static_cast<frmEvents *>(openEditor<frmEvents>());
    EXPECT_EQ(w->CurrentEventId, 0);
    EXPECT_FALSE(w->dtEventDate->isEnabled());
    // Edit with no event shown adds one.
    w->cmdEdit_Click();
    EXPECT_TRUE(w->dtEventDate->isEnabled());
    w->txtEventName->setText(QStringLiteral("Gala"));
    w->dtEventDate->setDate(QDate(2010, 3, 7));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(value(QStringLiteral("SELECT EventDate FROM Events WHERE EventName = 'Gala'"))
                  .toDateTime()
                  .date(),
              QDate(2010, 3, 7));
    // The day and month differ, so a swapped date would be stored as 3 July and not be found.
    // Equality with a bare date also shows that no time of day was stored with it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Events WHERE EventDate = #2010-03-07#")), 1);
    EXPECT_EQ(entries(w), QStringList({"07/03/2010 - Gala (ID#1)"}));
    EXPECT_EQ(w->CurrentEventId, 1);
    EXPECT_EQ(w->dtEventDate->date(), QDate(2010, 3, 7));

    w->cmdNew_Click();
    // New drops the current event's ID, so that the save adds a row and does not overwrite "Gala",
    // and it sets the date back to today.
    EXPECT_EQ(w->CurrentEventId, 0);
    EXPECT_EQ(w->dtEventDate->date(), QDate::currentDate());
    w->txtEventName->setText(QStringLiteral("Open Day"));
    w->dtEventDate->setDate(QDate(2009, 12, 25));
    ASSERT_TRUE(w->cmdSave_Click());
    // The list is in date order: December 2009 comes before March 2010. Sorting by the text shown,
    // by name or by ID would put "Gala" first.
    EXPECT_EQ(entries(w), QStringList({"25/12/2009 - Open Day (ID#2)", "07/03/2010 - Gala (ID#1)"}));
}

// Checks each editor in both places it has to be known: the window registry, by class name, and
// the authorised operations, by the operation's own name with its kind of check and its index.
TEST_F(LookupsTest, RegistersWindowsAndOperations)
{
    shell::InstallAccess();
    timetable::RegisterLookupEditors();
    struct Case
    {
        const char *operation;
        useraccess::PermissionCheck check;
        int flag;
        const char *window;
    } cases[] = {
        {"Class Groups", useraccess::PermissionCheck::ByIndex, 22, "frmClassGroups"},
        {"Pool Areas", useraccess::PermissionCheck::ByIndex, 44, "frmPoolAreas"},
        {"Activities", useraccess::PermissionCheck::ByName, 59, "frmActivities"},
        {"Events", useraccess::PermissionCheck::ByName, 70, "frmEvents"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        const QString window = QString::fromLatin1(c.window);
        EXPECT_TRUE(shell::IsWindowRegistered(window));
        const useraccess::AuthorisedOperation *op =
            useraccess::FindAuthorisedOperation(QString::fromLatin1(c.operation));
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->check, c.check);
        EXPECT_EQ(op->index, c.flag);
        // Runs the operation the way a caller would and then looks the window up by name. A wrong
        // pairing of operation and window would leave nothing to find under the expected name.
        op->action({});
        ui::Form *shown = ui::Forms::find(window);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible());
    }
}

TEST_F(LookupsTest, Screenshots)
{
    // Class groups and events get rows here so that their pictures show a filled list; "Main Pool"
    // and "Learn to Swim" are already in the data.
    addGroup("Level 1 - Starfish", 0, "8");
    addGroup("Level 2 - Seahorse", 0, "6");
    exec(QStringLiteral("INSERT INTO Events (EventName, EventDate) VALUES ('Club Gala', "
                        "#2026-03-07#)"));
    for (const EditorCase &e : editors) {
        LookupEditor *w = e.open();
        ovix::test::saveScreenshot(w, QString::fromLatin1(e.window));
        // Takes a second picture in edit mode, so each window yields two files, such as frmEvents
        // and frmEvents-editing.
        w->cmdEdit_Click();
        ovix::test::saveScreenshot(w, QString::fromLatin1(e.window) + QStringLiteral("-editing"));
    }
}

} // namespace
