// Every window that writes, deletes or moves a record it shows, with the record changed
// and then deleted on a second workstation between the showing and the action: the
// change is never written over unasked, the deletion is told by name. A save stores
// what the user typed and nothing else: a column changed elsewhere alone stays with no
// question; one typed here and changed elsewhere too is asked about by name.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "access/frmusers.h"
#include "access/permissions.h"
#include "access/signin.h"
#include "assessments/assessing/frmassess2.h"
#include "assessments/assessing/frmassess3.h"
#include "assessments/assessing/frmassessf.h"
#include "assessments/assessing/frmassessfs.h"
#include "assessments/assessing/frmawardlevels.h"
#include "assessments/assessing/frmpastassessment.h"
#include "classes/oneoff/frmooe.h"
#include "classes/view/frmviewclass.h"
#include "core/centresettings.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/listcontrol.h"
#include "core/passwords.h"
#include "core/sqlquote.h"
#include "enrolments/booking/frmbooking.h"
#include "enrolments/doublebook/frmdoublebook.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/move/frmpreenrol.h"
#include "enrolments/recurring/frmpayplan.h"
#include "enrolments/recurring/frmrecurring.h"
#include "money/absence/frmabsentrec.h"
#include "money/editors/frmaccounts.h"
#include "money/editors/frmdiscountpicklist.h"
#include "money/editors/frmdiscounts.h"
#include "money/editors/frmpaymentmethods.h"
#include "money/editors/frmtaxcodes.h"
#include "money/imodmoney.h"
#include "money/receipts/frmchangepm.h"
#include "money/receipts/frmreceiptsummary.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "staff/companies/frmcompanydetails.h"
#include "staff/companies/frmfindcompany.h"
#include "staff/employee/frmempdetails.h"
#include "staff/employee/frmempqual.h"
#include "staff/employee/frmpromotestudent.h"
#include "students/details/frmstudentdetails.h"
#include "students/families.h"
#include "students/families/frmfamdetails.h"
#include "students/imodstudents.h"
#include "students/memberjoin/frmmemberjoin.h"
#include "students/utilities/frmpassports.h"
#include "support/restore.h"
#include "timetable/days/frmdays.h"
#include "timetable/lookups/frmclassgroups.h"
#include "timetable/lookups/frmevents.h"
#include "timetable/lookups/frmpoolareas.h"
#include "timetable/programs/frmprograms.h"
#include "watertests/windows/frmwatertestdetail.h"
#include "watertests/windows/frmwatertesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// The helpers are made public again because the case tables below are built from lambdas in free
// functions, which are not members and so could not call protected names on a T&. The helpers used
// only inside the test bodies, such as execElsewhere, flush and count, are not listed. A new case
// that needs another helper in its lambdas has to add it here.
class ElsewhereTest : public TimetableTest
{
public:
    // What the cases of the walk use.
    using TimetableTest::addBooking;
    using TimetableTest::addClass;
    using TimetableTest::addIncomeAccount;
    using TimetableTest::addInstructor;
    using TimetableTest::addProgram;
    using TimetableTest::addStudent;
    using TimetableTest::exec;
    using TimetableTest::linkInstructor;
    using TimetableTest::script;
    using TimetableTest::value;
    // The centre's settings a case changes, put back after the test.
    ovix::test::Restore restore;

protected:
    // The order matters to whoever extends it: the base fixture is set up first, and the rights
    // and the window registration come on top of it, before a case opens its first window.
    void SetUp() override
    {
        // Runs before the two global calls below, which belong to the state this test adds to the
        // base's. TearDown undoes things the other way round, with the base last.
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        app::RegisterWindows();
    }
    // Windows go first, while the dialog script still exists, because closing an edited window may
    // raise a question that the script has to answer. The base is torn down last for the same
    // reason.
    void TearDown() override
    {
        closeAll();
        Global::CurrentUserRights().Clear();
        // The company search and record keep their choice in globals.
        Global::SelectedCompanyId = 0;
        // These globals outlive the test object, so a value left by a case that opened a company
        // or asked for an authorisation would still be set when the next test in the same process
        // starts.
        Global::CompanyEditMode.clear();
        Global::AuthorisedUserId.clear();
        TimetableTest::TearDown();
    }
    // Closes every window; one that asks whether to save is told no.
    void closeAll()
    {
        // The first unload is tried with no answer waiting. A window that asks whether to save
        // then gets its box cancelled and refuses, and only then is a No queued and the unload
        // repeated. Queuing the No beforehand would leave a stray answer for windows that ask
        // nothing. That first refused attempt also adds a box to the script's record, so the tests
        // read script->shown() before they call this.
        for (ui::Form *f : ui::Forms::all()) {
            if (!f->unload(ui::CloseReason::Code)) {
                script->answer(ui::vbNo);
                f->unload(ui::CloseReason::Code);
            }
        }
        flush();
    }
public:
    // Reads the key of the row just inserted as the highest one in the table, so it is right only
    // straight after the insert and while new keys grow. The table and column names go into the
    // SQL as they stand. The key comes back as text, ready to be put into a WHERE clause.
    QString lastKey(const char *table, const char *key)
    {
        return value(QStringLiteral("SELECT Max(%1) FROM %2")
                         .arg(QLatin1String(key), QLatin1String(table)))
            .toString();
    }
    // Selects the entry of a list that holds the text, as a click does.
    static void choose(QListWidget *list, const QString &text)
    {
        // Takes the first entry that contains the text, not an exact match, so the records made
        // for a run need names no other entry holds, and a leftover row of the same name would be
        // picked instead. With no match the failure is recorded but the test goes on with the
        // selection unchanged.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().contains(text)) {
                list->setCurrentRow(i);
                return;
            }
        }
        ADD_FAILURE() << "no entry holds " << qPrintable(text);
    }
    // The delete confirmation waiting: "yes" typed and "Delete Now" clicked.
    static void confirmDelete(ui::Form *w)
    {
        // The cast is unchecked, so the form has to be the confirmation window itself. The cases
        // that use this get it from ui::Forms::find in their show step, and the walk reports a
        // null from there as a window that did not open before the action is reached.
        auto *confirm = static_cast<frmConfirmDelete *>(w);
        confirm->txtField->setText(QStringLiteral("yes"));
        confirm->cmdOK_Click();
    }
    // For windows kept as one shared instance: the same window may be handed out again in a later
    // case, so whatever a case needs chosen or typed has to be set each time after this call.
    template <class T> T *shared()
    {
        T *w = ui::Forms::shared<T>();
        w->showForm();
        return w;
    }
};

// One window and one action on the record it shows.
struct Case
{
    // The window and action names only build the text that names a failing run. They select
    // nothing, so a wrong name here would mislead the reader of a failure without changing what is
    // tested.
    const char *window;
    const char *action;
    // The record's row: its table and key column; the column another workstation
    // changes and the value it writes (SQL), or none where the action shows the record
    // anew (opening it) and only a deletion counts.
    const char *table;
    // Together with the key that make returns, this forms the condition for the row, for example
    // ClassGroupCode = 12. The same condition serves the change made elsewhere, the checks and the
    // removal of the row afterwards.
    const char *keyColumn;
    const char *column;
    // Has to differ from the value make stores, or the checks could not tell a change that
    // survived from one that was written over. For frmClassGroups the row is made with MaxInClass
    // 8 and the other workstation writes 9.
    const char *elsewhere;
    // Adds the record and gives its key as SQL ("12", "'ZZ'").
    std::function<QString(ElsewhereTest &)> make;
    // Opens the window on the record, ready for the action (what is typed, typed).
    std::function<ui::Form *(ElsewhereTest &, qint32)> show;
    // The action, with the boxes it asks answered before it.
    std::function<void(ElsewhereTest &, ui::Form *)> act;
    // A save: what is typed into the window open and editing (show put it there).
    std::function<void(ui::Form *)> type = {};
    // A save of what is typed: the column the typing goes into and its value once saved
    // (SQL); another value of that column, written elsewhere too, or none where the box
    // takes no other (a tick). None: an action that writes nothing typed.
    const char *typedColumn = nullptr;
    // Compared in SQL with what the column holds after the save, so it must be the stored form of
    // what type puts into the box: the text 12 typed for the class size is the number 12 here, and
    // Typed is 'Typed' with its quotes.
    const char *typed = nullptr;
    // Must differ from typed. If both were the same value, a save that failed to write over the
    // other workstation's change after a Yes would still look right.
    const char *typedElsewhere = nullptr;
    // How the question names the column typed: its caption in the window.
    const char *caption = nullptr;
    // A window that stays open after the save: what it shows of `column`, and what it is
    // to show once that column was kept to the other workstation's value.
    std::function<QString(ui::Form *)> box = {};
    // The text as the window formats it, not the stored value: a Cost of 80 is expected as $80.00
    // and a discount of -7 as -$7.00. A tick is turned into 1 by the case's box function.
    const char *boxShows = nullptr;
    // Rows and links beside the record's row that a save reaches (an employee's account
    // link and family, a class's instructor links, a family's members): made once the
    // record is, with what another workstation may do to them between the showing and
    // the save, and the rows that must then hold what it left.
    struct Children
    {
        // Kept as separate statements because a run may carry out all, some or none of them. Each
        // has to make sense alone, whichever of the others were left out.
        QStringList elsewhere; // statements
        // Compared as one text before and after the save, so without a fixed order two equal sets
        // of rows could look different. Columns that the typed box is meant to reach in those rows
        // must not be selected here.
        QString rows;          // a SELECT in a fixed order
    };
    // Called by the random-row test after make and before the window is opened, so rows it adds
    // are already there when the window loads. The statements it returns run later, while the
    // window is showing.
    std::function<Children(ElsewhereTest &, const QString &key)> children = {};
};

// A column's name without its brackets ("[Last Name]": "Last Name").
QString bare(const char *column)
{
    // Case tables write a column as SQL needs it, with brackets where the name has a space or is a
    // reserved word, while a recordset reports the plain name. Stripping the brackets lets the two
    // be compared.
    return QString::fromLatin1(column).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

// A record window loaded with its record and shown.
template <class W> W *loadedWith(ElsewhereTest &, qint32 id)
{
    // Takes the test object though it has no use for it, so that an instance of this template has
    // the signature of Case::show and can stand in a table directly or be passed to then. Each
    // call creates a new window rather than taking a shared one.
    auto *w = ui::Forms::create<W>();
    w->LoadUp(id, nullptr, QString());
    w->showForm();
    return w;
}

// The deletion asked, "yes" answered.
template <class W> void yesDelete(ElsewhereTest &t, ui::Form *w)
{
    // The answer is queued before the click because the question is asked inside cmdDelete_Click,
    // which does not return until the box has been answered.
    t.script->answer(ui::vbYes);
    static_cast<W *>(w)->cmdDelete_Click();
}

} // namespace

namespace {

// "Typed" typed in the window's first text box, or in its field 5.
template <class W> void typedIn(ui::Form *w)
{
    // The text has to stay the same as the typed value, 'Typed', in the cases that use this
    // function, since the walk looks for exactly that in the file after the save. The box is
    // element 1 of the array.
    static_cast<W *>(w)->txtField[1]->setText(QStringLiteral("Typed"));
}
template <class W> void typedInField5(ui::Form *w)
{
    // Field 5 is not the same column everywhere: the cases pair it with City in frmEmpDetails but
    // with Address in frmStudentDetails and frmFamDetails. The typed column of each case has to
    // follow the window's own numbering.
    static_cast<W *>(w)->setFieldText(5, QStringLiteral("Typed"));
}

// Every window and action of the walks.
std::vector<Case> everyWindow()
{
    using T = ElsewhereTest;
    // Turns a function that finds the box into a Case::type that fills it. The parameter is a
    // plain function pointer, so the lambdas given to it must capture nothing.
    auto lookupType = [](QLineEdit *(*box)(ui::Form *)) {
        return [box](ui::Form *w) { box(w)->setText(QStringLiteral("Typed")); };
    };
    // The lookup windows share the base LookupEditor, so one save and one delete serve them all.
    // The cast is unchecked: only a window derived from LookupEditor may use it.
    auto lookupSave = [](T &, ui::Form *w) { static_cast<LookupEditor *>(w)->cmdSave_Click(); };
    // Builds a Case::show for a lookup window. Its first parameter is a function pointer returning
    // some window type to be deduced, and a lambda does not match that by itself, which is why the
    // calls in the table write +groups: the unary plus turns a lambda without captures into a
    // pointer.
    auto lookupShow = [](auto *(*open)(T &), const char *entry, bool edit = false) {
        return [open, entry, edit](T &t, qint32) -> ui::Form * {
            LookupEditor *w = open(t);
            // The entry is found by its text and the numeric key is ignored. That is what lets the
            // tax codes share this, whose key 'ZZ' is a text and reaches show as 0. The list is
            // looked up as a child because each editor names its own differently.
            T::choose(w->findChild<QListWidget *>(), QString::fromLatin1(entry));
            if (edit)
                w->cmdEdit_Click();
            return w;
        };
    };
    // Yes is queued first, for the question the deletion asks. The walk queues no answer of its
    // own after a plain change, so a further question about that change finds no Yes waiting and
    // is cancelled.
    auto lookupDelete = [](T &t, ui::Form *w) {
        t.script->answer(ui::vbYes);
        static_cast<LookupEditor *>(w)->cmdDelete_Click();
    };
    auto groups = [](T &t) { return t.shared<frmClassGroups>(); };
    auto areas = [](T &t) { return t.shared<frmPoolAreas>(); };
    auto events = [](T &t) { return t.shared<frmEvents>(); };
    auto taxes = [](T &t) { return t.shared<frmTaxCodes>(); };
    auto methods = [](T &t) { return t.shared<frmPaymentMethods>(); };
    auto discounts = [](T &t) { return t.shared<frmDiscounts>(); };

    // What the rows of one window share: the record made, the window opened on it.
    // Adds a row and gives the key the file gave it.
    auto inserted = [](const char *sql, const char *table, const char *key) {
        // The captured pointers are string literals, which live as long as the program, so the
        // returned function may safely be stored in a Case and called long after this one has
        // returned.
        return [sql, table, key](T &t) {
            t.exec(sql);
            return t.lastKey(table, key);
        };
    };
    // Opens the window, then does `more` to it (what is chosen, what is typed).
    auto then = [](auto open, auto more) {
        // The window keeps its own type between the two steps, so more can call members that
        // ui::Form does not have. Nothing checks for null in between: open has to return a window,
        // or more would be applied to nothing.
        return [open, more](T &t, qint32 id) -> ui::Form * {
            auto *w = open(t, id);
            more(w);
            return w;
        };
    };
    // Generic, so the same step works for each window that has a cmdEdit_Click, whatever its
    // class. The delete cases leave it out and act on the record as shown.
    auto editing = [](auto *w) { w->cmdEdit_Click(); };

    auto groupMade = inserted("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                              "('Dolphins', 0, 8)",
                              "ClassGroups", "ClassGroupCode");
    auto areaMade =
        inserted("INSERT INTO PoolAreas (AreaName) VALUES ('Deep End')", "PoolAreas", "AreaID");
    auto eventMade = inserted("INSERT INTO Events (EventName, EventDate) VALUES ('Gala', "
                              "#2026-03-07#)",
                              "Events", "EventID");
    // The key is typed by the user in this table, not numbered by the file, so it is returned as a
    // quoted SQL text. The walk passes key.toInt() to show, which gives 0 for 'ZZ', and the show
    // step of such a case must find the entry by name instead.
    auto taxMade = [](T &t) {
        t.exec("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES ('ZZ', "
               "'Zed', 5)");
        return QStringLiteral("'ZZ'");
    };
    auto methodMade =
        inserted("INSERT INTO BankLink (PaymentType) VALUES ('Zip')", "BankLink", "BankLinkID");
    auto discountMade = inserted("INSERT INTO Discounts (DiscountName, Amount, PoolDiscounts, "
                                 "PerSession) VALUES ('Sibling', -5, 0, 0)",
                                 "Discounts", "DiscountID");

    // The account number is a text key like the tax code's, so it comes back in quotes. The shown
    // step below chooses the entry by that same number and ignores its numeric argument.
    auto accountMade = [](T &t) {
        t.addIncomeAccount(QStringLiteral("4-9999"));
        return QStringLiteral("'4-9999'");
    };
    auto accountShown = [](T &t, qint32) {
        auto *w = t.shared<frmAccounts>();
        T::choose(w->lstUsers, QStringLiteral("4-9999"));
        return w;
    };

    auto levelMade = inserted("INSERT INTO Levels (Description, DurationUnit, Inactive, Sequence) "
                              "VALUES ('Starfish', 'Forever', 0, 1)",
                              "Levels", "LevelID");
    // The level is picked by its description. Since the entry is found by containing the text, one
    // row named Starfish at a time is what the runs rely on, and the walk deletes its row after
    // each run.
    auto levelShown = [](T &t, qint32) {
        auto *w = t.shared<frmAwardLevels>();
        T::choose(w->lstLevels, QStringLiteral("Starfish"));
        return w;
    };

    // The user Ann Lee; with `signsIn`, her password "pw" is kept as signing in checks it.
    auto userMade = [](bool signsIn) {
        // A parameter fixes which password is stored and a function that makes the row is
        // returned, so the table can write userMade(true) for the save and userMade(false) for the
        // delete. The hash goes through SqlText to become a quoted SQL value.
        return [signsIn](T &t) {
            t.exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('ANN', "
                                  "'Ann Lee', %1)")
                       .arg(signsIn
                                ? Global::SqlText(Global::HashPassword(QStringLiteral("pw"), 10))
                                : QStringLiteral("'x'")));
            return QStringLiteral("'ANN'");
        };
    };
    auto userShown = [](T &t, qint32) {
        auto *w = t.shared<frmUsers>();
        w->LoadUp(false, false, QString());
        T::choose(w->lstUsers, QStringLiteral("Ann Lee"));
        return w;
    };

    auto companyMade = inserted("INSERT INTO Companies (CompanyName, City) VALUES ('Acme', "
                                "'Cairns')",
                                "Companies", "CompanyID");
    // Goes through the search window as a user would. The number in the text is the key, so a
    // company 12 is typed as Acme (CID#12). The details window is then found by name, and the cast
    // gives null if it is not open or is of another class.
    auto companyShown = [](T &t, qint32 id) {
        auto *find = t.shared<frmFindCompany>();
        find->cbo->setText(QStringLiteral("Acme (CID#%1)").arg(id));
        find->cmdNext_Click();
        return qobject_cast<frmCompanyDetails *>(
            ui::Forms::find(QStringLiteral("frmCompanyDetails")));
    };

    // A pre-enrolment entry of its own program, chosen in the list; the key is the student's.
    auto preEnrolMade = [](T &t) {
        const qint32 program = t.addProgram(QStringLiteral("Pre Term"));
        const qint32 student = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        t.exec(QStringLiteral("INSERT INTO PreEnrol (StudentID, ProgramID, Preferences) VALUES "
                              "(%1, %2, 'mornings')")
                   .arg(student)
                   .arg(program));
        return QString::number(student);
    };
    // The program is read back from the file through the student, the only key show is given. The
    // combo is searched by the number stored with each item rather than by caption, so programs
    // left by earlier runs under the same name are not taken for this one.
    auto preEnrolShown = [](T &t, qint32 student) -> ui::Form * {
        const qint32 program =
            t.value(QStringLiteral("SELECT ProgramID FROM PreEnrol WHERE StudentID = %1")
                        .arg(student))
                .toInt();
        auto *w = t.shared<frmPreEnrol>();
        for (int i = 0; i < w->cboProgram->count(); ++i)
            if (core::listItemData(w->cboProgram, i) == program)
                w->cboProgram->setCurrentIndex(i);
        // Row 0 holds the headings, so fewer than two rows means the list is empty. Returning null
        // makes the walk report a window that did not open, instead of acting on a row that is not
        // there.
        if (w->grd->rows() < 2)
            return nullptr;
        w->grd->setGridRow(1);
        return w;
    };

    // An instructor; the key is the person's, in Students.
    auto instructorMade = [](T &t) {
        const qint32 instructor = t.addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
        return t
            .value(QStringLiteral("SELECT StudentID FROM Instructors WHERE "
                                  "InstructorID = %1")
                       .arg(instructor))
            .toString();
    };
    // Translates the person's key back into the InstructorID, which is what LoadUp expects.
    // Passing the StudentID straight on would open another employee or none whenever the two
    // numbers differ.
    auto instructorShown = [](T &t, qint32 person) {
        auto *w = ui::Forms::create<frmEmpDetails>();
        w->LoadUp(t.value(QStringLiteral("SELECT InstructorID FROM Instructors WHERE "
                                         "StudentID = %1")
                              .arg(person))
                      .toInt(),
                  QStringLiteral("Edit"), QString());
        w->showForm();
        return w;
    };

    auto classMade = [](T &t) {
        return QString::number(t.addClass(t.addProgram(QStringLiteral("Term 1"))));
    };
    // Here the window is shown and its mode set before the class is loaded, the other way round
    // from loadedWith, so this window cannot simply use that template.
    auto classShown = [](T &, qint32 id) {
        auto *w = ui::Forms::create<frmViewClass>();
        w->showForm();
        w->setViewClassMode(QStringLiteral("Edit"));
        w->LoadOps(id, false);
        return w;
    };

    auto studentMade = [](T &t) {
        return QString::number(t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    };
    // A family is itself a row of Students: CreateFamily returns that row's StudentID, and members
    // point to it through their Family column. That is why the family cases name Students and
    // StudentID as table and key.
    auto familyMade = [](T &) {
        return QString::number(imodStudents::CreateFamily(
            QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown")));
    };

    auto programMade = [](T &t) { return QString::number(t.addProgram(QStringLiteral("Term 9"))); };
    auto programShown = [](T &t, qint32) {
        auto *w = t.shared<frmPrograms>();
        T::choose(w->lstUsers, QStringLiteral("Term 9"));
        return w;
    };

    // The values are picked to leave room for the cases: RunTue starts at 0 so that 1 written
    // elsewhere is a change, and RunWed starts at 0 so that the tick set by the save case is one
    // too. The key is the name, returned in quotes.
    auto dayMade = [](T &t) {
        t.exec("INSERT INTO Days (DayName, RunMon, RunTue, RunWed, RunThu, RunFri, RunSat, "
               "RunSun, Sequence) VALUES ('Funday', 1, 0, 0, 0, 0, 0, 0, 20)");
        return QStringLiteral("'Funday'");
    };
    auto dayShown = [](T &t, qint32) {
        auto *w = t.shared<frmDays>();
        T::choose(w->lst, QStringLiteral("Funday"));
        return w;
    };

    auto chargeMade = [](T &t) {
        const qint32 program = t.addProgram(QStringLiteral("Plan"));
        t.exec(QStringLiteral("INSERT INTO ChargeDate (ProgramID, [Date], Amount, Run) "
                              "VALUES (%1, #2026-03-02#, 40, 0)")
                   .arg(program));
        return t.lastKey("ChargeDate", "ChargeDateID");
    };
    // The plan of the charge's program, its first charge chosen.
    auto chargeShown = [](T &t, qint32 id) {
        auto *w = qobject_cast<frmPayPlan *>(ui::LoadWindowByName(QStringLiteral("frmPayPlan")));
        w->LoadProgram(t.value(QStringLiteral("SELECT ProgramID FROM ChargeDate WHERE "
                                              "ChargeDateID = %1")
                                   .arg(id))
                           .toInt());
        w->grd->setGridRow(1);
        return w;
    };

    auto qualificationMade = [](T &t) {
        const qint32 ivy = t.addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
        t.exec(QStringLiteral("INSERT INTO QualRec (InstructorID, Qualification, Inactive) "
                              "VALUES (%1, 'First Aid', 0)")
                   .arg(ivy));
        return t.lastKey("QualRec", "QualRecID");
    };

    // Pat Kerr, an employee with the account "PAT" and the password "pw", authorises.
    auto patAuthorises = [](T &t) {
        t.exec(QStringLiteral("DELETE FROM Users WHERE UserID = 'PAT'"));
        const qint32 pat = t.addInstructor(QStringLiteral("Pat"), QStringLiteral("Kerr"));
        t.exec(QStringLiteral("UPDATE Instructors SET UserID = 'PAT' WHERE InstructorID = %1")
                   .arg(pat));
        t.exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('PAT', "
                              "'Pat Kerr', %1)")
                   .arg(Global::SqlText(Global::HashPassword(QStringLiteral("pw"), 10))));
    };

    // The entries are filled by position in the order of Case's fields; a delete simply stops
    // after its action and leaves the rest at their defaults. Take the first: MaxInClass becomes 9
    // elsewhere, Typed goes into Description, 'Both' is the value written there elsewhere too, and
    // Name is the caption expected in the question. The place of an entry also feeds the seed of
    // the random-row test, so inserting one shifts the seeds of those after it.
    return {
        {"frmClassGroups", "save", "ClassGroups", "ClassGroupCode", "MaxInClass", "9", groupMade,
         lookupShow(+groups, "Dolphins", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmClassGroups *>(w)->txtField[1]; }),
         "Description", "'Typed'", "'Both'", "Name"},
        {"frmClassGroups", "delete", "ClassGroups", "ClassGroupCode", "Description", "'Elsewhere'",
         groupMade, lookupShow(+groups, "Dolphins"), lookupDelete},
        {"frmPoolAreas", "save", "PoolAreas", "AreaID", "AreaName", "'Elsewhere'", areaMade,
         lookupShow(+areas, "Deep End", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmPoolAreas *>(w)->txtField[1]; }),
         "AreaName", "'Typed'", "'Both'", "Location"},
        {"frmPoolAreas", "delete", "PoolAreas", "AreaID", "AreaName", "'Elsewhere'", areaMade,
         lookupShow(+areas, "Deep End"), lookupDelete},
        {"frmEvents", "save", "Events", "EventID", "EventDate", "#2026-04-01#", eventMade,
         lookupShow(+events, "Gala", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmEvents *>(w)->txtEventName; }),
         "EventName", "'Typed'", "'Both'", "Event"},
        {"frmEvents", "delete", "Events", "EventID", "EventName", "'Elsewhere'", eventMade,
         lookupShow(+events, "Gala"), lookupDelete},
        {"frmTaxCodes", "save", "TaxCode", "TaxCode", "TaxPercentage", "7", taxMade,
         lookupShow(+taxes, "ZZ - Zed", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmTaxCodes *>(w)->txtField[1]; }),
         "Description", "'Typed'", "'Both'", "Name"},
        {"frmTaxCodes", "delete", "TaxCode", "TaxCode", "Description", "'Elsewhere'", taxMade,
         lookupShow(+taxes, "ZZ - Zed"), lookupDelete},
        {"frmPaymentMethods", "save", "BankLink", "BankLinkID", "Exclude", "1", methodMade,
         lookupShow(+methods, "Zip", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmPaymentMethods *>(w)->txtField[1]; }),
         "PaymentType", "'Typed'", "'Both'", "Method",
         // The one editor that keeps its entry shown after a save.
         [](ui::Form *w) {
             // The column Exclude appears in this window as the box chkAdmin. isChecked gives true
             // after the other workstation wrote 1, and the number made from it is the text 1 that
             // the case expects.
             return QString::number(static_cast<frmPaymentMethods *>(w)->chkAdmin->isChecked());
         },
         "1"},
        {"frmPaymentMethods", "delete", "BankLink", "BankLinkID", "PaymentType", "'Elsewhere'",
         methodMade, lookupShow(+methods, "Zip"), lookupDelete},
        {"frmDiscounts", "save", "Discounts", "DiscountID", "Amount", "-7", discountMade,
         lookupShow(+discounts, "Sibling", true), lookupSave,
         lookupType([](ui::Form *w) { return static_cast<frmDiscounts *>(w)->txtName; }),
         "DiscountName", "'Typed'", "'Both'", "Name",
         // The discount saved stays shown.
         [](ui::Form *w) { return static_cast<frmDiscounts *>(w)->txtAmount->text(); }, "-$7.00"},
        {"frmDiscounts", "delete", "Discounts", "DiscountID", "DiscountName", "'Elsewhere'",
         discountMade, lookupShow(+discounts, "Sibling"), lookupDelete},
        {"frmAccounts", "save", "Accounts", "AccountNo", "[Name]", "'Elsewhere'", accountMade,
         then(accountShown, editing),
         [](T &, ui::Form *w) { static_cast<frmAccounts *>(w)->cmdSave_Click(); },
         typedIn<frmAccounts>, "[Name]", "'Typed'", "'Both'", "Name"},
        {"frmAccounts", "delete", "Accounts", "AccountNo", "[Name]", "'Elsewhere'", accountMade,
         accountShown, yesDelete<frmAccounts>},
        {"frmAwardLevels", "save", "Levels", "LevelID", "Description", "'Elsewhere'", levelMade,
         then(levelShown, editing),
         [](T &, ui::Form *w) { static_cast<frmAwardLevels *>(w)->cmdSave_Click(); },
         typedIn<frmAwardLevels>, "Description", "'Typed'", "'Both'", "Level Name"},
        {"frmAwardLevels", "delete", "Levels", "LevelID", "Description", "'Elsewhere'", levelMade,
         levelShown, yesDelete<frmAwardLevels>},
        {"frmUsers", "save", "Users", "UserID", "Name", "'Elsewhere'", userMade(true),
         then(userShown, editing),
         [](T &, ui::Form *w) { static_cast<frmUsers *>(w)->cmdSave_Click(); }, typedIn<frmUsers>,
         "Name", "'Typed'", "'Both'", "Name"},
        {"frmUsers", "delete", "Users", "UserID", "Name", "'Elsewhere'", userMade(false), userShown,
         yesDelete<frmUsers>},
        {"frmCompanyDetails", "save", "Companies", "CompanyID", "City", "'Elsewhere'", companyMade,
         then(companyShown, [](frmCompanyDetails *w) { w->Edit_Me(); }),
         [](T &, ui::Form *w) { static_cast<frmCompanyDetails *>(w)->cmdSave_Click(); },
         [](ui::Form *w) {
             // In this window field 1 is the company name and field 3 the city. The case types
             // into the first and reads the second to see that the city written elsewhere is shown
             // after the save.
             static_cast<frmCompanyDetails *>(w)->setFieldText(1, QStringLiteral("Typed"));
         },
         "CompanyName", "'Typed'", "'Both'", "Name",
         [](ui::Form *w) { return static_cast<frmCompanyDetails *>(w)->fieldText(3); },
         "Elsewhere"},
        {"frmCompanyDetails", "delete", "Companies", "CompanyID", "City", "'Elsewhere'",
         companyMade, companyShown,
         // The confirmation window calls the deletion once "yes" is typed.
         [](T &, ui::Form *w) { static_cast<frmCompanyDetails *>(w)->DeleteCompany(); }},
        {"frmFindCompany", "open", "Companies", "CompanyID", nullptr, nullptr,
         [](T &t) {
             // Other is inserted right before Acme so that its key is one less, and the show step
             // relies on that by opening id - 1. If Acme gets 12, Other is expected to be 11.
             t.exec("INSERT INTO Companies (CompanyName, City) VALUES ('Other', 'Cairns')");
             t.exec("INSERT INTO Companies (CompanyName, City) VALUES ('Acme', 'Cairns')");
             return t.lastKey("Companies", "CompanyID");
         },
         [](T &t, qint32 id) -> ui::Form * {
             // The company opened before stays in the details window.
             auto *find = t.shared<frmFindCompany>();
             // Other is opened first and Acme is only typed in, not opened. The action then asks
             // for a company that was deleted in the meantime while the details window still holds
             // a different one, which is the situation this case is about.
             find->cbo->setText(QStringLiteral("Other (CID#%1)").arg(id - 1));
             find->cmdNext_Click();
             find->cbo->setText(QStringLiteral("Acme (CID#%1)").arg(id));
             return find;
         },
         [](T &, ui::Form *w) { static_cast<frmFindCompany *>(w)->cmdNext_Click(); }},
        {"frmEmpDetails", "save", "Students", "StudentID", "[Last Name]", "'Elsewhere'",
         instructorMade, then(instructorShown, editing),
         [](T &, ui::Form *w) { static_cast<frmEmpDetails *>(w)->cmdSave_Click(); },
         typedInField5<frmEmpDetails>, "City", "'Typed'", "'Both'", "City",
         // The phones kept to another workstation's values are shown once saved.
         [](ui::Form *w) { return static_cast<frmEmpDetails *>(w)->fieldText(2); }, "Elsewhere",
         // The account linked and the family joined on another workstation.
         [](T &t, const QString &person) -> Case::Children {
             // This function runs again for each round, and the account name is fixed, so the row
             // from the round before has to go before it is inserted anew.
             t.exec("DELETE FROM Users WHERE UserID = 'ANN'");
             t.exec("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('ANN', 'Ann Lee', "
                    "'x')");
             const qint32 evans = imodStudents::CreateFamily(
                 QStringLiteral("Eve"), QStringLiteral("Evans"), QStringLiteral("Eve Evans"));
             // The family and the phone lie in the person's own Students row, and only the account
             // link is in Instructors. The join reads all three at once, so a save that put back
             // an old value in either table shows up as a different text.
             return {{QStringLiteral("UPDATE Instructors SET UserID = 'ANN' WHERE StudentID = %1")
                          .arg(person),
                      QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                          .arg(evans)
                          .arg(person),
                      QStringLiteral("UPDATE Students SET [Home Phone] = '555 0199' WHERE "
                                     "StudentID = %1")
                          .arg(person)},
                     QStringLiteral("SELECT Instructors.UserID, Students.Family, Students.[Home "
                                    "Phone] FROM Instructors INNER JOIN Students ON "
                                    "Instructors.StudentID = Students.StudentID WHERE "
                                    "Students.StudentID = %1")
                         .arg(person)};
         }},
        {"frmEmpDetails", "delete", "Students", "StudentID", "[Last Name]", "'Elsewhere'",
         instructorMade, instructorShown,
         // The confirmation window calls the removal once "yes" is typed.
         [](T &t, ui::Form *w) {
             // The Yes is for the question the removal asks of its own accord. It is queued before
             // the call because the removal runs to its end inside it.
             t.script->answer(ui::vbYes);
             static_cast<frmEmpDetails *>(w)->DemoteInstructor();
         }},
        {"frmViewClass", "save", "Classes", "ClassID", "Cost", "80",
         [](T &t) {
             // The class gets Kim as an instructor so that there is a link another workstation can
             // take away, and so that a save has an existing link it must not put back.
             const qint32 id = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             t.linkInstructor(id, t.addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray")));
             return QString::number(id);
         },
         then(classShown, editing),
         [](T &, ui::Form *w) { static_cast<frmViewClass *>(w)->cmdSave_Click(); },
         [](ui::Form *w) {
             // Text box 6 holds the column [Max] and text box 7 the cost. The two are different
             // columns, so a change of Cost alone is to be kept without a question.
             static_cast<frmViewClass *>(w)->txtField[6]->setText(QStringLiteral("12"));
         },
         "[Max]", "12", "14", "Max Students",
         [](ui::Form *w) { return static_cast<frmViewClass *>(w)->txtField[7]->text(); }, "$80.00",
         // Instructors linked and unlinked on another workstation.
         [](T &t, const QString &cls) -> Case::Children {
             // Liam is made now but not linked, so that linking him is something the other
             // workstation does. With both statements run, only Liam is left; with the first
             // alone, Kim and Liam; with the second alone, nobody. The save must leave whichever
             // of these it finds.
             const qint32 liam = t.addInstructor(QStringLiteral("Liam"), QStringLiteral("Lowe"));
             return {{QStringLiteral("INSERT INTO InstructorLink (ClassID, InstructorID) VALUES "
                                     "(%1, %2)")
                          .arg(cls)
                          .arg(liam),
                      QStringLiteral("DELETE FROM InstructorLink WHERE ClassID = %1 AND "
                                     "InstructorID <> %2")
                          .arg(cls)
                          .arg(liam)},
                     QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE ClassID = %1 "
                                    "ORDER BY InstructorID")
                         .arg(cls)};
         }},
        {"frmViewClass", "save notes", "Classes", "ClassID", "Notes", "'Elsewhere'", classMade,
         then(classShown, [](frmViewClass *w) { w->EditNotes(); }),
         [](T &, ui::Form *w) { static_cast<frmViewClass *>(w)->cmdNotesSave_Click(); },
         [](ui::Form *w) {
             // Notes is both the column changed elsewhere and the one typed here, so in this case
             // even the plain change has to be asked about, unlike the class save above.
             static_cast<frmViewClass *>(w)->txtClassNotes->setPlainText(QStringLiteral("Typed"));
         },
         "Notes", "'Typed'", "'Both'", "Notes"},
        {"frmFamDetails", "remove from the family", "Students", "StudentID", "Family", "0",
         [](T &t) {
             // The watched row is the member's, not the family's: leaving the family is a change
             // of the member's Family column, and setting it to 0 elsewhere means the member has
             // already been taken out.
             const qint32 family = imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown"));
             const qint32 zoe = t.addStudent(QStringLiteral("Zoe"), QStringLiteral("Smith"));
             t.exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                        .arg(family)
                        .arg(zoe));
             return QString::number(zoe);
         },
         [](T &t, qint32 zoe) -> ui::Form * {
             // Only the member's key arrives here, so the family to open is read from the member's
             // row. It is read before the other workstation acts, when the link is still in place.
             auto *w = loadedWith<frmFamDetails>(
                 t,
                 t.value(
                      QStringLiteral("SELECT Family FROM Students WHERE StudentID = %1").arg(zoe))
                     .toInt());
             T::choose(w->lstFamily, QStringLiteral("Smith, Zoe"));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmFamDetails *>(w)->cmdRemoveStudent->click(); }},
        {"frmStudentDetails", "save", "Students", "StudentID", "City", "'Elsewhere'", studentMade,
         then(loadedWith<frmStudentDetails>, editing),
         [](T &, ui::Form *w) { static_cast<frmStudentDetails *>(w)->cmdSave_Click(); },
         typedInField5<frmStudentDetails>, "Address", "'Typed'", "'Both'", "Address",
         [](ui::Form *w) { return static_cast<frmStudentDetails *>(w)->fieldText(6); },
         "Elsewhere"},
        {"frmStudentDetails", "charge the passport fee", "Students", "StudentID", "Issued", "1",
         [studentMade](T &t) {
             // The fee is set to 50 so that there is one to charge when the passport is issued.
             // The old value is captured before it is changed, and the undo asks for the settings
             // object again when it runs instead of holding on to this reference.
             GlobalSettings &settings = Global::CentreSettings();
             const int fee = int(CentreSettingIds::JoiningFee);
             t.restore.undo([fee, was = settings.Settings(fee)] {
                 Global::CentreSettings().setSettings(fee, was);
             });
             settings.setSettings(fee, QVariant::fromValue(vb::Currency(50)));
             return studentMade(t);
         },
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = loadedWith<frmStudentDetails>(t, id);
             w->cmdEdit_Click();
             return w;
         },
         // Issued, and the fee's question answered Yes.
         [](T &t, ui::Form *w) {
             // The action is the choice in the combo itself, with no save behind it. A combo
             // reports a change only when the index really moves, so this depends on the student
             // not being at index 1 already.
             t.script->answer(ui::vbYes);
             static_cast<frmStudentDetails *>(w)->cboPassport->setCurrentIndex(1);
         }},
        {"frmStudentDetails", "delete", "Students", "StudentID", "City", "'Elsewhere'", studentMade,
         loadedWith<frmStudentDetails>,
         // The confirmation window calls the deletion once "yes" is typed.
         [](T &, ui::Form *w) { static_cast<frmStudentDetails *>(w)->DeleteStudent(); }},
        {"frmFamDetails", "save", "Students", "StudentID", "City", "'Elsewhere'", familyMade,
         then(loadedWith<frmFamDetails>, editing),
         [](T &, ui::Form *w) { static_cast<frmFamDetails *>(w)->cmdSave_Click(); },
         typedInField5<frmFamDetails>, "Address", "'Typed'", "'Both'", "Address",
         [](ui::Form *w) { return static_cast<frmFamDetails *>(w)->fieldText(6); }, "Elsewhere",
         // A member's own details changed on another workstation, and a member joining.
         [](T &t, const QString &family) -> Case::Children {
             // Both members start with the City Cairns, which differs from anything the statements
             // below write. A save that copied the family's own city to its members, though only
             // the address was typed, would show as a changed row.
             for (const char *first : {"Zoe", "Max"}) {
                 const qint32 member = t.addStudent(QLatin1String(first), QStringLiteral("Brown"));
                 t.exec(QStringLiteral("UPDATE Students SET Family = %1, City = 'Cairns' WHERE "
                                       "StudentID = %2")
                            .arg(family)
                            .arg(member));
             }
             // Ned is added without a family so that joining can happen elsewhere. The rows are
             // then selected by Family, so he appears in the text once he has joined and would
             // vanish from it if the save undid that. Address is not selected, because it is the
             // box typed and an address typed for a family also goes to its members.
             const qint32 joining = t.addStudent(QStringLiteral("Ned"), QStringLiteral("Brown"));
             return {{QStringLiteral("UPDATE Students SET City = 'Member own', [Home Phone] = "
                                     "'555 0102' WHERE Family = %1 AND [First Name] = 'Zoe'")
                          .arg(family),
                      QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                          .arg(family)
                          .arg(joining)},
                     QStringLiteral("SELECT StudentID, City, [Home Phone] FROM Students WHERE "
                                    "Family = %1 ORDER BY StudentID")
                         .arg(family)};
         }},
        {"frmFamDetails", "delete", "Students", "StudentID", "City", "'Elsewhere'", familyMade,
         loadedWith<frmFamDetails>,
         [](T &, ui::Form *w) { static_cast<frmFamDetails *>(w)->DeleteFamily(); }},
        {"frmPrograms", "save", "Programs", "ProgramID", "DefaultCost", "90", programMade,
         then(programShown, editing),
         [](T &, ui::Form *w) { static_cast<frmPrograms *>(w)->cmdSave_Click(); },
         typedIn<frmPrograms>, "Program", "'Typed'", "'Both'", "Program",
         [](ui::Form *w) { return static_cast<frmPrograms *>(w)->txtField[3]->text(); }, "$90.00"},
        {"frmPrograms", "reset the classes' charge mode", "Programs", "ProgramID", "DefaultCost",
         "90", programMade, programShown,
         [](T &t, ui::Form *w) {
             // Counts as an action that saves nothing typed, so any change of the program since it
             // was shown, here its default cost, is expected to be asked about before the classes
             // are reset.
             t.script->answer(ui::vbYes);
             static_cast<frmPrograms *>(w)->cmdUpdateChargeMode_Click();
         }},
        {"frmDays", "save", "Days", "DayName", "RunTue", "1", dayMade, then(dayShown, editing),
         [](T &, ui::Form *w) { static_cast<frmDays *>(w)->cmdSave_Click(); },
         [](ui::Form *w) { static_cast<frmDays *>(w)->chkWednesday->setChecked(true); }, "RunWed",
         "1"},
        {"frmDays", "delete", "Days", "DayName", "RunTue", "1", dayMade, dayShown,
         yesDelete<frmDays>},
        {"frmDays", "arrange the order", "Days", "DayName", "Sequence", "-1", dayMade,
         then(dayShown, [](frmDays *w) { w->cmdUp_Click(); }),
         [](T &, ui::Form *w) { w->unload(); }},
        {"frmPreEnrol", "edit the preferences", "PreEnrol", "StudentID", "Preferences",
         "'Elsewhere'", preEnrolMade, preEnrolShown,
         [](T &t, ui::Form *w) {
             // The new preference goes into an input box opened by the action, not into a field of
             // the window. There is therefore nothing to type beforehand, and the case carries no
             // typed column: any change elsewhere has to be asked about.
             t.script->input(QStringLiteral("Typed"));
             static_cast<frmPreEnrol *>(w)->cmdEdit_Click();
         }},
        {"frmPreEnrol", "take off the list", "PreEnrol", "StudentID", nullptr, nullptr,
         preEnrolMade, preEnrolShown, yesDelete<frmPreEnrol>},
        {"frmPassports", "change the passports", "Programs", "ProgramID", nullptr, nullptr,
         [](T &t) {
             // The window works on students booked in a program, so one is needed with a passport
             // state to change. The row deleted elsewhere is the program, the choice made at the
             // top of the window, not the student.
             const qint32 program = t.addProgram(QStringLiteral("Passport Term"));
             const qint32 student = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             t.exec(QStringLiteral("UPDATE Students SET Issued = 1 WHERE StudentID = %1")
                        .arg(student));
             t.addBooking(t.addClass(program), student);
             return QString::number(program);
         },
         [](T &, qint32 program) -> ui::Form * {
             auto *w = qobject_cast<frmPassports *>(
                 ui::LoadWindowByName(QStringLiteral("frmPassports")));
             if (!w)
                 return nullptr;
             w->showForm();
             // The program is found by the key stored with the item, not by caption, since a
             // program of the same name could also be in the list.
             for (int i = 0; i < w->cboProgram->count(); ++i)
                 if (core::listItemData(w->cboProgram, i) == program)
                     w->cboProgram->setCurrentIndex(i);
             w->cboPassport->setCurrentIndex(0);
             return w;
         },
         [](T &t, ui::Form *w) {
             t.script->answer(ui::vbYes);
             static_cast<frmPassports *>(w)->cmdOK_Click();
         }},
        {"frmAssessF", "finalise", "Programs", "ProgramID", nullptr, nullptr,
         [](T &t) {
             // Finalising needs something to work on, so the program gets a class with one
             // assessment marked Processed. As with the passports, what disappears elsewhere is
             // the program chosen.
             const qint32 program = t.addProgram(QStringLiteral("Finals"));
             const qint32 student = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             t.exec(QStringLiteral("INSERT INTO Assessments (StudentID, Processed, ClassID) "
                                   "VALUES (%1, 1, %2)")
                        .arg(student)
                        .arg(t.addClass(program)));
             return QString::number(program);
         },
         [](T &, qint32 program) -> ui::Form * {
             auto *w = qobject_cast<frmAssessF *>(
                 ui::LoadWindowByName(QStringLiteral("frmAssessF")));
             if (!w)
                 return nullptr;
             w->showForm();
             for (int i = 0; i < w->cboProgram->count(); ++i)
                 if (core::listItemData(w->cboProgram, i) == program)
                     w->cboProgram->setCurrentIndex(i);
             // A combo that does not list the program would keep its former choice, and the action
             // would run on the wrong one. Comparing the key once more turns that into a reported
             // failure to open.
             return core::listItemData(w->cboProgram, w->cboProgram->currentIndex()) == program
                        ? w
                        : nullptr;
         },
         [](T &t, ui::Form *w) {
             t.script->answer(ui::vbYes);
             static_cast<frmAssessF *>(w)->cmdOK_Click();
         }},
        {"frmBooking", "save", "Bookings", "BookingID", "Notes", "'Elsewhere'",
         [](T &t) {
             const qint32 classId = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             return QString::number(
                 t.addBooking(classId, t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"))));
         },
         [](T &, qint32 id) -> ui::Form * {
             // Shown before it is loaded with the booking, unlike the windows opened through
             // loadedWith. The note typed by the case comes after both, so loading cannot wipe it.
             auto *w = ui::Forms::create<frmBooking>();
             w->showForm();
             w->LoadUp(id);
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmBooking *>(w)->cmdSave_Click(); },
         [](ui::Form *w) {
             static_cast<frmBooking *>(w)->txtNotes->setPlainText(QStringLiteral("Typed"));
         },
         "Notes", "'Typed'", "'Both'", "Booking Notes"},
        {"frmPayPlan", "save", "ChargeDate", "ChargeDateID", "Amount", "77", chargeMade,
         then(chargeShown, editing),
         [](T &, ui::Form *w) { static_cast<frmPayPlan *>(w)->cmdSave_Click(); },
         [](ui::Form *w) {
             // Three different amounts are in play besides the 40 the charge was made with: 55
             // typed here, 77 written elsewhere by the plain change and 66 by the change of the
             // typed column. Whichever is found in the file tells which write came last.
             static_cast<frmPayPlan *>(w)->txtField[3]->setText(QStringLiteral("55"));
         },
         "Amount", "55", "66", "Amount"},
        {"frmPayPlan", "delete", "ChargeDate", "ChargeDateID", "Amount", "77", chargeMade,
         chargeShown, [](T &, ui::Form *w) { static_cast<frmPayPlan *>(w)->cmdDelete_Click(); }},
        {"frmChangePM", "change method", "Payments", "PaymentID", "[Method]", "'Cheque'",
         [patAuthorises](T &t) {
             // The payment is made as Cash, so both the Cheque written elsewhere and the Zip
             // chosen in the window are real changes. Zip is removed before it is added, so that
             // repeated runs do not pile up several methods of that name in the list.
             patAuthorises(t);
             t.exec(QStringLiteral("DELETE FROM BankLink WHERE PaymentType = 'Zip'"));
             t.exec("INSERT INTO BankLink (PaymentType) VALUES ('Zip')");
             t.exec("INSERT INTO Payments (BookingID, Amount, [Method], ReceivedFrom, [Type], "
                    "ReceiptNo, Banked, [SID]) VALUES (0, 10, 'Cash', 'Ann Lee', 'P', '101', 0, 0)");
             return t.lastKey("Payments", "PaymentID");
         },
         [](T &, qint32 id) -> ui::Form * {
             // The window is reached as a user reaches it, through the receipt summary and its
             // change button. The casts are not checked on the way, so a summary that did not open
             // would stop the run here rather than be reported by the walk.
             imodMoney::ShowReceiptSummary(id);
             auto *summary = qobject_cast<frmReceiptSummary *>(
                 ui::Forms::find(QStringLiteral("frmReceiptSummary")));
             summary->cmdInstChange_Click();
             auto *w = qobject_cast<frmChangePM *>(ui::Forms::find(QStringLiteral("frmChangePM")));
             w->cboField[1]->setCurrentIndex(w->cboField[1]->findText(QStringLiteral("Zip")));
             // Called by hand because selecting an item from code does not count as the user
             // activating it. The method is chosen and handled first, then the authorising person
             // and the password are filled in.
             w->cboField_Click();
             w->cboField[6]->setCurrentIndex(w->cboField[6]->findText(QStringLiteral("Pat Kerr")));
             w->txtPassword->setText(QStringLiteral("pw"));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmChangePM *>(w)->cmdOK_Click(); }},
        {"frmAbsentRec", "apply discount", "Bookings", "BookingID", "Status", "'Moved'",
         [patAuthorises](T &t) {
             patAuthorises(t);
             const qint32 classId = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             return QString::number(
                 t.addBooking(classId, t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"))));
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = qobject_cast<frmAbsentRec *>(
                 ui::LoadWindowByName(QStringLiteral("frmAbsentRec")));
             w->showForm();
             w->Init(id);
             // The authorisation and the amount are filled in completely before the other
             // workstation acts, so that the action gets past the window's own checks and the
             // changed or deleted booking is what decides.
             w->cboAuthorisedBy->setCurrentIndex(
                 w->cboAuthorisedBy->findText(QStringLiteral("Pat Kerr")));
             w->txtPassword->setText(QStringLiteral("pw"));
             w->txtAmount->setText(QStringLiteral("30"));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmAbsentRec *>(w)->cmdOK_Click(); }},
        // Booked all the same in a class the student is in already.
        {"frmDoubleBook", "book all the same", "Classes", "ClassID", nullptr, nullptr,
         [](T &t) {
             // The student is booked in the class first, which makes the second booking a double
             // one. The key is the class, since it is the class that goes away while the window
             // waits for a decision.
             const qint32 classId = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             t.addBooking(classId, t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
             return QString::number(classId);
         },
         [](T &t, qint32 classId) -> ui::Form * {
             auto *w = ui::Forms::create<frmDoubleBook>();
             // The window is given its situation ready made, with the error AlreadyInClass,
             // instead of being reached through an enrolment. The student and the program are read
             // back from the file because show receives the class alone.
             w->LoadMe(
                 t.value(QStringLiteral("SELECT StudentID FROM Bookings WHERE ClassID = %1")
                             .arg(classId))
                     .toInt(),
                 QStringLiteral("Lee, Ann"),
                 t.value(QStringLiteral("SELECT ProgramID FROM Classes WHERE ClassID = %1")
                             .arg(classId))
                     .toInt(),
                 classId, 0, vb::Currency(100), imodEnrolments::EnrolmentErrorCode::AlreadyInClass,
                 0);
             w->showForm();
             w->optIgnore->setChecked(true);
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmDoubleBook *>(w)->cmdOK_Click(); }},
        {"frmDiscountPickList", "grant a discount", "Bookings", "BookingID", nullptr, nullptr,
         [patAuthorises](T &t) {
             patAuthorises(t);
             // This window asks for a person who may receive payments, so the right is set on the
             // account after patAuthorises has made it anew. Set before, it would be lost with the
             // deleted row.
             t.exec(QStringLiteral("UPDATE Users SET ReceivePayments = 1 WHERE UserID = 'PAT'"));
             const qint32 classId = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             return QString::number(
                 t.addBooking(classId, t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"))));
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmDiscountPickList>();
             w->Load(id);
             w->showForm();
             w->cboAuthorisedBy->setCurrentText(QStringLiteral("Pat Kerr"));
             w->txtPassword->setText(QStringLiteral("pw"));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmDiscountPickList *>(w)->cmdOK_Click(); }},
        {"frmRecurring", "process now", "ChargeDate", "ChargeDateID", "Amount", "55",
         [](T &t) {
             // The charge is dated today and not yet run, and the program has a booking to be
             // charged. The amount starts at 77 and becomes 55 elsewhere, so charging the amount
             // shown earlier would be charging the wrong one.
             const qint32 program = t.addProgram(QStringLiteral("Plan"));
             t.addBooking(t.addClass(program),
                          t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
             t.exec(QStringLiteral("INSERT INTO ChargeDate (ProgramID, [Date], Amount, Run) "
                                   "VALUES (%1, Date(), 77, 0)")
                        .arg(program));
             return t.lastKey("ChargeDate", "ChargeDateID");
         },
         [](T &, qint32) -> ui::Form * {
             ui::Form *w = ui::LoadWindowByName(QStringLiteral("frmRecurring"));
             w->showForm();
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmRecurring *>(w)->cmdNow_Click(); }},
        {"frmWaterTestDetail", "save", "WaterTesting", "TestID", "pH", "7.5",
         [](T &t) {
             t.exec("INSERT INTO WaterTesting ([Date], [Time], pH, Name, PoolArea) VALUES "
                    "(#2026-03-07#, #10:00:00#, 7.4, 'Ned', 1)");
             return t.lastKey("WaterTesting", "TestID");
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmWaterTestDetail>();
             w->LoadWaterTest(id, 1);
             w->showForm();
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmWaterTestDetail *>(w)->cmdSave_Click(); },
         [](ui::Form *w) {
             // Field 16 is the temperature, which the row was made without. The pH is what changes
             // elsewhere, from 7.4 to 7.5, and has to survive the save.
             static_cast<frmWaterTestDetail *>(w)->setFieldText(16, QStringLiteral("28"));
         },
         "Temperature", "28", "29", "Temperature"},
        {"frmWaterTesting", "delete", "WaterTesting", "TestID", "Name", "'Elsewhere'",
         [](T &t) {
             // Today: the list opens on this month.
             t.exec(QStringLiteral("INSERT INTO WaterTesting ([Date], [Time], pH, Name, PoolArea) "
                                   "VALUES (#%1#, #10:00:00#, 7.4, 'Ned', 1)")
                        .arg(QDate::currentDate().toString(Qt::ISODate)));
             return t.lastKey("WaterTesting", "TestID");
         },
         // The test chosen in the list, shown in the confirmation.
         [](T &t, qint32) -> ui::Form * {
             // Deleting is started already in the show step, and the window handed back is the
             // waiting confirmation. The other workstation therefore acts between the question and
             // the typed yes. Row 1 is the first test listed for the pool, which the date of today
             // puts in the month on view.
             auto *w = t.shared<frmWaterTesting>();
             w->cboPoolArea->setCurrentIndex(w->cboPoolArea->findText(QStringLiteral("Main Pool")));
             w->grd->setGridRow(1);
             w->cmdDelTest_Click();
             return ui::Forms::find(QStringLiteral("frmConfirmDelete"));
         },
         [](T &, ui::Form *w) { T::confirmDelete(w); }},
        {"frmViewClass", "delete", "Classes", "ClassID", "Description", "'Elsewhere'", classMade,
         // The deletion asked for; the class changes while the confirmation waits.
         [classShown](T &t, qint32 id) -> ui::Form * {
             // The form returned is the confirmation, not the class window, so the action only has
             // to confirm. If asking for the deletion opened no confirmation, find gives null and
             // the walk reports it.
             classShown(t, id)->cmdDelClass_Click();
             return ui::Forms::find(QStringLiteral("frmConfirmDelete"));
         },
         [](T &, ui::Form *w) { T::confirmDelete(w); }},
        {"frmPrograms", "delete", "Programs", "ProgramID", "DefaultCost", "90", programMade,
         [programShown](T &t, qint32 id) -> ui::Form * {
             programShown(t, id)->cmdDelete_Click();
             return ui::Forms::find(QStringLiteral("frmConfirmDelete"));
         },
         [](T &, ui::Form *w) { T::confirmDelete(w); }},
        {"frmOOE", "delete", "Classes", "ClassID", "Description", "'Elsewhere'",
         [](T &t) {
             // The class belongs to program 0 and runs on a single day, 10 March 2026, which is a
             // Tuesday as the day name given to addClass says. The instructor is linked and marked
             // ShowInOOE, so that the window can have a place for her and her class.
             const qint32 c = t.addClass(0, QStringLiteral("Solo"), QStringLiteral("Tuesday"), 7, 0);
             t.exec(QStringLiteral("UPDATE Classes SET DurationMins = 30, StartDate = #2026-03-10#, "
                                   "EndDate = #2026-03-10# WHERE ClassID = %1")
                        .arg(c));
             const qint32 kim = t.addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray"));
             t.linkInstructor(c, kim);
             t.exec(QStringLiteral("UPDATE Instructors SET ShowInOOE = 1 WHERE InstructorID = %1")
                        .arg(kim));
             return QString::number(c);
         },
         // The one-off class chosen in its slot.
         [](T &, qint32 id) -> ui::Form * {
             auto *w = static_cast<frmOOE *>(ui::LoadWindowByName(QStringLiteral("frmOOE")));
             w->showForm();
             w->MonthView1_DateClick(QDate(2026, 3, 10));
             // The cell of the class is not computed but searched for: each cell is selected and
             // clicked until the window says the class is the chosen one. Both loops test this, so
             // the selection stays where it was found. Row 0 and column 0 are passed over as
             // headings.
             for (int row = 1; row < w->grd->rows() && w->selectedClass() != id; ++row) {
                 for (int col = 1; col < w->grd->cols() && w->selectedClass() != id; ++col) {
                     w->grd->setGridRow(row);
                     w->grd->setGridCol(col);
                     w->grd_Click();
                 }
             }
             return w->selectedClass() == id ? w : nullptr;
         },
         [](T &, ui::Form *w) { static_cast<frmOOE *>(w)->cmdCancel_Click(); }},
        {"frmEmpQual", "save", "QualRec", "QualRecID", "Notes", "'Elsewhere'", qualificationMade,
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = t.shared<frmEmpQual>();
             // Field 1 takes the instructor and field 0 the qualification; filling them is all it
             // takes to put the record into this window, with no load call. The instructor goes in
             // first, and the delete case further down manages with field 0 alone.
             w->setFieldText(1, t.value(QStringLiteral("SELECT InstructorID FROM QualRec WHERE "
                                                       "QualRecID = %1")
                                            .arg(id))
                                    .toString());
             w->setFieldText(0, QString::number(id));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmEmpQual *>(w)->cmdOK_Click(); },
         [](ui::Form *w) {
             static_cast<frmEmpQual *>(w)->setFieldText(3, QStringLiteral("Typed"));
         },
         "[Number]", "'Typed'", "'Both'", "Number"},
        {"frmMemberJoin", "save", "Membership", "MembershipID", "VisitsUsed", "7",
         [](T &t) {
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             // VisitsUsed starts at 4 and the other workstation raises it to 7, as a visit counted
             // at another desk would. A save of the barcode that wrote back the 4 it had loaded
             // would lose those visits.
             t.exec(QStringLiteral("INSERT INTO Membership (StudentID, MemType, Duration, "
                                   "StartDate, VisitsUsed, Barcode) VALUES (%1, 1, 30, "
                                   "#2026-03-01#, 4, 'M7')")
                        .arg(ann));
             return t.lastKey("Membership", "MembershipID");
         },
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = t.shared<frmMemberJoin>();
             w->LoadUp(t.value(QStringLiteral("SELECT StudentID FROM Membership WHERE "
                                              "MembershipID = %1")
                                   .arg(id))
                           .toInt(),
                       nullptr, id, QString());
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmMemberJoin *>(w)->cmdSave_Click(); },
         [](ui::Form *w) { static_cast<frmMemberJoin *>(w)->txtBarcode->setText("Typed"); },
         "Barcode", "'Typed'", "'Both'", "Membership Barcode"},
        {"frmEmpQual", "delete", "QualRec", "QualRecID", "Notes", "'Elsewhere'", qualificationMade,
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = t.shared<frmEmpQual>();
             w->setFieldText(0, QString::number(id));
             return w;
         },
         yesDelete<frmEmpQual>},
        {"frmPastAssessment", "delete", "Assessments", "AssessmentID", "Notes", "'Elsewhere'",
         [](T &t) {
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             t.exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], LevelID, Notes, "
                                   "Processed) VALUES (%1, #2026-03-01#, 0, 'Kept', 1)")
                        .arg(ann));
             return t.lastKey("Assessments", "AssessmentID");
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmPastAssessment>();
             w->Load_Assessment(id);
             w->showForm();
             return w;
         },
         // The authorisation window calls the deletion once the password is given.
         [](T &, ui::Form *w) { static_cast<frmPastAssessment *>(w)->DeleteAssessment(); }},
        {"frmAssess3", "save", "Assessments", "AssessmentID", "Notes", "'Elsewhere'",
         [](T &t) {
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             // The level has a fixed name and this row is made on each run, while only the
             // assessment is deleted afterwards. Without this line the levels named Seahorse would
             // pile up.
             t.exec("DELETE FROM Levels WHERE Description = 'Seahorse'");
             t.exec("INSERT INTO Levels (Description, DurationUnit, Inactive, Sequence) VALUES "
                    "('Seahorse', 'Forever', 0, 1)");
             t.exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], LevelID, Notes, "
                                   "Processed) VALUES (%1, #2026-03-01#, %2, 'Kept', 1)")
                        .arg(ann)
                        .arg(t.lastKey("Levels", "LevelID")));
             return t.lastKey("Assessments", "AssessmentID");
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmAssess3>();
             w->load();
             // Called after load and before the window is shown. The case then types into
             // txtMemo[5], the notes, which is also the column changed elsewhere, so each change
             // is one to ask about.
             w->LoadAssessment(id, 0, nullptr, 0, 0);
             w->showForm();
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmAssess3 *>(w)->cmdOK_Click(); },
         [](ui::Form *w) {
             static_cast<frmAssess3 *>(w)->txtMemo[5]->setPlainText(QStringLiteral("Typed"));
         },
         "Notes", "'Typed'", "'Both'", "Notes"},
        {"frmEmpDetails", "turn into a student", "Students", "StudentID", "[Last Name]",
         "'Elsewhere'",
         [instructorMade](T &t) {
             // Uses the same maker as the other employee cases and only adds the booking, so the
             // key is still the person's StudentID. The booking is made for that same number
             // because an employee is also a row of Students.
             const QString person = instructorMade(t);
             // A booking of the employee's own: removed, the employee becomes a student.
             t.addBooking(t.addClass(t.addProgram(QStringLiteral("Term 1"))), person.toInt());
             return person;
         },
         instructorShown,
         [](T &, ui::Form *w) { static_cast<frmEmpDetails *>(w)->DemoteInstructor(); }},
        // Lists filled earlier: the student chosen is gone when the action comes.
        {"frmPromoteStudent", "promote", "Students", "StudentID", nullptr, nullptr,
         [](T &t) {
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             // The flags make sure the person counts as a student and not yet as an employee, so
             // that promoting is possible at all and the deletion elsewhere is the one thing that
             // stands in its way.
             t.exec(QStringLiteral("UPDATE Students SET Student = 'Y', Employee = 'N' WHERE "
                                   "StudentID = %1")
                        .arg(ann));
             return QString::number(ann);
         },
         [](T &t, qint32 ann) -> ui::Form * {
             auto *w = t.shared<frmPromoteStudent>();
             // The key is part of the text, as in the company search: a student 12 is entered as
             // Lee, Ann (SID#12). The text stays in the box after the student has been deleted,
             // which is the point of the case.
             w->cbo->setText(QStringLiteral("Lee, Ann (SID#%1)").arg(ann));
             return w;
         },
         [](T &, ui::Form *w) { static_cast<frmPromoteStudent *>(w)->cmdNext_Click(); }},
        {"frmAssessFS", "place in the class", "Students", "StudentID", nullptr, nullptr,
         [](T &t) {
             // Program, class and instructor are made here but only the student's key can be
             // returned. The show step finds the other two as the highest keys in their tables, so
             // nothing may add a later program or instructor in between.
             const qint32 program = t.addProgram(QStringLiteral("Assess Term"));
             const qint32 ivy = t.addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
             t.linkInstructor(t.addClass(program), ivy);
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             t.exec(QStringLiteral("UPDATE Students SET Special = 'N' WHERE StudentID = %1")
                        .arg(ann));
             return QString::number(ann);
         },
         [](T &t, qint32 ann) -> ui::Form * {
             const qint32 program =
                 t.value(QStringLiteral("SELECT Max(ProgramID) FROM Programs")).toInt();
             const qint32 ivy =
                 t.value(QStringLiteral("SELECT Max(InstructorID) FROM Instructors")).toInt();
             auto *classes = ui::Forms::shared<frmAssess2>();
             classes->load();
             classes->txtProgramID->setText(QString::number(program));
             classes->LoadUp(program, ivy, QStringLiteral("Ivy Coach"), true);
             classes->showForm();
             // No class chosen means the window found none for this program and instructor, and a
             // student could not be added. Null is returned so that this is reported as a window
             // that did not open.
             if (classes->chosenClass() == 0)
                 return nullptr;
             classes->cmdAddStudent_Click();
             // The list was filled when the window opened, so the student stays selectable after
             // the row is gone. The test of w in the loop and in the return covers a window that
             // did not appear, and a list index below 0 means the student was not listed.
             auto *w = qobject_cast<frmAssessFS *>(ui::Forms::find(QStringLiteral("frmAssessFS")));
             for (int i = 0; w && i < w->cbo->count(); ++i)
                 if (w->cbo->itemData(i) == ann)
                     w->cbo->setListIndex(i);
             return w && w->cbo->listIndex() >= 0 ? w : nullptr;
         },
         [](T &, ui::Form *w) { static_cast<frmAssessFS *>(w)->cmdNext_Click(); }},
    };
}

} // namespace

// The window walk: each window and action, after a change and after a deletion made on a
// second connection while the window showed the record; a save also after a change of the
// column typed, answered Yes.
TEST_F(ElsewhereTest, EveryWindowWritesOnlyWhatTheFileHoldsNow)
{
    // The cases are built once and each is run up to three times. Their make functions therefore
    // run repeatedly against the same file and have to cope with what an earlier run left behind.
    const std::vector<Case> cases = everyWindow();
    // What another workstation does between the showing and the action: deletes the row,
    // changes a column, or (a save of what is typed) changes that column and the typed one.
    enum class Elsewhere { Deleted, Changed, Both };
    // Problems are collected as texts and compared with an empty string at the end, so one run
    // names each window that misbehaves instead of stopping at the first.
    QStringList faults;
    for (const Case &c : cases) {
        for (const Elsewhere mode : {Elsewhere::Deleted, Elsewhere::Changed, Elsewhere::Both}) {
            const bool deleted = mode == Elsewhere::Deleted;
            // A case without a column, such as opening a company, is run for the deletion alone.
            // One without a typedElsewhere, such as the tick in frmDays, skips the mode in which
            // both change, because a tick has no third value to write.
            if ((mode == Elsewhere::Changed && !c.column) ||
                (mode == Elsewhere::Both && !c.typedElsewhere))
                continue;
            // True where the column changed elsewhere is the one typed into: AreaName for
            // frmPoolAreas, or Notes for frmBooking. For frmClassGroups it is false, MaxInClass
            // against Description, and a plain change is then expected to pass without a question.
            const bool sameColumn = c.typedColumn && bare(c.column) == bare(c.typedColumn);
            // Asked about: a change of what the user typed, or any change of the record
            // an action that is no save of typed values acts on.
            const bool asked = mode == Elsewhere::Both ||
                               (mode == Elsewhere::Changed && (!c.typedColumn || sameColumn));
            const QString where =
                QStringLiteral("%1 %2 after the record was %3 elsewhere")
                    .arg(QLatin1String(c.window), QLatin1String(c.action),
                         deleted                      ? QStringLiteral("deleted")
                         : mode == Elsewhere::Changed ? QStringLiteral("changed")
                                                      : QStringLiteral("typed and changed"));
            SCOPED_TRACE(where.toStdString());
            // Boxes nobody expects are answered as cancelled and kept.
            script.reset(); // the scripts nest: the one before goes first
            // The reset above has to be a step of its own. Assigning alone would build the new
            // script while the old one was still alive and destroy the old one afterwards, which
            // breaks their nesting. A new script also means that shown() lists only the boxes of
            // this run.
            script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
            const QString key = c.make(*this);
            // Written so that it can follow both SELECT * FROM and DELETE FROM, and be narrowed
            // further by adding AND. For a group with key 12 it reads ClassGroups WHERE
            // ClassGroupCode = 12.
            const QString row = QStringLiteral("%1 WHERE %2 = %3")
                                    .arg(QLatin1String(c.table), QLatin1String(c.keyColumn), key);
            // Text keys become 0 here, which is why the cases with such keys look their record up
            // by name. The window must be open and loaded before the statements below run, or it
            // would show the changed row and nothing would be tested.
            ui::Form *w = c.show(*this, key.toInt());
            // What showing it set going comes first (its activation reads its lists again),
            // however late a loaded machine hands it over: then the other workstation acts.
            QCoreApplication::processEvents();
            if (!w) {
                faults << where + QStringLiteral(": the window did not open");
                continue;
            }
            if (c.type)
                c.type(w);
            // All changes go into one UPDATE. For frmClassGroups in the third mode that is
            // MaxInClass = 9, Description = 'Both'. For frmPoolAreas, where both are the same
            // column, only AreaName = 'Both' is added, since naming a column twice in one SET
            // would be wrong.
            QStringList sets;
            if (!deleted && !sameColumn)
                sets << QStringLiteral("%1 = %2").arg(QLatin1String(c.column),
                                                      QLatin1String(c.elsewhere));
            if (mode == Elsewhere::Both)
                sets << QStringLiteral("%1 = %2").arg(QLatin1String(c.typedColumn),
                                                      QLatin1String(c.typedElsewhere));
            else if (sameColumn)
                sets << QStringLiteral("%1 = %2").arg(QLatin1String(c.column),
                                                      QLatin1String(c.elsewhere));
            if (deleted)
                execElsewhere(QStringLiteral("DELETE FROM ") + row);
            else
                execElsewhere(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(QLatin1String(c.table), sets.join(QStringLiteral(", ")),
                                       row.section(" WHERE ", 1)));
            // Yes is queued only when the typed column was changed as well. In the plain mode a
            // question is left unanswered and so counts as cancelled, and the checks below then
            // expect the other workstation's value to be still there.
            if (mode == Elsewhere::Both)
                script->answer(ui::vbYes);
            c.act(*this, w);
            flush();

            static const QRegularExpression deletion(
                QStringLiteral("(was|been) (already )?deleted"));
            // Kept apart because they answer different questions: told says whether the user
            // learned what had to be learned, changeAsked whether the question about a change came
            // up at all, even where it should not have.
            bool told = false, changeAsked = false;
            for (const ui::ShownDialog &box : script->shown()) {
                // A deletion is told as one ("... was deleted ..."), not as a refusal of
                // the action's own ("cannot be deleted").
                if (box.title == QLatin1String("Changed on Another Workstation")) {
                    // Noted whatever the text says. Whether the question also names the right
                    // thing is decided next: for a save, a line of the text has to begin with the
                    // caption of the typed box, such as Max Students; for other actions the title
                    // is enough.
                    changeAsked = true;
                    // A save asks about the column typed, by its caption.
                    told = !c.typedColumn ||
                           box.text.contains(QLatin1Char('\n') + QLatin1String(c.caption) +
                                             QStringLiteral(" was changed on another workstation"));
                }
                // Applies only to the deletion mode. The pattern accepts was deleted, been deleted
                // and was already deleted, in whichever box the window uses to say so.
                if (deleted && box.text.contains(deletion))
                    told = true;
            }
            QStringList boxes;
            for (const ui::ShownDialog &box : script->shown())
                boxes << box.title + QStringLiteral(": ") + box.text;
            const QString shownBoxes =
                QStringLiteral(" (boxes: ") + boxes.join(QStringLiteral(" | ")) + QLatin1Char(')');
            if ((deleted || asked) && !told)
                faults << where + QStringLiteral(": not told") + shownBoxes;
            // The opposite mistake: a change in a column the user did not touch is to be kept
            // silently, so a question about it counts as a failure just like a missing one.
            if (!deleted && !asked && changeAsked)
                faults << where + QStringLiteral(": asked about a change of nothing typed here") +
                              shownBoxes;
            // Puts the comparison into the SQL, so the database judges equality in the column's
            // own type and the expected value can be written as in the tables. Exactly one row has
            // to match; a deleted row or a Null in the column gives none.
            const auto holds = [&](const char *column, const char *value) {
                return count(QStringLiteral("SELECT * FROM %1 AND %2 = %3")
                                 .arg(row, QLatin1String(column), QLatin1String(value))) == 1;
            };
            // A window that saves by inserting when its row is missing would bring the deleted
            // record back, and this is where that shows.
            if (deleted && count(QStringLiteral("SELECT * FROM ") + row) != 0)
                faults << where + QStringLiteral(": the row was written again");
            // For an action such as a delete this checks more than the column: the question was
            // cancelled, so the row itself must still exist with the other workstation's value. In
            // a save it says that the untouched column was not written back from the screen.
            if (!deleted && !sameColumn && !holds(c.column, c.elsewhere))
                faults << where + QStringLiteral(": the other workstation's change was written over");
            // The window shows what the file holds of the column kept to the other
            // workstation's value, not what it showed before.
            if (mode == Elsewhere::Changed && !sameColumn && c.box &&
                c.box(w) != QLatin1String(c.boxShows))
                faults << where + QStringLiteral(": the window shows \"") + c.box(w) +
                              QStringLiteral("\" where the file holds \"") +
                              QLatin1String(c.boxShows) + QLatin1Char('"');
            // The typed column was changed elsewhere, the question was asked and nobody said Yes.
            // The other value has to be in the file, not the one typed.
            if (mode == Elsewhere::Changed && sameColumn && !holds(c.column, c.elsewhere))
                faults << where +
                              QStringLiteral(": the other workstation's change was written over "
                                             "unasked");
            // What was typed is saved, over another workstation's change only after a Yes.
            if (c.typedColumn && !deleted && !(mode == Elsewhere::Changed && sameColumn) &&
                !holds(c.typedColumn, c.typed))
                faults << where + QStringLiteral(": what was typed was not saved") + shownBoxes;
            // Both steps matter for the next run: shared windows would otherwise keep their edited
            // state, and a second row named Dolphins would make the choice by text ambiguous. The
            // DELETE does nothing where the row has gone already.
            closeAll();
            exec(QStringLiteral("DELETE FROM ") + row);
        }
    }
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

// Edit and Save with nothing typed, after another workstation changed a column: nothing
// is asked and the row stays as that workstation left it, but for what a save always
// writes (the date a student's or family's details were last completed).
TEST_F(ElsewhereTest, ASaveWithNothingTypedAsksAndWritesNothing)
{
    using T = ElsewhereTest;
    // A smaller table than Case, since nothing is typed: elsewhere is a complete assignment here,
    // and show has to leave the window ready for Save. frmWaterTestDetail gets there without an
    // Edit click.
    const struct
    {
        const char *window, *table, *keyColumn, *elsewhere;
        std::function<QString(T &)> make;
        std::function<ui::Form *(T &, qint32)> show; // shown and put into editing
        std::function<void(ui::Form *)> save;
    } cases[] = {
        {"frmStudentDetails", "Students", "StudentID", "City = 'Elsewhere'",
         [](T &t) {
             return QString::number(t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
         },
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = loadedWith<frmStudentDetails>(t, id);
             w->cmdEdit_Click();
             return w;
         },
         [](ui::Form *w) { static_cast<frmStudentDetails *>(w)->cmdSave_Click(); }},
        {"frmFamDetails", "Students", "StudentID", "City = 'Elsewhere'",
         [](T &) {
             return QString::number(imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown")));
         },
         [](T &t, qint32 id) -> ui::Form * {
             auto *w = loadedWith<frmFamDetails>(t, id);
             w->cmdEdit_Click();
             return w;
         },
         [](ui::Form *w) { static_cast<frmFamDetails *>(w)->cmdSave_Click(); }},
        {"frmWaterTestDetail", "WaterTesting", "TestID", "pH = 7.5",
         [](T &t) {
             t.exec("INSERT INTO WaterTesting ([Date], [Time], pH, Name, PoolArea) VALUES "
                    "(#2026-03-07#, #10:00:00#, 7.2, 'Ned', 1)");
             return t.lastKey("WaterTesting", "TestID");
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmWaterTestDetail>();
             w->LoadWaterTest(id, 1);
             w->showForm();
             return w;
         },
         [](ui::Form *w) { static_cast<frmWaterTestDetail *>(w)->cmdSave_Click(); }},
        {"frmViewClass", "Classes", "ClassID", "Cost = 200",
         [](T &t) {
             const qint32 id = t.addClass(t.addProgram(QStringLiteral("Term 1")));
             t.linkInstructor(id, t.addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray")));
             return QString::number(id);
         },
         [](T &, qint32 id) -> ui::Form * {
             auto *w = ui::Forms::create<frmViewClass>();
             w->showForm();
             w->setViewClassMode(QStringLiteral("Edit"));
             w->LoadOps(id, false);
             w->cmdEdit_Click();
             return w;
         },
         [](ui::Form *w) { static_cast<frmViewClass *>(w)->cmdSave_Click(); }},
        {"frmDiscounts", "Discounts", "DiscountID", "Amount = -7",
         [](T &t) {
             t.exec("INSERT INTO Discounts (DiscountName, Amount, PoolDiscounts, PerSession) "
                    "VALUES ('Sibling', -5, 0, 0)");
             return t.lastKey("Discounts", "DiscountID");
         },
         [](T &t, qint32) -> ui::Form * {
             auto *w = t.shared<frmDiscounts>();
             T::choose(w->findChild<QListWidget *>(), QStringLiteral("Sibling"));
             w->cmdEdit_Click();
             return w;
         },
         [](ui::Form *w) { static_cast<LookupEditor *>(w)->cmdSave_Click(); }},
    };
    // Every column of the row as stored ("City=Cairns", "Notes=<null>"), but for what a save
    // always writes.
    const auto rowOf = [](const QString &sql) {
        // The two columns left out are the ones a save of a person writes in any case. An empty
        // row text would mean that the row no longer exists, which then differs from the text
        // taken before the save.
        QStringList row;
        jet::Recordset rs(Global::DbConnection(), sql);
        for (int i = 0; !rs.eof() && i < rs.fieldCount(); ++i) {
            if (rs.fieldName(i) == QLatin1String("DetailsFormCompleted") ||
                rs.fieldName(i) == QLatin1String("Student"))
                continue;
            row << rs.fieldName(i) + QLatin1Char('=') +
                       (rs.value(i).isNull() ? QStringLiteral("<null>") : rs.value(i).toString());
        }
        return row.join(QStringLiteral(", ")).toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        script.reset();
        script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
        const QString key = c.make(*this);
        const QString row = QStringLiteral("SELECT * FROM %1 WHERE %2 = %3")
                                .arg(QLatin1String(c.table), QLatin1String(c.keyColumn), key);
        ui::Form *w = c.show(*this, key.toInt());
        // Stops the whole test and not just this case, because the steps below would use a null
        // window.
        ASSERT_NE(w, nullptr);
        execElsewhere(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                          .arg(QLatin1String(c.table), QLatin1String(c.elsewhere),
                               QLatin1String(c.keyColumn), key));
        // Read after the other workstation's change and before the save. Equal texts therefore
        // prove two things at once: the change elsewhere survived, and the save added nothing of
        // its own, not even a memo or amount rewritten in another form.
        const std::string before = rowOf(row);
        c.save(w);
        flush();
        EXPECT_EQ(rowOf(row), before);
        QStringList boxes;
        for (const ui::ShownDialog &box : script->shown())
            boxes << box.title + QStringLiteral(": ") + box.text;
        // Nothing was typed, so there is nothing to ask about, even though the row did change.
        // Comparing the joined texts prints the box that came up if there was one.
        EXPECT_EQ(boxes.join(QStringLiteral(" | ")).toStdString(), "");
        closeAll();
    }
}

namespace {

// What a table's row may hold that a window cannot show exactly (memos with CR LF, amounts
// to four decimals, dates with a time of day, Nulls, a text in a number column the window
// does not show), what another workstation may change in it, and the columns every save
// writes (the date a person's details were last completed).
struct TableValues
{
    // The two awkward lists are applied before the window opens, so the window loads them;
    // elsewhere is applied while it shows the record. Mixing them up would test something else,
    // since a value set before the opening is no change to the window.
    const char *table;
    QStringList awkward;    // assignments in the program's SQL
    // SQLite lets a column hold a value of another type than declared, so a text can be put into a
    // number column this way. Files written by other programs can contain the same.
    QStringList rawAwkward; // assignments in SQLite's own (what the program would refuse)
    QStringList elsewhere;  // assignments another workstation may make
    QStringList alwaysWritten;
};

// Returns a pointer into a static table, so it stays valid and must not be deleted. For a table
// with no entry, such as ClassGroups or Accounts, it returns null, and the caller then works with
// the changes named in the case alone.
const TableValues *valuesOf(const QString &table)
{
    static const QString crlf = QStringLiteral(" & Chr(13) & Chr(10) & ");
    // The elsewhere entries are spelled exactly as the walk's cases would build them, for example
    // Cost = 80 or City = 'Elsewhere'. The test drops duplicates by comparing the text, so a
    // different spelling would put the same column into the UPDATE twice.
    static const TableValues tables[] = {
        {"Students",
         {"Notes = 'Line 1'" + crlf + "'Line 2'", "InternalNotes = 'Staff 1'" + crlf + "'Staff 2'",
          "[Date of Birth] = #2015-03-15 14:30:00#", "[Work Phone] = Null"},
         {"NewStudent = 'many'"},
         {"City = 'Elsewhere'", "Notes = 'ALLERGY: peanuts'", "[Home Phone] = '555 0101'",
          "Address = 'Both'", "InternalNotes = 'Seen'"},
         {"DetailsFormCompleted", "Student"}},
        {"Classes",
         {"Cost = 8.3333", "Notes = 'Line 1'" + crlf + "'Line 2'", "DurationMins = 45",
          "StartDate = #2026-02-02 09:15:00#"},
         {"InstructorID = 'Kim'"},
         {"Cost = 80", "Notes = 'Both'", "[Max] = 14", "DurationMins = 50"},
         {}},
        {"Discounts", {"Amount = -5.1234"}, {}, {"PerSession = 1", "DiscountName = 'Both'"}, {}},
        {"Companies",
         {"Notes = 'Line 1'" + crlf + "'Line 2'", "Phone = Null"},
         {},
         {"City = 'Elsewhere'", "Notes = 'Elsewhere'", "CompanyName = 'Both'"},
         {}},
        {"Events", {"EventDate = #2026-03-07 18:30:00#"}, {}, {"EventName = 'Both'"}, {}},
        {"ChargeDate",
         {"Amount = 40.1234", "[Date] = #2026-03-02 08:00:00#"},
         {},
         {"[Date] = #2026-03-09#"},
         {}},
        {"Programs", {"DefaultCost = 99.9999"}, {}, {"Sessions = 12"}, {}},
        {"WaterTesting", {"[Time] = #10:00:30#"}, {}, {"Name = 'Elsewhere'"}, {}},
        {"QualRec",
         {"Expires = #2027-01-01 12:00:00#"},
         {},
         {"AuthorisedBy = 'Elsewhere'", "[Number] = 'Both'"},
         {}},
        // The sheet writes who assessed, in which class, and whether every competency
        // ticked makes a pass.
        {"Assessments",
         {"Notes = 'Line 1'" + crlf + "'Line 2'", "[Date] = #2026-03-01 15:00:00#"},
         {},
         {"CertificateComment = 'Elsewhere'"},
         {"InstructorID", "ClassID", "PassLevel"}},
        {"Days", {}, {}, {"RunFri = 1"}, {}},
        {"Bookings", {"Notes = 'Line 1'" + crlf + "'Line 2'"}, {}, {"Status = 'Tentative'"}, {}},
    };
    for (const TableValues &t : tables)
        if (table == QLatin1String(t.table))
            return &t;
    return nullptr;
}

// Every column of a row as stored, by name ("Notes=QString:Line 1\r\nLine 2").
QMap<QString, QString> storedRow(const QString &sql)
{
    // The type name is part of the value, so a number rewritten as a text of the same digits
    // counts as a difference. A row that no longer exists gives an empty map. The values come
    // through the program's own recordset, so this sees what the program sees.
    QMap<QString, QString> row;
    jet::Recordset rs(Global::DbConnection(), sql);
    for (int i = 0; !rs.eof() && i < rs.fieldCount(); ++i) {
        const QVariant v = rs.value(i);
        row.insert(rs.fieldName(i),
                   v.isNull() ? QStringLiteral("<null>")
                              : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + vb::CStr(v));
    }
    return row;
}

// The rows of a statement as one text ("12|Cairns; 13|<null>").
QString rowsOf(const QString &sql)
{
    // Columns are joined by a bar and rows by a semicolon, in the order the statement gives them.
    // No rows gives an empty text, so all links having been removed is a state that can be
    // compared as well.
    QStringList rows;
    jet::Recordset rs(Global::DbConnection(), sql);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << (rs.value(i).isNull() ? QStringLiteral("<null>") : vb::CStr(rs.value(i)));
        rows << row.join(QLatin1Char('|'));
    }
    return rows.join(QStringLiteral("; "));
}

} // namespace

// Every window of the walk that saves what is typed, on a row holding what its boxes cannot
// show exactly, while another workstation changes random columns, and the rows and links
// beside it that the save reaches, between the showing and the save: saved with nothing
// typed, the file holds what it held before the save; with one box typed, it differs by
// exactly what was typed. Another workstation's change stays, but
// for the column typed, which is asked about (Yes answered). Seeded; a fault names its seed.
TEST_F(ElsewhereTest, ASaveWritesWhatWasTypedAndNothingElseWhateverTheRowHolds)
{
    // With fewer than ten rounds the seeds of neighbouring cases cannot overlap, since each case
    // has a block of ten to itself. More rounds than that would repeat the seeds of the next case.
    constexpr int rounds = 3; // the first with no change elsewhere
    const std::vector<Case> cases = everyWindow();
    QStringList faults;
    for (std::size_t at = 0; at < cases.size(); ++at) {
        const Case &c = cases[at];
        // Leaves out the deletions and the other actions that type nothing into the window,
        // including the preference edit of frmPreEnrol, whose text goes into an input box.
        if (!c.type)
            continue;
        const TableValues *values = valuesOf(QString::fromLatin1(c.table));
        // What another workstation may change: the walk's column, the column typed, and the
        // table's own.
        QStringList candidates;
        // The walk's column is added only if it is not the typed one. For frmPoolAreas both are
        // AreaName, and the list would otherwise start with two different values for a single
        // column.
        if (c.column && (!c.typedColumn || bare(c.column) != bare(c.typedColumn)))
            candidates << QStringLiteral("%1 = %2").arg(QLatin1String(c.column),
                                                        QLatin1String(c.elsewhere));
        if (c.typedElsewhere)
            candidates << QStringLiteral("%1 = %2").arg(QLatin1String(c.typedColumn),
                                                        QLatin1String(c.typedElsewhere));
        if (values)
            for (const QString &set : values->elsewhere)
                if (!candidates.contains(set))
                    candidates << set;
        for (const bool typing : {false, true}) {
            for (int round = 0; round < rounds; ++round) {
                // The fifth case, saving an event, has index 4, so its last round uses 12200 + 40
                // + 2 = 12242. The seed does not depend on typing, so both variants of a round get
                // the same changes and differ only in what the user did.
                const unsigned seed = 12200u + unsigned(at) * 10u + unsigned(round);
                std::mt19937 random(seed);
                QStringList changes;
                // Each candidate is taken with an even chance. In round 0 the first half of the
                // condition fails and nothing is drawn, which leaves a plain save with no other
                // workstation involved.
                for (const QString &set : candidates)
                    if (round > 0 && random() % 2 == 0)
                        changes << set;
                // Looks at the column, not the value: from [Max] = 14 the part before the equals
                // sign is taken, and without brackets and spaces it is Max. With nothing typed
                // this stays false even if that column was changed, because then no question is
                // due.
                const bool typedChanged =
                    typing && c.typedElsewhere &&
                    std::any_of(changes.begin(), changes.end(), [&](const QString &set) {
                        return set.section(QLatin1Char('='), 0, 0)
                                   .remove(QLatin1Char('['))
                                   .remove(QLatin1Char(']'))
                                   .trimmed() == bare(c.typedColumn);
                    });
                const QString where =
                    QStringLiteral("%1 %2 %3, seed %4, changed elsewhere: %5")
                        .arg(QLatin1String(c.window), QLatin1String(c.action),
                             typing ? QStringLiteral("typed") : QStringLiteral("nothing typed"))
                        .arg(seed)
                        .arg(changes.isEmpty() ? QStringLiteral("nothing")
                                               : changes.join(QStringLiteral(", ")));
                SCOPED_TRACE(where.toStdString());
                script.reset();
                script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
                const QString key = c.make(*this);
                // Made before the window opens, so members and accounts added by it are part of
                // what the window loads. The default is an empty Children, with no statements and
                // no SELECT, and the checks on the rows beside it are then skipped.
                const Case::Children children = c.children ? c.children(*this, key) : Case::Children{};
                QStringList changedBeside;
                const QString keyed =
                    QStringLiteral("%1 = %2").arg(QLatin1String(c.keyColumn), key);
                const QString row =
                    QStringLiteral("%1 WHERE %2").arg(QLatin1String(c.table), keyed);
                // Has to come before the window is shown, so that these values are what it loads
                // and might write back shortened. The ordinary ones go through the program's SQL,
                // the raw ones straight into SQLite, one statement each.
                if (values) {
                    if (!values->awkward.isEmpty())
                        exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(QLatin1String(c.table),
                                      values->awkward.join(QStringLiteral(", ")), keyed));
                    for (const QString &set : values->rawAwkward)
                        runSqlite(QStringLiteral("UPDATE [%1] SET %2 WHERE %3")
                                      .arg(QLatin1String(c.table), set, keyed)
                                      .toUtf8());
                }
                ui::Form *w = c.show(*this, key.toInt());
                if (!w) {
                    faults << where + QStringLiteral(": the window did not open");
                    // The row is removed here too, because continue passes over the clean-up at
                    // the end of the loop.
                    exec(QStringLiteral("DELETE FROM ") + row);
                    continue;
                }
                if (typing)
                    c.type(w);
                // With no change chosen the SET list would be empty and the statement invalid, so
                // nothing is run.
                if (!changes.isEmpty())
                    execElsewhere(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(QLatin1String(c.table),
                                           changes.join(QStringLiteral(", ")), keyed));
                // The rows beside it: all changed in the first round that changes, then
                // some.
                for (const QString &statement : std::as_const(children.elsewhere))
                    if (round == 1 || (round > 1 && random() % 2 == 0)) {
                        // Round 1 runs each statement without drawing a number, round 2 draws one
                        // for each. Only those that ran are noted, so a failure lists what was
                        // really done beside the record.
                        execElsewhere(statement);
                        changedBeside << statement;
                    }
                // What the file must hold after the save, but for what is typed.
                QMap<QString, QString> expected = storedRow(QStringLiteral("SELECT * FROM ") + row);
                const QString rowsBefore = children.rows.isEmpty() ? QString() : rowsOf(children.rows);
                // Queued only when a question is due. In the other runs a box that comes up
                // unexpectedly is cancelled and recorded, and is then reported below instead of
                // being answered away.
                if (typedChanged)
                    script->answer(ui::vbYes);
                c.act(*this, w);
                flush();
                QMap<QString, QString> now = storedRow(QStringLiteral("SELECT * FROM ") + row);
                QStringList skipped = values ? values->alwaysWritten : QStringList();
                if (typing)
                    skipped << bare(c.typedColumn);
                // Removed from both maps, so these columns are not compared at all. The typed one
                // is checked separately further down against its expected value.
                for (const QString &column : std::as_const(skipped)) {
                    expected.remove(column);
                    now.remove(column);
                }
                // Goes through the columns held before the save. A column no longer found gives an
                // empty text, which is not what any stored value looks like, so a row that has
                // disappeared is reported column by column.
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    if (now.value(it.key()) != it.value())
                        faults << where + QStringLiteral(": %1 holds \"%2\" where it held \"%3\"")
                                              .arg(it.key(), now.value(it.key()), it.value());
                if (!children.rows.isEmpty() && rowsOf(children.rows) != rowsBefore)
                    faults << where + QStringLiteral(": the rows beside it hold \"%1\" where they "
                                                     "held \"%2\" (changed elsewhere: %3)")
                                          .arg(rowsOf(children.rows), rowsBefore,
                                               changedBeside.join(QStringLiteral("; ")));
                // Holds for typed runs with and without a question: where the column was changed
                // elsewhere too, the Yes queued above lets the typed value win.
                if (typing &&
                    count(QStringLiteral("SELECT * FROM %1 AND %2 = %3")
                              .arg(row, QLatin1String(c.typedColumn), QLatin1String(c.typed))) != 1)
                    faults << where + QStringLiteral(": what was typed was not saved");
                // Asked only about the column typed and changed elsewhere; nothing else told.
                QStringList boxes;
                for (const ui::ShownDialog &box : script->shown())
                    boxes << box.title + QStringLiteral(": ") + box.text;
                // Exactly one box and the right title. A second box, even a harmless message,
                // makes this false, so a window that asks and then also reports something is
                // noticed.
                const bool asked =
                    boxes.size() == 1 &&
                    boxes.first().startsWith(QStringLiteral("Changed on Another Workstation"));
                // Two different demands in one line: if the typed column was changed elsewhere
                // there must be that one question, otherwise there must be no box of any kind.
                if (typedChanged ? !asked : !boxes.isEmpty())
                    faults << where + QStringLiteral(": boxes: ") +
                                  boxes.join(QStringLiteral(" | "));
                closeAll();
                exec(QStringLiteral("DELETE FROM ") + row);
            }
        }
    }
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

// A row beside the record that the user changed here and another workstation changed too
// before the save (the employee's account link or family, a member's own copy of the
// family's or a sibling's address): asked in the window's words, the value now named; No leaves the other
// workstation's value, Yes writes the user's.
TEST_F(ElsewhereTest, ARowBesideTheRecordChangedHereAndElsewhereIsAsked)
{
    using T = ElsewhereTest;
    struct Setup
    {
        // The check is a SELECT of a single value, compared with theirs after a No and with ours
        // after a Yes. The line is the sentence expected in the question, naming the value the
        // other workstation left there.
        ui::Form *window;
        QString elsewhere, line, check, theirs, ours;
    };
    // Gives back both the InstructorID and the window already in editing, because the cases need
    // the key for their statements and the window for the change made by hand.
    const auto employee = [](T &t) {
        const qint32 ivy = t.addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
        auto *w = ui::Forms::create<frmEmpDetails>();
        w->LoadUp(ivy, QStringLiteral("Edit"), QString());
        w->showForm();
        w->cmdEdit_Click();
        return std::make_pair(ivy, w);
    };
    const struct
    {
        const char *name;
        std::function<Setup(T &)> make;
    } cases[] = {
        {"the employee's account link",
         [&](T &t) {
             // Each case is set up twice, for No and for Yes, in the same file. The accounts have
             // fixed names and must be removed before they are inserted again.
             t.exec("DELETE FROM Users WHERE UserID IN ('ANN', 'BOB')");
             t.exec("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('ANN', 'Ann Lee', 'x')");
             t.exec("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('BOB', 'Bob Hay', 'x')");
             auto [ivy, w] = employee(t);
             QComboBox *accounts = w->cboUserID[14];
             // The user picks BOB while the other workstation links ANN. The employee had no such
             // link to begin with, so both sides changed the same thing.
             accounts->setCurrentIndex(accounts->findText(QStringLiteral("BOB - Bob Hay")));
             return Setup{w,
                          QStringLiteral("UPDATE Instructors SET UserID = 'ANN' WHERE "
                                         "InstructorID = %1")
                              .arg(ivy),
                          QStringLiteral("User account was changed on another workstation to "
                                         "\"ANN\"."),
                          QStringLiteral("SELECT UserID FROM Instructors WHERE InstructorID = %1")
                              .arg(ivy),
                          QStringLiteral("ANN"), QStringLiteral("BOB")};
         }},
        {"the employee's family",
         [&](T &t) {
             const qint32 brown = imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown"));
             const qint32 evans = imodStudents::CreateFamily(
                 QStringLiteral("Eve"), QStringLiteral("Evans"), QStringLiteral("Eve Evans"));
             auto [ivy, w] = employee(t);
             t.script->answer(ui::vbNo); // the family's contact details are not loaded
             // The user moves the employee to the Browns, and elsewhere the employee joins the
             // Evans family. The question has to name the family by its contact, which is why the
             // expected line is built with GetFamilyContactName and not from the number.
             w->ChangeFamily(imodStudents::GetFamilyContactName(brown), brown);
             const QString person = t.value(QStringLiteral("SELECT StudentID FROM Instructors "
                                                           "WHERE InstructorID = %1")
                                                .arg(ivy))
                                        .toString();
             return Setup{w,
                          QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                              .arg(evans)
                              .arg(person),
                          QStringLiteral("Family was changed on another workstation to \"") +
                              imodStudents::GetFamilyContactName(evans) + QStringLiteral("\"."),
                          QStringLiteral("SELECT Family FROM Students WHERE StudentID = %1")
                              .arg(person),
                          QString::number(evans), QString::number(brown)};
         }},
        {"a member's copy of the family's address",
         [](T &t) {
             const qint32 brown = imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown"));
             const qint32 zoe = t.addStudent(QStringLiteral("Zoe"), QStringLiteral("Brown"));
             t.exec(QStringLiteral("UPDATE Students SET Family = %1, Address = '1 Old St' WHERE "
                                   "StudentID = %2")
                        .arg(brown)
                        .arg(zoe));
             auto *w = loadedWith<frmFamDetails>(t, brown);
             w->cmdEdit_Click();
             // The family's address is typed, and the member's copy of it was 1 Old St when the
             // window opened. By the time of the save it is 9 Own St, so writing 2 New St over it
             // has to be asked about by the member's name.
             w->setFieldText(5, QStringLiteral("2 New St"));
             return Setup{w,
                          QStringLiteral("UPDATE Students SET Address = '9 Own St' WHERE "
                                         "StudentID = %1")
                              .arg(zoe),
                          QStringLiteral("Address of Zoe Brown was changed on another "
                                         "workstation to \"9 Own St\"."),
                          QStringLiteral("SELECT Address FROM Students WHERE StudentID = %1")
                              .arg(zoe),
                          QStringLiteral("9 Own St"), QStringLiteral("2 New St")};
         }},
        {"a sibling's copy of a member's address",
         [](T &t) {
             const qint32 brown = imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown"));
             qint32 zoe = 0, max = 0;
             // Loops over the two variables themselves, so each receives its new key and the
             // comparison with &zoe decides the name. Zoe is the one opened, and Max is the
             // sibling whose row the other workstation changes.
             for (qint32 *member : {&zoe, &max}) {
                 *member = t.addStudent(member == &zoe ? QStringLiteral("Zoe")
                                                       : QStringLiteral("Max"),
                                        QStringLiteral("Brown"));
                 t.exec(QStringLiteral("UPDATE Students SET Family = %1, Address = '1 Old St' "
                                       "WHERE StudentID = %2")
                            .arg(brown)
                            .arg(*member));
             }
             auto *w = loadedWith<frmStudentDetails>(t, zoe);
             w->cmdEdit_Click();
             w->setFieldText(5, QStringLiteral("2 New St"));
             return Setup{w,
                          QStringLiteral("UPDATE Students SET Address = '9 Own St' WHERE "
                                         "StudentID = %1")
                              .arg(max),
                          QStringLiteral("Address of Max Brown was changed on another "
                                         "workstation to \"9 Own St\"."),
                          QStringLiteral("SELECT Address FROM Students WHERE StudentID = %1")
                              .arg(max),
                          QStringLiteral("9 Own St"), QStringLiteral("2 New St")};
         }},
    };
    for (const auto &c : cases) {
        // The whole situation is built anew for each answer, since a Yes has already written the
        // row that the other answer needs unchanged.
        for (const int answer : {ui::vbNo, ui::vbYes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == ui::vbYes ? ", Yes" : ", No"));
            script.reset();
            script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
            const Setup s = c.make(*this);
            execElsewhere(s.elsewhere);
            // Boxes shown while the case was set up, such as the question about loading a family's
            // contact details, come before this index and are not counted.
            const int before = int(script->shown().size());
            script->answer(answer);
            // Called by name because the window is held as a plain ui::Form here. If the slot were
            // not found nothing would be saved and nothing asked, and the count below would catch
            // it.
            QMetaObject::invokeMethod(s.window, "cmdSave_Click");
            flush();
            QStringList asked;
            for (qsizetype i = before; i < script->shown().size(); ++i)
                if (script->shown()[i].title == QLatin1String("Changed on Another Workstation"))
                    asked << script->shown()[i].text;
            // Has to stop the test when it fails, as the next line takes the first element of the
            // list.
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked.first().contains(s.line)) << asked.first().toStdString();
            EXPECT_EQ(value(s.check).toString(), answer == ui::vbYes ? s.ours : s.theirs);
            closeAll();
        }
    }
}

// A birth date that is no date ("31/02/2019") typed with another box: every way of saving
// (Save, and Yes to the question of the close box, of a sign-out, of the desktop ending the
// session) refuses it with the box's own words, writes nothing and keeps the typing.
TEST_F(ElsewhereTest, ADateThatIsNoDateIsRefusedByEveryWayOfSaving)
{
    using T = ElsewhereTest;
    const struct
    {
        const char *window;
        // Returns the person's StudentID with the window, whatever key the window itself is opened
        // by, because the stored row is compared in Students for all three.
        std::function<std::pair<qint32, ui::Form *>(T &)> show; // the person's StudentID
        std::function<QString(ui::Form *, int)> field;
        std::function<void(ui::Form *, int, const QString &)> type;
    } windows[] = {
        {"frmStudentDetails",
         [](T &t) -> std::pair<qint32, ui::Form *> {
             const qint32 ann = t.addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
             t.exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2015-03-15# WHERE "
                                   "StudentID = %1")
                        .arg(ann));
             auto *w = loadedWith<frmStudentDetails>(t, ann);
             w->cmdEdit_Click();
             return {ann, w};
         },
         [](ui::Form *w, int i) { return static_cast<frmStudentDetails *>(w)->fieldText(i); },
         [](ui::Form *w, int i, const QString &text) {
             static_cast<frmStudentDetails *>(w)->setFieldText(i, text);
         }},
        {"frmEmpDetails",
         [](T &t) -> std::pair<qint32, ui::Form *> {
             const qint32 ivy = t.addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
             // The employee is opened by InstructorID, but the birth date lies in the person's row
             // of Students, so that key is looked up and returned.
             const qint32 person =
                 t.value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1")
                             .arg(ivy))
                     .toInt();
             t.exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2015-03-15# WHERE "
                                   "StudentID = %1")
                        .arg(person));
             auto *w = ui::Forms::create<frmEmpDetails>();
             w->LoadUp(ivy, QStringLiteral("Edit"), QString());
             w->showForm();
             w->cmdEdit_Click();
             return {person, w};
         },
         [](ui::Form *w, int i) { return static_cast<frmEmpDetails *>(w)->fieldText(i); },
         [](ui::Form *w, int i, const QString &text) {
             // Writes into the box itself rather than through setFieldText, which the other two
             // windows use here. The index means the same in both: 3 is the birth date and 5 the
             // other box typed.
             ui::setBoxText(static_cast<frmEmpDetails *>(w)->txtField[i], text);
         }},
        {"frmFamDetails",
         [](T &t) -> std::pair<qint32, ui::Form *> {
             const qint32 brown = imodStudents::CreateFamily(
                 QStringLiteral("Amy"), QStringLiteral("Brown"), QStringLiteral("Amy Brown"));
             t.exec(QStringLiteral("UPDATE Students SET [Date of Birth] = #2015-03-15# WHERE "
                                   "StudentID = %1")
                        .arg(brown));
             auto *w = loadedWith<frmFamDetails>(t, brown);
             w->cmdEdit_Click();
             return {brown, w};
         },
         [](ui::Form *w, int i) { return static_cast<frmFamDetails *>(w)->fieldText(i); },
         [](ui::Form *w, int i, const QString &text) {
             static_cast<frmFamDetails *>(w)->setFieldText(i, text);
         }},
    };
    // The ways of saving: the Save button, or the reason a window is closed for.
    const std::optional<ui::CloseReason> ways[] = {std::nullopt, ui::CloseReason::ControlMenu,
                                                   ui::CloseReason::MdiForm,
                                                   ui::CloseReason::AppWindows};
    for (const auto &c : windows) {
        for (const auto &way : ways) {
            // The number in the trace is the close reason, with -1 standing for the Save button,
            // which has none.
            SCOPED_TRACE(std::string(c.window) + ", way " +
                         std::to_string(way ? int(*way) : -1));
            script.reset();
            script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
            auto [person, w] = c.show(*this);
            const QString row = QStringLiteral("SELECT * FROM Students WHERE StudentID = %1")
                                    .arg(person);
            const QMap<QString, QString> before = storedRow(row);
            // The second box is perfectly valid and is there to show that the save is all or
            // nothing: if the bad date were merely skipped, this text would reach the file and the
            // comparison below would fail.
            c.type(w, 5, QStringLiteral("Typed"));
            c.type(w, 3, QStringLiteral("31/02/2019"));
            if (way) {
                // The Yes answers the question whether to save. The save then fails on the date,
                // so unload has to return false: closing anyway would throw away what was typed.
                script->answer(ui::vbYes); // save the changes
                EXPECT_FALSE(w->unload(*way)) << "the window stays";
            } else {
                QMetaObject::invokeMethod(w, "cmdSave_Click");
            }
            flush();
            // The birth date was stored as 15 March 2015 beforehand, so a save that turned the
            // unreadable date into Null would show here as well as one that stored the other box.
            EXPECT_EQ(storedRow(row), before);
            EXPECT_EQ(c.field(w, 3), QStringLiteral("31/02/2019"));
            EXPECT_EQ(c.field(w, 5), QStringLiteral("Typed"));
            bool told = false;
            for (const ui::ShownDialog &box : script->shown())
                told = told || box.text.startsWith(QStringLiteral(
                                   "The date you entered is not in a correct date format"));
            EXPECT_TRUE(told);
            // The window still holds unsaved typing at this point, so it refuses the first unload
            // and is closed by the No that closeAll gives.
            closeAll();
        }
    }
}

// A date or amount column holding a text (a file written by another program): its box shows
// nothing or refuses it, and a save that typed another box, whatever it tells, leaves the
// text as stored, never Null.
TEST_F(ElsewhereTest, AStoredTextItsColumnShouldNotHoldStaysThroughASaveOfAnotherBox)
{
    const struct
    {
        // The column is written without brackets here, because the statements below add them and
        // the comparison with the typed column uses the bare name.
        const char *table, *column, *text;
    } texts[] = {
        {"Students", "Date of Birth", "soon"}, {"QualRec", "Expires", "soon"},
        {"Discounts", "Amount", "n/a"},        {"ChargeDate", "Amount", "n/a"},
        {"WaterTesting", "pH", "n/a"},          {"Programs", "DefaultCost", "n/a"},
        {"Classes", "Cost", "abc"},
    };
    QStringList faults;
    for (const Case &c : everyWindow()) {
        if (!c.type)
            continue;
        for (const auto &t : texts) {
            // A column typed is the user's to write.
            if (QLatin1String(t.table) != QLatin1String(c.table) ||
                (c.typedColumn && bare(c.typedColumn) == QLatin1String(t.column)))
                continue;
            const QString where = QStringLiteral("%1 %2, %3 holding \"%4\"")
                                      .arg(QLatin1String(c.window), QLatin1String(c.action),
                                           QLatin1String(t.column), QLatin1String(t.text));
            SCOPED_TRACE(where.toStdString());
            script.reset();
            script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
            const QString key = c.make(*this);
            const QString keyed = QStringLiteral("%1 = %2").arg(QLatin1String(c.keyColumn), key);
            // Written directly into SQLite, as the program's own SQL would not put a text into a
            // date or number column. It happens before the window opens, so the window has to load
            // the row with the odd value in it.
            runSqlite(QStringLiteral("UPDATE [%1] SET [%2] = '%3' WHERE %4")
                          .arg(QLatin1String(t.table), QLatin1String(t.column),
                               QLatin1String(t.text), keyed)
                          .toUtf8());
            ui::Form *w = c.show(*this, key.toInt());
            // No answer is queued, so a question or refusal during the save is cancelled. Whether
            // the typed value was saved is not checked; what counts is the stored text, and that
            // is read even if the window did not open.
            if (w) {
                c.type(w);
                c.act(*this, w);
                flush();
            }
            // As SQLite holds it: the program's reads show such a text as Null.
            QString now = QStringLiteral("<null>");
            sqlite3_stmt *read = nullptr;
            const QByteArray sql = QStringLiteral("SELECT [%1] FROM [%2] WHERE %3")
                                       .arg(QLatin1String(t.column), QLatin1String(t.table), keyed)
                                       .toUtf8();
            // The conditions are tried in order, and the first that fails leaves the marker for
            // Null in place, which is then reported. The type is asked before the text is fetched,
            // because fetching may convert the value. The text is copied at once, since SQLite's
            // pointer is valid only until the statement is finalised.
            if (sqlite3_prepare_v2(Global::DbConnection().handle(), sql.constData(), -1, &read,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(read) == SQLITE_ROW && sqlite3_column_type(read, 0) != SQLITE_NULL)
                now = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
            // Runs on each path, also when preparing failed: SQLite accepts a null statement here
            // and does nothing. An unfinished statement left open could hold a lock on the table
            // for the clean-up below.
            sqlite3_finalize(read);
            if (now != QLatin1String(t.text))
                faults << where + QStringLiteral(": it holds \"") + now + QLatin1Char('"');
            closeAll();
            // The row is removed before the next text is tried, so that entries chosen by name,
            // such as Sibling, are found once and the next run starts with a row of its own.
            exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(c.table), keyed));
        }
    }
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}
