#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "reports/viewer/frmreportviewer.h"
#include "students/details/frmstudentdetails.h"
#include "students/duplicates.h"
#include "students/utilities/frmduplicates.h"
#include "students/utilities/register.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>

// Stands in for the employee and family windows: records how it was loaded.
class PersonStandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit PersonStandIn(const QString &name) { setObjectName(name); }
    Q_INVOKABLE void LoadUp(qint32 id, const QVariant &second, const QString &userId)
    {
        loaded = {id, second, userId};
    }
    QVariantList loaded;
};

namespace {

class DuplicatesTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        Global::LoadCurrentUserRights();
        students::RegisterStudentUtilityWindows();
        ui::RegisterWindow(QStringLiteral("frmReportViewer"),
                           [] { return ui::Forms::shared<frmReportViewer>(); });
    }
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        ui::RegisterWindow(QStringLiteral("frmEmpDetails"), {});
        ui::RegisterWindow(QStringLiteral("frmFamDetails"), {});
        TimetableTest::TearDown();
    }
    qint32 person(const char *first, const char *last, const char *student = "Y",
                  const char *vendor = "N", const char *employee = "N")
    {
        const qint32 id = addStudent(QString::fromLatin1(first), QString::fromLatin1(last));
        exec(QStringLiteral("UPDATE Students SET Student='%1', Vendor='%2', Employee='%3' WHERE "
                            "StudentID=%4")
                 .arg(QLatin1String(student), QLatin1String(vendor), QLatin1String(employee))
                 .arg(id));
        return id;
    }
    static QString text(qint32 id, const char *first, const char *last)
    {
        return QStringLiteral("%1, %2 (SID#%3)").arg(QLatin1String(last), QLatin1String(first)).arg(id);
    }
    frmDuplicates *open()
    {
        return qobject_cast<frmDuplicates *>(ui::LoadWindowByName(QStringLiteral("frmDuplicates")));
    }
};

TEST_F(DuplicatesTest, StudentsSharingANameWithAnyone)
{
    const qint32 ann1 = person("Ann", "Smith"), ann2 = person("ann", "SMITH");
    const qint32 cat = person("Cat", "Ray");
    person("Cat", "Ray", "N", "Y"); // a family contact
    const qint32 dee1 = person("Dee", "Fox"), dee2 = person("Dee", "Fox"), dee3 = person("Dee", "Fox");
    person("Eve", "Hall", "N", "Y"); // two family contacts: no student among them
    person("Eve", "Hall", "N", "Y");
    person("Gus", "Lone");
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("INSERT INTO Students ([Last Name], Student) VALUES ('Null', 'Y')"));

    QStringList items;
    for (const auto &[item, id] : imodStudents::ListDuplicates()) {
        EXPECT_TRUE(item.endsWith(QStringLiteral(" (SID#%1)").arg(id))) << item.toStdString();
        items << item;
    }
    EXPECT_EQ(items.size(), 6) << items.join(" | ").toStdString();
    for (const QString &t : {text(ann1, "Ann", "Smith"), text(ann2, "ann", "SMITH"),
                             text(cat, "Cat", "Ray"), text(dee1, "Dee", "Fox"),
                             text(dee2, "Dee", "Fox"), text(dee3, "Dee", "Fox")})
        EXPECT_TRUE(items.contains(t)) << t.toStdString();

    frmDuplicates *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->caption(), QStringLiteral("Duplicate Names"));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("6 duplicate records"));
    EXPECT_FALSE(w->Command1->isHidden());
    EXPECT_EQ(w->Command1->text(), QStringLiteral("View or Print"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmDuplicates"));

    // The document names each name once; names differing in case both.
    w->Command1_Click();
    auto *viewer = qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_TRUE(viewer);
    QFile f(viewer->TempFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(doc.contains(QStringLiteral("<title>Duplicate Names</title>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<b>As At ") + QDate::currentDate().toString("dd/MM/yyyy") + "</b>"));
    EXPECT_EQ(doc.count(QStringLiteral("Fox, Dee")), 1);
    EXPECT_EQ(doc.count(QStringLiteral("Smith, Ann")) + doc.count(QStringLiteral("SMITH, ann")), 2);
    EXPECT_EQ(w->cbo->listIndex(), 0);

    // After the last duplicate goes, the button stays.
    exec(QStringLiteral("DELETE FROM Students"));
    w->Load_Duplicates();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("0 duplicate records"));
    EXPECT_FALSE(w->Command1->isHidden());
}

TEST_F(DuplicatesTest, NoneLeavesTheButtonHidden)
{
    person("Ann", "Smith");
    frmDuplicates *w = open();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("0 duplicate records"));
    EXPECT_TRUE(w->Command1->isHidden());
}

TEST_F(DuplicatesTest, ADoubleClickOpensTheWindowThatSuitsThePerson)
{
    const qint32 emp = person("Eve", "Hall", "Y", "N", "Y");
    exec(QStringLiteral("INSERT INTO Instructors (StudentID, UserID, ShowInOOE) VALUES (%1, '', 1)").arg(emp));
    const qint32 instructor = value(QStringLiteral("SELECT InstructorID FROM Instructors WHERE StudentID=%1").arg(emp)).toInt();
    person("Eve", "Hall");
    const qint32 bare = person("Ian", "Bare", "Y", "N", "Y"); // an employee without an Instructors row
    person("Ian", "Bare");
    const qint32 fam = person("Fay", "Kin", "Y", "Y");
    person("Fay", "Kin");
    const qint32 kid = person("Kim", "Lo");
    person("Kim", "Lo");

    PersonStandIn *employee = nullptr, *family = nullptr;
    ui::RegisterWindow(QStringLiteral("frmEmpDetails"), [&] {
        employee = new PersonStandIn(QStringLiteral("frmEmpDetails"));
        return employee;
    });
    ui::RegisterWindow(QStringLiteral("frmFamDetails"), [&] {
        family = new PersonStandIn(QStringLiteral("frmFamDetails"));
        return family;
    });
    frmDuplicates *w = open();
    auto openItem = [&](const QString &t) {
        w->cbo->setListIndex(w->cbo->listWidget()->row(
            w->cbo->listWidget()->findItems(t, Qt::MatchExactly).value(0)));
        ASSERT_EQ(w->cbo->text(), t);
        w->cbo_DblClick();
    };
    auto lastRecord = [] {
        frmStudentDetails *found = nullptr;
        for (ui::Form *f : ui::Forms::all())
            if (auto *r = qobject_cast<frmStudentDetails *>(f))
                found = r;
        return found ? found->fieldText(0) : QString();
    };

    openItem(text(emp, "Eve", "Hall"));
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->loaded, (QVariantList{instructor, QStringLiteral("Edit"), QString()}));
    openItem(text(fam, "Fay", "Kin"));
    ASSERT_TRUE(family);
    EXPECT_EQ(family->loaded.value(0).toInt(), fam);
    openItem(text(kid, "Kim", "Lo"));
    EXPECT_EQ(lastRecord(), QString::number(kid));
    openItem(text(bare, "Ian", "Bare"));
    EXPECT_EQ(lastRecord(), QString::number(bare));
    // Without the employee window the employee opens as a student.
    ui::RegisterWindow(QStringLiteral("frmEmpDetails"), {});
    openItem(text(emp, "Eve", "Hall"));
    EXPECT_EQ(lastRecord(), QString::number(emp));
    // A person renamed since the list was filled is still the one of the entry's key;
    // one deleted since opens nothing.
    exec(QStringLiteral("UPDATE Students SET [First Name]='Kym' WHERE StudentID=%1").arg(kid));
    const int before = int(ui::Forms::all().size());
    openItem(text(kid, "Kim", "Lo"));
    EXPECT_EQ(int(ui::Forms::all().size()), before + 1);
    EXPECT_EQ(lastRecord(), QString::number(kid));
    const int forms = int(ui::Forms::all().size());
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID=%1").arg(kid));
    openItem(text(kid, "Kim", "Lo"));
    EXPECT_EQ(int(ui::Forms::all().size()), forms);
}

// The list of thousands is read in short ranges of keys, each a read of its own: over a slow
// link a few round trips a hold, where the one statement held the file a round trip a page;
// the rows and their order those of that statement (a name's rows by their keys), with
// partners far apart in their keys, names holding quotes and marks, and letters other than
// ASCII's, which the file's text comparison does not fold.
TEST_F(DuplicatesTest, TheListIsReadInShortRangesAsTheOneStatementListedIt)
{
    exec(QStringLiteral("DELETE FROM Students"));
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special) SELECT k + 10, printf('F%04d', k % 2000), "
              "printf('L%04d', k % 2000), printf('%.200c', 'x'), 'Y', 'N', 'N', 'N' FROM n;");
    const auto add = [&](qint64 id, const QString &first, const QString &last,
                         const char *student = "Y") {
        exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name], Student, "
                            "Employee, Vendor, Special) VALUES (%1, %2, %3, '%4', 'N', 'N', 'N')")
                 .arg(id)
                 .arg(Global::SqlText(first), Global::SqlText(last), QLatin1String(student)));
    };
    add(1, QStringLiteral("D'Arcy"), QStringLiteral("O'Neil #1; <b>&"));
    add(2000000000, QStringLiteral("d'arcy"), QStringLiteral("o'neil #1; <B>&"));
    add(5, QString::fromUtf8("\xc3\x89va"), QStringLiteral("Zed"));
    add(6, QString::fromUtf8("\xc3\xa9va"), QStringLiteral("Zed")); // not the same name
    add(7, QStringLiteral("Lou"), QStringLiteral("Ray"), "y");
    add(1999999999, QStringLiteral("LOU"), QStringLiteral("RAY"), "N"); // a family or employee
    add(8, QStringLiteral("Mo"), QStringLiteral(""));
    add(9, QStringLiteral("Mo"), QStringLiteral(""));

    // The statement the list was read with, a name's rows by their keys.
    const auto listedAtOnce = [] {
        QList<QPair<QString, qint32>> items;
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral(
                "SELECT Students.StudentID, Students.[Last Name], Students.[First Name] FROM "
                "Students WHERE Students.Student = 'Y' AND EXISTS (SELECT Tmp.StudentID FROM "
                "Students AS Tmp WHERE Tmp.[Last Name] = Students.[Last Name] AND Tmp.[First "
                "Name] = Students.[First Name] AND Tmp.StudentID <> Students.StudentID) ORDER "
                "BY Students.[Last Name], Students.[First Name], Students.StudentID;")));
        for (; !rs.eof(); rs.moveNext())
            items.append({rs.value(1).toString() + QStringLiteral(", ") + rs.value(2).toString() +
                              QStringLiteral(" (SID#") + rs.value(0).toString() + QLatin1Char(')'),
                          rs.value(0).toInt()});
        return items;
    };
    const auto expected = listedAtOnce();
    ASSERT_EQ(expected.size(), 2000 + 5); // 1,000 names twice among the 3,000
    for (const auto &item :
         {qMakePair(QStringLiteral("O'Neil #1; <b>&, D'Arcy (SID#1)"), 1),
          {QStringLiteral("o'neil #1; <B>&, d'arcy (SID#2000000000)"), 2000000000},
          {QStringLiteral("Ray, Lou (SID#7)"), 7},
          {QStringLiteral(", Mo (SID#8)"), 8}})
        EXPECT_TRUE(expected.contains(item)) << item.first.toStdString();
    EXPECT_FALSE(std::any_of(expected.begin(), expected.end(),
                             [](const auto &item) { return item.first.startsWith("Zed"); }));

    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    link.takeHoldRounds();
    EXPECT_EQ(imodStudents::ListDuplicates(), expected);
    const std::vector<int> holds = link.takeHoldRounds();
    // Several short holds of a few waves each (4 round trips at most here), where the one
    // statement was one hold of a round trip a page; and few of them: the gap of two billion
    // keys is passed over, not walked a range at a time (20,000 ranges of empty keys). The
    // ranges are sized by their time: a machine twenty times slower than usual reads the
    // 3,000 keys in a few hundred smaller ones, still far from the walk of the gap.
    ASSERT_GT(holds.size(), 3u);
    EXPECT_LE(holds.size(), 1'000u);
    EXPECT_LE(*std::max_element(holds.begin(), holds.end()), 10);
}

} // namespace

#include "duplicates_test.moc"
