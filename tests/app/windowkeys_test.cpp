// Enter and Escape as a user types them in the windows that have a default or a cancel
// button: typed into the box that has the focus, they press the window's buttons.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "access/frmlogin.h"
#include "access/frmpassword.h"
#include "core/frmconfirmdelete.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "shell/frmparent.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class WindowKeysTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        app::RegisterWindows();
        boxes = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
    }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
        boxes.reset();
        TimetableTest::TearDown();
    }

    // A window that asks whether to save its changes is told no.
    void closeAll()
    {
        for (ui::Form *f : ui::Forms::all()) {
            if (!f->unload(ui::CloseReason::Code)) {
                boxes->answer(ui::vbNo);
                f->unload(ui::CloseReason::Code);
            }
        }
        flush();
    }

    std::unique_ptr<ui::DialogScript> boxes;
};

ui::Form *openWindow(const QString &name)
{
    if (name == QLatin1String("frmLogin"))
        return ui::Forms::create<frmLogin>();
    if (name == QLatin1String("frmPassword"))
        return ui::Forms::create<frmPassword>();
    if (name == QLatin1String("frmConfirmDelete"))
        return ui::Forms::create<frmConfirmDelete>();
    return ui::CreateWindowByName(name);
}

// The box a user types into: a line box, or the line of a simple combo box.
QWidget *typingBox(ui::Form *f, const QString &name)
{
    QWidget *box = f->findChild<QWidget *>(name);
    if (auto *combo = qobject_cast<ui::SimpleCombo *>(box))
        return combo->lineEdit();
    return box;
}

// Where a user types in a window: its first shown line box, else its first shown control
// that takes the focus by the Tab key, else the window itself.
QWidget *firstTypingPlace(ui::Form *f)
{
    for (QLineEdit *edit : f->findChildren<QLineEdit *>())
        if (edit->isVisibleTo(f) && edit->isEnabled())
            return edit;
    for (QWidget *w : f->findChildren<QWidget *>())
        if (w->isVisibleTo(f) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !qobject_cast<QPushButton *>(w))
            return w;
    return f;
}

} // namespace

// Each button's own work is taken off: what is checked is which button the key pressed.
TEST_F(WindowKeysTest, EnterAndEscapeInABoxPressTheWindowsDefaultAndCancelButtons)
{
    const struct
    {
        const char *window;
        const char *box;
        const char *enterPresses; // "" when Enter presses nothing
        const char *escapePresses;
    } cases[] = {
        {"frmExportStudents", "txtSaveLocation", "Command1", "Command3"},
        {"frmExportCompanies", "txtSaveLocation", "Command1", "Command3"},
        {"frmExportRenewals", "txtSaveLocation", "Command1", "Command3"},
        {"frmConfirmDelete", "txtField", "cmdOK", "cmdCancel"},
        {"frmLogin", "txtUserID", "cmdOK", ""},
        {"frmLogin", "txtPassword", "cmdOK", ""},
        {"frmPassword", "txtPassword", "cmdOK", "cmdCancel"},
        {"frmFindStudent", "cbo", "cmdNext", "cmdClose"},
        {"frmBarcode", "txtBarcode", "cmdOK", "cmdCancel"},
        {"frmChangeFamily", "cbo", "cmdNext", "cmdClose"},
        {"frmWorkstation", "txtPath", "cmdOK", "cmdClose"},
        {"frmChangePM", "txtPassword", "cmdOK", "cmdClose"},
        {"frmChangePM", "cboField", "cmdOK", "cmdClose"},
        {"frmPromoteStudent", "cbo", "cmdNext", "cmdClose"},
        {"frmFindCompany", "cbo", "cmdNext", "cmdClose"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.box);
        ui::Form *f = openWindow(QString::fromLatin1(c.window));
        ASSERT_NE(f, nullptr);
        QStringList pressed;
        for (QPushButton *b : f->findChildren<QPushButton *>()) {
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            b->setEnabled(true);
            QObject::connect(b, &QAbstractButton::clicked,
                             [&pressed, b] { pressed << b->objectName(); });
        }
        f->showForm();
        flush();
        QWidget *box = typingBox(f, QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("a"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(pressed, QStringList{QString::fromLatin1(c.enterPresses)});
        pressed.clear();
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(pressed.join(','), QString::fromLatin1(c.escapePresses));
        f->unload(ui::CloseReason::Code);
        flush();
    }
}

// The cancel button's own work still runs: Escape in the export window's location box
// closes the window and writes nothing.
TEST_F(WindowKeysTest, EscapeInTheExportLocationClosesTheWindow)
{
    ui::Form *f = ui::CreateWindowByName(QStringLiteral("frmExportStudents"));
    ASSERT_NE(f, nullptr);
    f->showForm();
    flush();
    const QPointer<ui::Form> window(f);
    auto *box = f->findChild<QLineEdit *>(QStringLiteral("txtSaveLocation"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    flush();
    EXPECT_FALSE(window);
    EXPECT_TRUE(boxes->shown().isEmpty());
}

// Enter and Escape typed in one window never reach another in the main window's area:
// with the windows whose default button writes or runs something open at once, each key
// typed into each of the windows without a default button of their own presses none of
// their buttons, and they all stay open.
TEST_F(WindowKeysTest, KeysTypedInOneWindowPressNothingInAnother)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 classId = addClass(program);
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    addBooking(classId, student);
    frmParent *main = ui::Forms::shared<frmParent>();
    main->showForm();

    const QVariant none = QVariant::fromValue<QObject *>(nullptr);
    struct Opening
    {
        const char *window;
        const char *member; // "" when it opens as it is
        QVariantList args;
    };
    const Opening writers[] = {
        {"frmAddBooking", "LoadUp", {1, classId, 0, QString(), none}},
        {"frmPrintStatements", "", {}},
        {"frmExportStudents", "", {}},
        {"frmExportCompanies", "", {}},
        {"frmExportRenewals", "", {}},
        {"frmImportMYOB", "", {}},
        {"frmAttendanceMark", "", {}},
        {"frmPayments", "", {}},
        {"frmChangeFamily", "", {}},
        {"frmAddToFamily", "LoadUp", {0}},
    };
    const Opening others[] = {
        {"frmStudentDetails", "LoadUp", {student, none, QString()}},
        {"frmViewClass", "LoadOps", {classId, false}},
        {"Main", "", {}},
        {"frmFamDetails", "LoadUp", {0, none, QString()}},
        {"frmEmpDetails", "LoadUp", {0, QStringLiteral("Add"), QString()}},
        {"frmEmail", "", {}},
        {"frmReportOpt", "", {}},
        {"frmReportViewer", "", {}},
    };
    const auto open = [&](const Opening &w) {
        ui::Form *f = ui::CreateWindowByName(QString::fromLatin1(w.window));
        if (f) {
            f->showForm();
            if (*w.member)
                ui::callByName(f, QString::fromLatin1(w.member), w.args);
        }
        flush();
        return f;
    };

    QStringList pressed;
    QList<QPointer<ui::Form>> written;
    for (const auto &w : writers) {
        ui::Form *f = open(w);
        ASSERT_NE(f, nullptr) << w.window;
        for (QPushButton *b : f->findChildren<QPushButton *>()) {
            b->setEnabled(true);
            QObject::connect(b, &QAbstractButton::clicked, [&pressed, f, b] {
                pressed << f->name() + QLatin1Char(' ') + b->objectName();
            });
        }
        EXPECT_NE(ui::defaultButtonOf(f), nullptr) << w.window;
        written << f;
    }
    QList<QPointer<ui::Form>> typedIn;
    for (const auto &w : others) {
        SCOPED_TRACE(w.window);
        ui::Form *f = open(w);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->frame(), f) << "not in the main window's area";
        ASSERT_EQ(ui::defaultButtonOf(f), nullptr);
        typedIn << f;
    }
    // What the windows said on opening is not what the keys do.
    const qsizetype shownOnOpening = boxes->shown().size();
    for (const QPointer<ui::Form> &f : typedIn) {
        if (!f)
            continue; // closed by its own Escape
        QWidget *box = firstTypingPlace(f);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            f->frame()->activateWindow();
            box->setFocus();
            QTest::keyClick(box, key);
            flush();
        }
    }
    EXPECT_EQ(pressed.join(QStringLiteral(", ")).toStdString(), "");
    for (const QPointer<ui::Form> &f : written)
        EXPECT_TRUE(f && f->isVisible());
    QStringList said;
    for (qsizetype i = shownOnOpening; i < boxes->shown().size(); ++i)
        said << boxes->shown().at(i).text;
    EXPECT_EQ(said.join('\n').toStdString(), "");
    closeAll();
}

// Escape presses Cancel in every window that has a push button captioned so, except in the
// windows that hold a typed record (Cancel throws it away) or whose "Cancel" takes an
// entry off a list: there Escape presses nothing.
TEST_F(WindowKeysTest, EscapePressesCancelWhereverAWindowHasOne)
{
    const QStringList keepEscape = {QStringLiteral("frmPayments"), QStringLiteral("frmFamily"),
                                    QStringLiteral("frmMemberJoin"), QStringLiteral("frmPreEnrol"),
                                    QStringLiteral("frmDeclaration")};
    QStringList withCancel, wrong;
    for (const QString &name : ui::RegisteredWindowNames()) {
        ui::Form *f = openWindow(name);
        if (!f)
            continue;
        QPushButton *cancel = nullptr;
        QStringList pressed;
        for (QPushButton *b : f->findChildren<QPushButton *>()) {
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("Cancel") &&
                ui::keyWindowOf(b) == f)
                cancel = b;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            b->setEnabled(true);
            QObject::connect(b, &QAbstractButton::clicked,
                             [&pressed, b] { pressed << b->objectName(); });
        }
        if (cancel) {
            withCancel << name;
            f->showForm();
            flush();
            QWidget *focus = firstTypingPlace(f);
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            const QString expected = keepEscape.contains(name) ? QString() : cancel->objectName();
            if (pressed.join(',') != expected)
                wrong << name + QStringLiteral(": ") + pressed.join(',');
        }
        closeAll();
    }
    EXPECT_EQ(wrong.join('\n').toStdString(), "");
    // The walk met the windows named for it, those that keep Escape among them.
    for (const char *window : {"frmPreEnrol", "frmAssess", "frmAssessF", "frmChangePass",
                               "frmPassports", "frmReassignInst", "frmProgCopy",
                               "frmExportAssessment", "frmPromoteStudent", "frmPayments"})
        EXPECT_TRUE(withCancel.contains(QLatin1String(window))) << window;
}
