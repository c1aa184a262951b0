/*
 * Drives the day pattern window through its buttons and checks both what it shows and what it
 * leaves in the Days table. The window starts in browse mode; New or Edit opens the fields, and
 * Save or the closing question ends the edit, while the arrows rearrange the list in memory until
 * a save or the closing writes the order. Tests queue the answers to message boxes in the
 * fixture's script before the click that raises them, then read back the texts shown. Changes from
 * another workstation are made with execElsewhere() between two steps of the window, to show whose
 * data wins.
 */
#include "timetable/fixture/timetablefixture.h"

#include "core/daypatterns.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "support/beforetransaction.h"
#include "support/screenshot.h"
#include "timetable/days/frmdays.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

namespace {

// The patterns in their stored order, so an index here is also the Sequence value: "Mon-Fri" is 9
// and "Other" is 10. Tests build an expected order by moving entries of a copy.
const QStringList standardOrder = {"Monday",    "Mon/Wed",  "Tuesday", "Tue/Thu",
                                   "Wednesday", "Thursday", "Friday",  "Saturday",
                                   "Sunday",    "Mon-Fri",  "Other"};

// Told when the name is a weekday in its exact spelling but the ticks are not that one day.
const QString specialMeaning =
    QStringLiteral("The setup of '%1' is invalid.\r\nThe day you are setting up has special "
                   "meaning to Ovix and must be set up correctly.");
// Told for the same mistake when the weekday's name is typed in other case, as in "MONDAY" with
// Monday and Wednesday ticked.
const QString reviewSetup =
    QStringLiteral("The setup of '%1' is invalid.\r\nPlease review this setup and try again.");
const QString duplicateName =
    QStringLiteral("A day with that name already exists. Please enter a different day name.");

class DaysTest : public TimetableTest
{
protected:
    // The window is a shared one, so tests that go round a loop unload it before they open it
    // again.
    frmDays *open()
    {
        auto *w = ui::Forms::shared<frmDays>();
        w->showForm();
        return w;
    }
    // The ASSERT leaves only this helper. After a failure the test itself runs on with the
    // previous selection, so later failures may be mere consequences.
    static void select(frmDays *w, const QString &name)
    {
        const auto found = w->lst->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(name);
        w->lst->setCurrentItem(found.first());
    }
    static QStringList listed(frmDays *w)
    {
        QStringList out;
        for (int i = 0; i < w->lst->count(); ++i)
            out << w->lst->item(i)->text();
        return out;
    }
    // The weekday boxes, Monday first.
    static std::array<QCheckBox *, 7> boxes(frmDays *w)
    {
        // The position in this array is the digit used by tick(), so the order has to stay Monday
        // 0 to Sunday 6.
        return {w->chkMonday, w->chkTuesday,  w->chkWednesday, w->chkThursday,
                w->chkFriday, w->chkSaturday, w->chkSunday};
    }
    // Sets all seven boxes, not just the named ones: "02" leaves Monday and Wednesday ticked and
    // clears the rest, and an empty text clears every box.
    static void tick(frmDays *w, const QString &days)
    {
        const auto all = boxes(w);
        for (int d = 0; d < 7; ++d)
            all[d]->setChecked(days.contains(QString::number(d)));
    }
    // The stored flags of a pattern as "0101000" (Monday first); "" when missing.
    QString runs(const QString &name)
    {
        // Each flag becomes one character of the result, so "Mon/Wed" reads "1010000". The name
        // goes into the SQL text as it is and must hold no apostrophe.
        const QVariant v = value(QStringLiteral("SELECT CStr(RunMon) & CStr(RunTue) & CStr(RunWed) "
                                                "& CStr(RunThu) & CStr(RunFri) & CStr(RunSat) & "
                                                "CStr(RunSun) FROM Days WHERE DayName = '%1'")
                                     .arg(name));
        return v.toString();
    }
    // An empty value converts to 0, which is also the first position, so a 0 alone does not prove
    // that the pattern exists.
    int sequence(const QString &name)
    {
        return value(QStringLiteral("SELECT Sequence FROM Days WHERE DayName = '%1'").arg(name))
            .toInt();
    }
    // Gives the latest box only. Tests that care how many were shown check the size of shown()
    // too.
    QString warning() const
    {
        return script->shown().isEmpty() ? QString() : script->shown().last().text;
    }
};

TEST_F(DaysTest, OpensInBrowseWithTheFirstPatternShown)
{
    frmDays *w = open();
    EXPECT_EQ(listed(w), standardOrder);
    EXPECT_EQ(w->txtDayName->text(), "Monday");
    EXPECT_TRUE(w->chkMonday->isChecked());
    EXPECT_FALSE(w->chkWednesday->isChecked());
    // Browse mode: nothing to save, the name is read-only and the weekday boxes are disabled.
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtDayName->isReadOnly());
    EXPECT_FALSE(w->chkMonday->isEnabled());
    select(w, QStringLiteral("Mon/Wed"));
    EXPECT_EQ(w->txtDayName->text(), "Mon/Wed");
    EXPECT_TRUE(w->chkMonday->isChecked());
    EXPECT_TRUE(w->chkWednesday->isChecked());
    ovix::test::saveScreenshot(w, QStringLiteral("frmDays"));
    // Edit turns this round: Save and the name open up while the list and New are locked, so the
    // entry being edited cannot change underneath. The arrows stay available.
    w->cmdEdit_Click();
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->lst->isEnabled());
    EXPECT_FALSE(w->cmdNew->isEnabled());
    EXPECT_TRUE(w->cmdUp->isEnabled());
    EXPECT_FALSE(w->txtDayName->isReadOnly());
    ovix::test::saveScreenshot(w, QStringLiteral("frmDays-editing"));
    // Unloading during an edit asks whether to save. The answer has to be queued before the call,
    // and No drops the edit and lets the window close.
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload());
}

// Editing a stored pattern: the weekday names are reserved for the pattern that
// runs on that weekday alone, and names stay unique.
TEST_F(DaysTest, SaveChecksTheSetup)
{
    // One edit: the pattern selected, the name typed, the days ticked and the message expected.
    struct Case
    {
        const char *entry;
        const char *name;
        const char *ticks; // weekday numbers, Monday 0
        QString refusal;   // empty: saved
    };
    // A weekday's name demands exactly its own day, so no tick on Sunday and an extra one on
    // Saturday are both refused. Other names are free: "Other" may have no day and "Mon-Fri" all
    // seven. "Monday" with only Monday ticked is a valid setup, so typing it over "Mon/Wed" fails
    // only because the name is taken.
    const Case cases[] = {
        {"Monday", "Monday", "0", {}},
        {"Monday", "Monday", "02", specialMeaning.arg("Monday")},
        {"Monday", "MONDAY", "02", reviewSetup.arg("MONDAY")},
        {"Monday", "monday", "02", reviewSetup.arg("monday")},
        {"Sunday", "Sunday", "", specialMeaning.arg("Sunday")},
        {"Saturday", "Saturday", "56", specialMeaning.arg("Saturday")},
        {"Other", "Other", "", {}},
        {"Mon-Fri", "Mon-Fri", "0123456", {}},
        {"Mon/Wed", "Monday", "0", duplicateName},
        {"Mon/Wed", "mon-fri", "02", duplicateName},
        {"Other", "", "", QStringLiteral("You must enter a day name.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2 (%3)").arg(c.entry, c.name, c.ticks).toStdString());
        script.reset();
        script.reset();
        // A new script per case starts with no boxes shown and no answers left over. Assignment
        // alone would construct it while the old one still existed, as the old one is destroyed
        // last.
        script = std::make_unique<ui::DialogScript>();
        frmDays *w = open();
        // Read before the edit, to compare with the stored flags after a refusal.
        const QString before = runs(QLatin1String(c.entry));
        select(w, QLatin1String(c.entry));
        w->cmdEdit_Click();
        w->txtDayName->setText(QLatin1String(c.name));
        tick(w, QLatin1String(c.ticks));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(w->cmdSave_Click());
            EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(warning());
            EXPECT_FALSE(w->cmdSave->isEnabled());
            // Starts with no run days and sets one character per tick, so "0" gives "1000000" and
            // "0123456" gives "1111111".
            QString expected(7, QLatin1Char('0'));
            for (QChar d : QString::fromLatin1(c.ticks))
                expected[d.digitValue()] = QLatin1Char('1');
            EXPECT_EQ(runs(QLatin1String(c.name)), expected);
        } else {
            // This answer is for the refusal. The No queued further down is for the question on
            // unloading, which comes because a refused save leaves the window editing.
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].text, c.refusal);
            EXPECT_EQ(script->shown()[0].title, "Oops!");
            EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
            // Still editing, with the entries; nothing stored changed.
            EXPECT_TRUE(w->cmdSave->isEnabled());
            EXPECT_EQ(w->txtDayName->text(), QLatin1String(c.name));
            EXPECT_EQ(runs(QLatin1String(c.entry)), before);
            script->answer(ui::vbNo);
        }
        EXPECT_TRUE(w->unload());
        flush();
    }
}

// A name taken in other case is taken whatever the letters that differ; a pattern may take
// its own name in other case, and a wildcard in a name is a character of it.
TEST_F(DaysTest, ANameTakenInAnyCaseIsRefusedAndWildcardsAreCharacters)
{
    // A stored name with letters outside ASCII, where folding only A to Z would miss the clash.
    // The texts go through fromUtf8(), as fromLatin1() would split each accented letter into two
    // characters.
    exec(QString::fromUtf8("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, RunThu, RunFri, "
                           "RunSat, RunSun, Sequence) VALUES ('Été', 0, 0, 0, 0, 0, 0, 0, 12)"));
    struct Case
    {
        const char *entry;
        const char *name;
        bool refused;
    };
    // Read as a search pattern, "Mon_Wed" or "Mon/W*" would match the stored "Mon/Wed" and be
    // refused as a duplicate. The cases share one database, so renames saved earlier are still
    // there in the later ones; each entry must still exist when its turn comes.
    const Case cases[] = {
        {"Mon/Wed", "été", true},
        {"Mon/Wed", "ÉTÉ", true},
        {"Tue/Thu", "Mon_Wed", false},
        {"Mon-Fri", "Mon/W*", false},
        {"Été", "été", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        frmDays *w = open();
        select(w, QString::fromUtf8(c.entry));
        w->cmdEdit_Click();
        w->txtDayName->setText(QString::fromUtf8(c.name));
        if (c.refused) {
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            EXPECT_EQ(warning(), duplicateName);
            EXPECT_TRUE(listed(w).contains(QString::fromUtf8(c.entry)));
            script->answer(ui::vbNo);
        } else {
            EXPECT_TRUE(w->cmdSave_Click()) << qPrintable(warning());
            EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(warning());
            EXPECT_TRUE(listed(w).contains(QString::fromUtf8(c.name)));
            // The list compares with case, so this holds even for the last case, where old and new
            // name differ only in capitals.
            EXPECT_FALSE(listed(w).contains(QString::fromUtf8(c.entry)));
        }
        EXPECT_TRUE(w->unload());
        flush();
    }
}

// Another workstation adds the name typed between the window's check and its write, for a new
// pattern or a rename: refused by name inside the write, nothing written, what was typed kept.
TEST_F(DaysTest, ANameAddedElsewhereAfterTheCheckIsRefusedInsideTheWrite)
{
    // The empty entry stands for adding a pattern, the other for renaming a stored one.
    for (const char *entry : {"", "Mon/Wed"}) {
        SCOPED_TRACE(entry);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        const int stored = count(QStringLiteral("SELECT DayName FROM Days"));
        frmDays *w = open();
        const bool adding = *entry == '\0';
        if (adding) {
            w->cmdNew_Click();
        } else {
            select(w, QString::fromLatin1(entry));
            w->cmdEdit_Click();
        }
        w->txtDayName->setText(QStringLiteral("Aqua Day"));
        tick(w, QStringLiteral("5"));
        {
            // The hook acts after the window's own check has passed and before its write begins.
            // The block limits it to this one save, and the flag checked below proves that it ran.
            ovix::test::BeforeTransaction other(1, [&] {
                // The name is in capitals, so the check inside the write must ignore case too. It
                // runs on Monday where the window has Saturday ticked, which tells the two rows
                // apart.
                execElsewhere(QStringLiteral("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, "
                                             "RunThu, RunFri, RunSat, RunSun, Sequence) VALUES "
                                             "('AQUA DAY', 1, 0, 0, 0, 0, 0, 0, 40)"));
            });
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            EXPECT_TRUE(other.ran);
        }
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(warning(), "The day \"Aqua Day\" was added on another workstation, so nothing "
                             "was saved. Enter another name; what you typed is still in the "
                             "window.");
        // Monday's flag shows the other workstation's row untouched; a write from here would have
        // left "0000010". The one extra row is theirs.
        EXPECT_EQ(runs(QStringLiteral("AQUA DAY")), "1000000");
        EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days")), stored + 1);
        if (!adding)
            EXPECT_EQ(runs(QStringLiteral("Mon/Wed")), "1010000");
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_EQ(w->txtDayName->text(), "Aqua Day");
        EXPECT_TRUE(boxes(w)[5]->isChecked());
        script->answer(ui::vbNo);
        EXPECT_TRUE(w->unload());
        flush();
        // Removes their row, so the next round meets the same free name and the same number of
        // patterns.
        exec(QStringLiteral("DELETE FROM Days WHERE DayName = 'AQUA DAY'"));
    }
}

TEST_F(DaysTest, QuotesAreDroppedFromANewName)
{
    frmDays *w = open();
    w->cmdNew_Click();
    // The tag on the Save button marks the edit as an addition. A successful save clears it, as
    // checked further down.
    EXPECT_EQ(ui::tag(w->cmdSave), "Add");
    // Both kinds of quote are taken out before the name is stored, which leaves "Toms Day".
    w->txtDayName->setText(QStringLiteral("Tom's \"Day\""));
    tick(w, QStringLiteral("5"));
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(runs(QStringLiteral("Toms Day")), "0000010");
    EXPECT_TRUE(listed(w).contains("Toms Day"));
    EXPECT_TRUE(ui::tag(w->cmdSave).isEmpty());

    // A name of quotes alone is no name.
    w->cmdNew_Click();
    // Stripping leaves nothing here, so the check for an empty name has to work on the stripped
    // text, not on what was typed.
    w->txtDayName->setText(QStringLiteral("'\"'"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(warning(), "You must enter a day name.");
    // The eleven standard patterns and "Toms Day"; the refused name added nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days")), 12);
    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload());
}

// Classes refer to their pattern by name, so a rename has to rewrite the day of each class on it
// in addition to the Days row, and leave classes on other patterns alone.
TEST_F(DaysTest, RenameKeepsThePatternsClasses)
{
    const qint32 term = addProgram(QStringLiteral("Term 1"));
    const qint32 used = addClass(term, QStringLiteral("Level 1"), QStringLiteral("Tue/Thu"));
    const qint32 other = addClass(term, QStringLiteral("Level 1"), QStringLiteral("Monday"));
    frmDays *w = open();

    select(w, QStringLiteral("Mon-Fri")); // no class uses it
    w->cmdEdit_Click();
    w->txtDayName->setText(QStringLiteral("Weekdays"));
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_FALSE(listed(w).contains("Mon-Fri"));
    // The renamed pattern keeps its place, 9, and its run days.
    EXPECT_EQ(listed(w).indexOf("Weekdays"), 9);
    EXPECT_EQ(runs(QStringLiteral("Weekdays")), "1111100");

    select(w, QStringLiteral("Tue/Thu"));
    w->cmdEdit_Click();
    w->txtDayName->setText(QStringLiteral("Tue & Thu"));
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Tue/Thu'")), 0);
    EXPECT_EQ(
        value(QStringLiteral("SELECT [Day] FROM Classes WHERE ClassID = %1").arg(used)).toString(),
        "Tue & Thu");
    EXPECT_EQ(
        value(QStringLiteral("SELECT [Day] FROM Classes WHERE ClassID = %1").arg(other)).toString(),
        "Monday");
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_TRUE(w->unload());
}

TEST_F(DaysTest, DeleteIsRefusedWhileClassesUseThePattern)
{
    const qint32 term = addProgram(QStringLiteral("Term 1"));
    addClass(term, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
    addClass(term, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"));
    frmDays *w = open();

    select(w, QStringLiteral("Mon/Wed"));
    // With classes on the pattern the refusal is the only box; the confirming question is not
    // reached, so one OK is enough.
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              "You cannot delete this day because there are 2 classes running on this day.");
    EXPECT_EQ(script->shown()[0].title, "Can't Delete");
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Mon/Wed'")), 1);

    select(w, QStringLiteral("Tue/Thu"));
    script->answer(ui::vbNo);
    w->cmdDelete_Click();
    EXPECT_EQ(script->shown().last().text, "Are you sure you wish to delete Tue/Thu?");
    EXPECT_EQ(script->shown().last().title, "Confirm Delete");
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Tue/Thu'")), 1);

    // No left the pattern stored and selected, so the second click asks about the same one.
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Tue/Thu'")), 0);
    EXPECT_FALSE(listed(w).contains("Tue/Thu"));
    // After a deletion the list selects its first entry.
    EXPECT_EQ(w->lst->currentRow(), 0);
    // One refusal and two questions; a successful deletion shows nothing further.
    EXPECT_EQ(script->shown().size(), 3);
    EXPECT_TRUE(w->unload());
}

// A class is put on the pattern on another workstation while the question waits:
// the deletion counts again inside its write and keeps the pattern.
TEST_F(DaysTest, APatternGivenAClassWhileTheQuestionWaitedIsKept)
{
    const qint32 term = addProgram(QStringLiteral("Term 1"));
    frmDays *w = open();
    select(w, QStringLiteral("Tue/Thu"));
    // The class is inserted while the question is open, after the first count found none. Yes is
    // then returned, and the count inside the write finds 1.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(QStringLiteral("INSERT INTO Classes (ProgramID, Description, [Day]) VALUES (%1, "
                                     "'Level 1', 'Tue/Thu')")
                          .arg(term));
    });
    // For the refusal that follows the Yes. Answers are used in the order in which they were
    // queued.
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].text,
              "You cannot delete this day because there are 1 classes running on this day.");
    EXPECT_EQ(script->shown()[1].title, "Can't Delete");
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Tue/Thu'")), 1);
}

// The arrows move the entry; the order is numbered 0, 1, 2 ... when the window
// closes, and the class search's day filter follows it.
TEST_F(DaysTest, TheOrderIsWrittenWhenTheWindowCloses)
{
    // The search window is loaded first, so its day filter already holds the old order and has to
    // be refreshed when this window closes.
    TimetableFakeWindow *main = loadClassSearch();
    QComboBox *cboDay = main->cboDay;
    frmDays *w = open();

    w->cmdUp_Click(); // first entry: nowhere to go
    select(w, QStringLiteral("Other"));
    w->cmdDown_Click(); // last entry: nowhere to go
    EXPECT_EQ(listed(w), standardOrder);
    // Ten steps bring "Other" from index 10 to 0, which pushes "Monday" to index 1.
    for (int i = 0; i < 10; ++i)
        w->cmdUp_Click();
    select(w, QStringLiteral("Monday"));
    w->cmdDown_Click();
    QStringList expected = standardOrder;
    // The same moves on the copy: "Other" to the front, then "Monday" from 1 to 2, giving Other,
    // Mon/Wed, Monday, Tuesday and so on.
    expected.move(10, 0);
    expected.move(1, 2);
    EXPECT_EQ(listed(w), expected);
    EXPECT_EQ(w->lst->currentItem()->text(), "Monday");
    EXPECT_EQ(sequence(QStringLiteral("Other")), 10) << "nothing is written before closing";

    EXPECT_TRUE(w->unload());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(sequence(expected[i]), i) << qPrintable(expected[i]);
    // "(All)" and the eleven patterns. The filter is back on "(All)" after the refill.
    ASSERT_EQ(cboDay->count(), 12);
    EXPECT_EQ(cboDay->itemText(0), "(All)");
    EXPECT_EQ(cboDay->itemText(1), "Other");
    EXPECT_EQ(cboDay->currentIndex(), 0);
}

TEST_F(DaysTest, CancelAtTheClosingQuestionStillWritesTheOrder)
{
    frmDays *w = open();
    select(w, QStringLiteral("Other"));
    w->cmdEdit_Click();
    // Swaps "Other" at 10 with "Mon-Fri" at 9.
    w->cmdUp_Click(); // available while editing too
    w->txtDayName->setText(QStringLiteral("Anything"));
    script->answer(ui::vbCancel);
    // Cancel keeps the window and the edit, but the arranged order is written all the same, as the
    // two sequences below show.
    EXPECT_FALSE(w->unload());
    EXPECT_EQ(script->shown().last().text, "Do you want to save changes to this day?");
    EXPECT_EQ(script->shown().last().title, "Wait a minute");
    EXPECT_EQ(sequence(QStringLiteral("Other")), 9);
    EXPECT_EQ(sequence(QStringLiteral("Mon-Fri")), 10);
    // Still editing, with what was typed.
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->txtDayName->text(), "Anything");

    // Yes with a refused save keeps the window open as well.
    w->txtDayName->clear();
    // Two answers in order: Yes to the question, then OK to the refusal of the empty name that the
    // save meets.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(w->unload());
    EXPECT_EQ(script->shown().last().text, "You must enter a day name.");
    EXPECT_TRUE(w->isLoaded());
    EXPECT_TRUE(w->cmdSave->isEnabled());

    script->answer(ui::vbNo);
    EXPECT_TRUE(w->unload());
    // None of the three attempts to close stored the typed name.
    EXPECT_EQ(count(QStringLiteral("SELECT DayName FROM Days WHERE DayName = 'Anything'")), 0);
}

// The order is written only when the user arranged one: a save that ticked a weekday keeps
// another workstation's reordering; an order arranged here over one changed elsewhere is
// told and not written, the pattern's own change still saved.
TEST_F(DaysTest, ASaveKeepsTheOrderArrangedElsewhere)
{
    frmDays *w = open();
    // Changed after the window read its list, so the order on screen is now out of date.
    execElsewhere(QStringLiteral("UPDATE Days SET Sequence = 20 WHERE DayName = 'Mon/Wed'"));
    select(w, QStringLiteral("Mon/Wed"));
    w->cmdEdit_Click();
    w->chkSaturday->setChecked(true);
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(runs(QStringLiteral("Mon/Wed")), QStringLiteral("1010010"));
    // The save wrote Saturday's flag only. Writing the order on screen would have put 1 here
    // again.
    EXPECT_EQ(sequence(QStringLiteral("Mon/Wed")), 20);
    // The save reloads the list, and 20 is now the highest sequence.
    EXPECT_EQ(listed(w).last(), "Mon/Wed");

    select(w, QStringLiteral("Other"));
    w->cmdUp_Click();
    // This time an order has been arranged here too, so the two conflict and the window's one has
    // to give way.
    execElsewhere(QStringLiteral("UPDATE Days SET Sequence = 30 WHERE DayName = 'Monday'"));
    w->cmdEdit_Click();
    w->chkSunday->setChecked(true);
    script->answer(ui::vbOK);
    // The lost order does not fail the save: Sunday's flag, the last character of the flags below,
    // is stored, and only the notice tells of the rest.
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The days were changed on another workstation since the list was "
                             "shown; the order arranged here was not saved."));
    EXPECT_EQ(runs(QStringLiteral("Other")).right(1), QStringLiteral("1"));
    EXPECT_EQ(sequence(QStringLiteral("Monday")), 30);
    // The reload drops the order arranged here and shows the stored one, with "Monday" last at 30.
    EXPECT_EQ(listed(w).last(), "Monday");

    // Nothing arranged: closing writes no order and tells nothing.
    execElsewhere(QStringLiteral("UPDATE Days SET Sequence = 40 WHERE DayName = 'Sunday'"));
    const qsizetype told = script->shown().size();
    EXPECT_TRUE(w->unload());
    EXPECT_EQ(script->shown().size(), told);
    EXPECT_EQ(sequence(QStringLiteral("Sunday")), 40);
}

// A weekday ticked on a pattern and saved changes its classes' sessions: the question names
// the enrolments of per-session "Enrolment" classes on it, Yes brings each to what it owes
// now less what it carries, No writes nothing; a renamed pattern settles its classes under
// the new name; a change moving no enrolment asks nothing.
TEST_F(DaysTest, ATickedWeekdayAsksAndSettlesTheEnrolmentsItMoves)
{
    addIncomeAccount();
    const qint32 term = addProgram(QStringLiteral("Term 1")); // 10 sessions
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // On another pattern, and priced per session: never moved here.
    chargeEnrolment(addBooking(addClass(term, QStringLiteral("Level 9"), QStringLiteral("Monday"),
                                        8, 0, vb::Currency(12), 10, 1),
                               student),
                    120);
    // Yes with a kept name, No, Yes together with a rename, and a pattern whose only class owes a
    // fixed price and so asks nothing.
    const struct
    {
        const char *pattern;
        const char *name;   // saved as
        const char *ticks;  // weekday numbers, Monday 0
        int runDaysBefore;
        int answer;
        bool perSessionClass;
    } cases[] = {
        {"Mon/Wed", "Mon/Wed", "024", 2, ui::vbYes, true},
        {"Tue/Thu", "Tue/Thu", "135", 2, ui::vbNo, true},
        {"Mon-Fri", "Weekdays", "012345", 5, ui::vbYes, true},
        {"Other", "Other", "6", 0, ui::vbYes, false},
    };
    // Goes up with each class added, so no two classes in the loop start at the same hour.
    int hour = 9;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QLatin1String(c.pattern);
        // One digit per day, so the length is the number of run days: "024" gives 3.
        const int runDaysAfter = int(QByteArray(c.ticks).size());
        // Owing the same whatever the sessions: a full price.
        chargeEnrolment(addBooking(addClass(term, QStringLiteral("Level 1"), pattern, hour++, 0),
                                   student),
                        100);
        struct Enrolled
        {
            qint32 booking;
            vb::Currency carried;
        };
        QList<Enrolled> moved;
        const vb::Currency perSession(4);
        if (c.perSessionClass) {
            const qint32 cls =
                addClass(term, QStringLiteral("Level 2"), pattern, hour++, 0, perSession, 10, 1);
            // Price times run days times the term's 10 sessions: 4 x 2 x 10 = 80 for "Mon/Wed" and
            // 4 x 5 x 10 = 200 for "Mon-Fri".
            const vb::Currency owedBefore = perSession * vb::Currency(c.runDaysBefore * 10);
            // One enrolment carries what it owed and one 15 less. The second shows that the
            // settlement goes by what is carried and not by the change in price.
            for (const vb::Currency carried : {owedBefore, owedBefore - vb::Currency(15)}) {
                const qint32 booking = addBooking(cls, student);
                chargeEnrolment(booking, carried);
                moved.append({booking, carried});
            }
            // A cancelled booking is not counted in the question and gets no ledger row.
            chargeEnrolment(addBooking(cls, student, QStringLiteral("Cancelled")), owedBefore);
        }
        // Taken after the charges above, so that only rows added by the save are compared.
        const qint32 mark = lastLedgerRow();

        script.reset();
        script = std::make_unique<ui::DialogScript>();
        script->answer(c.answer);
        frmDays *w = open();
        select(w, pattern);
        w->cmdEdit_Click();
        w->txtDayName->setText(QLatin1String(c.name));
        tick(w, QLatin1String(c.ticks));
        ASSERT_TRUE(w->cmdSave_Click());
        ASSERT_EQ(imodGlobalSubs::CountRunDays(QLatin1String(c.name)), runDaysAfter);

        QStringList expected;
        if (!moved.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(expectPriceChangeAsked(*script, moved.size()));
            if (c.answer == ui::vbYes)
                for (const Enrolled &e : std::as_const(moved)) {
                    // For "Mon/Wed" with Saturday added the new sum is 4 x 3 x 10 = 120. The
                    // enrolments carrying 80 and 65 get 40 and 55, each with a tenth of that
                    // beside it, 4 and 5.5.
                    const vb::Currency owed = perSession * vb::Currency(runDaysAfter * 10);
                    expected << ledgerLine(e.booking, owed - e.carried,
                                           (owed - e.carried) / vb::Currency(10),
                                           QStringLiteral("Enrolment"),
                                           QStringLiteral("DayPattern"));
                }
        } else {
            // The text is read only when the check fails, so first() is not called on an empty
            // list.
            EXPECT_TRUE(script->shown().isEmpty()) << qPrintable(script->shown().first().text);
        }
        // After No, or when no enrolment moved, the expected list is empty and the save must have
        // added no ledger row. Otherwise the rows come in the order of the bookings.
        EXPECT_EQ(ledgerRowsAfter(mark), expected);
        EXPECT_TRUE(w->unload());
        flush();
    }
}

TEST_F(DaysTest, ANewPatternTakesThePositionSelected)
{
    frmDays *w = open();
    // Row 2 is "Tuesday", so the new pattern is to go in front of it.
    w->lst->setCurrentRow(2);
    w->cmdNew_Click();
    w->txtDayName->setText(QStringLiteral("Fortnightly"));
    w->chkFriday->setChecked(true);
    EXPECT_TRUE(w->cmdSave_Click());
    // The new pattern takes number 2 while "Tuesday" keeps its own 2. A save does not renumber the
    // others; the doubled number lasts until the window closes.
    EXPECT_EQ(sequence(QStringLiteral("Fortnightly")), 2);
    EXPECT_EQ(sequence(QStringLiteral("Tuesday")), 2);

    // Moves not yet written are written by a save, before it reloads the list.
    select(w, QStringLiteral("Other"));
    w->cmdUp_Click();
    const QStringList arranged = listed(w);
    // An edit without changes is enough to carry the moved order into the table. If the list were
    // reloaded first, "Other" would jump back.
    w->cmdEdit_Click();
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(listed(w), arranged);

    // Closing numbers the patterns without gaps.
    EXPECT_TRUE(w->unload());
    // Twelve patterns with twelve different numbers and a highest of 11 leave room only for 0 to
    // 11.
    EXPECT_EQ(count(QStringLiteral("SELECT DISTINCT Sequence FROM Days")), 12);
    EXPECT_EQ(value(QStringLiteral("SELECT Max(Sequence) FROM Days")).toInt(), 11);
}

} // namespace

// The order arranged here when the file refuses its write: told with the engine's words,
// nothing of it written, and the list not taken for the stored order: the window stays
// with it and closing again writes it. A pattern renamed on another workstation since the
// list was shown is told as a change, not as a deletion.
TEST_F(DaysTest, AnOrderNotWrittenIsToldAndNotTakenForTheStoredOne)
{
    frmDays *w = open();
    select(w, QStringLiteral("Other"));
    w->cmdUp_Click();
    QStringList arranged = standardOrder;
    arranged.move(10, 9);
    // Makes the database refuse any update that sets Sequence on a Days row, while other columns
    // could still be written.
    runSqlite("CREATE TRIGGER NoOrder BEFORE UPDATE OF Sequence ON Days BEGIN "
              "SELECT RAISE(ABORT, 'locked'); END;");
    script->answer(ui::vbOK);
    // A failed write of the order keeps the window open, since closing would lose the arrangement.
    EXPECT_FALSE(w->unload());
    ASSERT_EQ(script->shown().size(), 1);
    // Only the start is compared, because the rest holds the engine's error number and words.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("The order of the days could not be saved, so it was not changed. (Err#")))
        << script->shown()[0].text.toStdString();
    // Every pattern is checked, as a write stopped halfway would leave some of them renumbered.
    for (int i = 0; i < standardOrder.size(); ++i)
        EXPECT_EQ(sequence(standardOrder[i]), i) << qPrintable(standardOrder[i]);
    EXPECT_EQ(listed(w), arranged);
    runSqlite("DROP TRIGGER NoOrder;");
    // With the trigger gone the same arrangement is written without being made again. No answer is
    // queued, as no box is expected.
    EXPECT_TRUE(w->unload());
    for (int i = 0; i < arranged.size(); ++i)
        EXPECT_EQ(sequence(arranged[i]), i) << qPrintable(arranged[i]);

    w = open();
    select(w, QStringLiteral("Other"));
    w->cmdUp_Click();
    // The rename takes away a name that the arranged list still holds, so the order no longer fits
    // the stored patterns.
    execElsewhere(QStringLiteral("UPDATE Days SET DayName = 'Weekdays' WHERE DayName = 'Monday'"));
    script->answer(ui::vbOK);
    // Here the window does close after the notice, unlike after the failed write above.
    EXPECT_TRUE(w->unload());
    // The script is the same throughout this test: the first box is the failed write, the second
    // this notice.
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Changed on Another Workstation"));
    EXPECT_FALSE(script->shown()[1].text.contains(QStringLiteral("deleted")))
        << script->shown()[1].text.toStdString();
}
