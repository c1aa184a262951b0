// Reading the open class views and student records again after their bookings changed.
#include "enrolments/imodenrolments.h"

#include "platform/ui/controlarray.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

// A record window of the name given, showing a record ID in txtField(0), that lists the
// lists it was told to read; a list that cannot be read raises the error given.
class frmStandIn : public ui::Form
{
    Q_OBJECT
public:
    frmStandIn(const char *name, qint32 id)
        : txtField("txtField")
    {
        setObjectName(QString::fromLatin1(name));
        txtField.add(0, new QLineEdit(QString::number(id), this));
    }
    ui::ControlArray<QLineEdit> txtField;
    QStringList read;
    int failWith = 0;

    Q_INVOKABLE void Load_Students() { reading(QStringLiteral("Students")); }
    Q_INVOKABLE void Load_Waitlist() { reading(QStringLiteral("Waitlist")); }
    Q_INVOKABLE void Load_CatchUp_Students() { reading(QStringLiteral("CatchUp")); }
    Q_INVOKABLE void Load_Assessment_Grid() { reading(QStringLiteral("Assessment")); }
    Q_INVOKABLE void Load_LTS_History() { reading(QStringLiteral("History")); }

private:
    void reading(const QString &list)
    {
        if (failWith)
            throw vb::Error(failWith);
        read << list;
    }
};

namespace {

class RefreshTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmStandIn *open(const char *name, qint32 id)
    {
        auto *f = new frmStandIn(name, id);
        f->load();
        return f;
    }
    ui::DialogScript script;
};

} // namespace

// The flags choose the lists; every view of the class reads them, a view of another
// class and a window of another name nothing.
TEST_F(RefreshTest, RefreshClassWindowReadsTheListsTheFlagsNameInEveryViewOfTheClass)
{
    frmStandIn *views[] = {open("frmViewClass", 7), open("frmViewClass", 7)};
    frmStandIn *other = open("frmViewClass", 8);
    frmStandIn *record = open("frmStudentDetails", 7);
    const struct
    {
        int catchUp, waitList;
        QStringList read;
    } cases[] = {
        {0, 0, {"Students", "Assessment"}},
        {-1, 0, {"CatchUp"}},
        {0, -1, {"Waitlist"}},
        {-1, -1, {"Waitlist"}},
    };
    for (const auto &c : cases) {
        for (frmStandIn *v : views)
            v->read.clear();
        EXPECT_TRUE(imodEnrolments::RefreshClassWindow(7, c.catchUp, c.waitList));
        for (frmStandIn *v : views)
            EXPECT_EQ(v->read, c.read) << c.catchUp << " " << c.waitList;
    }
    EXPECT_TRUE(other->read.isEmpty());
    EXPECT_TRUE(record->read.isEmpty());
    EXPECT_TRUE(script.shown().isEmpty());
}

TEST_F(RefreshTest, RefreshStudentWindowReadsTheHistoryOfTheStudentsRecords)
{
    frmStandIn *record = open("frmStudentDetails", 5);
    frmStandIn *other = open("frmStudentDetails", 6);
    frmStandIn *view = open("frmViewClass", 5);
    EXPECT_TRUE(imodEnrolments::RefreshStudentWindow(5));
    EXPECT_EQ(record->read, QStringList{"History"});
    EXPECT_TRUE(other->read.isEmpty());
    EXPECT_TRUE(view->read.isEmpty());
    EXPECT_TRUE(imodEnrolments::RefreshStudentWindow(0));
}

// A list that cannot be read is told, and the refresh gives false.
TEST_F(RefreshTest, AFailingReloadIsToldAndGivesFalse)
{
    frmStandIn *view = open("frmViewClass", 7);
    view->failWith = 13;
    script.answer(ui::vbOK);
    EXPECT_FALSE(imodEnrolments::RefreshClassWindow(7, 0, 0));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Charge Student Error");
    EXPECT_EQ(script.shown()[0].text, "An error occurred when refreshing class details (Err#13 - " +
                                          QStringLiteral("Type mismatch") + ")");
    EXPECT_EQ(script.shown()[0].icon, ui::vbExclamation);

    frmStandIn *record = open("frmStudentDetails", 5);
    record->failWith = 13;
    script.answer(ui::vbOK);
    EXPECT_FALSE(imodEnrolments::RefreshStudentWindow(5));
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[1].title, "Refresh Error");
    EXPECT_TRUE(script.shown()[1].text.startsWith(
        "An error occurred when refreshing student class history (Err#13 - "));
}

#include "refresh_test.moc"
