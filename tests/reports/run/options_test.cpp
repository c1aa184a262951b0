// The options window: its controls, its lists, its layouts and how its buttons,
// calendars and date boxes behave.
#include "runfixture.h"

#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "reports/run/frmloadingrpt.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/reportcatalogue.h"
#include "support/screenshot.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <set>

namespace {

// Reads the rows by index in their present order, so comparing the result checks content and
// sorting together. Text that stands only in the edit box is not among the rows, and an empty
// combo gives an empty list.
QStringList items(QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// Gives each test the same rows, some meant to reach the window's lists and others meant to be
// kept out of them. The expected lists in the first test depend on these exact rows, so a row
// added here may change them.
class OptionsWindow : public ReportRunTest
{
protected:
    void SetUp() override
    {
        ReportRunTest::SetUp();
        // Programs: one inactive, one whose name holds quotes, "#", ";" and "<b>&".
        const qint32 term1 = addProgram(QStringLiteral("Term 1"));
        // The last argument, 1, marks the program inactive, which is why "Old Term" appears in no
        // expected list.
        addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
        addProgram(QStringLiteral("Term 'A' #1; <b>&"));
        // The small first letter tests the sorting: ignoring case it comes before the "Term" rows,
        // while by character code "a" (97) would follow "T" (84) and stand last.
        addProgram(QStringLiteral("aqua Squad"));
        // Instructors: one teaching, one without classes, one inactive who teaches.
        const qint32 cls = addClass(term1);
        // Only Ann is both active and linked to a class, so she alone is expected in the
        // instructor list.
        linkInstructor(cls, addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee")));
        addInstructor(QStringLiteral("Ben"), QStringLiteral("Idle"));
        linkInstructor(cls, addInstructor(QStringLiteral("Cat"), QStringLiteral("Gone"), 1));
        // Families: two, a special one, and a pupil who is none.
        smiths = family(QStringLiteral("Jo"), QStringLiteral("Smith"), QStringLiteral("N"));
        adams = family(QStringLiteral("Zed"), QStringLiteral("adams"), QStringLiteral("N"));
        // Special = 'Y' keeps this family out of the list, although it has Vendor = 'Y' like the
        // two others.
        family(QStringLiteral("Casual"), QStringLiteral("Centre"), QStringLiteral("Y"));
        addStudent(QStringLiteral("Pip"), QStringLiteral("Pupil"));
    }

    // A family is a row of Students with Vendor = 'Y', so a student is added first and then
    // updated. The id is returned because the family list shows it in its text.
    qint32 family(const QString &first, const QString &last, const QString &special)
    {
        const qint32 id = addStudent(first, last);
        // SqlText supplies the literal with its quotes, so %1 has none of its own here.
        exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', Special = %1 WHERE StudentID = %2")
                 .arg(Global::SqlText(special))
                 .arg(id));
        return id;
    }

    // Call this before the window is created, since the program box is checked straight after
    // creation. An invalid QVariant means that there is no default program.
    static void setDefaultProgram(const QVariant &name)
    {
        Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName), name);
    }

    qint32 smiths = 0;
    qint32 adams = 0;
};

// Created: the title "Report Options", every control in its first state, the lists
// filled in the order of the loading; sorted lists sorted, the days in their sequence
// with the first chosen, the default program's text whether listed or not.
TEST_F(OptionsWindow, ItsFirstStateAndItsLists)
{
    // This name matches no row of Programs, so the box can only show it as edit text and not as a
    // chosen row.
    setDefaultProgram(QStringLiteral("Unlisted Term"));
    // The cast is unchecked: the name must be the one that creates a frmReportOpt. The assertion
    // after it catches only a null result.
    auto *w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("Report Options"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Report Options"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Choose your parameters for this report."));
    EXPECT_EQ(w->Command1->text(), QStringLiteral("View or Print"));
    EXPECT_EQ(w->cmdExport->text(), QStringLiteral("Export to Excel"));
    EXPECT_TRUE(w->cmdExport->isHidden());
    const struct
    {
        QGroupBox *frame;
        const char *heading;
        QRadioButton *all;
        const char *allCaption;
        QRadioButton *one;
        const char *oneCaption;
        QComboBox *combo;
        bool hidden;
    } frames[] = {
        {w->Frame3, "Program Parameters", w->optAllClasses, "All Programs", w->optProgram,
         "Individual Program", w->cboProgram, false},
        {w->Frame2, "Instructor Parameters", w->optAllInstructors, "All Instructors",
         w->optInstructor, "Individual Instructor", w->cboInstructor, false},
        {w->Frame1, "Day Parameters", w->optAllDays, "All Days", w->optDay, "Individual Day",
         w->cboDay, false},
        {w->Frame4, "Family Parameters", w->optAllFam, "All Families", w->optFamily,
         "Individual Family", w->cboFamily, true},
    };
    for (const auto &f : frames) {
        EXPECT_EQ(f.frame->title(), QLatin1String(f.heading));
        // isHidden() reads the widget's own state. isVisible() would be false for each child here,
        // because the window itself has not been shown.
        EXPECT_EQ(f.frame->isHidden(), f.hidden) << f.heading;
        EXPECT_EQ(f.all->text(), QLatin1String(f.allCaption));
        EXPECT_EQ(f.one->text(), QLatin1String(f.oneCaption));
        EXPECT_TRUE(f.all->isChecked()) << f.heading;
        EXPECT_FALSE(f.one->isChecked()) << f.heading;
        EXPECT_TRUE(f.combo->isHidden()) << f.heading;
        EXPECT_TRUE(f.combo->isEditable()) << f.heading;
    }
    EXPECT_TRUE(w->fraDates->isHidden());
    EXPECT_EQ(w->fraDates->title(), QStringLiteral("Dates"));
    EXPECT_TRUE(w->chkShowTBA->isHidden());
    EXPECT_TRUE(w->chkShowTBA->isChecked());
    EXPECT_EQ(w->chkShowTBA->text(), QStringLiteral("Show Instructor TBA as Blank Box"));
    EXPECT_FALSE(w->RunWaiting());

    EXPECT_EQ(items(w->cboDay),
              QStringList({"Monday", "Mon/Wed", "Tuesday", "Tue/Thu", "Wednesday", "Thursday",
                           "Friday", "Saturday", "Sunday", "Mon-Fri", "Other"}));
    EXPECT_EQ(w->cboDay->currentText(), QStringLiteral("Monday"));
    // After "aqua Squad", the two "Term" rows differ first at their sixth character, where the
    // apostrophe (39) sorts before "1" (49).
    EXPECT_EQ(items(w->cboProgram), QStringList({"aqua Squad", "Term 'A' #1; <b>&", "Term 1"}));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Unlisted Term"));
    EXPECT_EQ(items(w->cboInstructor), QStringList({"Ann Lee"}));
    EXPECT_EQ(w->cboInstructor->currentText(), QStringLiteral("Ann Lee"));
    // The text is last name, first name and id, so two families of the same name can still be told
    // apart.
    const QString adamsText = QStringLiteral("adams, Zed (ID#%1)").arg(adams);
    EXPECT_EQ(items(w->cboFamily),
              QStringList({adamsText, QStringLiteral("Smith, Jo (ID#%1)").arg(smiths)}));
    EXPECT_EQ(w->cboFamily->currentText(), adamsText);

    // No default program: the text is empty; no programs, instructors or families: empty
    // lists and nothing said.
    setDefaultProgram(QVariant());
    exec(QStringLiteral("DELETE FROM Programs"));
    // Emptying the links is enough to empty the instructor list: Ann's own row stays, but she no
    // longer teaches a class.
    exec(QStringLiteral("DELETE FROM InstructorLink"));
    exec(QStringLiteral("DELETE FROM Students"));
    // A new window is needed to see the emptied tables, as the first one had its lists filled when
    // it was created.
    auto *empty =
        static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    EXPECT_EQ(empty->cboProgram->count(), 0);
    EXPECT_EQ(empty->cboProgram->currentText(), QString());
    EXPECT_EQ(empty->cboInstructor->count(), 0);
    EXPECT_EQ(empty->cboFamily->count(), 0);
    EXPECT_TRUE(script->shown().isEmpty());
}

// LoadReport's layouts: which frames show, the preset dates, the export button, the TBA
// box; with both flags the family layout wins. The buttons work only for a registered
// generator or export.
TEST_F(OptionsWindow, LayoutsByTitleAndFlags)
{
    registerFakes({QStringLiteral("Class List"), QStringLiteral("Payment List")});
    // The export does nothing because its button is never pressed in this test; being registered
    // is what enables the button.
    reports::RegisterReportExport(QStringLiteral("Payment List"), [](reports::ReportRun &) {});
    // Each part has a bit of its own, so one number describes a layout: Dates | Export is 16 + 32
    // = 48.
    enum Shown {
        Program = 1,
        Instructor = 2,
        Day = 4,
        Family = 8,
        Dates = 16,
        Export = 32,
        Tba = 64
    };
    const struct
    {
        const char *title;
        bool dateBased, family, exportButton;
        int shown;
        bool viewEnabled, exportEnabled;
    } cases[] = {
        {"Class List", false, false, false, Program | Instructor | Day, true, false},
        {"Classes List", false, false, false, Program | Instructor | Day | Tba, false, false},
        {"Discounts", true, false, false, Dates, false, false},
        {"Family Schedule", false, true, false, Program | Family, false, false},
        {"Family Schedule", true, true, false, Program | Family, false, false},
        {"Payment List", true, false, true, Dates | Export, true, true},
    };
    for (const auto &c : cases) {
        frmReportOpt *w = options(QLatin1String(c.title), c.dateBased, c.family, c.exportButton);
        const QString title = QLatin1String(c.title);
        EXPECT_EQ(w->Label2->text(), title);
        EXPECT_EQ(w->strReportName, title);
        const std::pair<QWidget *, int> parts[] = {
            {w->Frame3, Program}, {w->Frame2, Instructor}, {w->Frame1, Day},    {w->Frame4, Family},
            {w->fraDates, Dates}, {w->cmdExport, Export},  {w->chkShowTBA, Tba}};
        // For "Class List" the mask is 1 + 2 + 4 = 7: 7 & 4 is not zero, so the day frame must
        // show, and 7 & 8 is zero, so the family frame must be hidden.
        for (const auto &[widget, bit] : parts)
            EXPECT_EQ(!widget->isHidden(), (c.shown & bit) != 0)
                << c.title << " " << qPrintable(widget->objectName());
        // Both buttons are checked in every layout, even where the export button is hidden, since
        // being enabled depends on the registrations and not on the frames on show.
        EXPECT_EQ(w->Command1->isEnabled(), c.viewEnabled) << c.title;
        EXPECT_EQ(w->cmdExport->isEnabled(), c.exportEnabled) << c.title;
        // This follows the flag and not the visible frames: the second "Family Schedule" row hides
        // the date frame, yet its boxes and calendars must still hold the preset dates.
        if (c.dateBased) {
            // 15 March 2026: the first of the month to today, boxes and calendars alike.
            EXPECT_EQ(w->txtFrom->text(), QStringLiteral("01/03/2026")) << c.title;
            EXPECT_EQ(w->txtTo->text(), QStringLiteral("15/03/2026")) << c.title;
            EXPECT_EQ(w->calFrom->selectedDate(), QDate(2026, 3, 1)) << c.title;
            EXPECT_EQ(w->calTo->selectedDate(), QDate(2026, 3, 15)) << c.title;
        } else {
            EXPECT_EQ(w->txtFrom->text(), QString()) << c.title;
        }
        // No option changes with the layout.
        EXPECT_TRUE(w->optAllClasses->isChecked() && w->optAllFam->isChecked() &&
                    w->optAllDays->isChecked() && w->optAllInstructors->isChecked());
        w->showForm();
        // The "-dates" ending keeps the two "Family Schedule" pictures apart, which would
        // otherwise both be named "report-options-Family-Schedule".
        ovix::test::saveScreenshot(w->frame(),
                                   QStringLiteral("report-options-") +
                                       QString(title).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                       (c.dateBased ? QStringLiteral("-dates") : QString()));
        w->unload();
    }
}

// A combo shows exactly while its individual-record button is chosen and keeps its
// text when hidden; a calendar click writes its box; leaving a box moves its calendar
// to the date typed (text that is no date leaves it).
TEST_F(OptionsWindow, OptionButtonsCalendarsAndDateBoxes)
{
    frmReportOpt *w = options(QStringLiteral("Class List"));
    w->showForm();
    w->optDay->click();
    EXPECT_FALSE(w->cboDay->isHidden());
    EXPECT_EQ(w->cboDay->currentText(), QStringLiteral("Monday"));
    // "Fun Day" is no row of the list, so finding it again after hiding shows that the typed text
    // itself was kept.
    w->cboDay->setEditText(QStringLiteral("Fun Day"));
    w->optAllDays->click();
    EXPECT_TRUE(w->cboDay->isHidden());
    EXPECT_EQ(w->cboDay->currentText(), QStringLiteral("Fun Day"));
    // The family pair works here although this layout hides its frame: click() does not need a
    // visible button, and isHidden() looks at the combo alone.
    for (const auto &[one, all, combo] :
         {std::tuple{w->optProgram, w->optAllClasses, w->cboProgram},
          std::tuple{w->optInstructor, w->optAllInstructors, w->cboInstructor},
          std::tuple{w->optFamily, w->optAllFam, w->cboFamily}}) {
        one->click();
        EXPECT_FALSE(combo->isHidden()) << qPrintable(one->objectName());
        all->click();
        EXPECT_TRUE(combo->isHidden()) << qPrintable(one->objectName());
    }

    frmReportOpt *d = options(QStringLiteral("Discounts"), true);
    d->showForm();
    // Sends the focus event directly, so the result does not depend on which window the desktop
    // has made active. sendEvent() returns only after delivery, so the event may live on the stack
    // and the calendar can be checked at once.
    const auto leave = [](QWidget *box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    };
    // The day comes first and needs no leading zero: 7/2/2026 is 7 February, not 2 July.
    d->txtFrom->setText(QStringLiteral("7/2/2026"));
    leave(d->txtFrom);
    EXPECT_EQ(d->calFrom->selectedDate(), QDate(2026, 2, 7));
    // February has no 31st, so the calendar must stay at its preset, 15 March.
    d->txtTo->setText(QStringLiteral("31/02/2026"));
    leave(d->txtTo);
    EXPECT_EQ(d->calTo->selectedDate(), QDate(2026, 3, 15));
    // Emitting the signal reports a click without selecting the date in the calendar, so only the
    // box is checked. The date is written with two digits for day and month, 09/04/2026.
    emit d->calTo->clicked(QDate(2026, 4, 9));
    EXPECT_EQ(d->txtTo->text(), QStringLiteral("09/04/2026"));
    // The impossible date typed above must not bring up a message when its box is left.
    EXPECT_TRUE(script->shown().isEmpty());
}

// The loading window: its caption, text, progress bar and six pictures, one in front.
TEST_F(OptionsWindow, TheLoadingWindow)
{
    std::set<int> fronts;
    // Many windows are opened so that every picture has its turn in front. If the six were drawn
    // evenly at random, 60 openings would miss one of them about once in ten thousand runs.
    for (int i = 0; i < 60; ++i) {
        auto *loading = ui::Forms::shared<frmLoadingRpt>();
        EXPECT_EQ(loading->caption(), QStringLiteral("Won't Be A Moment..."));
        EXPECT_EQ(loading->Label1->text(), QStringLiteral("Generating Report... Please Wait..."));
        EXPECT_EQ(loading->prg->value(), 0);
        EXPECT_EQ(loading->Image1.count(), 6);
        fronts.insert(loading->shownPicture());
        // The shared window must be gone before the next pass, or shared() could return the same
        // one with the same picture in front.
        loading->unload();
        flush();
    }
    // Comparing whole sets checks two things: each of the six pictures came to the front, and no
    // index outside 0 to 5 was reported.
    EXPECT_EQ(fronts, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

// A screen reader finds the loading window's text, its bar and Stop among the window's
// children, each named, and the bar says what it measures.
TEST_F(OptionsWindow, TheLoadingWindowsControlsAreNamedForAScreenReader)
{
    auto *loading = ui::Forms::shared<frmLoadingRpt>();
    loading->showForm();
    // Stop is shown explicitly because the loop below passes over invisible children.
    loading->cmdStop->show();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(loading);
    ASSERT_NE(window, nullptr);
    // The map holds one child for each role, and a later child replaces an earlier one. A second
    // visible label in the window could therefore take the place of the text expected here.
    QMap<QAccessible::Role, QAccessibleInterface *> byRole;
    for (int i = 0; i < window->childCount(); ++i)
        if (QAccessibleInterface *child = window->child(i))
            if (!child->state().invisible)
                byRole.insert(child->role(), child);
    const struct
    {
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {QAccessible::StaticText, QStringLiteral("Generating Report... Please Wait...")},
        {QAccessible::ProgressBar, QStringLiteral("Progress")},
        {QAccessible::PushButton, QStringLiteral("Stop")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // This must stop the test when a role is missing, since value() would then return a null
        // pointer and the next line would use it.
        ASSERT_TRUE(byRole.contains(c.role));
        EXPECT_EQ(byRole.value(c.role)->text(QAccessible::Name), c.name);
        EXPECT_FALSE(byRole.value(c.role)->text(QAccessible::Description).isEmpty());
    }
    // The window is shared, so it is unloaded here and not left open for whatever asks for it
    // next.
    loading->unload();
    flush();
}

} // namespace
