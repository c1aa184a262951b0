#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "access/frmpassword.h"
#include "core/centresettings.h"
#include "core/clock.h"
#include "core/sqlquote.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "reports/money/business/businessweek.h"
#include "reports/money/business/frmbusiness.h"
#include "reports/money/business/register.h"
#include "shell/frmparent.h"
#include "shell/loginuser.h"
#include "support/screenshot.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Today in these tests: Wednesday 10 December 2025.
const QDate Today(2025, 12, 10);

class BusinessTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        core::SetClock([] { return QDateTime(Today, QTime(9, 30)); });
        frmBusiness::setLastProgramId(0);
        businessoverview::RegisterBusinessOverview();
        ui::RegisterWindow(QStringLiteral("frmPassword"),
                           [] { return ui::Forms::shared<frmPassword>(); });
    }
    void TearDown() override
    {
        if (auto *w = ui::Forms::find(QStringLiteral("frmBusiness")))
            w->unload();
        ui::RegisterWindow(QStringLiteral("frmPassword"), {});
        core::SetClock({});
        TimetableTest::TearDown();
    }

    frmBusiness *open()
    {
        auto *w = static_cast<frmBusiness *>(ui::LoadWindowByName(QStringLiteral("frmBusiness")));
        w->showForm();
        return w;
    }
    void close(frmBusiness *w)
    {
        w->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A program of one class of 10 places starting on the day given, 10 sessions.
    qint32 program(const QString &name, const QDate &start, int inactive = 0)
    {
        const qint32 p = addProgram(name, QStringLiteral("Enrolment"), vb::Currency(100), inactive);
        exec(QStringLiteral("UPDATE Programs SET StartDate = #%1# WHERE ProgramID = %2")
                 .arg(start.toString(Qt::ISODate))
                 .arg(p));
        classes[p] = addClass(p);
        return p;
    }
    qint32 enrol(qint32 programId)
    {
        return addBooking(classes.value(programId),
                          addStudent(QStringLiteral("Pupil"), QString::number(++pupils)));
    }
    void setDefaultProgram(const QString &name)
    {
        exec(QStringLiteral("UPDATE CentreInfo SET DefaultProgramName = %1")
                 .arg(Global::SqlText(name)));
        Global::LoadGlobalSettings();
    }
    static void leave(QLineEdit *box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    }
    static QString value(const ui::FlexGrid *grid, int row)
    {
        return row < grid->rows() ? grid->textMatrix(row, 1) : QStringLiteral("(none)");
    }
    static QStringList programs(frmBusiness *w)
    {
        QStringList names;
        for (int i = 0; i < w->cboProgram->count(); ++i)
            names << w->cboProgram->itemText(i);
        return names;
    }
    QMap<qint32, qint32> classes;
    int pupils = 0;
};

} // namespace

TEST(BusinessWeek, DefaultWeeksAndTwoDigitYears)
{
    using businessweek::DefaultWeek;
    // The zero date is a Saturday; a Monday start; a start on today's weekday.
    EXPECT_EQ(DefaultWeek(vb::zeroDate().date(), Today).first, QDate(2025, 12, 6));
    EXPECT_EQ(DefaultWeek(vb::zeroDate().date(), Today).last, QDate(2025, 12, 12));
    EXPECT_EQ(DefaultWeek(QDate(2026, 2, 2), Today).first, QDate(2025, 12, 8));
    EXPECT_EQ(DefaultWeek(QDate(2024, 1, 3), Today).first, Today);

    const struct
    {
        const char *text;
        QDate today, read;
    } cases[] = {
        {"06-Dec-25", Today, QDate(2025, 12, 6)},
        {"29-Dec-30", QDate(2030, 12, 27), QDate(2030, 12, 29)},
        {"02-Jan-00", QDate(2099, 12, 30), QDate(2100, 1, 2)},
        {"06-Dec-1930", Today, QDate(1930, 12, 6)},
        {"6/12/2031", Today, QDate(2031, 12, 6)},
        {"not a date", Today, QDate()},
        {"31-Feb-25", Today, QDate()},
    };
    for (const auto &c : cases) {
        const auto read = businessweek::ReadDate(QString::fromLatin1(c.text), c.today);
        EXPECT_EQ(read.value_or(QDate()), c.read) << c.text;
    }
    // Every day the window writes reads back as itself, whatever the century's year.
    for (QDate day(2025, 1, 1); day < QDate(2075, 1, 1); day = day.addDays(17))
        EXPECT_EQ(businessweek::ReadDate(businessweek::DateText(day), day).value_or(QDate()), day)
            << qPrintable(day.toString(Qt::ISODate));
}

TEST_F(BusinessTest, FirstOpeningAndAReopeningAfterAMondayProgram)
{
    program(QStringLiteral("Summer 2026"), QDate(2026, 2, 2)); // a Monday
    frmBusiness *w = open();
    EXPECT_EQ(w->caption(), QStringLiteral("Business Overview"));
    EXPECT_EQ(w->txtFrom->text(), QStringLiteral("06-Dec-25"));
    EXPECT_EQ(w->txtTo->text(), QStringLiteral("12-Dec-25"));
    QStringList captions;
    for (int i : w->Label7.indexes())
        captions << w->Label7[i]->text();
    EXPECT_EQ(captions, (QStringList{"Date From:", " To:", "Session From:", " To:"}));
    EXPECT_EQ((QStringList{w->Label2->text(), w->lblField->text(), w->Label5->text(),
                           w->Label1->text(), w->cmdShow->text()}),
              (QStringList{"Business Overview", "Select Program:", "Program Summary",
                           "Weekly Summary", "Show"}));
    EXPECT_FALSE(w->cboProgram->isEditable());
    // Twips as whole pixels.
    EXPECT_NEAR(w->grdStats->colWidth(0), 5000, 15);
    EXPECT_NEAR(w->grdStats->colWidth(1), 2500, 15);
    EXPECT_NEAR(w->grdStats2->colWidth(0), 4800, 15);
    EXPECT_NEAR(w->grdStats2->colWidth(1), 2700, 15);
    for (ui::FlexGrid *grid : {w->grdStats, w->grdStats2}) {
        EXPECT_EQ(grid->cols(), 2);
        EXPECT_EQ(grid->fixedRows(), 0);
        EXPECT_EQ(grid->fixedCols(), 0);
    }
    const QColor lightBlue(214, 223, 247);
    for (QLineEdit *box : {w->txtSession, w->txtSessionTo}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), lightBlue);
    }
    for (QLineEdit *box : {w->txtFrom, w->txtTo}) {
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base),
                  QApplication::palette().color(QPalette::Base));
    }
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    EXPECT_FALSE(w->Image2->pixmap().isNull());
    // The dates lie before the program: no session.
    EXPECT_EQ(w->txtSession->text(), QStringLiteral("0"));
    EXPECT_EQ(w->grdStats->rows(), 6);
    EXPECT_EQ(w->grdStats2->rows(), 4);
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("frmBusiness"));

    close(w);
    w = open();
    EXPECT_EQ(w->txtFrom->text(), QStringLiteral("08-Dec-25"));
    EXPECT_EQ(w->txtTo->text(), QStringLiteral("14-Dec-25"));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BusinessTest, SessionsOfTheDatesCountTheProgramsFirstWeekAsOne)
{
    const qint32 p = program(QStringLiteral("Term"), QDate(2025, 12, 8)); // 10 weeks
    const qint32 kim = enrol(p);
    addAttend(kim, 1, QStringLiteral("Attended"));
    addAttend(kim, 2, QStringLiteral("Absent"));
    frmBusiness::setLastProgramId(p);
    frmBusiness *w = open();
    // Monday to Sunday: the Sunday begins the second week.
    EXPECT_EQ(w->txtFrom->text(), QStringLiteral("08-Dec-25"));
    EXPECT_EQ(w->txtSession->text(), QStringLiteral("1"));
    EXPECT_EQ(w->txtSessionTo->text(), QStringLiteral("2"));
    EXPECT_EQ(value(w->grdStats2, 0), QStringLiteral("50.00% (1 students)"));

    const struct
    {
        const char *to;
        const char *session;
    } cases[] = {{"13-Dec-25", "1"}, {"14-Dec-25", "2"}, {"14-Feb-26", "10"},
                 {"15-Feb-26", "0"}, {"07-Dec-25", "1"}, {"06-Dec-25", "0"}};
    for (const auto &c : cases) {
        w->txtTo->setText(QString::fromLatin1(c.to));
        leave(w->txtTo);
        EXPECT_EQ(w->txtSessionTo->text(), QString::fromLatin1(c.session)) << c.to;
    }
    w->txtTo->setText(QStringLiteral("12-Dec-25"));
    w->cmdShow_Click(); // checks the box being edited first
    EXPECT_EQ(w->txtSessionTo->text(), QStringLiteral("1"));
    EXPECT_EQ(value(w->grdStats2, 0), QStringLiteral("100.00% (1 students)"));
    EXPECT_EQ(value(w->grdStats2, 1), QStringLiteral("1 of 1 enrolments (100.00%)"));
    EXPECT_TRUE(script->shown().isEmpty());
}

// Attendance is counted over the program's weeks inside the dates only; dates outside
// every week of it, or written backwards, are told.
TEST_F(BusinessTest, DatesBeforeAfterAroundAndBackwards)
{
    const qint32 p = program(QStringLiteral("Term"), QDate(2025, 12, 8)); // 10 weeks to 14 Feb
    const qint32 kim = enrol(p);
    for (int session = 1; session <= 10; ++session)
        addAttend(kim, session, QStringLiteral("Attended"));
    frmBusiness::setLastProgramId(p);
    frmBusiness *w = open();
    const QString none = QStringLiteral(
        "No week of the program lies between the dates you entered: only the money received is "
        "counted.");
    const QString backwards =
        QStringLiteral("The end date you entered is before the start date. Please try again.");
    const struct
    {
        const char *what, *from, *to;
        const char *records; // the attendance records line; "" for an empty grid
        QString message;     // "" for none
    } cases[] = {
        {"before the program", "01-Nov-25", "06-Dec-25", "-", none},
        {"from before it into its second week", "01-Nov-25", "14-Dec-25",
         "2 of 2 enrolments (100.00%)", ""},
        {"around the whole program", "01-Nov-25", "01-Mar-26", "10 of 10 enrolments (100.00%)",
         ""},
        {"from its ninth week to past its end", "01-Feb-26", "01-Mar-26",
         "2 of 2 enrolments (100.00%)", ""},
        {"after the program", "15-Feb-26", "01-Mar-26", "-", none},
        {"backwards", "14-Dec-25", "08-Dec-25", "", backwards},
        {"its first week", "08-Dec-25", "13-Dec-25", "1 of 1 enrolments (100.00%)", ""},
    };
    for (const auto &c : cases) {
        w->txtFrom->setText(QString::fromLatin1(c.from));
        w->txtTo->setText(QString::fromLatin1(c.to));
        leave(w->txtFrom);
        leave(w->txtTo);
        const auto before = script->shown().size();
        if (!c.message.isEmpty())
            script->answer(ui::vbOK);
        w->cmdShow_Click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(script->shown().size(), before) << c.what;
        } else {
            ASSERT_EQ(script->shown().size(), before + 1) << c.what;
            EXPECT_EQ(script->shown().last().text, c.message) << c.what;
        }
        if (*c.records == 0) {
            EXPECT_EQ(w->grdStats2->rows(), 0) << c.what;
            continue;
        }
        EXPECT_EQ(value(w->grdStats2, 1), QString::fromLatin1(c.records)) << c.what;
        if (QString::fromLatin1(c.records) == QStringLiteral("-")) {
            EXPECT_EQ(value(w->grdStats2, 0), QStringLiteral("-")) << c.what;
        }
    }
}

TEST_F(BusinessTest, DefaultProgramWhenListedAndActive)
{
    const qint32 first = program(QStringLiteral("Autumn"), QDate(2026, 2, 2));
    program(QStringLiteral("Old Term"), QDate(2026, 2, 2), 1);
    const QString odd = QStringLiteral("O'Brien's #1; <b>");
    const qint32 obrien = program(odd, QDate(2026, 2, 2));
    enrol(first);
    for (int i = 0; i < 3; ++i)
        enrol(obrien);

    setDefaultProgram(QStringLiteral("Old Term"));
    frmBusiness *w = open();
    EXPECT_EQ(programs(w), (QStringList{"Autumn", odd}));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("Autumn"));
    EXPECT_EQ(value(w->grdStats, 1), QStringLiteral("1"));
    close(w);

    setDefaultProgram(odd);
    w = open();
    EXPECT_EQ(w->cboProgram->currentText(), odd);
    EXPECT_EQ(frmBusiness::lastProgramId(), obrien);
    EXPECT_EQ(value(w->grdStats, 1), QStringLiteral("3"));
    EXPECT_EQ(w->grdStats->rows(), 6);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BusinessTest, InvalidDatesAreRefusedEachByItsOwnBox)
{
    program(QStringLiteral("Autumn"), QDate(2025, 12, 1));
    frmBusiness *w = open();
    ASSERT_EQ(w->txtSession->text(), QStringLiteral("1")); // Saturday 6 December

    // Typing empties the session box; leaving the box fills it again.
    w->txtFrom->setText(QStringLiteral("08-Dec-25"));
    EXPECT_EQ(w->txtSession->text(), QString());
    EXPECT_EQ(w->txtSessionTo->text(), QStringLiteral("2"));
    leave(w->txtFrom);
    EXPECT_EQ(w->txtSession->text(), QStringLiteral("2"));

    const struct
    {
        QLineEdit *box, *other;
        const char *message;
    } cases[] = {{w->txtTo, w->txtFrom, "The end date you entered is invalid. Please try again."},
                 {w->txtFrom, w->txtTo,
                  "The start date you entered is invalid. Please try again."}};
    for (const auto &c : cases) {
        c.box->setText(QStringLiteral("12-Dex-25"));
        c.other->setText(c.box == w->txtTo ? QStringLiteral("not a date") : QStringLiteral("09-Dec-25"));
        const auto before = script->shown().size();
        script->answer(ui::vbOK);
        leave(c.box);
        ASSERT_EQ(script->shown().size(), before + 1) << c.message;
        EXPECT_EQ(script->shown().last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_EQ(script->shown().last().buttons, ui::vbOKOnly);
    }
    const auto boxes = script->shown().size();
    w->txtFrom->setText(QStringLiteral("01-Dec-25"));
    w->txtTo->setText(QStringLiteral("12-Dec-25"));
    leave(w->txtFrom);
    leave(w->txtTo);
    EXPECT_EQ((QStringList{w->txtSession->text(), w->txtSessionTo->text()}),
              (QStringList{"1", "2"}));
    EXPECT_EQ(script->shown().size(), boxes);
}

TEST_F(BusinessTest, AProgramChangeRefillsBothGridsShowOnlyTheWeekly)
{
    const qint32 autumn = program(QStringLiteral("Autumn"), QDate(2025, 12, 1));
    const qint32 winter = program(QStringLiteral("Winter"), QDate(2025, 12, 1));
    const qint32 kim = enrol(autumn);
    enrol(winter);
    enrol(winter);
    frmBusiness *w = open();
    ASSERT_EQ(w->cboProgram->currentText(), QStringLiteral("Autumn"));
    EXPECT_EQ(value(w->grdStats, 1), QStringLiteral("1"));
    // Saturday 6 December is in the first week, Friday 12 December in the second.
    EXPECT_EQ(value(w->grdStats2, 1), QStringLiteral("0 of 2 enrolments (0.00%)"));

    w->cboProgram->setCurrentIndex(1);
    w->cboProgram_Click();
    EXPECT_EQ(frmBusiness::lastProgramId(), winter);
    EXPECT_EQ(value(w->grdStats, 1), QStringLiteral("2"));
    EXPECT_EQ(value(w->grdStats2, 1), QStringLiteral("0 of 4 enrolments (0.00%)"));

    w->cboProgram->setCurrentIndex(0);
    w->cboProgram_Click();
    addAttend(kim, 2, QStringLiteral("Attended"));
    enrol(autumn);
    w->cmdShow->click();
    EXPECT_EQ(value(w->grdStats, 1), QStringLiteral("1"));
    EXPECT_EQ(value(w->grdStats2, 1), QStringLiteral("1 of 4 enrolments (25.00%)"));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BusinessTest, NoProgramToChoose)
{
    program(QStringLiteral("Old Term"), QDate(2025, 12, 1), 1);
    setDefaultProgram(QStringLiteral("Old Term"));
    frmBusiness *w = open();
    EXPECT_EQ(w->cboProgram->count(), 0);
    w->txtFrom->setText(QStringLiteral("01-Dec-25"));
    leave(w->txtFrom);
    w->cmdShow_Click();
    EXPECT_EQ(w->txtSession->text(), QString());
    EXPECT_EQ(w->grdStats->rows(), 0);
    EXPECT_EQ(w->grdStats2->rows(), 0);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(BusinessTest, AProgramDeletedMeanwhileIsToldAndTheWindowStaysUsable)
{
    const qint32 autumn = program(QStringLiteral("Autumn"), QDate(2025, 12, 1));
    program(QStringLiteral("Winter"), QDate(2025, 12, 1));
    frmBusiness *w = open();
    w->cboProgram->setCurrentIndex(1);
    w->cboProgram_Click();
    execElsewhere(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1").arg(autumn));

    script->answer(ui::vbOK);
    w->cboProgram->setCurrentIndex(0);
    w->cboProgram_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("(Err#"))) << script->shown()[0].text.toStdString();
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_EQ(w->grdStats->rows(), 0);

    w->cboProgram->setCurrentIndex(1);
    w->cboProgram_Click();
    EXPECT_EQ(w->grdStats->rows(), 6);
    EXPECT_EQ(w->grdStats2->rows(), 4);
    EXPECT_EQ(script->shown().size(), 1);
}

TEST_F(BusinessTest, MenuItemAndAuthorisedOperationWithAndWithoutTheFlag)
{
    program(QStringLiteral("Autumn"), QDate(2025, 12, 1));
    shell::InstallAccess(); // the authorisation window opens windows by name
    businessoverview::RegisterBusinessOverview();
    auto *main = ui::Forms::shared<frmParent>();
    main->showForm();
    QAction *item = main->menuAction(QStringLiteral("mnuUtilitiesBusiness"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    auto *w = qobject_cast<frmBusiness *>(ui::Forms::find(QStringLiteral("frmBusiness")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    close(w);

    const auto *op = useraccess::FindAuthorisedOperation(QStringLiteral("Business Overview"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->check, useraccess::PermissionCheck::ByName);
    EXPECT_EQ(op->index, 55);
    useraccess::AuthorisationRequest request;
    request.strMode = QStringLiteral("Business Overview");
    request.userId = QStringLiteral("i");
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    w = qobject_cast<frmBusiness *>(ui::Forms::find(QStringLiteral("frmBusiness")));
    ASSERT_NE(w, nullptr);
    close(w);

    exec(QStringLiteral("UPDATE Users SET BusinessOverview = 0 WHERE UserID = 'i'"));
    item->trigger();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmBusiness")), nullptr);
    auto *password = qobject_cast<frmPassword *>(ui::Forms::find(QStringLiteral("frmPassword")));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->mode(), QStringLiteral("Business Overview"));

    script->answer(ui::vbOK);
    useraccess::RunAuthorisedOperation(request);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmBusiness")), nullptr);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Access Denied"));
    main->unload();
}
