#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "classes/addbooking/addbooking.h"
#include "classes/addbooking/frmaddbooking.h"
#include "classes/addbooking/register.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Stands in for the pre-enrolment window (its grid "grd") and the student record.
class AddBookingStandIn : public ui::Form
{
    Q_OBJECT
public:
    // The grid is a child of the form and is deleted with it. It starts with seven columns and one
    // row, the heading, so the first entry added lands in row 1.
    explicit AddBookingStandIn(const QString &name) : grd(new ui::FlexGrid(this))
    {
        setObjectName(name);
        setMdiChild(false);
        grd->setObjectName(QStringLiteral("grd"));
        grd->setCols(7);
        grd->setRows(1);
    }
    // Q_INVOKABLE makes the method callable by name through the meta-object. Whether a caller was
    // passed goes into the recorded text, so a call without one would not match.
    Q_INVOKABLE void LoadUp(qint32 student, QObject *caller, const QString &)
    {
        calls << QStringLiteral("student %1%2").arg(student).arg(caller ? " from caller" : "");
    }
    ui::FlexGrid *grd;
    QStringList calls;
};

// The authorisation window.
class AddBookingPasswordStandIn : public ui::Form
{
    Q_OBJECT
public:
    AddBookingPasswordStandIn() { setObjectName(QStringLiteral("frmPassword")); setMdiChild(false); }
    // Mode and extra text are joined with a bar, so an empty extra shows as a trailing "|".
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("authorise %1|%2").arg(mode, extra);
    }
    QStringList calls;
};

// Holds a program, a class with two run days a week, and two students whose order depends on the
// name used: "Adams, Bob" comes first by last name, "Ann Lee" by first name. The booking window is
// shared while it stays loaded, so a test that needs a fresh one has to close it first.
class AddBookingTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
        Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultStatus),
                                             QStringLiteral("Confirmed"));
        Global::LoadCurrentUserRights();
        classes::RegisterAddBookingWindow();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Summer")); // 10 sessions from Mon 2 Feb 2026
        cls = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
        ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Adams"));
        exec(QStringLiteral("UPDATE Students SET Special = 'N', Inactive = 0"));
    }
    void TearDown() override
    {
        for (const char *name : {"frmAddBooking", "frmPassword", "frmStudentDetails"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        for (const char *op : {"New Booking", "New Catch Up", "New Wait List"})
            useraccess::UnregisterAuthorisedOperation(QString::fromLatin1(op));
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
        TimetableTest::TearDown();
    }
    // Mode 1 books into the class, 2 a catch-up session, 3 a waiting place and 4 a pre-enrolment.
    // Modes 1 to 3 take a class, from which the window finds the program, so programId may be 0;
    // mode 4 takes a program and class 0. An empty user means the signed-in one. While the window
    // is loaded, a further call gets the same window and loads it anew.
    frmAddBooking *show(int mode, qint32 classId, qint32 programId = 0,
                        const QString &user = QString(), QObject *preEnrol = nullptr)
    {
        auto *w = qobject_cast<frmAddBooking *>(ui::LoadWindowByName(QStringLiteral("frmAddBooking")));
        w->showForm();
        w->LoadUp(mode, classId, programId, user, preEnrol);
        return w;
    }
    // The registered factory returns this same object each time, so the calls and grid rows made
    // by the booking window can be read through the pointer returned here.
    AddBookingStandIn *standIn(const QString &name)
    {
        auto *s = new AddBookingStandIn(name);
        s->load();
        ui::RegisterWindow(name, [s]() -> ui::Form * { return s; });
        return s;
    }
    // Builds the text of a list entry, for example "Lee, Ann (SID#1)" for student 1. The parts are
    // joined with + and not arg(), so a percent sign in a name is left alone.
    static QString entry(const QString &text, qint32 id)
    {
        return text + QStringLiteral(" (SID#") + QString::number(id) + QLatin1Char(')');
    }
    qint32 program = 0, cls = 0, ann = 0, bob = 0;
};

TEST_F(AddBookingTest, EachModeSetsItsCaptionsFrameAndListHeight)
{
    // The frame serves modes 2 and 4, holding a session box or a preferences box, and the list is
    // shorter there: 2520 twips instead of 3495, which at 15 twips a pixel (96 dpi) is 168 pixels
    // instead of 233.
    const struct
    {
        int mode;
        const char *title;
        const char *frameHeading; // "": frame hidden
        bool waiting;
        int listTwips;
    } modes[] = {
        {1, "Add Student to Class", "", false, 3495},
        {2, "Add Student for Catch-Up", "Session for Catch Up", false, 2520},
        {3, "Add Student to Waiting List", "", true, 3495},
        {4, "Pre-Enrol Student", "Preferences", false, 2520},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        frmAddBooking *w = show(m.mode, m.mode == 4 ? 0 : cls, m.mode == 4 ? program : 0);
        EXPECT_EQ(w->Label2->text(), QString::fromLatin1(m.title));
        EXPECT_EQ(w->caption(), QString::fromLatin1(m.title));
        const bool framed = *m.frameHeading != 0;
        EXPECT_EQ(w->fraSession->isVisible(), framed);
        if (framed) {
            EXPECT_EQ(w->Label5->text(), QString::fromLatin1(m.frameHeading));
            EXPECT_EQ(w->txtSession->isVisible(), m.mode == 2);
            EXPECT_EQ(w->txtPreferences->isVisible(), m.mode == 4);
        }
        EXPECT_EQ(w->chkWaiting->isChecked(), m.waiting);
        EXPECT_EQ(w->chkWaiting->isVisible(), m.waiting);
        EXPECT_EQ(w->cbo->listWidget()->height(), ui::twipsToPixels(m.listTwips));
        // Modes 1 to 3 were given program 0, so there the number has to come from the class.
        EXPECT_EQ(w->programId(), program);
        EXPECT_EQ(w->bookingUser(), QStringLiteral("i"));
        if (m.mode == 2) {
            QCoreApplication::processEvents(); // the layout takes the list's new height
            ovix::test::saveScreenshot(w, QStringLiteral("frmAddBooking"));
        }
    }
    EXPECT_EQ(ui::Forms::count(), 1) << "one shared window";

    // A second request keeps the list and the typed text; the last class wins.
    frmAddBooking *w = show(2, cls);
    w->txtSession->setText(QStringLiteral("3"));
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    frmAddBooking *again = show(2, other, 0, QStringLiteral("KIM"));
    EXPECT_EQ(again, w);
    EXPECT_EQ(w->txtSession->text(), QStringLiteral("3"));
    EXPECT_EQ(w->classId(), other);
    EXPECT_EQ(w->bookingUser(), QStringLiteral("KIM"));
    // There are two students and two entries: loading again must not append them a second time.
    EXPECT_EQ(w->cbo->count(), 2);
}

TEST_F(AddBookingTest, TheListShowsEitherNameOrderAndBooksLastNameFirst)
{
    frmAddBooking *w = show(1, cls);
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("2 students on file"));
    EXPECT_EQ(w->cbo->list(0), entry(QStringLiteral("Adams, Bob"), bob));
    EXPECT_EQ(w->cbo->list(1), entry(QStringLiteral("Lee, Ann"), ann));
    w->optFL->click();
    EXPECT_EQ(w->cbo->list(0), entry(QStringLiteral("Ann Lee"), ann));
    EXPECT_EQ(w->cbo->list(1), entry(QStringLiteral("Bob Adams"), bob));

    // A past no-show makes the engine ask, naming the student as passed on.
    const qint32 old = addClass(program, QStringLiteral("Level 9"));
    addBooking(old, ann, QStringLiteral("No Show"));
    w->cbo->setText(entry(QStringLiteral("Ann Lee"), ann));
    ui::DialogScript answers;
    answers.answer(ui::vbNo);
    w->cmdNext->click();
    ASSERT_EQ(answers.shown().size(), 1);
    // The list is in first-name order by now, yet the question says "Lee, Ann": the entry is
    // turned back to last name first before it is passed on.
    EXPECT_TRUE(answers.shown()[0].text.startsWith(
        QStringLiteral("This student [") + entry(QStringLiteral("Lee, Ann"), ann) + ']'))
        << answers.shown()[0].text.toStdString();
    EXPECT_TRUE(w->isLoaded()) << "a booking refused keeps the window";
    EXPECT_EQ(w->cbo->text(), entry(QStringLiteral("Ann Lee"), ann));

    // Text that begins no entry does nothing.
    w->cbo->setText(QStringLiteral("Anne"));
    w->cmdNext->click();
    EXPECT_EQ(answers.shown().size(), 1);
}

TEST_F(AddBookingTest, FinishBooksForTheBookingUserAndClosesTheWindow)
{
    frmAddBooking *w = show(1, cls, 0, QStringLiteral("KIM"));
    w->cbo->setText(entry(QStringLiteral("Adams, Bob"), bob));
    // Closing may delete the window, and a QPointer turns null when that happens. The check below
    // therefore accepts a deleted window as well as an unloaded one.
    QPointer<frmAddBooking> alive = w;
    {
        // Record mode collects message boxes without an answer queued beforehand, and the block
        // limits it to this one click.
        ui::DialogScript answers(ui::DialogScript::Mode::Record);
        w->cmdNext->click();
    }
    flush();
    EXPECT_TRUE(alive.isNull() || !alive->isLoaded());
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Bookings WHERE StudentID = %1").arg(bob)).toString(),
              QStringLiteral("Confirmed"));
    // "KIM" was passed to LoadUp while "i" is signed in, and the booking has to carry the name
    // passed.
    EXPECT_EQ(value(QStringLiteral("SELECT EnrolledByUserID FROM Bookings WHERE StudentID = %1").arg(bob))
                  .toString(),
              QStringLiteral("KIM"));

    // The waiting-list mode books a waiting place for the signed-in user.
    w = show(3, cls);
    w->cbo->setText(entry(QStringLiteral("Lee, Ann"), ann));
    {
        ui::DialogScript answers(ui::DialogScript::Mode::Record);
        w->cmdNext->click();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Bookings WHERE StudentID = %1").arg(ann)).toString(),
              QStringLiteral("Waiting"));
}

// The last place of a class, offered when the window opened, is taken on another
// workstation before Finish: the booking is refused by name and the class is not
// over-filled. A class already full when the window opened (the caller asked about
// over-filling it) is booked as asked.
TEST_F(AddBookingTest, ALastPlaceTakenElsewhereIsRefusedAndTheClassNotOverFilled)
{
    // With one place and no bookings, the class still has room when the window opens.
    exec(QStringLiteral("UPDATE Classes SET [Max] = 1 WHERE ClassID = %1").arg(cls));
    const QString bobEntry = entry(QStringLiteral("Adams, Bob"), bob);
    const QString bobBookings =
        QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(bob);

    frmAddBooking *w = show(1, cls);
    w->cbo->setText(bobEntry);
    // The insert has to come after show(). Done earlier, the window would open on a full class and
    // book as asked, which is the second half of this test.
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                                 "SessionNo) VALUES (%1, %2, 0, 'Confirmed', 0)")
                      .arg(ann)
                      .arg(cls));
    script->answer(ui::vbOK);
    w->cmdNext->click();
    flush();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Full Class"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The last place in this class was taken on another workstation, so ") +
                  bobEntry + QStringLiteral(" was not booked into it. The class is now full."));
    EXPECT_EQ(count(bobBookings), 0);
    // The refused booking must not leave a payment behind either.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
    EXPECT_TRUE(w->isLoaded());

    // Opened again on the full class, as after the over-fill question: booked.
    w = show(1, cls);
    w->cbo->setText(bobEntry);
    w->cmdNext->click();
    flush();
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(count(bobBookings + QStringLiteral(" AND Status = 'Confirmed'")), 1);
}

TEST_F(AddBookingTest, ATypedNameTheListMarksIsBookedByFinishOrEnter)
{
    // Small letters match too: "lee" leads to "Lee, Ann" and "ad" to "Adams, Bob". "Leo" fits an
    // entry up to "Le" and none from the third letter on, so the earlier match must not be booked.
    const struct
    {
        const char *typed;
        bool enter;     // else Finish
        qint32 *booked; // nullptr: nothing booked, the window stays
    } cases[] = {
        {"lee", false, &ann},
        {"ad", true, &bob},
        {"Leo", false, nullptr},
        {"Leo", true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        exec(QStringLiteral("DELETE FROM Bookings"));
        frmAddBooking *w = show(1, cls);
        // Being the default button is what lets Enter in the edit line act as Finish.
        EXPECT_TRUE(w->cmdNext->isDefault());
        // Keys are sent one at a time, unlike setText, so the list can follow the typing.
        QTest::keyClicks(w->cbo->lineEdit(), QString::fromLatin1(c.typed));
        QPointer<frmAddBooking> alive = w;
        {
            ui::DialogScript answers(ui::DialogScript::Mode::Record);
            if (c.enter)
                QTest::keyClick(w->cbo->lineEdit(), Qt::Key_Return);
            else
                w->cmdNext->click();
        }
        flush();
        const QVariant booked = value(QStringLiteral("SELECT StudentID FROM Bookings"));
        if (!c.booked) {
            EXPECT_TRUE(booked.isNull());
            ASSERT_FALSE(alive.isNull());
            EXPECT_TRUE(alive->isLoaded());
            // A loaded window keeps its typed text on the next show(), so "Leo" would be left in
            // the box when the next case starts typing.
            alive->unload(ui::CloseReason::Code);
            flush();
            continue;
        }
        EXPECT_EQ(booked.toInt(), *c.booked);
        EXPECT_TRUE(alive.isNull() || !alive->isLoaded());
    }
}

TEST_F(AddBookingTest, TheStudentOfTheEntryIsBookedWhateverHisNameHolds)
{
    // Cy's first name holds Bob's number: Finish books Cy, Edit opens Cy's record.
    const QString first = QStringLiteral("Cy (SID#%1) <b>&amp;").arg(bob);
    // With Bob as 2 and Cy as 3, the entry contains (SID#2) inside the name and (SID#3) at its
    // end. Taking the first number found would book Bob.
    const qint32 cy = addStudent(first, QStringLiteral("Lee"));
    // SetUp ran this update before Cy existed, so it is repeated to give him the same values.
    exec(QStringLiteral("UPDATE Students SET Special = 'N', Inactive = 0"));
    AddBookingStandIn *record = standIn(QStringLiteral("frmStudentDetails"));
    frmAddBooking *w = show(1, cls);
    w->cbo->setText(entry(QStringLiteral("Lee, ") + first, cy));
    ASSERT_GE(w->cbo->listIndex(), 0);
    w->cmdEdit->click();
    EXPECT_EQ(record->calls, QStringList{QStringLiteral("student %1 from caller").arg(cy)});
    {
        ui::DialogScript answers(ui::DialogScript::Mode::Record);
        w->cmdNext->click();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(cy)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1").arg(bob)), 0);
}

TEST_F(AddBookingTest, CatchUpSessionsAreCheckedBeforeBooking)
{
    const QString notEntered = QStringLiteral("You have not entered a session number or the session "
                                              "you entered was invalid. Please check the session "
                                              "and try again.");
    const QString invalid = QStringLiteral("The session number you entered is invalid.");
    // The program has 10 sessions, so 11 is the first number too big. Empty and non-numeric text
    // count as not entered, 0 and -1 as invalid. A fraction is rounded: 2.6 books session 3.
    const struct
    {
        const char *typed;
        const char *title; // "": booked
        QString text;
        int booked;
    } cases[] = {
        {"0", "Oops!", invalid, 0},
        {"", "Oops!", notEntered, 0},
        {"abc", "Oops!", notEntered, 0},
        {"11", "Number Too Big",
         QStringLiteral("There are less than 11 sessions in this program. Please check the number "
                        "you entered and try again."),
         0},
        {"-1", "Oops!", invalid, 0},
        {"2.6", "", QString(), 3},
    };
    // The booked case has to come last, because the refused ones expect the whole Bookings table
    // to be empty. A refusal keeps the window, so its text is set anew each time.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        frmAddBooking *w = show(2, cls);
        w->cbo->setText(entry(QStringLiteral("Lee, Ann"), ann));
        w->txtSession->setText(QString::fromLatin1(c.typed));
        ui::DialogScript answers(ui::DialogScript::Mode::Record);
        w->cmdNext->click();
        if (*c.title) {
            ASSERT_EQ(answers.shown().size(), 1);
            EXPECT_EQ(answers.shown()[0].title, QString::fromLatin1(c.title));
            EXPECT_EQ(answers.shown()[0].text, c.text);
            EXPECT_EQ(answers.shown()[0].icon, ui::vbExclamation);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 0);
        } else {
            EXPECT_EQ(value(QStringLiteral("SELECT SessionNo FROM Bookings WHERE StudentID = %1")
                                .arg(ann))
                          .toInt(),
                      c.booked);
            EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Bookings WHERE StudentID = %1")
                                .arg(ann))
                          .toString(),
                      QStringLiteral("Catch Up"));
        }
    }
}

TEST_F(AddBookingTest, SessionPreviewCountsEveryRunDay)
{
    frmAddBooking *w = show(2, cls); // Mon/Wed: 20 sessions in 10 weeks
    // The class runs on Mondays and Wednesdays from Monday 2 February. Session 2 is two days
    // later; session 20 is the Wednesday of week ten, 9 weeks and 2 days after the start, which is
    // 8 April. The last number is larger than a 32-bit integer can hold and must show as invalid
    // instead of wrapping round to some other session.
    const struct
    {
        const char *typed;
        const char *shown;
    } cases[] = {{"abc", ""},
                 {"0", "Invalid Session"},
                 {"1", "Date: 02/02/2026"},
                 {"2", "Date: 04/02/2026"},
                 {"20", "Date: 08/04/2026"},
                 {"21", "Invalid Session"},
                 {"99999999999", "Invalid Session"}};
    for (const auto &c : cases) {
        w->txtSession->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(w->lblDate->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(AddBookingTest, PreEnrolmentKeepsThePreferencesAsTypedAndFillsTheCallersGrid)
{
    AddBookingStandIn *preEnrol = standIn(QStringLiteral("frmPreEnrol"));
    exec(QStringLiteral("INSERT INTO Levels (Description, Inactive) VALUES ('Seahorse', 0)"));
    const qint32 level = value(QStringLiteral("SELECT Max(LevelID) FROM Levels")).toInt();
    // Bob alone gets an assessment in state 2. With PassLevel 1 it is listed as "Achieved",
    // whereas Ann's last three columns hold "-".
    exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], InstructorID, LevelID, PassLevel, "
                        "Processed, ClassID) VALUES (%1, #2026-03-01#, 1, %2, 1, 2, 0)")
             .arg(bob)
             .arg(level));
    // These characters delimit text and dates in SQL or mark up text, and have to reach both the
    // table and the grid unchanged.
    const QString preferences = QStringLiteral("Tue \"early\"; Ann's #1 <b>pick</b>");
    for (qint32 student : {ann, bob}) {
        frmAddBooking *w = show(4, 0, program, QString(), preEnrol);
        w->cbo->setText(student == ann ? entry(QStringLiteral("Lee, Ann"), ann)
                                       : entry(QStringLiteral("Adams, Bob"), bob));
        w->txtPreferences->setText(preferences);
        QPointer<frmAddBooking> alive = w;
        w->cmdNext->click();
        flush();
        EXPECT_TRUE(alive.isNull() || !alive->isLoaded());
    }
    EXPECT_EQ(value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE StudentID = %1").arg(ann))
                  .toString(),
              preferences);
    EXPECT_EQ(value(QStringLiteral("SELECT ProgramID FROM PreEnrol WHERE StudentID = %1").arg(ann)).toInt(),
              program);
    ASSERT_EQ(preEnrol->grd->rows(), 3);
    QStringList first, second;
    for (int c = 0; c < 7; ++c) {
        first << preEnrol->grd->textMatrix(1, c);
        second << preEnrol->grd->textMatrix(2, c);
    }
    EXPECT_EQ(first, (QStringList{"1", QString::number(ann), "Ann Lee", preferences, "-", "-", "-"}));
    EXPECT_EQ(second.mid(0, 4), (QStringList{"2", QString::number(bob), "Bob Adams", preferences}));
    EXPECT_EQ(second.mid(5), (QStringList{"Seahorse", "Achieved"}));
    // Column 4 is checked apart from the others: it only has to be filled with something other
    // than the dash.
    EXPECT_NE(second[4], QStringLiteral("-"));
}

// The preferences box takes no more than the column holds, so what is typed is what is
// stored; the student put on the list meanwhile at another workstation is told by name,
// the window stays and the list gets no row.
TEST_F(AddBookingTest, PreEnrolmentStoresWhatTheListShowsOrSaysWhyNot)
{
    AddBookingStandIn *preEnrol = standIn(QStringLiteral("frmPreEnrol"));
    frmAddBooking *w = show(4, 0, program, QString(), preEnrol);
    w->cbo->setText(entry(QStringLiteral("Lee, Ann"), ann));
    // setText respects the box's maximum length, so the 300 letters are cut to 255 before saving,
    // and table and grid agree.
    w->txtPreferences->setText(QString(300, QLatin1Char('p')));
    w->cmdNext->click();
    flush();
    const QString stored =
        value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE StudentID = %1").arg(ann))
            .toString();
    EXPECT_EQ(stored, QString(255, QLatin1Char('p')));
    ASSERT_EQ(preEnrol->grd->rows(), 2);
    EXPECT_EQ(preEnrol->grd->textMatrix(1, 3), stored);

    w = show(4, 0, program, QString(), preEnrol);
    w->cbo->setText(entry(QStringLiteral("Adams, Bob"), bob));
    w->txtPreferences->setText(QStringLiteral("mornings"));
    // Bob goes on the list after the window was filled, so his entry is still offered and the
    // duplicate comes to light at Finish.
    execElsewhere(
        QStringLiteral(
            "INSERT INTO PreEnrol (StudentID, ProgramID, Preferences) VALUES (%1, %2, 'x')")
            .arg(bob)
            .arg(program));
    script->answer(ui::vbOK);
    w->cmdNext->click();
    flush();
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The student \"") + entry(QStringLiteral("Adams, Bob"), bob) +
                  QStringLiteral("\" is on this program's pre-enrolment list already (put there "
                                 "since the list was filled), so nothing was saved."));
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(preEnrol->grd->rows(), 2);
    // The 'x' from the other workstation has to survive; "mornings" must not replace it.
    EXPECT_EQ(value(QStringLiteral("SELECT Preferences FROM PreEnrol WHERE StudentID = %1").arg(bob))
                  .toString(),
              QStringLiteral("x"));
}

// A student deleted on another workstation after the list was filled is refused by name:
// no entry without a name is stored or listed, and the window stays.
TEST_F(AddBookingTest, PreEnrolmentOfAStudentDeletedMeanwhileIsRefusedByName)
{
    AddBookingStandIn *preEnrol = standIn(QStringLiteral("frmPreEnrol"));
    frmAddBooking *w = show(4, 0, program, QString(), preEnrol);
    const QString chosen = entry(QStringLiteral("Lee, Ann"), ann);
    w->cbo->setText(chosen);
    w->txtPreferences->setText(QStringLiteral("mornings"));
    // The list was filled by show() and still holds Ann, so the choice looks valid on screen and
    // Finish has to find out that her record is gone.
    execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(ann));
    script->answer(ui::vbOK);
    w->cmdNext->click();
    flush();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The student \"") + chosen +
                  QStringLiteral("\" is no longer in the file (deleted since the list was "
                                 "filled), so nothing was saved."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM PreEnrol")), 0);
    EXPECT_EQ(preEnrol->grd->rows(), 1);
    EXPECT_TRUE(w->isLoaded());
}

TEST_F(AddBookingTest, StudentButtonsOpenTheRecordOrAskForApproval)
{
    AddBookingStandIn *record = standIn(QStringLiteral("frmStudentDetails"));
    auto *password = new AddBookingPasswordStandIn;
    password->load();
    ui::RegisterWindow(QStringLiteral("frmPassword"), [password]() -> ui::Form * { return password; });
    frmAddBooking *w = show(1, cls);
    w->optFL->click();
    w->cbo->setText(entry(QStringLiteral("Ann Lee"), ann));
    w->cmdEdit->click();
    // The record window is asked for student 0 when a new student is to be added, and for the
    // chosen number when editing.
    w->cmdAddStudent->click();
    EXPECT_EQ(record->calls, (QStringList{QStringLiteral("student %1 from caller").arg(ann),
                                          QStringLiteral("student 0 from caller")}));

    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                        "('clerk', 'Clerk', '', 0)"));
    // The clerk is no administrator and is given no rights here, so both buttons ask for approval
    // instead of opening the record. The rights have to be loaded again after the change of user.
    // The booking window stays open meanwhile, so they must count at the click and not as they
    // were when it opened.
    Global::CurrentUserId = QStringLiteral("clerk");
    Global::LoadCurrentUserRights();
    w->cmdEdit->click();
    w->cmdAddStudent->click();
    EXPECT_EQ(password->calls, (QStringList{QStringLiteral("authorise Edit Student Bkg|"),
                                            QStringLiteral("authorise Add Student Bkg|")}));
}

TEST_F(AddBookingTest, ApprovedRequestsOpenTheWindowForTheApprovingUser)
{
    const struct
    {
        const char *operation;
        int mode;
    } operations[] = {{"New Booking", 1}, {"New Catch Up", 2}, {"New Wait List", 3}};
    for (const auto &o : operations) {
        const useraccess::AuthorisedOperation *op =
            useraccess::FindAuthorisedOperation(QString::fromLatin1(o.operation));
        ASSERT_NE(op, nullptr) << o.operation;
        EXPECT_EQ(op->check, useraccess::PermissionCheck::ByName);
        // The request is filled as an approval would fill it: the class number travels as text in
        // strExtraInfo, and userId is the approver. The window then books for "BOSS" while "i"
        // stays signed in.
        useraccess::AuthorisationRequest request;
        request.strMode = QString::fromLatin1(o.operation);
        request.strExtraInfo = QString::number(cls);
        request.userId = QStringLiteral("BOSS");
        op->action(request);
        // The window opened by the action is fetched by its name. The later operations load the
        // same window again, so mode and user have to be replaced each time.
        auto *w = qobject_cast<frmAddBooking *>(ui::Forms::find(QStringLiteral("frmAddBooking")));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->mode(), o.mode);
        EXPECT_EQ(w->classId(), cls);
        EXPECT_EQ(w->bookingUser(), QStringLiteral("BOSS"));
    }
}

#include "frmaddbooking_test.moc"
