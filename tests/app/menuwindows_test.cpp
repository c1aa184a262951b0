// Every window the menus open, and the records they lead to, as the program registers
// them: what a screen reader can name in them.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "access/permissions.h"
#include "core/sqlquote.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "shell/frmparent.h"
#include "shell/menus.h"
#include "shell/startupservices.h"
#include "support/textfit.h"

#include <QAction>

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

    // The open windows besides the main window, each with what is wrong in it.
    void checkOpenWindows(const QString &openedBy)
    {
        for (ui::Form *f : ui::Forms::all()) {
            if (f == main || !f->isVisible())
                continue;
            const QString where = openedBy + QStringLiteral(" > ") + f->name();
            seen << f->name();
            for (const QString &control : ovix::test::UnnamedControls(f))
                unnamed << where + QStringLiteral(": ") + control;
            for (const QString &caption : ovix::test::CaptionsLosingAmpersands(f))
                lostAmpersands << where + QStringLiteral(": ") + caption;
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
    QStringList seen, unnamed, lostAmpersands;
};

} // namespace

// Every box and button of every window the menus open, and of the records they lead to
// (a student's, a new student's, a class with its bookings, adding a student to it), has
// a name a screen reader reads out, enabled or locked until Edit; captions show their "&".
TEST_F(MenuWindowsTest, AScreenReaderNamesEveryBoxAndButton)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 classId = addClass(program);
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addBooking(classId, student);

    main = ui::Forms::shared<frmParent>();
    main->showForm();
    QStringList notBuilt;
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
        checkOpenWindows(item.control);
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
        checkOpenWindows(QString::fromLatin1(r.window));
        closeAllButMain();
    }

    EXPECT_EQ(unnamed.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(lostAmpersands.join(QLatin1Char('\n')).toStdString(), "");
    // The walk reached the windows where a name is typed to find a person.
    for (const char *window :
         {"frmFindStudent", "frmPayments", "frmAddBooking", "frmStudentDetails", "frmViewClass",
          "frmFindCompany", "frmPromoteStudent"})
        EXPECT_TRUE(seen.contains(QLatin1String(window))) << window;
    EXPECT_EQ(notBuilt.join(", ").toStdString(), "");
}
