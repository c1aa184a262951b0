#include "access/authorisation.h"
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/details/frmstudentdetails.h"
#include "students/details/register.h"
#include "students/families.h"
#include "students/families/frmaddtofamily.h"
#include "students/families/frmchangefamily.h"
#include "students/families/frmfamdetails.h"
#include "students/families/frmfamily.h"
#include "students/families/register.h"
#include "support/listreads.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <sqlite3.h>

// Stands in for the windows and procedures the family windows reach by name.
class FamilyStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit FamilyStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
        // The windows under test fill these two boxes themselves: the photograph button leaves the
        // family's number in txtID and the e-mail icon leaves the address in txtTo.
        txtID = new QLineEdit(this);
        txtID->setObjectName(QStringLiteral("txtID"));
        txtTo = new QLineEdit(this);
        txtTo->setObjectName(QStringLiteral("txtTo"));
    }
    // Each call becomes one line of text, the mode and then the extra text after a blank. An empty
    // extra text still leaves that blank, so "Edit Student Bkg" is recorded as "LoadUp Edit
    // Student Bkg " and the expectations end with a space.
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &extra)
    {
        calls << QStringLiteral("LoadUp %1 %2").arg(mode, extra);
    }
    // Recording the reloads by name lets a test state how many there were: a save expected to
    // refresh a list once must leave exactly one "Load_Students" here.
    Q_INVOKABLE void Load_Students() { calls << QStringLiteral("Load_Students"); }
    Q_INVOKABLE void Load_Duplicates() { calls << QStringLiteral("Load_Duplicates"); }
    QLineEdit *txtID;
    QLineEdit *txtTo;
    QStringList calls;
};

namespace {

// Fixture with the family helpers on top of the timetable fixture, which brings the database
// helpers and the dialog script. The helpers that write rows go straight to the tables, so a
// window that is already open does not learn of the change until it loads again.
class FamiliesTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the row inserted below needs the database it prepares.
        TimetableTest::SetUp();
        // Dates typed in a test are compared with the stored value formatted this way, so
        // 05/06/2015 stands for the fifth of June.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        students::RegisterStudentDetailsWindow();
        students::RegisterFamilyWindows();
        // A user who is no administrator. Tests switch to him to reach the paths where a right is
        // refused and the authorisation window is asked instead.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                            "('nobody', 'No Rights', '', 0)"));
    }
    void TearDown() override
    {
        // Windows left in edit mode close without asking.
        for (ui::Form *f : ui::Forms::all())
            if (auto *save = f->findChild<QPushButton *>(QStringLiteral("cmdSave")))
                save->setEnabled(false);
        // An empty factory withdraws the registration. The registry outlives the test, and whether
        // a window is registered changes behaviour: the photograph button is disabled while
        // frmPhoto has no factory.
        for (const char *name : {"frmPassword", "frmEmail", "frmPhoto", "frmFindStudent",
                                 "frmDuplicates"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        // The procedure registered by the schedule test captures a local variable by reference, so
        // it must not stay callable once that test has ended.
        ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"), {});
        TimetableTest::TearDown();
        // The current user and his rights are global. A test that ended as 'nobody' would
        // otherwise hand its refusals to the next one, and the id alone is not enough: the rights
        // are loaded again to match it.
        Global::CurrentUserId = QStringLiteral("i");
        Global::LoadCurrentUserRights();
    }
    // One shared stand-in under the name.
    FamilyStandIn *standIn(const QString &name)
    {
        auto holder = std::make_shared<QPointer<FamilyStandIn>>();
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder) {
                *holder = new FamilyStandIn(name);
                (*holder)->load();
            }
            return holder->data();
        });
        // Opening it at once creates the instance before the code under test asks for it. The cast
        // holds because the factory registered just above makes nothing but FamilyStandIn.
        return static_cast<FamilyStandIn *>(ui::LoadWindowByName(name));
    }
    // A family row as the new-family window makes it, with an address.
    qint32 addFamily(const QString &first, const QString &last, const QString &address = {})
    {
        // The contact name is the first and last name with a blank between, so Amy and Brown give
        // "Amy Brown". Tests that expect a filled contact box rely on this.
        const qint32 id = imodStudents::CreateFamily(first, last, first + QLatin1Char(' ') + last);
        // The names are all that CreateFamily is given, so the address is written afterwards.
        // SqlText turns the text into an SQL literal.
        exec(QStringLiteral("UPDATE Students SET Address = %1 WHERE StudentID = %2")
                 .arg(Global::SqlText(address))
                 .arg(id));
        return id;
    }
    // A current pupil, as the pick lists list them.
    qint32 addPupil(const QString &first, const QString &last)
    {
        const qint32 id = addStudent(first, last);
        // Plain addStudent is enough where a student is opened by number. These two columns matter
        // once he has to be found in the add-to-family list.
        exec(QStringLiteral("UPDATE Students SET Special = 'N', Inactive = 0 WHERE StudentID = %1")
                 .arg(id));
        return id;
    }
    // Links the student without any window taking part: no question is asked, no details are
    // copied and no list is refreshed. That makes it a way to set up a membership before windows
    // open.
    void join(qint32 student, qint32 family)
    {
        exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2")
                 .arg(family)
                 .arg(student));
    }
    // Null comes back as the text "<null>", so a test can tell a column that was not written from
    // one holding empty text. The brackets are needed for column names with a blank, such as First
    // Name.
    QString column(const QString &col, qint32 id)
    {
        const QVariant v =
            value(QStringLiteral("SELECT [%1] FROM Students WHERE StudentID = %2").arg(col).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // The record opens for viewing. A test that types into it or uses the attach button calls
    // Edit_Me first.
    frmStudentDetails *openStudent(qint32 id)
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id, nullptr, QString());
        return w;
    }
    // Number 0 opens a new family, which starts in edit mode; another number opens that family for
    // viewing. The user is the one the window works for, and it is left empty where the test does
    // not depend on it.
    frmFamDetails *openFamily(qint32 id, const QString &user = {})
    {
        auto *w = ui::Forms::create<frmFamDetails>();
        w->LoadUp(id, nullptr, user);
        return w;
    }
    // The boxes share the object name txtField and differ by their control index, so a search by
    // name alone is not enough. A missing index gives nullptr, which the caller has to check.
    static QLineEdit *box(QWidget *w, int index)
    {
        for (auto *b : w->findChildren<QLineEdit *>(QStringLiteral("txtField")))
            if (ui::controlIndex(b) == index)
                return b;
        return nullptr;
    }
    // Keeps the order of the list, so a comparison with the result also checks the sorting.
    static QStringList items(QListWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // The text must match one entry exactly. A failed ASSERT leaves this helper alone and not the
    // calling test, which then continues with no new choice made.
    static void choose(QListWidget *list, const QString &text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // Titles of the dialogs shown so far, oldest first. They accumulate over the whole test, so a
    // check of one action looks at the last one or compares counts.
    QStringList titles() const
    {
        QStringList t;
        for (const auto &d : script->shown())
            t << d.title;
        return t;
    }
    // The visible button of each pair of the record's family panel.
    static QString visibleButtons(frmStudentDetails *w)
    {
        // isHidden reports whether a button was hidden itself, so the answer is right even while
        // the window has not been shown. The fixed order makes the result comparable: "cmdFamily
        // cmdRemoveFamily" with a family, "cmdAttachFamily cmdEditFamily" without one.
        QStringList shown;
        for (QPushButton *b : {w->cmdFamily, w->cmdAttachFamily, w->cmdEditFamily,
                               w->cmdRemoveFamily})
            if (!b->isHidden())
                shown << b->objectName();
        return shown.join(QLatin1Char(' '));
    }
};

} // namespace

// What a user reads beside each box is what the box saves: a table over every
// labelled box of the student record and of the family record.
TEST_F(FamiliesTest, EachBoxSavesIntoTheColumnItsLabelNames)
{
    // The typed values are all different, so two boxes wired to each other's columns show up: the
    // three phones are 9111, 9222 and 0433. The contact person is the one caption that is not
    // named after its column, which is Parents Name.
    const struct
    {
        const char *caption;
        const char *column;
        const char *typed;
    } fields[] = {
        {"First Name:", "First Name", "Tess"},
        {"Last Name:", "Last Name", "Lane"},
        {"Date of Birth:", "Date of Birth", "05/06/2015"},
        {"Gender:", "Gender", "F"},
        {"Contact Person:", "Parents Name", "Pat"},
        {"Home Phone:", "Home Phone", "9111"},
        {"Work Phone:", "Work Phone", "9222"},
        {"Mobile Phone:", "Mobile Phone", "0433"},
        {"Email Address:", "Email Address", "t@l.au"},
        {"Address:", "Address", "1 Rd"},
        {"City:", "City", "Town"},
        {"State:", "State", "VIC"},
        {"Postcode:", "Postcode", "3999"},
    };
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 family = addFamily(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Both windows are held through their common base class, so one body checks both. Their
    // handlers are therefore invoked by name.
    for (const qint32 id : {student, family}) {
        SCOPED_TRACE(id == student ? "student record" : "family record");
        ui::Form *w = id == student ? static_cast<ui::Form *>(openStudent(id))
                                    : static_cast<ui::Form *>(openFamily(id));
        QMetaObject::invokeMethod(w, "cmdEdit_Click");
        QStringList shown;
        // The pairing goes through the label's buddy, the box that the label is bound to. A
        // caption bound to the wrong box makes the typed value land in the wrong column, and the
        // comparison after the save finds it.
        for (QLabel *label : w->findChildren<QLabel *>()) {
            auto *box = qobject_cast<QLineEdit *>(label->buddy());
            // Labels without a buddy, or bound to something other than a numbered field box, take
            // no part.
            if (!box || box->objectName() != QStringLiteral("txtField"))
                continue;
            shown << label->text();
            for (const auto &f : fields)
                if (label->text() == QLatin1String(f.caption))
                    box->setText(QString::fromLatin1(f.typed));
        }
        // The family window has no boxes for date of birth and gender, so those two captions are
        // expected in the student record alone.
        QStringList expected;
        for (const auto &f : fields)
            if (id == student ||
                (qstrcmp(f.caption, "Date of Birth:") != 0 && qstrcmp(f.caption, "Gender:") != 0))
                expected << QString::fromLatin1(f.caption);
        // Widgets are found in another order than the table lists them. Sorting both sides leaves
        // only a missing, extra or repeated caption as a difference.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')))
            << "each caption once";
        // Starts as false, so a handler that cannot be invoked fails the assertion below just as a
        // refused save does.
        bool saved = false;
        QMetaObject::invokeMethod(w, "cmdSave_Click", Q_RETURN_ARG(bool, saved));
        ASSERT_TRUE(saved);
        for (const auto &f : fields) {
            if (!expected.contains(QString::fromLatin1(f.caption)))
                continue;
            const QVariant stored =
                value(QStringLiteral("SELECT [%1] FROM Students WHERE StudentID = %2")
                          .arg(QString::fromLatin1(f.column))
                          .arg(id));
            // The date is stored as a date value and has to be formatted before it can equal the
            // typed text. The other columns compare as text.
            EXPECT_EQ(f.column == QLatin1String("Date of Birth")
                          ? vb::Format(stored, Global::DateFormat)
                          : stored.toString(),
                      QString::fromLatin1(f.typed))
                << f.caption;
        }
    }
}

// The function has three kinds of result besides the number: "0" when the text has no marker, an
// empty text when the marker is closed with nothing in it, and no value when the marker is opened
// but not closed.
TEST(FamilyNumber, IsTakenFromTheFamilyText)
{
    // What stands between "(ID#" and ")" is returned as it is, without a check for digits:
    // "(ID#x1)" gives "x1". The name before the marker may be in either order.
    const struct
    {
        const char *text;
        std::optional<QString> tag;
    } cases[] = {
        {"Smith, John (ID#12)", QStringLiteral("12")},
        {"John Smith (ID#12)", QStringLiteral("12")},
        {"John Smith", QStringLiteral("0")},
        {"", QStringLiteral("0")},
        {"Smith, John (ID#x1)", QStringLiteral("x1")},
        {"Smith, John (ID#)", QString()},
        {"Smith, John (ID#", std::nullopt},
    };
    // Qt treats a null and an empty QString as equal, so the case "(ID#)" states that nothing is
    // there and does not tell the two apart.
    for (const auto &c : cases)
        EXPECT_EQ(imodStudents::FamilyNumberText(QString::fromUtf8(c.text)), c.tag) << c.text;
}

// Every box of the student and family records is saved into the Students column of its
// number: none takes more than that column's declared size (a text pasted past it would
// otherwise meet the data file's refusal at the save), and none of a sized column is
// unlimited.
TEST_F(FamiliesTest, NoBoxTakesMoreThanItsColumn)
{
    const qint32 family = addFamily(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // A box's control index is the position of its column in this list, which is how the test gets
    // from a box to the column that limits it.
    const std::vector<jet::Column> columns =
        Global::DbConnection().columns(QStringLiteral("Students"));
    const struct
    {
        const char *window;
        QWidget *form;
    } windows[] = {{"frmStudentDetails",
                    openStudent(addStudent(QStringLiteral("Tom"), QStringLiteral("Lee")))},
                   {"frmFamDetails", openFamily(family)}};
    for (const auto &w : windows) {
        int checked = 0;
        // The search is for any widget and not just line edits, because a field may be another
        // kind of control that carries its limit differently.
        for (QWidget *b : w.form->findChildren<QWidget *>(QStringLiteral("txtField"))) {
            const int index = ui::controlIndex(b);
            SCOPED_TRACE(std::string(w.window) + " txtField(" + std::to_string(index) + ")");
            // Checked before the index is used. The cast also catches a negative index, which
            // becomes a very large number and fails the comparison.
            ASSERT_LT(size_t(index), columns.size());
            const int size = irecObjectCode::ColumnTextSize(QStringLiteral("Students"),
                                                            columns[size_t(index)].name);
            // Size 0 marks a column without a declared text size, so there is no limit to compare
            // with.
            if (size == 0)
                continue;
            // Controls other than line edits carry the limit in a property named maxLength. If the
            // property is missing it reads as 0, and the check for a positive limit fails.
            int limit = 0;
            if (auto *line = qobject_cast<QLineEdit *>(b))
                limit = line->maxLength();
            else
                limit = b->property("maxLength").toInt();
            EXPECT_GT(limit, 0);
            // A line edit left at Qt's default takes 32767 characters, so a forgotten limit on a
            // sized column fails here.
            EXPECT_LE(limit, size) << qPrintable(columns[size_t(index)].name);
            ++checked;
        }
        // Guards against passing without having checked anything, for instance if the boxes were
        // no longer found by their name.
        EXPECT_GE(checked, 10) << w.window;
    }
}

// Follows a new family through its two saves. The new-family window writes the family's own row
// and gives its number back to the record; the record's save then links the student and copies the
// contact details to the family.
TEST_F(FamiliesTest, NewFamilyFromTheRecordThenTheSaveJoinsAndCopies)
{
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    // Written before the record opens, so the record loads these details. They are what the family
    // is expected to receive at the end.
    exec(QStringLiteral("UPDATE Students SET Address = '1 Bay St', [Home Phone] = '555' WHERE "
                        "StudentID = %1")
             .arg(student));
    // A record saved while its new family is being made keeps its stored family.
    const qint32 earlier = addFamily(QStringLiteral("Old"), QStringLiteral("Fam"));
    const qint32 sister = addStudent(QStringLiteral("Sue"), QStringLiteral("Lee"));
    join(sister, earlier);
    // The student already has a family, leaves it in the window and starts a new one that is not
    // finished. The tag then reads NEWFAM, which is no number, and the save must leave the stored
    // family in place.
    frmStudentDetails *other = openStudent(sister);
    other->Edit_Me();
    other->cmdRemoveFamily->click();
    other->cmdAttachFamily->click();
    EXPECT_EQ(ui::tag(other->lblFamily), QStringLiteral("NEWFAM"));
    ASSERT_TRUE(other->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), sister), QString::number(earlier));

    frmStudentDetails *w = openStudent(student);
    // Without a family the panel offers to create one or to pick one. Opening and removing appear
    // once there is a family.
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdAttachFamily cmdEditFamily"));
    EXPECT_EQ(w->cmdAttachFamily->toolTip(), QStringLiteral("Create a New Family Contact Person"));
    EXPECT_EQ(w->cmdEditFamily->toolTip(), QStringLiteral("Pick a new Family from the List"));
    EXPECT_EQ(w->cmdFamily->toolTip(), QStringLiteral("Open Family Contact Person's Information"));
    EXPECT_EQ(w->cmdRemoveFamily->toolTip(), QStringLiteral("Remove Student From Family"));
    // The buttons carry no text, so the tooltips checked above are their only wording.
    for (QPushButton *b : {w->cmdFamily, w->cmdAttachFamily, w->cmdEditFamily, w->cmdRemoveFamily})
        EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(w->cmdAttachFamily->isEnabled()) << "only while editing";
    w->Edit_Me();
    w->cmdAttachFamily->click();
    auto *family = static_cast<frmFamily *>(ui::Forms::find(QStringLiteral("frmFamily")));
    ASSERT_NE(family, nullptr);
    // The tag is set as soon as the new-family window opens. It stays until that window is saved,
    // which puts the new number there, or cancelled, which puts 0 there.
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("NEWFAM"));
    EXPECT_EQ(family->txtSID->text(), QString::number(student));
    EXPECT_EQ(family->caption(), QStringLiteral("Create a New Family"));
    // With no close button the window offers Save and Cancel as its ways out, and both of them
    // settle the waiting tag.
    EXPECT_FALSE(family->windowFlags() & Qt::WindowCloseButtonHint);

    family->txtField[1]->setText(QStringLiteral("Ann"));
    family->txtField[2]->setText(QStringLiteral("Lee"));
    // The focus handler is called directly, so the window need not be shown or active. It builds
    // the suggestion from the two name boxes.
    family->txtField_GotFocus(3);
    EXPECT_EQ(family->txtField[3]->text(), QStringLiteral("Ann Lee"));
    ASSERT_TRUE(family->cmdSave_Click());
    // The row just written has the highest number, which gives the test the new family's id
    // without asking the window.
    const qint32 made = value(QStringLiteral("SELECT Max(StudentID) FROM Students")).toInt();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmFamily")), nullptr);
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("Lee, Ann (ID#%1)").arg(made));
    EXPECT_EQ(ui::tag(w->lblFamily), QString::number(made));
    EXPECT_EQ(w->fieldText(4), QStringLiteral("Ann Lee"));
    // While the student belongs to a family the contact person is the family's, so the box is
    // closed to typing in the record.
    EXPECT_TRUE(static_cast<QLineEdit *>(w->txtField[4])->isReadOnly());
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdFamily cmdRemoveFamily"));
    // The window is shown for the picture; the checks do not need it on the screen.
    w->showForm();
    ovix::test::saveScreenshot(w, QStringLiteral("frmStudentDetails-family"));
    // This is the family's row after its own save and before the record's. Address is still Null
    // because the new-family window asks for names only; the details arrive with the record's save
    // below.
    const struct
    {
        const char *column;
        const char *value;
    } written[] = {{"First Name", "Ann"}, {"Last Name", "Lee"}, {"Parents Name", "Ann Lee"},
                   {"Vendor", "Y"},       {"Student", "N"},     {"Employee", "N"},
                   {"Special", "N"},      {"Family", "0"},      {"Inactive", "0"},
                   {"Issued", "0"},       {"Address", "<null>"}};
    for (const auto &c : written)
        EXPECT_EQ(column(QString::fromLatin1(c.column), made), QString::fromLatin1(c.value))
            << c.column;

    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), student), QString::number(made));
    // The record held the address before there was a family, so it was not typed in this session.
    // On joining a new family it is copied all the same.
    EXPECT_EQ(column(QStringLiteral("Address"), made), QStringLiteral("1 Bay St"))
        << "the loaded details go to the family";
    EXPECT_EQ(column(QStringLiteral("Home Phone"), made), QStringLiteral("555"));
    // The contact name goes the other way: it was entered for the family and is saved into the
    // student's row.
    EXPECT_EQ(column(QStringLiteral("Parents Name"), student), QStringLiteral("Ann Lee"));
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdFamily cmdRemoveFamily"));
    // After the save the record is back in view mode, where the family can be opened but the
    // student cannot be taken out of it.
    EXPECT_TRUE(w->cmdFamily->isEnabled());
    EXPECT_FALSE(w->cmdRemoveFamily->isEnabled());
}

// ChangeFamily gets the text of a list entry, reads the number from it and asks whether to load
// the family's contact details. The cases vary the text and the answer; the later part saves the
// choice and then removes it.
TEST_F(FamiliesTest, ChoosingAFamilyTakesItsNumberAndAsksToLoadTheDetails)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"),
                                 QStringLiteral("9 Hill Rd"));
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Address = 'Own St' WHERE StudentID = %1").arg(student));
    const QString lastFirst = QStringLiteral("Brown, Amy (ID#%1)").arg(fam);
    const QString firstLast = QStringLiteral("Amy Brown (ID#%1)").arg(fam);
    // The two name orders lead to the same number. With No the address stays 'Own St', with Yes it
    // becomes the family's '9 Hill Rd'. An empty text gives tag 0 and clears the contact, while
    // the number "x" matches no family and leaves both contact and address alone.
    const struct
    {
        QString text;
        int answer;
        QString tag;
        QString contact;
        QString address;
    } cases[] = {
        {lastFirst, ui::vbNo, QString::number(fam), QStringLiteral("Amy Brown"),
         QStringLiteral("Own St")},
        {firstLast, ui::vbYes, QString::number(fam), QStringLiteral("Amy Brown"),
         QStringLiteral("9 Hill Rd")},
        {QString(), ui::vbYes, QStringLiteral("0"), QString(), QStringLiteral("Own St")},
        {QStringLiteral("Brown (ID#x)"), ui::vbYes, QStringLiteral("x"), QStringLiteral("Tom Lee"),
         QStringLiteral("Own St")},
    };
    for (const auto &c : cases) {
        frmStudentDetails *w = openStudent(student);
        w->Edit_Me();
        // A known contact name is put in first, so the test can tell whether it was replaced,
        // cleared or left: the cases end with "Amy Brown", an empty text or "Tom Lee".
        w->setFieldText(4, QStringLiteral("Tom Lee"));
        // The answer has to be queued before the call, because the question is asked inside it.
        script->answer(c.answer);
        w->ChangeFamily(c.text);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Load Data?"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Would you like to load contact information for this family?"));
        EXPECT_EQ(ui::tag(w->lblFamily), c.tag) << c.text.toStdString();
        EXPECT_EQ(w->lblFamily->text(), c.text);
        EXPECT_EQ(w->fieldText(4), c.contact) << c.text.toStdString();
        EXPECT_EQ(w->fieldText(5), c.address) << c.text.toStdString();
        EXPECT_TRUE(static_cast<QLineEdit *>(w->txtField[4])->isReadOnly());
        // The panel shows the buttons of a chosen family even when the text was empty or its
        // number unusable.
        EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdFamily cmdRemoveFamily"));
        // With Save disabled the window counts as not being edited and closes without asking, so
        // no further answer has to be queued.
        w->cmdSave->setEnabled(false);
        w->unload();
    }

    // Saving the chosen family (details loaded): the member joins and the family
    // takes the details as they stand.
    frmStudentDetails *w = openStudent(student);
    w->Edit_Me();
    script->answer(ui::vbYes);
    w->ChangeFamily(lastFirst);
    // Typed after the family's details were loaded, so the family receives the new city and keeps
    // its own address.
    w->setFieldText(6, QStringLiteral("Bayside"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), student), QString::number(fam));
    EXPECT_EQ(column(QStringLiteral("City"), fam), QStringLiteral("Bayside"));
    EXPECT_EQ(column(QStringLiteral("Address"), fam), QStringLiteral("9 Hill Rd"));

    // Removing while editing: the contact box opens; the save leaves the family alone.
    w->Edit_Me();
    // This city is typed while the student still belongs to the family and before he is removed.
    // The family must still hold Bayside after the save, which shows that the copy goes by the
    // membership at the time of saving.
    w->setFieldText(6, QStringLiteral("Elsewhere"));
    w->cmdRemoveFamily->click();
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("0"));
    EXPECT_FALSE(static_cast<QLineEdit *>(w->txtField[4])->isReadOnly());
    // Removing the student does not empty the contact name; it only opens the box for typing.
    EXPECT_EQ(w->fieldText(4), QStringLiteral("Amy Brown"));
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdAttachFamily cmdEditFamily"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), student), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("City"), fam), QStringLiteral("Bayside"));
}

// Covers which details a record's save passes on to the family and the other members, and that the
// member's row and the copies are written together or not at all.
TEST_F(FamiliesTest, RecordSaveCopiesTheDetailsToTheWholeFamilyInOneStep)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 a = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    const qint32 b = addStudent(QStringLiteral("Cat"), QStringLiteral("Brown"));
    join(a, fam);
    join(b, fam);
    // Set on one member alone, so the family and the other member differ from him and a copy that
    // should not happen would be seen.
    exec(QStringLiteral("UPDATE Students SET [Mobile Phone] = '0400', [Parents Name] = 'Amy' "
                        "WHERE StudentID = %1")
             .arg(a));

    // Loaded unchanged: the details stay the member's own. One typed goes to the family and
    // every member, and only that one.
    frmStudentDetails *w = openStudent(a);
    // The flag is already up after loading, merely because the member has details. The unchanged
    // save that follows shows that the flag alone does not cause a copy.
    EXPECT_TRUE(w->ContactDetailsChanged);
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("Brown, Amy (ID#%1)").arg(fam));
    w->Edit_Me();
    ASSERT_TRUE(w->cmdSave_Click());
    for (qint32 id : {fam, b})
        EXPECT_NE(column(QStringLiteral("Mobile Phone"), id), QStringLiteral("0400"));
    w->Edit_Me();
    w->setFieldText(11, QStringLiteral("0401"));
    ASSERT_TRUE(w->cmdSave_Click());
    for (qint32 id : {fam, b})
        EXPECT_EQ(column(QStringLiteral("Mobile Phone"), id), QStringLiteral("0401"));
    // Only the typed mobile number travelled. The contact name, loaded but not changed, stayed
    // with its owner.
    EXPECT_NE(column(QStringLiteral("Parents Name"), b), QStringLiteral("Amy"));

    // A member without details copies nothing.
    exec(QStringLiteral("UPDATE Students SET [Mobile Phone] = '', [Parents Name] = '' WHERE "
                        "StudentID = %1")
             .arg(b));
    frmStudentDetails *other = openStudent(b);
    // With these details blank the flag stays down, so the empty mobile box does not wipe the
    // number the family already has.
    EXPECT_FALSE(other->ContactDetailsChanged);
    other->Edit_Me();
    ASSERT_TRUE(other->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Mobile Phone"), fam), QStringLiteral("0401"));

    // A copy that cannot be written undoes the member's save too.
    w->Edit_Me();
    // One change is the member's own, the last name, and one goes to the family, the mobile
    // number. The failure comes from the second, and the test then looks at the first.
    w->setFieldText(2, QStringLiteral("Browne"));
    w->setFieldText(11, QStringLiteral("0411"));
    // The trigger refuses updates of the family's row alone. The member's own update is let
    // through, so finding his old last name afterwards means that his write was rolled back.
    runSqlite(QStringLiteral("CREATE TRIGGER NoCopy BEFORE UPDATE ON Students WHEN "
                             "OLD.StudentID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(fam)
                  .toUtf8());
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(titles().last(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(column(QStringLiteral("Last Name"), a), QStringLiteral("Brown"));
    // The record stays in edit mode, so what was typed can be saved again.
    EXPECT_TRUE(w->cmdSave->isEnabled());
}

// A contact detail changed on another workstation (in the family, as its save copies it)
// while a record of the family shows the old one: a save of another detail copies what the
// saved row holds, so the family and every member keep the other workstation's change.
TEST_F(FamiliesTest, TheCopyToTheFamilyKeepsADetailChangedElsewhere)
{
    // The same race is played from both sides, since the family window and the member's record
    // each copy details to the rest of the family.
    for (const bool fromFamily : {true, false}) {
        SCOPED_TRACE(fromFamily ? "family record" : "member's record");
        const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
        const qint32 a = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
        join(a, fam);
        // Both rows start with the same phone number, and this is what the window loads and goes
        // on showing.
        exec(QStringLiteral("UPDATE Students SET [Home Phone] = '111' WHERE StudentID IN (%1, %2)")
                 .arg(fam)
                 .arg(a));
        ui::Form *w = nullptr;
        if (fromFamily) {
            frmFamDetails *f = openFamily(fam);
            f->cmdEdit->click();
            f->setFieldText(6, QStringLiteral("Typed"));
            w = f;
        } else {
            frmStudentDetails *r = openStudent(a);
            r->Edit_Me();
            r->setFieldText(6, QStringLiteral("Typed"));
            w = r;
        }
        // Runs after the window has loaded 111 and the city has been typed. A save that wrote the
        // boxes back as shown would bring 111 back.
        execElsewhere(QStringLiteral("UPDATE Students SET [Home Phone] = '222' WHERE StudentID "
                                     "IN (%1, %2)")
                          .arg(fam)
                          .arg(a));
        // The handler is called through the concrete class, which is known from the round being
        // played.
        ASSERT_TRUE(fromFamily ? static_cast<frmFamDetails *>(w)->cmdSave_Click()
                               : static_cast<frmStudentDetails *>(w)->cmdSave_Click());
        for (qint32 id : {fam, a}) {
            EXPECT_EQ(column(QStringLiteral("City"), id), QStringLiteral("Typed")) << id;
            EXPECT_EQ(column(QStringLiteral("Home Phone"), id), QStringLiteral("222")) << id;
        }
        // The two changes concern different details, so both are kept and the user is not asked
        // anything.
        EXPECT_TRUE(script->shown().isEmpty());
        w->unload();
    }
}

// The schedule is refused for a student without a family and for a selected booking that is
// cancelled, moved or waiting. Otherwise the registered procedure gets its arguments, which the
// test compares in order.
TEST_F(FamiliesTest, FamilyScheduleIsRefusedForIndividualsAndHiddenBookings)
{
    // Stays empty until the procedure is called, so it also proves that a refused request did not
    // get that far.
    QVariantList asked;
    ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"),
                          [&](const QVariantList &args) {
                              asked = args;
                              return QVariant();
                          });
    addIncomeAccount();
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 student = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    const QStringList statuses = {QStringLiteral("Cancelled"), QStringLiteral("Moved"),
                                  QStringLiteral("Waiting"), QStringLiteral("No Show")};
    // Each booking is on a class of its own, so the four statuses give four rows in the grid.
    for (const QString &status : statuses)
        addBooking(addClass(program), student, status);

    frmStudentDetails *w = openStudent(student);
    EXPECT_EQ(w->cmdPrintFamily->text(), QStringLiteral("Family Schedule"));
    EXPECT_EQ(w->cmdPrintFamily->toolTip(),
              QStringLiteral("Print a family schedule for the selected program"));
    // Four bookings and the heading row.
    ASSERT_EQ(w->grd->rows(), 5);
    // A booking row is selected first, so the refusal below comes from the missing family and not
    // from a missing selection.
    w->grd->setGridRow(1);
    w->grd->setGridCol(1);
    script->answer(ui::vbOK);
    w->cmdPrintFamily_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This student is an individual. You cannot print a schedule for an "
                             "individual. Please use a confirmation slip instead."));

    // The link is written behind the record's back, so the record has to load again before it
    // treats the student as a family member.
    join(student, fam);
    w->ReLoadUp();
    // The titles differ by status and are compared letter by letter, exactly as the window shows
    // them.
    const struct
    {
        const char *status;
        const char *title;
    } hidden[] = {{"Cancelled", "Hidden Bookings"}, {"Moved", "Hidded Booking"},
                  {"Waiting", "Hidden Booking"}};
    // The order of the rows is not assumed. Each row's booking number is read from column 0 and
    // its status looked up, which leads from a status to its row; counting from 1 skips the
    // heading.
    QHash<QString, int> rowOf;
    for (int r = 1; r < w->grd->rows(); ++r)
        rowOf.insert(value(QStringLiteral("SELECT Status FROM Bookings WHERE BookingID = %1")
                               .arg(w->grd->textMatrix(r, 0)))
                         .toString(),
                     r);
    for (const auto &h : hidden) {
        w->grd->setGridRow(rowOf.value(QString::fromLatin1(h.status)));
        w->grd->setGridCol(3);
        script->answer(ui::vbOK);
        w->cmdPrintFamily_Click();
        EXPECT_EQ(script->shown().last().title, QString::fromLatin1(h.title)) << h.status;
    }
    // None of the three refusals reached the procedure. Checked before the allowed case, which
    // fills the list.
    EXPECT_TRUE(asked.isEmpty());
    w->grd->setGridRow(rowOf.value(QStringLiteral("No Show")));
    w->cmdPrintFamily_Click();
    const QString family = QStringLiteral("Brown, Amy (ID#%1)").arg(fam);
    // The program is passed twice and the family's text twice, at the places the procedure expects
    // them.
    EXPECT_EQ(asked, (QVariantList{true, true, family, QStringLiteral("Term 1"),
                                   QStringLiteral("Term 1"), family}));

    // A schedule that fails is told, with its number, and goes no further.
    ui::RegisterProcedure(QStringLiteral("mReports::ShowFamilySchedule"),
                          [](const QVariantList &) -> QVariant {
                              throw vb::Error(53, QStringLiteral("File not found"));
                          });
    script->answer(ui::vbOK);
    w->cmdPrintFamily_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown().last().text.contains(QStringLiteral("Err#53 - File not found")));
}

// Takes one new-family window through a refused, a failed and a successful save, then cancels a
// second one. Counting the families before and after shows that the failed attempt left no row
// behind.
TEST_F(FamiliesTest, NewFamilyWindowChecksSuggestsCancelsAndNeverDuplicatesARow)
{
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    frmStudentDetails *w = openStudent(student);
    w->Edit_Me();
    auto *family = ui::Forms::shared<frmFamily>();
    // Ties the window to the record that asked for it, which is where the new number or the
    // cancellation is reported.
    family->LoadUp(w);
    // The window is opened here without the record's button, so the test sets the tag that the
    // button would have set.
    ui::setTag(w->lblFamily, QStringLiteral("NEWFAM"));
    const int families = count(QStringLiteral("SELECT StudentID FROM Students WHERE Vendor = 'Y'"));

    family->txtField[1]->setText(QStringLiteral("Ann"));
    family->txtField[2]->setText(QStringLiteral("Lee"));
    script->answer(ui::vbOK);
    // The two names alone are not enough. The contact box gets its suggestion on taking the focus,
    // which has not happened yet.
    EXPECT_FALSE(family->cmdSave_Click()) << "the contact name was never entered";
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Please complete all fields."));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    family->txtField[3]->setText(QStringLiteral("Mrs Lee"));
    // The suggestion goes into an empty box only, so giving the focus again must not replace the
    // typed name.
    family->txtField_GotFocus(3);
    EXPECT_EQ(family->txtField[3]->text(), QStringLiteral("Mrs Lee")) << "typed text stays";

    // Makes inserts into Students fail, so the window meets an error at the moment it creates the
    // family.
    block(QStringLiteral("Students"), QStringLiteral("INSERT"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(family->cmdSave_Click());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Something went wrong"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred when creating the family. The record may not have "
                       "saved correctly. (Err#")));
    // After the failure the window is still open and the record still waits for its family, so the
    // same window can simply be saved again.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmFamily")), family);
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("NEWFAM"));
    runSqlite("DROP TRIGGER BlockStudentsINSERT;");
    ASSERT_TRUE(family->cmdSave_Click());
    // One row more after two attempts: the failed one wrote nothing and the second did not write
    // twice.
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE Vendor = 'Y'")),
              families + 1);

    // Cancel: the record goes back to individual and nothing is written.
    ui::setTag(w->lblFamily, QStringLiteral("NEWFAM"));
    // The earlier window closed with its save, so asking for the shared one makes a new window
    // with empty boxes.
    family = ui::Forms::shared<frmFamily>();
    EXPECT_TRUE(family->txtField[1]->text().isEmpty()) << "a fresh window each time";
    family->LoadUp(w);
    family->txtField[1]->setText(QStringLiteral("Zed"));
    family->cmdCancel->click();
    EXPECT_EQ(w->lblFamily->text(), QStringLiteral("(individual)"));
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("0"));
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdAttachFamily cmdEditFamily"));
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE Vendor = 'Y'")),
              families + 1);
}

// A contact name suggested in its empty box as the box takes the focus is replaced by
// what the user types, however the focus came; the typing never follows the suggestion.
TEST_F(FamiliesTest, TypingIntoASuggestedContactNameReplacesTheSuggestion)
{
    const qint32 fam = addFamily(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // addFamily gives the family a contact name, and the suggestion needs an empty box, so the
    // name is taken out again.
    exec(QStringLiteral("UPDATE Students SET [Parents Name] = Null WHERE StudentID = %1").arg(fam));
    // Qt reports a different reason for the focus in each of these ways, and a click also sets the
    // cursor after the focus has arrived, which can undo a selection made by the focus handler.
    enum class Focus { Click, Tab, Program };
    const struct
    {
        bool familyWindow; // else the new-family window
        Focus focus;
    } cases[] = {{true, Focus::Click},  {true, Focus::Tab},  {true, Focus::Program},
                 {false, Focus::Click}, {false, Focus::Tab}, {false, Focus::Program}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.familyWindow << " " << int(c.focus));
        ui::Form *w = nullptr;
        QLineEdit *contact = nullptr;
        if (c.familyWindow) {
            frmFamDetails *family = openFamily(fam);
            family->cmdEdit->click();
            w = family;
            contact = box(family, 4);
        } else {
            // This window is used without a record behind it; the suggestion needs only the two
            // names typed here.
            auto *family = ui::Forms::shared<frmFamily>();
            family->txtField[1]->setText(QStringLiteral("Ann"));
            family->txtField[2]->setText(QStringLiteral("Lee"));
            w = family;
            contact = family->txtField[3];
        }
        ASSERT_NE(contact, nullptr);
        ASSERT_TRUE(contact->text().isEmpty());
        w->showForm();
        w->activateWindow();
        // Keyboard focus and its events depend on an active window, so the test waits for that
        // before moving the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // The focus starts in another box. If the contact box already had it, giving it again
        // would raise no focus event and so no suggestion.
        box(w, 1)->setFocus();
        switch (c.focus) {
        case Focus::Click: QTest::mouseClick(contact, Qt::LeftButton); break;
        case Focus::Tab: contact->setFocus(Qt::TabFocusReason); break;
        case Focus::Program: contact->setFocus(); break;
        }
        ASSERT_TRUE(contact->hasFocus());
        EXPECT_EQ(contact->text(), QStringLiteral("Ann Lee")) << "suggested";
        // The suggestion must be selected at this point: typed characters replace a selection,
        // whereas without one the result would be both names run together.
        QTest::keyClicks(contact, QStringLiteral("Mrs Lee"));
        EXPECT_EQ(contact->text(), QStringLiteral("Mrs Lee"));
        if (c.focus == Focus::Click) {
            // Only the click that gave the focus keeps a selection: the next places the cursor.
            contact->selectAll();
            QTest::mouseClick(contact, Qt::LeftButton);
            EXPECT_FALSE(contact->hasSelectedText());
        }
        if (auto *save = w->findChild<QPushButton *>(QStringLiteral("cmdSave")))
            save->setEnabled(false); // closes without asking
        w->unload();
        flush();
    }
}

// The change-family window reads the families once as it opens, their numbers and names
// alone, not again at the activation that comes with its show; coming back to it later reads
// them again, what was typed kept.
TEST_F(FamiliesTest, ChangeFamilyWindowReadsTheFamiliesOnceAsItOpens)
{
    // Two families make the expected status text definite, and the third added later changes it,
    // so a second reading shows in the text as well as in the count.
    addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    addFamily(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    ovix::test::PeopleListReads traced(Global::DbConnection().handle());
    // References and not copies, so the values can be read again after each step while the tracer
    // goes on counting.
    const int &reads = traced.reads;
    const int &widest = traced.widest;
    auto *change = ui::Forms::create<frmChangeFamily>();
    change->showForm();
    // Sends the activation that a window system would deliver after the show, so the test does not
    // depend on the platform doing it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(change, &activate);
    flush();
    EXPECT_EQ(reads, 1);
    // Three columns are the family's number and its two names; a higher figure would mean that
    // more of the row is read than the list needs.
    EXPECT_EQ(widest, 3);
    EXPECT_EQ(change->lblStatus->text(), QStringLiteral("2 families on file"));

    addFamily(QStringLiteral("Cy"), QStringLiteral("Ash"));
    // Typed before the second activation, so the reading triggered by it has something to
    // preserve.
    change->cbo->setText(QStringLiteral("Ash"));
    QCoreApplication::sendEvent(change, &activate);
    flush();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(change->lblStatus->text(), QStringLiteral("3 families on file"));
    EXPECT_EQ(change->cbo->text(), QStringLiteral("Ash"));
    change->unload();
}

// Picks a family from the list in several ways: with nothing chosen, by a double click, and by an
// entry whose text alone would point at the wrong family.
TEST_F(FamiliesTest, ChangeFamilyWindowListsFamiliesAndPassesTheText)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    addFamily(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    frmStudentDetails *w = openStudent(student);
    w->Edit_Me();
    w->cmdEditFamily->click();
    auto *change = static_cast<frmChangeFamily *>(ui::Forms::find(QStringLiteral("frmChangeFamily")));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->caption(), QStringLiteral("Add Student to Family"));
    EXPECT_EQ(change->Label5->text(), QStringLiteral("Choose a Family Contact Person from the List"));
    EXPECT_EQ(change->lblStatus->text(), QStringLiteral("2 families on file"));
    // The Adams family was created directly after the Brown one, so its number is one higher. With
    // last names first Adams heads the list; with first names first Amy comes before Zoe.
    EXPECT_EQ(change->cbo->list(0), QStringLiteral("Adams, Zoe (ID#%1)").arg(fam + 1));
    change->optFL->click();
    EXPECT_EQ(change->cbo->list(0), QStringLiteral("Amy Brown (ID#%1)").arg(fam));

    // Save with nothing chosen hands over the empty text.
    script->answer(ui::vbNo);
    change->cmdNext->click();
    // The window closes itself once the text has been handed over.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmChangeFamily")), nullptr);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Load Data?")});
    EXPECT_EQ(ui::tag(w->lblFamily), QStringLiteral("0"));
    // The empty text is taken over as it is, and the label is empty instead of reading
    // "(individual)". The save then stores 0.
    EXPECT_EQ(w->lblFamily->text(), QString());
    EXPECT_EQ(visibleButtons(w), QStringLiteral("cmdFamily cmdRemoveFamily"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), student), QStringLiteral("0"));

    // A chosen item reaches the record by name.
    w->Edit_Me();
    w->cmdEditFamily->click();
    change = static_cast<frmChangeFamily *>(ui::Forms::find(QStringLiteral("frmChangeFamily")));
    // The window is a new one and lists last names first again, so index 1 is Brown after Adams.
    change->cbo->setListIndex(1);
    script->answer(ui::vbNo);
    // The signal is sent by hand, which plays the double click without a visible list.
    emit change->cbo->listWidget()->itemDoubleClicked(change->cbo->listWidget()->item(1));
    EXPECT_EQ(ui::tag(w->lblFamily), QString::number(fam));

    // A family whose contact's name holds a family marker: the family of the entry's key.
    const qint32 marked = addFamily(QStringLiteral("Kim"), QStringLiteral("Ray (ID#%1)").arg(fam));
    w->cmdEditFamily->click();
    change = static_cast<frmChangeFamily *>(ui::Forms::find(QStringLiteral("frmChangeFamily")));
    const QString entry = QStringLiteral("Ray (ID#%1), Kim (ID#%2)").arg(fam).arg(marked);
    change->cbo->setText(entry);
    // The text must have been recognised as an entry of the list, because the number is then taken
    // from that entry's key and not from the text.
    ASSERT_GE(change->cbo->listIndex(), 0);
    script->answer(ui::vbNo);
    change->cmdNext->click();
    EXPECT_EQ(w->lblFamily->text(), entry);
    EXPECT_EQ(ui::tag(w->lblFamily), QString::number(marked));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Family"), student), QString::number(marked));
}

// A name typed in part and marked by the list is the choice of Next, by click or Enter.
TEST_F(FamiliesTest, ATypedNameTheListMarksIsChosenInBothFamilyPickWindows)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 adams = addFamily(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    frmStudentDetails *w = openStudent(student);
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "Next");
        w->Edit_Me();
        w->cmdEditFamily->click();
        auto *change =
            static_cast<frmChangeFamily *>(ui::Forms::find(QStringLiteral("frmChangeFamily")));
        ASSERT_NE(change, nullptr);
        // Real key strokes are needed, since the list marks a match while the user types. "ad" in
        // small letters finds "Adams, Zoe".
        QTest::keyClicks(change->cbo->lineEdit(), QStringLiteral("ad"));
        script->answer(ui::vbNo);
        if (enter)
            QTest::keyClick(change->cbo->lineEdit(), Qt::Key_Return);
        else
            change->cmdNext->click();
        EXPECT_EQ(ui::tag(w->lblFamily), QString::number(adams));
        EXPECT_EQ(w->lblFamily->text(), QStringLiteral("Adams, Zoe (ID#%1)").arg(adams));
        // Gives up the unsaved choice, so the second round starts from the stored record again.
        w->cmdCancel_Click();
    }

    const qint32 pupil = addPupil(QStringLiteral("Kay"), QStringLiteral("Moss"));
    auto *add = ui::Forms::shared<frmAddToFamily>();
    // The add-to-family window is given the family it adds to. Its choice is written to the
    // student at once, without a later save.
    add->LoadUp(fam);
    QTest::keyClicks(add->cbo->lineEdit(), QStringLiteral("mo"));
    QTest::keyClick(add->cbo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(column(QStringLiteral("Family"), pupil), QString::number(fam));
}

// Works through one pupil for each situation: without a family, in another family with the move
// accepted or declined, already in this family, deleted meanwhile and renamed meanwhile.
TEST_F(FamiliesTest, AddToFamilyPutsTheChosenPupilIntoTheFamily)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 other = addFamily(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    const qint32 solo = addPupil(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 moved = addPupil(QStringLiteral("Ann"), QStringLiteral("Adams"));
    const qint32 kept = addPupil(QStringLiteral("Ben"), QStringLiteral("Adams"));
    const qint32 same = addPupil(QStringLiteral("Cat"), QStringLiteral("Brown"));
    const qint32 renamed = addPupil(QStringLiteral("Dan"), QStringLiteral("Fox"));
    join(moved, other);
    join(kept, other);
    join(same, fam);
    frmFamDetails *family = openFamily(fam);
    family->showForm();
    // Only the pupil linked beforehand is listed. The family's own row is not among its members.
    EXPECT_EQ(items(family->lstFamily), QStringList{QStringLiteral("Brown, Cat (SID#%1)").arg(same)});

    // An answer of 0 stands for a case that must not ask. The text in capitals shows that an entry
    // is found whatever the case of its letters.
    const struct
    {
        QString text;
        bool firstNameFirst;
        int answer; // 0: no question
        qint32 student;
        qint32 familyAfter;
    } cases[] = {
        {QStringLiteral("LEE, TOM (SID#%1)").arg(solo), false, 0, solo, fam},
        {QStringLiteral("Ann Adams (SID#%1)").arg(moved), true, ui::vbYes, moved, fam},
        {QStringLiteral("Adams, Ben (SID#%1)").arg(kept), false, ui::vbNo, kept, other},
    };
    for (const auto &c : cases) {
        family->showForm();
        family->cmdAdd->click();
        auto *add = static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->familyId(), fam);
        (c.firstNameFirst ? add->optFL : add->optLF)->click();
        add->cbo->setText(c.text);
        // The dialogs of earlier rounds are still in the script, so the number shown is compared
        // with the one before the click.
        const auto before = script->shown().size();
        if (c.answer)
            script->answer(c.answer);
        add->cmdNext->click();
        if (c.answer) {
            // One question and nothing more, whichever answer it gets.
            ASSERT_EQ(script->shown().size(), before + 1);
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Change Families"));
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("This student is already a member of another family. Do you "
                                     "want to move them into this family?"));
        } else {
            EXPECT_EQ(script->shown().size(), before);
        }
        EXPECT_EQ(column(QStringLiteral("Family"), c.student), QString::number(c.familyAfter))
            << c.text.toStdString();
        // The window closes after a declined move too: the question has been settled, even though
        // nothing changed.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAddToFamily")), nullptr);
    }
    // The open family window was refreshed by the additions and sorts by last name. Ben, whose
    // move was declined, is missing.
    EXPECT_EQ(items(family->lstFamily),
              (QStringList{QStringLiteral("Adams, Ann (SID#%1)").arg(moved),
                           QStringLiteral("Brown, Cat (SID#%1)").arg(same),
                           QStringLiteral("Lee, Tom (SID#%1)").arg(solo)}));

    // The family's own pupil is refused, without the question of another family; the
    // window stays for another choice.
    {
        family->cmdAdd->click();
        auto *add =
            static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
        ASSERT_NE(add, nullptr);
        add->optLF->click();
        add->cbo->setText(QStringLiteral("Brown, Cat (SID#%1)").arg(same));
        script->answer(ui::vbOK);
        add->cmdNext->click();
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This student is already a member of this family."));
        EXPECT_EQ(column(QStringLiteral("Family"), same), QString::number(fam));
        // Unlike a declined move, this refusal leaves the window open.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAddToFamily")), add);
        add->unload();
    }

    // An entry whose student was deleted meanwhile stays with a message; one renamed
    // meanwhile is still the student chosen, found by the key his entry keeps.
    family->cmdAdd->click();
    auto *add = static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
    EXPECT_EQ(add->Label1->text(),
              QStringLiteral("Simply locate the student you wish to add to this family from the "
                             "list below. If the student you wish to add doesn't appear in the "
                             "list, click New Student to create them."));
    // This pupil was created after the window had filled its list, so the list is loaded again
    // before he can be chosen and then deleted.
    const qint32 gone = addPupil(QStringLiteral("Eve"), QStringLiteral("Gone"));
    add->Load_Students();
    add->cbo->setText(QStringLiteral("Gone, Eve (SID#%1)").arg(gone));
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(gone));
    script->answer(ui::vbOK);
    add->cmdNext->click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("An error has occurred."));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAddToFamily")), add);
    add->cbo->setText(QStringLiteral("Fox, Dan (SID#%1)").arg(renamed));
    // Runs after the entry was chosen, so the window's text still has the old name while the row
    // has the new one.
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Daniel' WHERE StudentID = %1")
             .arg(renamed));
    add->cmdNext->click();
    EXPECT_EQ(column(QStringLiteral("Family"), renamed), QString::number(fam));
    family->cmdAdd->click();
    add = static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
    add->cbo->setText(QString());
    const auto before = script->shown().size();
    // No answer is queued, and the unchanged count shows that the empty choice did not open a
    // dialog.
    add->cmdNext->click();
    EXPECT_EQ(script->shown().size(), before) << "nothing chosen: nothing happens";
}

// The family deleted on another workstation while its window was open: a student chosen
// to join it is not linked to a family the file no longer holds. The user is told and the
// student stays as he was, in no family or in his own.
TEST_F(FamiliesTest, AStudentIsNotAddedToAFamilyDeletedElsewhere)
{
    // The second round matters because a pupil with another family is first asked about the move,
    // and the missing family has to be noticed after that answer as well.
    for (const bool inAnother : {false, true}) {
        SCOPED_TRACE(inAnother ? "from another family" : "on his own");
        const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
        const qint32 other = addFamily(QStringLiteral("Zoe"), QStringLiteral("Adams"));
        const qint32 pupil = addPupil(QStringLiteral("Tom"), QStringLiteral("Lee"));
        if (inAnother)
            join(pupil, other);
        frmFamDetails *family = openFamily(fam);
        family->showForm();
        family->cmdAdd->click();
        auto *add =
            static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
        ASSERT_NE(add, nullptr);
        add->optLF->click();
        add->cbo->setText(QStringLiteral("Lee, Tom (SID#%1)").arg(pupil));
        // The family disappears after both windows have loaded and the pupil has been picked, so
        // neither can know of it before the click.
        execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(fam));
        const qsizetype before = script->shown().size();
        if (inAnother)
            script->answer(ui::vbYes); // Change Families
        script->answer(ui::vbOK);
        add->cmdNext->click();
        // Coming from another family there are two dialogs, the question and the refusal; on his
        // own there is the refusal alone.
        ASSERT_EQ(script->shown().size(), before + (inAnother ? 2 : 1));
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This family was deleted on another workstation, so the "
                                 "student was not added to it."));
        EXPECT_EQ(script->pending(), 0);
        // The old link must still be there. A move that removed it before checking the new family
        // would leave 0.
        EXPECT_EQ(column(QStringLiteral("Family"), pupil), QString::number(inAnother ? other : 0));
        // Closes the windows of this round, so that the next one does not find a window of the
        // deleted family.
        for (ui::Form *f : ui::Forms::all())
            f->unload(ui::CloseReason::Code);
        flush();
    }
}

// A family chosen in a student's record and deleted on another workstation before the save:
// the student is not linked to a family the file no longer holds. The save is refused with
// a message, nothing written, what was typed kept; a save that leaves the family as stored
// is not concerned.
TEST_F(FamiliesTest, ARecordSavedWithAFamilyDeletedElsewhereWritesNothing)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 pupil = addPupil(QStringLiteral("Tom"), QStringLiteral("Lee"));
    frmStudentDetails *record = openStudent(pupil);
    record->showForm();
    record->cmdEdit->click();
    // Queued in advance for the question that ChangeFamily asks. No keeps the record's own
    // details.
    script->answer(ui::vbNo); // Load Data?
    // Here the family's number is passed along with the text, as it comes from an entry's key.
    record->ChangeFamily(QStringLiteral("Brown, Amy (ID#%1)").arg(fam), fam);
    record->setFieldText(9, QStringLiteral("777"));
    execElsewhere(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(fam));
    const qsizetype before = script->shown().size();
    script->answer(ui::vbOK);
    EXPECT_FALSE(record->cmdSave_Click());
    ASSERT_EQ(script->shown().size(), before + 1);
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The family chosen for this student was deleted on another "
                             "workstation, so nothing was saved. What you typed is still in "
                             "the window."));
    EXPECT_EQ(script->pending(), 0);
    // Neither the new link nor the phone number was written, so the check for the family guards
    // the whole save and not just the Family column.
    EXPECT_NE(column(QStringLiteral("Family"), pupil), QString::number(fam));
    EXPECT_NE(column(QStringLiteral("Home Phone"), pupil), QStringLiteral("777"));
    EXPECT_EQ(record->fieldText(9), QStringLiteral("777"));

    // Back to no family: saved.
    record->cmdRemoveFamily_Click();
    EXPECT_TRUE(record->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Home Phone"), pupil), QStringLiteral("777"));
    EXPECT_EQ(column(QStringLiteral("Family"), pupil), QStringLiteral("0"));
}

// A record window open while its student is added to a family from the family window is
// not read again; its later save keeps the student in the family and then shows it.
TEST_F(FamiliesTest, ARecordOpenWhileItsStudentJoinsAFamilyKeepsTheFamilyWhenSaved)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 pupil = addPupil(QStringLiteral("Tom"), QStringLiteral("Lee"));
    // Opened before the pupil joins, so the record holds the state without a family. The order of
    // these steps is the point of the test.
    frmStudentDetails *record = openStudent(pupil);
    frmFamDetails *family = openFamily(fam);
    family->cmdAdd->click();
    auto *add = static_cast<frmAddToFamily *>(ui::Forms::find(QStringLiteral("frmAddToFamily")));
    ASSERT_NE(add, nullptr);
    add->optLF->click();
    add->cbo->setText(QStringLiteral("Lee, Tom (SID#%1)").arg(pupil));
    add->cmdNext->click();
    ASSERT_EQ(column(QStringLiteral("Family"), pupil), QString::number(fam));
    record->cmdEdit->click();
    // Only the phone number is changed here. The Family column in the file is newer than what the
    // record shows and must not be written back.
    record->setFieldText(9, QStringLiteral("777"));
    ASSERT_TRUE(record->cmdSave_Click());
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(column(QStringLiteral("Family"), pupil), QString::number(fam));
    EXPECT_EQ(column(QStringLiteral("Home Phone"), pupil), QStringLiteral("777"));
    // The label is brought up to date by the save, with the family the row now holds.
    EXPECT_EQ(record->lblFamily->text(), QStringLiteral("Brown, Amy (ID#%1)").arg(fam));
}

// Opens the chosen student from the add-to-family window with names in both orders, first by a
// user who may do so and then through an approval by another user.
TEST_F(FamiliesTest, AddToFamilyOpensTheChosenStudentInEitherOrder)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 student = addPupil(QStringLiteral("John"), QStringLiteral("Smith"));
    auto *add = ui::Forms::shared<frmAddToFamily>();
    add->LoadUp(fam);
    // The family is a row of Students too, but it is not offered as a student and so is not
    // counted.
    EXPECT_EQ(add->lblStatus->text(), QStringLiteral("1 students on file"));
    // Looks for the record window of this student and closes it again, so that each round starts
    // without one and a window from an earlier round cannot count as success.
    auto opened = [&] {
        auto *record = static_cast<frmStudentDetails *>(ui::Forms::findByRecord(
            QStringLiteral("frmStudentDetails"), QString::number(student)));
        // Noted before the window is closed, because the pointer should not be used after that.
        const bool found = record != nullptr;
        if (record)
            record->unload();
        return found;
    };
    const QString lastFirst = QStringLiteral("Smith, John (SID#%1)").arg(student);
    const QString firstLast = QStringLiteral("John Smith (SID#%1)").arg(student);
    // Allowed: the window opens the student itself.
    for (bool firstNameFirst : {false, true}) {
        (firstNameFirst ? add->optFL : add->optLF)->click();
        add->cbo->setText(firstNameFirst ? firstLast : lastFirst);
        add->cmdEdit->click();
        EXPECT_TRUE(opened()) << firstNameFirst;
    }
    // Refused: the authorisation window asks; once approved it opens the same student.
    FamilyStandIn *password = standIn(QStringLiteral("frmPassword"));
    Global::CurrentUserId = QStringLiteral("nobody");
    Global::LoadCurrentUserRights();
    for (bool firstNameFirst : {false, true}) {
        (firstNameFirst ? add->optFL : add->optLF)->click();
        add->cbo->setText(firstNameFirst ? firstLast : lastFirst);
        // Emptied for each round, so the exact comparison below sees one call.
        password->calls.clear();
        add->cmdEdit->click();
        EXPECT_EQ(password->calls, QStringList{QStringLiteral("LoadUp Edit Student Bkg ")});
        // Plays what the authorisation window does after a correct password: the operation is run
        // for the requesting window, with the rights of the approving user. The current user stays
        // 'nobody'.
        useraccess::AuthorisationRequest request;
        request.xf = add;
        request.strMode = QStringLiteral("Edit Student Bkg");
        request.userId = QStringLiteral("i");
        request.passwordWindow = password;
        EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
        EXPECT_TRUE(opened()) << firstNameFirst;
    }
    // Creating a student is refused in the same way, under a mode of its own.
    add->cmdAddStudent->click();
    EXPECT_EQ(password->calls.last(), QStringLiteral("LoadUp Add Student Bkg "));
}

// Checks what the family window shows for viewing, its fixed texts and limits, and then what its
// member buttons do when a member has no first name, was renamed or was deleted.
TEST_F(FamiliesTest, FamilyWindowShowsTheRowAndItsSortedMembers)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"),
                                 QStringLiteral("9 Hill Rd"));
    // Zoe is created before Amy so that the order of numbers differs from the order of names. The
    // assertion further down makes sure of it; without that a list sorted by number could pass.
    const qint32 zoe = addStudent(QStringLiteral("Zoe"), QStringLiteral("Smith"));
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 nameless = addStudent(QStringLiteral("x"), QStringLiteral("Young"));
    // addStudent needs a first name, so a placeholder is stored and then taken out to get a real
    // Null.
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null WHERE StudentID = %1").arg(nameless));
    for (qint32 id : {zoe, amy, nameless})
        join(id, fam);
    ASSERT_LT(zoe, amy);

    frmFamDetails *w = openFamily(fam);
    w->showForm();
    ovix::test::saveScreenshot(w, QStringLiteral("frmFamDetails"));
    EXPECT_EQ(w->caption(), QStringLiteral("Family Details - Amy Brown"));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("Amy Brown"));
    EXPECT_EQ(w->lblFamilyID->text(), QString::number(fam));
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("(none)"));
    EXPECT_EQ(w->fieldText(5), QStringLiteral("9 Hill Rd"));
    EXPECT_TRUE(w->ContactDetailsChanged) << "loading details raises the flag";
    // The member without a first name appears with an empty text in its place, which leaves two
    // blanks before the marker.
    EXPECT_EQ(items(w->lstFamily),
              (QStringList{QStringLiteral("Brown, Amy (SID#%1)").arg(amy),
                           QStringLiteral("Smith, Zoe (SID#%1)").arg(zoe),
                           QStringLiteral("Young,  (SID#%1)").arg(nameless)}));
    // The view mode.
    EXPECT_TRUE(w->txtField[1]->isReadOnly());
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->chkStudent->isEnabled());
    EXPECT_FALSE(w->cmdBarcodeChange->isEnabled());
    EXPECT_FALSE(w->btnLoadPic->isEnabled()) << "no photograph window yet";

    // The texts of the window.
    QStringList tabs;
    for (int i = 0; i < w->SSTab1->count(); ++i)
        tabs << w->SSTab1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Contact Person"), QStringLiteral("Contact Address"),
                                 QStringLiteral("Family Members")}));
    // Label and length by box number. State takes 3 characters and Postcode 5, the others 50.
    const struct
    {
        int box;
        const char *label;
        int length;
    } boxes[] = {{1, "First Name:", 50},    {2, "Last Name:", 50},    {4, "Contact Person:", 50},
                 {5, "Address:", 50},       {6, "City:", 50},         {7, "State:", 3},
                 {8, "Postcode:", 5},       {9, "Home Phone:", 50},   {10, "Work Phone:", 50},
                 {11, "Mobile Phone:", 50}, {12, "Email Address:", 50}};
    for (const auto &b : boxes) {
        EXPECT_EQ(w->lblField[b.box]->text(), QString::fromLatin1(b.label));
        EXPECT_EQ(w->txtField[b.box]->maxLength(), b.length) << b.box;
    }
    // These boxes exist for their columns but are not shown to the user. Number 13 does not exist
    // in this window at all.
    for (int hidden : {0, 3, 14})
        EXPECT_TRUE(w->txtField[hidden]->isHidden()) << hidden;
    EXPECT_EQ(w->txtField[14]->maxLength(), 1);
    EXPECT_FALSE(w->txtField.contains(13));
    for (const char *caption : {"Import Image from File", "Copy Image to Clipboard",
                                "Delete Student Image", "Details + Declaration Form",
                                "Add Student to Family", "Remove from Family",
                                "View/Edit Student", "Edit", "Save", "Delete", "Change..."}) {
        // The buttons are searched by their text, so the check does not depend on the names of the
        // controls.
        bool found = false;
        for (auto *b : w->findChildren<QPushButton *>())
            found = found || b->text() == QLatin1String(caption);
        EXPECT_TRUE(found) << caption;
    }
    EXPECT_EQ(w->chkStudent->text(), QStringLiteral("Student"));
    EXPECT_EQ(w->chkEmployee->text(), QStringLiteral("Employee"));

    // Members open and leave, also the one without a first name.
    choose(w->lstFamily, QStringLiteral("Young,  (SID#%1)").arg(nameless));
    w->cmdEditStudent->click();
    EXPECT_NE(ui::Forms::findByRecord(QStringLiteral("frmStudentDetails"),
                                      QString::number(nameless)),
              nullptr);
    // Removing works in view mode and is written at once, without a save.
    w->cmdRemoveStudent->click();
    EXPECT_EQ(column(QStringLiteral("Family"), nameless), QStringLiteral("0"));
    EXPECT_EQ(w->lstFamily->count(), 2);
    // A member renamed meanwhile is still the one chosen, by the key his entry keeps.
    choose(w->lstFamily, QStringLiteral("Smith, Zoe (SID#%1)").arg(zoe));
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Zoey' WHERE StudentID = %1").arg(zoe));
    w->cmdEditStudent->click();
    EXPECT_NE(ui::Forms::findByRecord(QStringLiteral("frmStudentDetails"), QString::number(zoe)),
              nullptr);
    // A member deleted meanwhile: told by name, no empty record window, the list filled again.
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(zoe));
    // Compared after the click: an empty record window opened for the deleted student would raise
    // the count.
    const int windows = ui::Forms::count();
    script->answer(ui::vbOK);
    w->cmdEditStudent->click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This student (\"Smith, Zoe (SID#%1)\") was deleted on another "
                             "workstation. The list is filled again.")
                  .arg(zoe));
    EXPECT_EQ(ui::Forms::count(), windows);
    // Three members at first, one removed by the button and one deleted, so one is left once the
    // list has been filled again.
    EXPECT_EQ(w->lstFamily->count(), 1);
}

// "Remove from Family" on a list filled before another workstation changed the member: one
// moved to another family meanwhile is told by name and stays in that family; one deleted
// meanwhile is told by name and leaves the list; one renamed meanwhile is still a member and
// is removed.
TEST_F(FamiliesTest, RemoveFromFamilyActsOnTheMemberAsTheFileHoldsHim)
{
    // Each case gives the change made elsewhere, the message expected and whether the member is
    // taken out. An empty message means that no dialog may appear.
    const struct
    {
        const char *change; // %1 the member, %2 the other family
        const char *told;   // empty: removed without a word; %1 the member
        bool removed;
    } cases[] = {
        {"UPDATE Students SET Family = %2 WHERE StudentID = %1",
         "This student (\"Zoe Smith\") was changed on another workstation after it was shown "
         "here, so nothing was changed. It is shown as it is now.",
         false},
        {"DELETE FROM Students WHERE StudentID = %1",
         "This student (\"Smith, Zoe (SID#%1)\") was deleted on another workstation. The list is "
         "filled again.",
         false},
        {"UPDATE Students SET [First Name] = 'Zoey' WHERE StudentID = %1", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
        const qint32 other = addFamily(QStringLiteral("Bea"), QStringLiteral("Green"));
        const qint32 zoe = addStudent(QStringLiteral("Zoe"), QStringLiteral("Smith"));
        join(zoe, fam);
        frmFamDetails *w = openFamily(fam);
        choose(w->lstFamily, QStringLiteral("Smith, Zoe (SID#%1)").arg(zoe));
        // Runs while the member is already selected in the list, so the button works on an entry
        // that is out of date.
        execElsewhere(QString::fromLatin1(c.change).arg(zoe).arg(other));
        if (*c.told)
            script->answer(ui::vbOK);
        w->cmdRemoveStudent->click();
        const bool deleted = QByteArray(c.change).startsWith("DELETE");
        if (*c.told) {
            ASSERT_EQ(script->shown().size(), 1);
            // The number is put in with replace because not every message has a place for it.
            EXPECT_EQ(script->shown().last().text, QString::fromLatin1(c.told).replace(
                                                       QStringLiteral("%1"), QString::number(zoe)));
        } else {
            EXPECT_TRUE(script->shown().isEmpty());
        }
        // A deleted row has no family to read. A renamed member ends with 0, and a moved one keeps
        // the family he was moved to.
        if (!deleted)
            EXPECT_EQ(column(QStringLiteral("Family"), zoe),
                      QString::number(c.removed ? 0 : other));
        // In all three cases the only member is gone from this family, so the list must be empty
        // whatever the reason.
        EXPECT_TRUE(items(w->lstFamily).isEmpty());
        ui::Forms::unloadAll(ui::CloseReason::Code);
        // The old script is destroyed before the new one is made, so two do not exist at the same
        // time. A fresh one lets the next round expect exactly one dialog or none.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// A new family has no row until its first save, so the functions that need its number do nothing
// or refuse. A last name alone is enough for the save, which also fills in the fixed columns.
TEST_F(FamiliesTest, NewFamilySavedWithOnlyALastName)
{
    // The number 0 stands for a family that is not stored yet.
    frmFamDetails *w = openFamily(0);
    EXPECT_TRUE(w->cmdSave->isEnabled()) << "a new family opens in edit mode";
    EXPECT_FALSE(w->txtField[2]->isReadOnly());
    EXPECT_TRUE(w->chkStudent->isEnabled());
    EXPECT_FALSE(w->chkEmployee->isEnabled());
    EXPECT_EQ(w->lblFamilyID->text(), QStringLiteral("(none)"));
    // Nothing that needs a saved family does anything yet.
    w->cmdAdd->click();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAddToFamily")), nullptr);
    script->answer(ui::vbOK);
    // The handler is called directly, so it is reached even if the button is disabled.
    w->btnLoadPic_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Sorry, not just now"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You must save the new student before importing an image file."));

    w->setFieldText(2, QStringLiteral("Nguyen"));
    w->chkStudent->setChecked(true);
    const int before = count(QStringLiteral("SELECT StudentID FROM Students"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students")), before + 1);
    // The window takes over the number of the row it has written, so from here on it works as the
    // window of a stored family.
    const qint32 id = w->familyId();
    EXPECT_EQ(w->fieldText(0), QString::number(id));
    EXPECT_EQ(w->lblFamilyID->text(), QString::number(id));
    EXPECT_EQ(w->caption(), QStringLiteral("Family Details"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[2]->isReadOnly());
    // The first name is expected as empty text and not as Null, which column would report as
    // "<null>". The student box was ticked and gives Y, the employee box was not and gives N.
    const struct
    {
        const char *column;
        QString value;
    } written[] = {{"First Name", QString()},
                   {"Last Name", QStringLiteral("Nguyen")},
                   {"Vendor", QStringLiteral("Y")},
                   {"Special", QStringLiteral("N")},
                   {"Inactive", QStringLiteral("0")},
                   {"Family", QStringLiteral("0")},
                   {"Student", QStringLiteral("Y")},
                   {"Employee", QStringLiteral("N")}};
    for (const auto &c : written)
        EXPECT_EQ(column(QString::fromLatin1(c.column), id), c.value) << c.column;
    // Only the day is compared, so a time of day in the stored value does not matter.
    EXPECT_EQ(value(QStringLiteral("SELECT DetailsFormCompleted FROM Students WHERE StudentID = %1")
                        .arg(id))
                  .toDateTime()
                  .date(),
              vb::Date().date());
}

// A family or student just saved is in every list of names open to choose from: the
// search window's list of families, and the add-to-family list whose New Student made him.
TEST_F(FamiliesTest, AListOpenToChooseFromShowsTheFamilyOrStudentJustSaved)
{
    FamilyStandIn *find = standIn(QStringLiteral("frmFindStudent"));
    // Quotes, a hash, a semicolon and markup characters have a meaning in SQL or in rich text. The
    // name must come through the save, the lists and the matching of entries unchanged.
    const QString name = QStringLiteral("O'Neil \"Q\" #1; <b>&");
    {
        frmFamDetails *w = openFamily(0);
        w->setFieldText(1, QStringLiteral("Ann"));
        w->setFieldText(2, name);
        // Emptied just before the save, so the comparison shows one reload, caused by this save.
        find->calls.clear();
        ASSERT_TRUE(w->cmdSave_Click());
        EXPECT_EQ(find->calls.join(QLatin1Char(' ')), QStringLiteral("Load_Students"))
            << "family window";
    }
    {
        const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
        frmStudentDetails *record = openStudent(student);
        record->Edit_Me();
        record->cmdAttachFamily->click();
        auto *family = static_cast<frmFamily *>(ui::Forms::find(QStringLiteral("frmFamily")));
        ASSERT_NE(family, nullptr);
        family->txtField[1]->setText(QStringLiteral("Ann"));
        family->txtField[2]->setText(QStringLiteral("Lee"));
        family->txtField[3]->setText(QStringLiteral("Ann Lee"));
        find->calls.clear();
        ASSERT_TRUE(family->cmdSave_Click());
        EXPECT_EQ(find->calls.join(QLatin1Char(' ')), QStringLiteral("Load_Students"))
            << "new-family window";
        ASSERT_TRUE(record->cmdSave_Click());
        record->unload();
    }
    // The family was created after the student, so the highest number is the family's.
    const qint32 fam = value(QStringLiteral("SELECT Max(StudentID) FROM Students")).toInt();
    auto *add = ui::Forms::shared<frmAddToFamily>();
    add->LoadUp(fam);
    // The record opened here belongs to the add-to-family window, which is expected to list the
    // new student after his save without being opened again.
    add->cmdAddStudent->click();
    auto *record =
        static_cast<frmStudentDetails *>(ui::Forms::find(QStringLiteral("frmStudentDetails")));
    ASSERT_NE(record, nullptr);
    record->setFieldText(1, QStringLiteral("Mia"));
    record->setFieldText(2, name);
    ASSERT_TRUE(record->cmdSave_Click());
    const qint32 mia = value(QStringLiteral("SELECT Max(StudentID) FROM Students")).toInt();
    const QString entry = name + QStringLiteral(", Mia (SID#%1)").arg(mia);
    // The list is searched from end to end because the place of the entry is of no interest here.
    bool listed = false;
    for (int i = 0; i < add->cbo->count(); ++i)
        listed = listed || add->cbo->list(i) == entry;
    EXPECT_TRUE(listed) << entry.toStdString();
    add->cbo->setText(entry);
    add->cmdNext->click();
    EXPECT_EQ(column(QStringLiteral("Family"), mia), QString::number(fam));
    EXPECT_TRUE(script->shown().isEmpty());
}

// Blanks, tabs and line breaks around a family's names are not kept: "Nguyen " would be
// another family than "Nguyen" in every list and check of names.
TEST_F(FamiliesTest, FamilyNamesAreKeptWithoutTheBlanksAroundThem)
{
    // The names are given with a tab, blanks and a line break, in front as well as behind, so
    // trimming one side or blanks alone would not pass.
    frmFamDetails *w = openFamily(0);
    w->setFieldText(1, QStringLiteral("\tAmy "));
    w->setFieldText(2, QStringLiteral(" Nguyen\r\n"));
    ASSERT_TRUE(w->cmdSave_Click());
    const qint32 id = w->familyId();
    EXPECT_EQ(column(QStringLiteral("First Name"), id), QStringLiteral("Amy"));
    EXPECT_EQ(column(QStringLiteral("Last Name"), id), QStringLiteral("Nguyen"));
    // The box shows the trimmed name after the save, the same as the row holds.
    EXPECT_EQ(w->fieldText(2), QStringLiteral("Nguyen"));

    // So in the window that makes a new family from a student's record.
    const qint32 student = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    frmStudentDetails *record = openStudent(student);
    record->Edit_Me();
    auto *family = ui::Forms::shared<frmFamily>();
    family->LoadUp(record);
    family->txtField[1]->setText(QStringLiteral("Ann"));
    // Made of blanks and a tab only, which counts as an empty box: the fields are checked after
    // trimming.
    family->txtField[2]->setText(QStringLiteral(" \t "));
    family->txtField[3]->setText(QStringLiteral("Mrs Lee"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(family->cmdSave_Click()) << "a last name of blanks alone";
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Please complete all fields."));
    family->txtField[2]->setText(QStringLiteral("Lee\n"));
    ASSERT_TRUE(family->cmdSave_Click());
    // The query compares with 'Lee' exactly, so a name stored with its line break would not be
    // counted.
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE Vendor = 'Y' AND "
                                   "[Last Name] = 'Lee' AND [First Name] = 'Ann'")),
              1);
}

// Saves a family with awkward texts and follows the contact details into its members, then makes
// the copy fail and closes the window with the failure still in place.
TEST_F(FamiliesTest, FamilySaveWritesAndCopiesTextsAsTyped)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    // Values that a family should not have. The save is expected to set both back to 0.
    exec(QStringLiteral("UPDATE Students SET Inactive = 1, Family = 7 WHERE StudentID = %1").arg(fam));
    const qint32 a = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    const qint32 b = addStudent(QStringLiteral("Cat"), QStringLiteral("Brown"));
    join(a, fam);
    join(b, fam);
    // A detail of one member that differs from the family's. It must survive the save because the
    // user does not touch that box.
    exec(QStringLiteral("UPDATE Students SET [Work Phone] = 'own' WHERE StudentID = %1").arg(b));
    // Open before the family is saved, to see whether a record on the screen takes over the new
    // details.
    auto *record = openStudent(b);
    frmFamDetails *w = openFamily(fam);
    w->cmdEdit->click();
    ASSERT_TRUE(w->cmdSave->isEnabled());
    const QString typed[] = {QStringLiteral("O'Brien"), QStringLiteral("#1; \"x\""),
                             QStringLiteral("<b>&amp;")};
    w->setFieldText(1, typed[0]);
    w->setFieldText(2, typed[2]);
    w->setFieldText(4, typed[1]);
    // The address joins two of the texts, so each copied detail has a different value and a mix-up
    // between columns would be noticed.
    w->setFieldText(5, typed[0] + typed[1]);
    w->setFieldText(6, typed[2]);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("First Name"), fam), typed[0]);
    EXPECT_EQ(column(QStringLiteral("Last Name"), fam), typed[2]);
    EXPECT_EQ(column(QStringLiteral("Inactive"), fam), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("Family"), fam), QStringLiteral("0"));
    for (qint32 id : {fam, a, b}) {
        EXPECT_EQ(column(QStringLiteral("Parents Name"), id), typed[1]);
        EXPECT_EQ(column(QStringLiteral("Address"), id), typed[0] + typed[1]);
        EXPECT_EQ(column(QStringLiteral("City"), id), typed[2]);
    }
    // A detail the user did not type stays each member's own; the family's own Null is the
    // empty box, left alone.
    EXPECT_EQ(column(QStringLiteral("Work Phone"), b), QStringLiteral("own"));
    EXPECT_EQ(column(QStringLiteral("Work Phone"), fam), QStringLiteral("<null>"));
    // Names are no contact details: the family's new first name stays in its own row.
    EXPECT_EQ(column(QStringLiteral("First Name"), a), QStringLiteral("Ben"));
    EXPECT_EQ(record->fieldText(6), typed[2]) << "open records reload";
    EXPECT_FALSE(w->ContactDetailsChanged);

    // A copy that cannot be written leaves everything as it was and the window editing.
    w->cmdEdit->click();
    w->setFieldText(6, QStringLiteral("Elsewhere"));
    // This time a member's row refuses the update. The family's city and that of the other member
    // must both be unchanged, whichever was written first.
    runSqlite(QStringLiteral("CREATE TRIGGER NoCopy BEFORE UPDATE ON Students WHEN "
                             "OLD.StudentID = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;")
                  .arg(b)
                  .toUtf8());
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Something went wrong"));
    EXPECT_EQ(column(QStringLiteral("City"), fam), typed[2]);
    EXPECT_EQ(column(QStringLiteral("City"), a), typed[2]);
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // Yes on closing with a failing save keeps the window.
    script->answer(ui::vbYes).answer(ui::vbOK);
    EXPECT_FALSE(w->unload());
    // The failure message is the last dialog, so the question before it is the last but one. It
    // names the family by the stored first and last name.
    EXPECT_EQ(script->shown()[script->shown().size() - 2].text,
              QStringLiteral("Do you want to save changes to %1 %2's family record?")
                  .arg(typed[0], typed[2]));
    runSqlite("DROP TRIGGER NoCopy;");
    // With the obstacle gone the same Yes saves and closes, and the city typed before the failure
    // reaches the member.
    script->answer(ui::vbYes);
    EXPECT_TRUE(w->unload());
    EXPECT_EQ(column(QStringLiteral("City"), b), QStringLiteral("Elsewhere"));
}

// Three subjects on one family: assigning and removing a barcode, editing after another user's
// approval, and the question on closing.
TEST_F(FamiliesTest, FamilyBarcodeEditRightAndClosing)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 other = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Barcode = 'FAM1' WHERE StudentID = %1").arg(fam));
    exec(QStringLiteral("UPDATE Students SET Barcode = 'TOM1' WHERE StudentID = %1").arg(other));
    frmFamDetails *w = openFamily(fam);
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("FAM1"));
    w->Edit_Me();
    // Scanned codes are turned into capitals. The family's own code is accepted without a word,
    // another person's is refused, and an empty input asks whether the code should be removed; No
    // keeps it.
    const struct
    {
        QString scanned;
        int answer;
        QString title;
        QString shown;
    } cases[] = {
        {QStringLiteral("fam1"), 0, QString(), QStringLiteral("FAM1")},
        {QStringLiteral("tom1"), ui::vbOK, QStringLiteral("Cannot assign barcode"),
         QStringLiteral("FAM1")},
        {QStringLiteral("new9"), 0, QString(), QStringLiteral("NEW9")},
        {QString(), ui::vbNo, QStringLiteral("Remove barcode?"), QStringLiteral("NEW9")},
        {QString(), ui::vbYes, QStringLiteral("Remove barcode?"), QStringLiteral("(none)")},
    };
    for (const auto &c : cases) {
        const auto before = script->shown().size();
        // The input box is a scripted dialog as well and counts as one shown, so a case without a
        // message still raises the number by one.
        script->input(c.scanned);
        if (c.answer)
            script->answer(c.answer);
        w->cmdBarcodeChange_Click();
        EXPECT_EQ(w->lblBarcode->text(), c.shown) << c.scanned.toStdString();
        if (c.answer)
            EXPECT_EQ(script->shown().last().title, c.title);
        else
            EXPECT_EQ(script->shown().size(), before + 1) << "only the input box";
    }
    // The first case shows its input box at index 0, the second its input box at 1 and the refusal
    // at 2.
    EXPECT_EQ(script->shown()[2].text,
              QStringLiteral("The barcode you entered is already assigned to Tom Lee."));
    EXPECT_EQ(column(QStringLiteral("Barcode"), fam), QStringLiteral("FAM1")) << "until saved";
    ASSERT_TRUE(w->cmdSave_Click());
    // A removed code is stored as empty text, not as Null.
    EXPECT_EQ(column(QStringLiteral("Barcode"), fam), QString());
    // A code given to someone else on another workstation after its scan: the save is
    // refused with the scan's message, nothing written, the code kept for another try.
    w->Edit_Me();
    script->input(QStringLiteral("new9"));
    w->cmdBarcodeChange_Click();
    // The code was free when it was scanned, so only a second check at the save can find the new
    // owner.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'NEW9' WHERE StudentID = %1").arg(other));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The barcode you entered is already assigned to Tom Lee."));
    EXPECT_EQ(column(QStringLiteral("Barcode"), fam), QString());
    EXPECT_EQ(w->lblBarcode->text(), QStringLiteral("NEW9"));
    // The other person gets his former code back, which frees NEW9. The same window can then save
    // the code it still shows.
    execElsewhere(
        QStringLiteral("UPDATE Students SET Barcode = 'TOM1' WHERE StudentID = %1").arg(other));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(column(QStringLiteral("Barcode"), fam), QStringLiteral("NEW9"));

    // Without the right: the authorisation window, whose approval edits this window.
    FamilyStandIn *password = standIn(QStringLiteral("frmPassword"));
    Global::CurrentUserId = QStringLiteral("nobody");
    Global::LoadCurrentUserRights();
    frmFamDetails *refused = openFamily(fam, QStringLiteral("nobody"));
    refused->cmdEdit->click();
    EXPECT_FALSE(refused->cmdSave->isEnabled());
    // The extra text is the family's number, so that the approval knows which family is meant.
    EXPECT_EQ(password->calls, QStringList{QStringLiteral("LoadUp Edit Family %1").arg(fam)});
    refused->cmdDelete->click();
    EXPECT_EQ(password->calls.last(), QStringLiteral("LoadUp Delete Family %1").arg(fam));
    useraccess::AuthorisationRequest request;
    request.xf = refused;
    request.strMode = QStringLiteral("Edit Family");
    request.strExtraInfo = QString::number(fam);
    request.userId = QStringLiteral("i");
    request.passwordWindow = password;
    // Closes the first window of the same family, so the window that asked is the only one left
    // for it when the approval is carried out.
    EXPECT_TRUE(w->unload());
    EXPECT_TRUE(useraccess::RunAuthorisedOperation(request));
    // The approval puts the asking window into edit mode although the current user still has no
    // right to edit.
    EXPECT_TRUE(refused->cmdSave->isEnabled());
    Global::CurrentUserId = QStringLiteral("i");
    Global::LoadCurrentUserRights();

    // Closing in edit mode asks, also without a change; Cancel keeps, No closes.
    script->answer(ui::vbCancel);
    // Cancel keeps the window, and it still asks the next time.
    EXPECT_FALSE(refused->unload());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Wait a minute"));
    script->answer(ui::vbNo);
    EXPECT_TRUE(refused->unload());
    frmFamDetails *fresh = openFamily(0);
    script->answer(ui::vbNo);
    EXPECT_TRUE(fresh->unload());
    // A new family has no names yet, so the place for them in the question stays empty.
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("Do you want to save changes to 's family record?"));
}

// Deletes a family that has bookings, a payment, a photograph and a member, first with the final
// question declined and then through the confirmation window.
TEST_F(FamiliesTest, DeletingAFamilyKeepsItsMembersAndTheirBookings)
{
    FamilyStandIn *find = standIn(QStringLiteral("frmFindStudent"));
    addIncomeAccount();
    const qint32 classId = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    join(member, fam);
    // Two of the three bookings are the family contact's own and one is the member's. The question
    // must count 2, and the third booking must survive.
    const qint32 own1 = addBooking(classId, fam);
    addBooking(classId, fam, QStringLiteral("Tentative"));
    const qint32 kept = addBooking(classId, member);
    // A payment on one of the bookings that go. It is looked for again at the end.
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount) VALUES (%1, %2, "
                        "'C', 50)")
             .arg(own1)
             .arg(fam));
    const QDir jpegs(dir.path());
    frmFamDetails *w = openFamily(fam);
    const QString photo = frmStudentDetails::PersonPhotoFile(fam);
    QDir().mkpath(QFileInfo(photo).path());
    {
        // The block closes the file before the deletion, since an open file cannot be removed on
        // some systems.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    script->answer(ui::vbNo);
    w->DeleteFamily();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Last chance"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("There are 2 bookings for this family contact person. Deleting the "
                             "family contact person will also delete these bookings.\r\n\r\nAre "
                             "you sure you want to delete the family contact person?"));
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = %1").arg(fam)),
              1);
    // The search window reloads its list even though nothing was deleted, so a second call is
    // expected after the real deletion.
    EXPECT_EQ(find->calls, QStringList{QStringLiteral("Load_Students")}) << "also after No";
    EXPECT_TRUE(QFile::exists(photo));

    // Through the confirmation window, as the Delete button starts it.
    QPointer<frmFamDetails> alive = w;
    w->cmdDelete->click();
    auto *confirm = ui::Forms::shared<frmConfirmDelete>();
    EXPECT_EQ(confirm->txtReason->text(), QStringLiteral("Delete Family"));
    EXPECT_EQ(confirm->txtInfoLine->text(), QString::number(fam));
    // The confirmation needs the typed word; the Yes queued next answers the final question about
    // the bookings.
    confirm->txtField->setText(QStringLiteral("yes"));
    script->answer(ui::vbYes);
    confirm->cmdOK_Click();
    // A closed window is destroyed by a deferred event, so that event has to be delivered before
    // the weak pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the window closes";
    EXPECT_EQ(count(QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = %1").arg(fam)),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1").arg(fam)),
              0);
    // The member stays and becomes an individual; his row no longer points at the deleted family.
    EXPECT_EQ(column(QStringLiteral("Family"), member), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("SELECT BookingID FROM Bookings WHERE BookingID = %1").arg(kept)),
              1);
    // The payment stays on file although its booking is gone.
    EXPECT_EQ(count(QStringLiteral("SELECT PaymentID FROM Payments WHERE BookingID = %1").arg(own1)),
              1);
    EXPECT_FALSE(QFile::exists(photo));
    EXPECT_EQ(find->calls.size(), 2);
}

// Checks what the photograph and e-mail buttons hand to their windows, and how deleting the
// picture deals with a read-only or a missing file.
TEST_F(FamiliesTest, FamilyPhotographAndEmailButtons)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    FamilyStandIn *photo = standIn(QStringLiteral("frmPhoto"));
    frmFamDetails *w = openFamily(fam);
    EXPECT_TRUE(w->btnLoadPic->isEnabled());
    w->btnLoadPic->click();
    // The photograph window is told by its tag which kind of window sent it and by txtID whose
    // picture is meant.
    EXPECT_EQ(ui::tag(photo), QStringLiteral("frmFamDetails"));
    EXPECT_EQ(photo->txtID->text(), QString::number(fam));

    // Delete Student Image: a read-only photograph and its picture stay, as in the student
    // and employee records; a writable one goes; none left is told.
    const QString file = frmStudentDetails::PersonPhotoFile(fam);
    QDir().mkpath(QFileInfo(file).path());
    // A real picture is needed, because the window must be able to load it before its
    // disappearance can be checked.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(file, "JPG"));
    // The first window was opened before the file existed, so the family is opened again to load
    // the picture.
    w = openFamily(fam);
    ASSERT_FALSE(w->picStudent->pixmap().isNull());
    // The cases build on each other: the read-only file stays, the same file made writable is
    // deleted, and the third click then finds no file.
    const struct
    {
        QFileDevice::Permissions permissions;
        const char *message; // nullptr: none
        bool kept;
    } deletes[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadGroup, "Permission denied(#70)", true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, nullptr, false},
        {{}, "File not found(#53)", false}};
    for (const auto &d : deletes) {
        SCOPED_TRACE(d.message ? d.message : "deleted");
        if (QFile::exists(file))
            QFile::setPermissions(file, d.permissions);
        const qsizetype shown = script->shown().size();
        if (d.message)
            script->answer(ui::vbOK);
        w->btnDelPic->click();
        ASSERT_EQ(script->shown().size(), shown + (d.message ? 1 : 0));
        if (d.message) {
            EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops! Delete Image Error"));
            EXPECT_EQ(script->shown().last().text, QString::fromLatin1(d.message));
        }
        EXPECT_EQ(QFile::exists(file), d.kept);
        // The picture in the window follows the file: it is cleared once the file is gone and
        // stays when the deletion was refused.
        EXPECT_EQ(!w->picStudent->pixmap().isNull(), d.kept);
    }

    // Without an e-mail window the icon says that e-mail is not available yet.
    ui::RegisterWindow(QStringLiteral("frmEmail"), {});
    w->setFieldText(12, QStringLiteral("amy@example.org"));
    script->answer(ui::vbOK);
    w->imgEmail->click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Sending email is not available yet."));
    w->setFieldText(12, QString());

    // Each click on the e-mail icon opens another e-mail window.
    int mails = 0;
    // This factory makes a new window for each request, unlike standIn, so the number of windows
    // opened can be counted.
    ui::RegisterWindow(QStringLiteral("frmEmail"), [&mails]() -> ui::Form * {
        ++mails;
        auto *mail = new FamilyStandIn(QStringLiteral("frmEmail"));
        mail->load();
        return mail;
    });
    // The first click comes with an empty address and is answered by a message. Only the two
    // clicks after it open a window, hence the count of 2.
    script->answer(ui::vbOK);
    w->imgEmail->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("No Email Address"));
    w->setFieldText(12, QStringLiteral("amy@example.org"));
    w->imgEmail->click();
    w->imgEmail->click();
    EXPECT_EQ(mails, 2);
    auto *mail = static_cast<FamilyStandIn *>(ui::Forms::find(QStringLiteral("frmEmail")));
    EXPECT_EQ(mail->txtTo->text(), QStringLiteral("amy@example.org"));
    // The family's number travels as a property of the e-mail window, next to the address in its
    // box.
    EXPECT_EQ(mail->property("strIDs").toString(), QString::number(fam));
}

// Both a user with the rights and one without must be told that the family is gone. For the second
// this also means that its existence is checked before his right is.
TEST_F(FamiliesTest, AFamilyDeletedAfterTheRecordLoadedIsToldNotOpenedEmpty)
{
    FamilyStandIn *password = standIn(QStringLiteral("frmPassword"));
    for (const char *user : {"i", "nobody"}) {
        SCOPED_TRACE(user);
        const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
        const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
        join(member, fam);
        Global::CurrentUserId = QString::fromLatin1(user);
        Global::LoadCurrentUserRights();
        frmStudentDetails *w = openStudent(member);
        // The family goes as the family window deletes it; this record still shows it.
        exec(QStringLiteral("UPDATE Students SET Family = '0' WHERE Family = %1").arg(fam));
        exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(fam));
        const int asked = password->calls.size();

        script->answer(ui::vbOK);
        w->cmdFamily->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This family no longer exists. It may have been deleted since "
                                 "this record was opened."));
        // A family window opened for a missing row would come up empty, so none may be open.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmFamDetails")), nullptr);
        EXPECT_EQ(password->calls.size(), asked) << "no authorisation asked for a gone family";
        EXPECT_EQ(column(QStringLiteral("Family"), member), QStringLiteral("0"));
    }
}

// The family panel's buttons ask for authorisation when the user lacks the right. The approval
// then has to do what the button would have done, for the same student or family.
TEST_F(FamiliesTest, RefusedPanelButtonsAskAndTheApprovalOpensTheWindow)
{
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    const qint32 solo = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    join(member, fam);
    FamilyStandIn *password = standIn(QStringLiteral("frmPassword"));
    Global::CurrentUserId = QStringLiteral("nobody");
    Global::LoadCurrentUserRights();
    auto run = [&](ui::Form *requester, const QString &text, const QString &extra) {
        useraccess::AuthorisationRequest request;
        request.xf = requester;
        request.strMode = text;
        request.strExtraInfo = extra;
        request.userId = QStringLiteral("i");
        request.passwordWindow = password;
        return useraccess::RunAuthorisedOperation(request);
    };

    frmStudentDetails *w = openStudent(member);
    w->cmdFamily->click();
    EXPECT_EQ(password->calls.last(), QStringLiteral("LoadUp Family from Students %1").arg(fam));
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmFamDetails")), nullptr);
    ASSERT_TRUE(run(w, QStringLiteral("Family from Students"), QString::number(fam)));
    auto *family = static_cast<frmFamDetails *>(
        ui::Forms::findByRecord(QStringLiteral("frmFamDetails"), QString::number(fam)));
    ASSERT_NE(family, nullptr);
    // The window opened by the approval works for the user who approved and not for the one logged
    // on.
    EXPECT_EQ(family->userId(), QStringLiteral("i"));

    frmStudentDetails *s = openStudent(solo);
    s->Edit_Me();
    s->cmdAttachFamily->click();
    EXPECT_EQ(password->calls.last(), QStringLiteral("LoadUp New Family for Student %1").arg(solo));
    // The tag is set when the new-family window is opened directly. Here the record still counts
    // as having no family while the approval is pending.
    EXPECT_EQ(ui::tag(s->lblFamily), QStringLiteral("0")) << "no NEWFAM on this path";
    ASSERT_TRUE(run(s, QStringLiteral("New Family for Student"), QString::number(solo)));
    auto *made = static_cast<frmFamily *>(ui::Forms::find(QStringLiteral("frmFamily")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->txtSID->text(), QString::number(solo));
    // Fills the first name, the last name and the contact person, the three fields the save asks
    // for.
    for (int i = 1; i <= 3; ++i)
        made->txtField[i]->setText(QStringLiteral("Lee"));
    ASSERT_TRUE(made->cmdSave_Click());
    // Ten characters reach up to the opening bracket, so the new family's number is left out of
    // the comparison.
    EXPECT_EQ(s->lblFamily->text().left(10), QStringLiteral("Lee, Lee ("));
}

// The deletion fails at the family's own row, after the question about the bookings has been
// answered with Yes. The bookings, the member's link and the open window must all be as before.
TEST_F(FamiliesTest, AFailedDeletionChangesNothingAndSaysSo)
{
    addIncomeAccount();
    const qint32 classId = addClass(addProgram(QStringLiteral("Term 1")));
    const qint32 fam = addFamily(QStringLiteral("Amy"), QStringLiteral("Brown"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Brown"));
    join(member, fam);
    addBooking(classId, fam);
    frmFamDetails *w = openFamily(fam);
    block(QStringLiteral("Students"), QStringLiteral("DELETE"));
    // Yes confirms the deletion together with the booking, OK closes the message about the
    // failure.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->DeleteFamily();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Delete Family"));
    // Compared up to the error number, so the test does not depend on which number the database
    // reports.
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The family could not be deleted. Nothing was changed. (Err#")));
    EXPECT_EQ(count(QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1").arg(fam)),
              1);
    // The member still points at the family: whatever was done before the failure has been undone
    // along with it.
    EXPECT_EQ(column(QStringLiteral("Family"), member), QString::number(fam));
    EXPECT_EQ(ui::Forms::findByRecord(QStringLiteral("frmFamDetails"), QString::number(fam)), w);
}

#include "families_test.moc"
