// Enter and Escape as a user types them in the windows that have a default or a cancel
// button: typed into the box that has the focus, they press the window's buttons.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "access/frmlogin.h"
#include "access/frmpassword.h"
#include "core/frmconfirmdelete.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"

#include <QLineEdit>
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
