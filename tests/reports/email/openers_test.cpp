// The e-mail pictures of the student, family, employee and company windows open a new
// e-mail window each, filled with the record's address and names.
#include "access/signin.h"
#include "core/centresettings.h"
#include "core/emailwindow.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "reports/email/frmemail.h"
#include "reports/email/register.h"
#include "staff/companies/frmcompanydetails.h"
#include "staff/companies/register.h"
#include "staff/employee/frmempdetails.h"
#include "students/details/frmstudentdetails.h"
#include "students/families/frmfamdetails.h"
#include "students/families.h"
#include "timetable/fixture/timetablefixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

// gtest finds PrintTo by argument-dependent lookup, so it stands in the global namespace beside
// QString and not in the unnamed one below. A failed comparison then shows the text itself.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class EmailOpenersTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the settings are read from the database right after
        // it.
        TimetableTest::SetUp();
        Global::CentreSettings().LoadSettingsFromDb();
        // Set after the load, so that the loaded settings do not replace the loopback address.
        Global::CentreSettings().setSettings(CentreSettingIds::EmailServer,
                                             QStringLiteral("127.0.0.1"));
        reports::RegisterEmailWindows();
        staff::RegisterCompanyWindows();
    }
    void TearDown() override
    {
        // Windows go first, while their registrations and the base fixture are still in place; the
        // base is torn down last.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
        // An empty factory takes the place of each registration, so that these names do not carry
        // over into later tests of the same process.
        for (const QString &name : {core::EmailWindowName, core::EmailWindowShared,
                                    QStringLiteral("frmFindCompany"),
                                    QStringLiteral("frmCompanyDetails")})
            ui::RegisterWindow(name, {});
        // The test stores its company in this global, which would otherwise outlive it.
        Global::SelectedCompanyId = 0;
        TimetableTest::TearDown();
    }
    static QList<frmEmail *> emailWindows()
    {
        // Keeps the order of ui::Forms::all(); the test relies on the newest window being last in
        // it.
        QList<frmEmail *> out;
        for (ui::Form *f : ui::Forms::all())
            if (auto *m = qobject_cast<frmEmail *>(f))
                out << m;
        return out;
    }
};

// Each picture, clicked twice: two new e-mail windows, shown, with the fields of the
// record: the person whole (name and address together) and the IDs; a company fills the
// Cc boxes and leaves To and the IDs empty.
TEST_F(EmailOpenersTest, EachRecordWindowOpensANewFilledWindow)
{
    const qint32 student = addStudent(QStringLiteral("Mo"), QStringLiteral("Li"));
    const qint32 family =
        imodStudents::CreateFamily(QStringLiteral("Amy"), QStringLiteral("Brown"),
                                   QStringLiteral("Amy Brown"));
    const qint32 instructor = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Kerr"));
    // The employee window is loaded by InstructorID, but the e-mail must carry the StudentID that
    // the instructor's row points to. The two are looked up separately so that a mix-up shows.
    const qint32 employee =
        value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1")
                  .arg(instructor))
            .toInt();
    exec(QStringLiteral("INSERT INTO Companies (CompanyName, Phone) VALUES ('Acme Pools', '1')"));
    // ShowCompany() takes no ID, so the company is handed over through this global. Max(CompanyID)
    // picks the row just inserted.
    Global::SelectedCompanyId = value(QStringLiteral("SELECT Max(CompanyID) FROM Companies")).toInt();

    const struct
    {
        const char *window;
        // Runs only when the loop reaches its case, so the windows are opened one case at a time
        // and not while the table is built.
        std::function<QPushButton *()> open; // the window with its address set; its picture
        QString to, toName, friendly, ids, cc, ccName;
    } cases[] = {
        {"student",
         [&] {
             auto *w = ui::Forms::create<frmStudentDetails>();
             w->LoadUp(student, nullptr, QString());
             // The address goes in after LoadUp, so that loading the record cannot overwrite it.
             // The number is the field's index in that window: 12 here and for the family, 11 for
             // the employee, 8 for the company.
             w->setFieldText(12, QStringLiteral("mo@home.test"));
             return w->imgEmail;
         },
         "mo@home.test", "Mo Li", "Mo Li (mo@home.test)", QString::number(student), "", ""},
        {"family",
         [&] {
             auto *w = ui::Forms::create<frmFamDetails>();
             w->LoadUp(family, nullptr, QString());
             w->setFieldText(12, QStringLiteral("amy@home.test"));
             return w->imgEmail;
         },
         "amy@home.test", "Amy Brown", "Amy Brown (amy@home.test)", QString::number(family), "",
         ""},
        {"employee",
         [&] {
             auto *w = ui::Forms::create<frmEmpDetails>();
             w->LoadUp(instructor, QStringLiteral("Edit"), QString());
             w->setFieldText(11, QStringLiteral("ivy@staff.test"));
             return w->imgEmail;
         },
         "ivy@staff.test", "Ivy Kerr", "Ivy Kerr (ivy@staff.test)", QString::number(employee), "",
         ""},
        {"company",
         [&] {
             auto *w = ui::Forms::create<frmCompanyDetails>();
             w->ShowCompany();
             w->setFieldText(8, QStringLiteral("office@acme.test"));
             return w->imgEmail;
         },
         "", "", "", "", "office@acme.test", "Acme Pools"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        QPushButton *picture = c.open();
        ASSERT_NE(picture, nullptr);
        // E-mail windows of earlier cases stay open, so the count is taken afresh each time: 0, 2,
        // 4, then 6 for the company.
        const int before = int(emailWindows().size());
        picture->click();
        picture->click();
        const QList<frmEmail *> windows = emailWindows();
        ASSERT_EQ(windows.size(), before + 2) << "a new window each time";
        // The window of the second click, which must be filled just as well while the first is
        // still open.
        frmEmail *w = windows.last();
        EXPECT_TRUE(w->isVisible());
        // For the company c.ids is empty and toInt() gives 0, but this entry is then unused: an
        // empty address makes the next line expect no recipients.
        const QList<reports::email::Recipient> person = {{c.ids.toInt(), c.toName, c.to}};
        EXPECT_EQ(w->recipients(), c.to.isEmpty() ? QList<reports::email::Recipient>() : person);
        EXPECT_EQ(w->ToFriendly->toPlainText(), c.friendly);
        EXPECT_EQ(w->strIDs(), c.ids);
        EXPECT_EQ(w->txtCc->text(), c.cc);
        EXPECT_EQ(w->txtCcName->text(), c.ccName);
    }
    // One check for all eight clicks: none of them may bring up a message box.
    EXPECT_EQ(script->shown().size(), 0);
}

} // namespace
