// Every window the menus open, and the records they lead to, as the program registers
// them: what a screen reader can name in them.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "access/permissions.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "shell/frmparent.h"
#include "shell/menus.h"
#include "shell/startupservices.h"
#include "support/screenshot.h"
#include "support/textfit.h"
#include "support/tips.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

namespace {

class MenuWindowsTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        exec(QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES (%1, '1')")
                 .arg(Global::SqlText(shell::WorkstationName())));
        app::RegisterWindows();
        // Boxes a window shows on opening are answered as cancelled, and listed.
        boxes = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
    }
    void TearDown() override
    {
        closeAllButMain();
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
        boxes.reset();
        Global::CurrentUserRights().Clear();
        TimetableTest::TearDown();
    }

    using Visit = std::function<void(const QString &where, ui::Form *window)>;

    // Opens every window the menus open, and the records they lead to (a student's, a new
    // student's, a class with its bookings, adding a student to it, a new family and a new
    // employee), and shows each open window besides the main window to visit, with what
    // opened it.
    // The program and the student are named as given.
    void walkEveryWindow(const Visit &visit, const QString &programName = QStringLiteral("Term 1"),
                         const QString &firstName = QStringLiteral("Ann"))
    {
        const qint32 program = addProgram(programName);
        const qint32 classId = addClass(program);
        const qint32 student = addStudent(firstName, QStringLiteral("Lee"));
        addBooking(classId, student);

        main = ui::Forms::shared<frmParent>();
        main->showForm();
        for (const shell::MenuItem &item : shell::MenuTree()) {
            if (item.action != shell::MenuAction::OpenWindow)
                continue;
            if (!ui::IsWindowRegistered(item.window)) {
                notBuilt << item.window;
                continue;
            }
            QAction *action = main->menuAction(item.control);
            ASSERT_NE(action, nullptr) << qPrintable(item.control);
            action->trigger();
            flush();
            visitOpenWindows(item.control, visit);
            closeAllButMain();
        }

        struct Record
        {
            const char *window;
            const char *member;
            QVariantList args;
        };
        const QVariant none = QVariant::fromValue<QObject *>(nullptr);
        const Record records[] = {
            {"frmStudentDetails", "LoadUp", {student, none, QString()}},
            {"frmStudentDetails", "LoadUp", {0, none, QString()}},
            {"frmViewClass", "LoadOps", {classId, false}},
            {"frmAddBooking", "LoadUp", {1, classId, 0, QString(), none}},
            {"frmFamDetails", "LoadUp", {0, none, QString()}},
            {"frmEmpDetails", "LoadUp", {0, QStringLiteral("Add"), QString()}},
        };
        for (const Record &r : records) {
            ui::Form *f = ui::CreateWindowByName(QString::fromLatin1(r.window));
            ASSERT_NE(f, nullptr) << r.window;
            f->showForm();
            ui::callByName(f, QString::fromLatin1(r.member), r.args);
            flush();
            visitOpenWindows(QString::fromLatin1(r.window), visit);
            closeAllButMain();
        }
        EXPECT_EQ(notBuilt.join(", ").toStdString(), "");
    }
    void visitOpenWindows(const QString &openedBy, const Visit &visit)
    {
        for (ui::Form *f : ui::Forms::all()) {
            if (f == main || !f->isVisible())
                continue;
            seen << f->name();
            visit(openedBy + QStringLiteral(" > ") + f->name(), f);
        }
    }
    void closeAllButMain()
    {
        for (ui::Form *f : ui::Forms::all()) {
            // A window that asks whether to save its changes is told no.
            if (f != main && !f->unload(ui::CloseReason::Code)) {
                boxes->answer(ui::vbNo);
                f->unload(ui::CloseReason::Code);
            }
        }
        flush();
    }

    frmParent *main = nullptr;
    std::unique_ptr<ui::DialogScript> boxes;
    QStringList seen, notBuilt;
};

} // namespace

// A way out of the main window (Logoff, Sign out, Open Data File and Exit all unload it)
// takes the windows standing on their own with it, as the program registers them: the
// change of a payment's method and the pick lists stay for no next user or data file.
TEST_F(MenuWindowsTest, TheMainWindowTakesTheWindowsOnTheirOwnWithIt)
{
    main = ui::Forms::shared<frmParent>();
    main->showForm();
    QList<QPointer<ui::Form>> own;
    for (const char *name : {"frmChangePM", "frmFindStudent", "frmFamily"}) {
        ui::Form *f = ui::LoadWindowByName(QLatin1String(name));
        ASSERT_NE(f, nullptr) << name;
        f->showForm();
        EXPECT_FALSE(f->isMdiChild()) << name;
        own << f;
    }
    flush();
    const auto before = boxes->shown().size();
    EXPECT_TRUE(main->unload(ui::CloseReason::Code));
    flush();
    for (const QPointer<ui::Form> &f : own)
        EXPECT_TRUE(f.isNull());
    EXPECT_EQ(boxes->shown().size(), before);
    main = nullptr;
}

// Every box and button of every window the menus open, and of the records they lead to,
// has a name a screen reader reads out, enabled or locked until Edit; captions show their "&".
TEST_F(MenuWindowsTest, AScreenReaderNamesEveryBoxAndButton)
{
    QStringList unnamed, lostAmpersands;
    walkEveryWindow([&](const QString &where, ui::Form *f) {
        for (const QString &control : ovix::test::UnnamedControls(f))
            unnamed << where + QStringLiteral(": ") + control;
        for (const QString &caption : ovix::test::CaptionsLosingAmpersands(f))
            lostAmpersands << where + QStringLiteral(": ") + caption;
    });

    EXPECT_EQ(unnamed.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(lostAmpersands.join(QLatin1Char('\n')).toStdString(), "");
    // The walk reached the windows where a name is typed to find a person.
    for (const char *window :
         {"frmFindStudent", "frmPayments", "frmAddBooking", "frmStudentDetails", "frmViewClass",
          "frmFindCompany", "frmPromoteStudent"})
        EXPECT_TRUE(seen.contains(QLatin1String(window))) << window;
}

// Every window opens whole in the main window's area: its frame shows all the controls
// it placed, never a bare title bar.
TEST_F(MenuWindowsTest, EveryWindowOpensWholeInTheMainWindowsArea)
{
    QStringList cut;
    walkEveryWindow([&](const QString &where, ui::Form *f) {
        if (f->frame() == f)
            return;
        const QRect controls = f->childrenRect();
        if (f->height() < 10 || f->width() < 50 ||
            (!controls.isEmpty() && (f->width() < controls.right() / 2 ||
                                     f->height() < controls.bottom() / 2)))
            cut << where + QStringLiteral(": %1x%2 showing controls up to %3x%4")
                               .arg(f->width())
                               .arg(f->height())
                               .arg(controls.right())
                               .arg(controls.bottom());
    });
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
    for (const char *window : {"frmPreEnrol", "frmOOE"})
        EXPECT_TRUE(seen.contains(QLatin1String(window))) << window;
}

// Names from the data file holding mark-up show as written in every label of every window:
// none shows them as mark-up.
TEST_F(MenuWindowsTest, NoLabelShowsMarkupFromTheData)
{
    const QString program = QStringLiteral("<i>Term</i> 1");
    const QString first = QStringLiteral("<b>Ann</b>");
    QStringList rich, shown;
    walkEveryWindow(
        [&](const QString &where, ui::Form *f) {
            for (const QLabel *l : f->findChildren<QLabel *>()) {
                const QString text = l->text();
                if ((text.contains(QStringLiteral("<i>Term</i>")) ||
                     text.contains(QStringLiteral("<b>Ann</b>"))))
                    shown << where + QStringLiteral(" ") + l->objectName();
                if ((text.contains(QStringLiteral("<i>Term</i>")) ||
                     text.contains(QStringLiteral("<b>Ann</b>"))) &&
                    l->textFormat() != Qt::PlainText)
                    rich << where + QStringLiteral(" ") + l->objectName() + QStringLiteral(": ") +
                                text;
            }
        },
        program, first);
    EXPECT_EQ(rich.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_FALSE(shown.isEmpty()) << "the walk met a label showing a name";
}

// A name from the data file holding mark-up, a picture among it, shows as written in
// every tip of every window, as the user sees it with the pointer resting on its control, and
// in every box a window shows.
TEST_F(MenuWindowsTest, NoTipOrBoxShowsMarkupFromTheData)
{
    // A picture taken as mark-up stands 300 pixels high, read in or not.
    const QString first = QStringLiteral("<b>Ann</b><img src=x height=300>");
    QStringList rich, shown;
    walkEveryWindow(
        [&](const QString &where, ui::Form *f) {
            for (QWidget *w : f->findChildren<QWidget *>()) {
                if (!w->toolTip().contains(first))
                    continue;
                const QString control = where + QStringLiteral(" ") + w->objectName();
                shown << control;
                const ovix::test::ShownTip tip = ovix::test::TipOf(w);
                if (!tip.shown || tip.text != w->toolTip() || tip.format != Qt::PlainText ||
                    tip.size.height() > 100)
                    rich << control + QStringLiteral(": ") + tip.text;
            }
        },
        QStringLiteral("Term 1"), first);
    EXPECT_EQ(rich.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(shown.contains(QStringLiteral("frmStudentDetails > frmStudentDetails picStudent")))
        << shown.join(QLatin1Char('\n')).toStdString();
    for (const ui::ShownDialog &box : boxes->shown()) {
        if (box.kind == ui::DialogKind::MessageBox || box.kind == ui::DialogKind::InputBox)
            EXPECT_EQ(box.textFormat, Qt::PlainText) << box.text.toStdString();
    }
}

// No line box of any window takes more text than the column it is saved into holds, so a
// user meets the box's limit and never the data file's refusal at the save: every box
// has a limit unless its window marks it as not kept as text (a search, a file, a password,
// a date or amount), and the limit is the window's own where it names one, else the
// column's declared size.
TEST_F(MenuWindowsTest, NoBoxTakesMoreThanItsColumn)
{
    QStringList unlimited;
    QHash<QString, int> limits; // "frmX txtField(1)": the box's limit
    walkEveryWindow([&](const QString &where, ui::Form *f) {
        for (const ovix::test::LineBox &b : ovix::test::LineBoxes(f)) {
            limits.insert(f->name() + QLatin1Char(' ') + b.name, b.maxLength);
            if (!b.notSavedAsText && b.maxLength == QLineEdit().maxLength())
                unlimited << where + QStringLiteral(": ") + b.name;
        }
    });
    EXPECT_EQ(unlimited.join(QLatin1Char('\n')).toStdString(), "");

    const struct
    {
        const char *box;
        const char *table;
        const char *column;
        int ownLimit; // the window's own, smaller than the column; 0: the column's
    } cases[] = {
        {"frmViewClass cboField(1)", "Classes", "Description", 0},
        {"frmAwardLevels txtField(1)", "Levels", "Description", 0},
        {"frmAwardLevels cboField(3)", "Levels", "DurationUnit", 0},
        {"frmClassGroups txtField(1)", "ClassGroups", "Description", 0},
        {"frmPaymentMethods txtField(1)", "BankLink", "PaymentType", 50},
        {"frmDiscounts txtName", "Discounts", "DiscountName", 50},
        {"frmPrograms txtField(1)", "Programs", "Program", 50},
        {"frmUsers txtField(0)", "Users", "UserID", 5},
        {"frmDays txtDayName", "Days", "DayName", 50},
        {"frmStudentDetails txtField(8)", "Students", "Postcode", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        const int size = irecObjectCode::ColumnTextSize(QString::fromLatin1(c.table),
                                                        QString::fromLatin1(c.column));
        ASSERT_GT(size, 0) << c.table << "." << c.column;
        ASSERT_TRUE(limits.contains(QLatin1String(c.box))) << "not reached";
        EXPECT_LE(c.ownLimit, size);
        EXPECT_EQ(limits.value(QLatin1String(c.box)), c.ownLimit > 0 ? c.ownLimit : size);
    }
}

// Every caption of every window the menus open, and of the records they lead to, shows
// whole in the font the program has: no label's, button's, check box's, option button's,
// frame's or tab's text is cut by its control's edge or by a control beside it.
TEST_F(MenuWindowsTest, EveryCaptionShowsWhole)
{
    // The check sees a cut caption of each kind, and none where each has its room.
    {
        QWidget window;
        window.resize(400, 400);
        const QString text = QStringLiteral("Receipt Number Overdue");
        const QList<QWidget *> controls = {
            new QLabel(text, &window),
            ui::wrappedLabel(text + QLatin1Char(' ') + text, &window),
            new QPushButton(text, &window),
            new QCheckBox(text, &window),
            new QRadioButton(text, &window),
            new QGroupBox(text, &window),
            new QTabWidget(&window),
            new QLabel(text, &window)};
        auto *tabs = static_cast<QTabWidget *>(controls[6]);
        tabs->addTab(new QWidget, text);
        tabs->addTab(new QWidget, text);
        auto *beside = new QLineEdit(&window);
        for (int i = 0; i < controls.size(); ++i) {
            controls[i]->setObjectName(QStringLiteral("c%1").arg(i));
            controls[i]->setGeometry(0, i * 40, 380, 38);
        }
        beside->setGeometry(390, 0, 10, 20);
        window.show();
        EXPECT_EQ(ovix::test::ClippedCaptions(&window).join(QLatin1Char('\n')).toStdString(), "");
        // Each narrowed but the last, which a box beside it covers.
        for (QWidget *w : controls.first(7))
            w->resize(60, w == controls[1] ? 20 : 38);
        beside->move(30, 7 * 40);
        QStringList cut; // the names; a tab bar's once for each tab
        for (const QString &caption : ovix::test::ClippedCaptions(&window))
            cut << caption.section(QLatin1Char(':'), 0, 0);
        cut.sort();
        const QStringList expected = {
            "c0", "c1", "c2", "c3", "c4", "c5", "c7", "qt_tabwidget_tabbar", "qt_tabwidget_tabbar"};
        EXPECT_EQ(cut, expected);
    }

    QStringList clipped;
    walkEveryWindow([&](const QString &where, ui::Form *f) {
        // Laid out again as the program's event loop lays it out after a caption changed.
        const auto laidOut = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        laidOut();
        // Each page of each tab of the window, as the user turns to it, and back.
        QStringList cut = ovix::test::ClippedCaptions(f);
        for (QTabWidget *tabs : f->findChildren<QTabWidget *>()) {
            if (!tabs->isVisibleTo(f))
                continue;
            const int shown = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                if (!tabs->isTabVisible(page) || page == shown)
                    continue;
                tabs->setCurrentIndex(page);
                flush();
                laidOut();
                cut << ovix::test::ClippedCaptions(f);
            }
            tabs->setCurrentIndex(shown);
            flush();
        }
        cut.removeDuplicates();
        for (const QString &caption : cut)
            clipped << where + QStringLiteral(": ") + caption;
        if (!cut.isEmpty()) // a picture of the window as the user sees it, when asked for
            ovix::test::saveScreenshot(
                f, QString(where).replace(QStringLiteral(" > "), QStringLiteral("-")));
    });
    EXPECT_EQ(clipped.join(QLatin1Char('\n')).toStdString(), "");
    for (const char *window :
         {"frmStudentDetails", "frmViewClass", "frmFindStudent", "frmPayments", "frmAddBooking"})
        EXPECT_TRUE(seen.contains(QLatin1String(window))) << window;
}
