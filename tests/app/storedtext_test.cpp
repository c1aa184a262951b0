// A text already in the data file that is longer than its column's size (stored before
// sizes were held, or by another tool) is shown whole by the windows that edit it, and
// a save never writes it cut.
#include "appwindows.h"
#include "timetable/fixture/timetablefixture.h"

#include "core/irecobjectcode.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

namespace {

class StoredTextTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        app::RegisterWindows();
    }
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all()) {
            if (!f->unload(ui::CloseReason::Code)) {
                script->answer(ui::vbNo);
                f->unload(ui::CloseReason::Code);
            }
        }
        flush();
        Global::CurrentUserRights().Clear();
        TimetableTest::TearDown();
    }

    // The window opened on the row, by its name, and a method called on it.
    ui::Form *open(const char *window, const char *member = nullptr, const QVariantList &args = {},
                   const char *mode = nullptr)
    {
        ui::Form *f = ui::CreateWindowByName(QString::fromLatin1(window));
        if (!f)
            return nullptr;
        f->showForm();
        if (mode)
            f->setProperty("ViewClassMode", QString::fromLatin1(mode));
        if (member)
            ui::callByName(f, QString::fromLatin1(member), args);
        flush();
        return f;
    }
    static void click(ui::Form *f, const char *member)
    {
        ui::callByName(f, QString::fromLatin1(member), {});
        flush();
    }
    // The box of a control array, by its name and index.
    static QWidget *boxOf(ui::Form *f, const char *name, int index)
    {
        for (QWidget *w : f->findChildren<QWidget *>(QString::fromLatin1(name)))
            if (ui::controlIndex(w) == index)
                return w;
        return nullptr;
    }
    static QLineEdit *lineOf(QWidget *box)
    {
        if (auto *combo = qobject_cast<QComboBox *>(box))
            return combo->lineEdit();
        return qobject_cast<QLineEdit *>(box);
    }
};

} // namespace

// Each window loads a row whose text is longer than its column: the box shows it whole and
// takes no more than that; a save keeps the whole text in the file, told when refused;
// a box cleared for a new row is held to the column again.
TEST_F(StoredTextTest, ALongerStoredTextIsShownWholeAndNeverSavedCut)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 classId = addClass(program);
    linkInstructor(classId, addInstructor(QStringLiteral("Kim"), QStringLiteral("Ray")));
    const qint32 student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Cash', '', "
                        "0)"));
    const qint32 bankLink = value(QStringLiteral("SELECT Max(BankLinkID) FROM BankLink")).toInt();
    const qint32 area = value(QStringLiteral("SELECT Max(AreaID) FROM PoolAreas")).toInt();
    exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES ('ann', "
                        "'Ann', 'kept', 0)"));

    const struct
    {
        const char *table, *column;
        QString row; // the row's condition
        int limit;   // the box's own limit, when smaller than the column's size
        std::function<ui::Form *()> open;
        std::function<QWidget *(ui::Form *)> box;
        const char *newRow; // the button that clears the box for a new row, if any
    } cases[] = {
        {"Classes", "Description", QStringLiteral("ClassID = %1").arg(classId), 0,
         [&] {
             return open("frmViewClass", "LoadOps", {classId, false}, "Edit");
         },
         [](ui::Form *f) { return boxOf(f, "cboField", 1); }, nullptr},
        {"PoolAreas", "AreaName", QStringLiteral("AreaID = %1").arg(area), 0,
         [&] { return open("frmPoolAreas"); }, [](ui::Form *f) { return boxOf(f, "txtField", 1); },
         "cmdNew_Click"},
        {"BankLink", "PaymentType", QStringLiteral("BankLinkID = %1").arg(bankLink), 0,
         [&] { return open("frmPaymentMethods"); },
         [](ui::Form *f) { return boxOf(f, "txtField", 1); }, "cmdNew_Click"},
        {"Students", "First Name", QStringLiteral("StudentID = %1").arg(student), 0,
         [&] {
             return open("frmStudentDetails", "LoadUp",
                         {student, QVariant::fromValue<QObject *>(nullptr), QString()});
         },
         [](ui::Form *f) { return boxOf(f, "txtField", 1); }, nullptr},
        // Held by the window to fewer characters than the column's: a longer text that fits
        // the column is saved whole.
        {"Users", "Name", QStringLiteral("UserID = 'ann'"), 50,
         [&] {
             ui::Form *f = open("frmUsers", "LoadUp", {false, false, QString()});
             auto *list = f->findChild<QListWidget *>(QStringLiteral("lstUsers"));
             for (int i = 0; i < list->count(); ++i)
                 if (list->item(i)->text().startsWith(QLatin1Char('a')))
                     list->setCurrentRow(i);
             flush();
             return f;
         },
         [](ui::Form *f) { return boxOf(f, "txtField", 1); }, "cmdNew_Click"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        const int size = irecObjectCode::ColumnTextSize(table, column);
        ASSERT_GT(size, 0);
        const int limit = c.limit ? c.limit : size;
        const QString whole = QString(limit, QLatin1Char('a')) + QStringLiteral(" and its end");
        // Written past the engine, as another tool would.
        runSqlite(QStringLiteral("UPDATE %1 SET [%2] = '%3' WHERE %4")
                      .arg(table, column, whole, c.row)
                      .toUtf8());
        const auto stored = [&] {
            return value(QStringLiteral("SELECT [%1] FROM %2 WHERE %3").arg(column, table, c.row))
                .toString();
        };

        ui::Form *f = c.open();
        ASSERT_NE(f, nullptr);
        QWidget *box = c.box(f);
        ASSERT_NE(box, nullptr);
        QLineEdit *line = lineOf(box);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), whole);
        EXPECT_EQ(line->maxLength(), whole.size()); // it can be shortened, not lengthened

        ui::DialogScript boxes(ui::DialogScript::Mode::Record);
        click(f, "cmdEdit_Click");
        click(f, "cmdSave_Click");
        EXPECT_EQ(stored(), whole);
        EXPECT_EQ(line->text(), whole);
        // A text longer than the column: the file's refusal is told. One that fits: saved.
        QStringList told;
        for (const ui::ShownDialog &d : boxes.shown())
            told << d.text;
        if (whole.size() > size)
            EXPECT_TRUE(told.join(QLatin1Char('\n')).contains(QStringLiteral("3163")))
                << told.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(told, QStringList());

        if (c.newRow) {
            click(f, c.newRow);
            EXPECT_EQ(line->maxLength(), limit);
        }
        if (!f->unload(ui::CloseReason::Code)) {
            boxes.answer(ui::vbNo);
            f->unload(ui::CloseReason::Code);
        }
        flush();
    }
}
