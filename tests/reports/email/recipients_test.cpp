// The recipients chooser: who is offered and who starts chosen, the filters, adding and
// removing one or all, and what OK writes into the e-mail window.
#include "core/emailwindow.h"
#include "emailfixture.h"
#include "reports/email/emailrules.h"
#include "reports/email/frmemail.h"
#include "reports/email/frmemailrecipients.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using reports::email::Recipient;

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QList<int> ids(const QListWidget *list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

QListWidgetItem *entry(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

class RecipientsTest : public EmailTest
{
protected:
    void SetUp() override
    {
        EmailTest::SetUp();
        mail = qobject_cast<frmEmail *>(ui::CreateWindowByName(core::EmailWindowName));
        mail->showForm();
    }
    // "Choose..." on the e-mail window with these IDs.
    frmEmailRecipients *choose(frmEmail *on, const QString &chosenIds)
    {
        on->setStrIDs(chosenIds);
        on->lblSelectTo_Click();
        return qobject_cast<frmEmailRecipients *>(ui::Forms::find(QStringLiteral(
            "frmEmailRecipients")));
    }
    // Every person once, in one list only.
    static void expectOneListEach(const frmEmailRecipients *c)
    {
        QList<int> all = ids(c->cboAll) + ids(c->cboTo);
        const QSet<int> distinct(all.begin(), all.end());
        EXPECT_EQ(distinct.size(), all.size()) << "a person twice";
    }
    frmEmail *mail = nullptr;
};

// IDs "12,5": Dunn and Cole start chosen; 1, 2 and 120 do not. Special 'Y', a Null and an
// empty address are not offered. Both lists sort without regard to case; each entry
// carries the StudentID.
TEST_F(RecipientsTest, TheChosenOfTheIdsAndWhoIsOffered)
{
    frmEmailRecipients *c = choose(mail, QStringLiteral("12,5"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->caption(), QStringLiteral("Choose Recipients"));
    EXPECT_TRUE(c->optAll->isChecked());
    EXPECT_EQ(texts(c->cboTo), (QStringList{"Cole, Cy", "Dunn, Di"}));
    EXPECT_EQ(ids(c->cboTo), (QList<int>{5, 12}));
    EXPECT_EQ(texts(c->cboAll), (QStringList{"Able, Ann", "baker, bob", "Hill, Hal"}));
    EXPECT_EQ(ids(c->cboAll), (QList<int>{1, 2, 120}));
    const struct
    {
        QPushButton *button;
        const char *caption, *tip;
    } buttons[] = {{c->cmdAdd, ">", "Adds the selected address."},
                   {c->cmdRemove, "<", "Removes the selected address."},
                   {c->cmdAddAll, ">>", "Adds all addresses to the To field."},
                   {c->cmdRemoveAll, "<<", "Removes all addresses from the To field."}};
    for (const auto &b : buttons) {
        EXPECT_EQ(b.button->text(), QLatin1String(b.caption));
        EXPECT_EQ(b.button->toolTip(), QLatin1String(b.tip));
    }
    ovix::test::saveScreenshot(c, QStringLiteral("email-recipients"));
}

// Whole numbers only.
TEST(IsChosen, WholeNumbersOnly)
{
    const struct
    {
        const char *ids;
        int id;
        bool chosen;
    } cases[] = {{"12,5", 12, true},   {"12,5", 5, true},  {"12,5", 1, false}, {"12,5", 2, false},
                 {"12,5", 125, false}, {"", 0, false},     {"7", 7, true},     {"1,22,3", 22, true},
                 {"1,22,3", 2, false}, {"120", 12, false}, {"x(5,7", 5, true}, {" 5,7", 5, false},
                 {"5)(7", 7, true},    {"-3,4", -3, true}, {"05", 5, false},   {"(1)5,2", 5, false},
                 {"5,", 5, true}};
    for (const auto &c : cases)
        EXPECT_EQ(reports::email::IsChosen(QLatin1String(c.ids), c.id), c.chosen)
            << c.ids << " " << c.id;
    // The IDs read once and asked of many people answer alike.
    for (const auto &c : cases)
        EXPECT_EQ(reports::email::ChosenIds(QLatin1String(c.ids)).contains(c.id), c.chosen)
            << c.ids << " " << c.id;
}

// The filters refill the people offered; the chosen stay chosen and never show twice.
TEST_F(RecipientsTest, FiltersKeepTheChosenList)
{
    frmEmailRecipients *c = choose(mail, QStringLiteral("12"));
    c->cboAll->setCurrentItem(entry(c->cboAll, QStringLiteral("Cole, Cy")));
    c->cmdAdd->click(); // chosen since opening
    EXPECT_EQ(texts(c->cboTo), (QStringList{"Cole, Cy", "Dunn, Di"}));
    const struct
    {
        QRadioButton *option;
        QStringList offered;
    } cases[] = {{c->optEmployees, {}},
                 {c->optStudents, {"Able, Ann", "baker, bob", "Hill, Hal"}},
                 {c->optAll, {"Able, Ann", "baker, bob", "Hill, Hal"}}};
    for (const auto &k : cases) {
        k.option->click();
        EXPECT_EQ(texts(c->cboAll), k.offered) << qPrintable(k.option->text());
        EXPECT_EQ(texts(c->cboTo), (QStringList{"Cole, Cy", "Dunn, Di"}));
        expectOneListEach(c);
    }
    EXPECT_EQ(reports::email::ChoosablePeopleSql(reports::email::PeopleFilter::Employees),
              QStringLiteral("SELECT Students.StudentID, [First Name], [Last Name] FROM Students "
                             "WHERE Students.Special = 'N' AND NOT [Email Address] = ''  AND "
                             "Employee = 'Y'"));
}

// One entry moves with ">" (or a double click) and "<" only while one is selected;
// ">>" and "<<" move every entry.
TEST_F(RecipientsTest, AddAndRemoveOneOrAll)
{
    frmEmailRecipients *c = choose(mail, QString());
    c->cmdAdd->click();
    c->cmdRemove->click();
    EXPECT_EQ(c->cboAll->count(), 5);
    EXPECT_EQ(c->cboTo->count(), 0);

    c->cboAll->setCurrentItem(entry(c->cboAll, QStringLiteral("Hill, Hal")));
    c->cmdAdd->click();
    EXPECT_EQ(texts(c->cboTo), (QStringList{"Hill, Hal"}));
    c->cboTo->setCurrentItem(entry(c->cboTo, QStringLiteral("Hill, Hal")));
    c->cboAll->setCurrentItem(entry(c->cboAll, QStringLiteral("Able, Ann")));
    emit c->cboAll->itemDoubleClicked(c->cboAll->currentItem());
    EXPECT_EQ(texts(c->cboTo), (QStringList{"Able, Ann", "Hill, Hal"}));
    // The entry chosen in the list moved into stays chosen there.
    ASSERT_TRUE(c->cboTo->currentItem());
    EXPECT_EQ(c->cboTo->currentItem()->text(), QStringLiteral("Hill, Hal"));
    EXPECT_EQ(c->cboTo->selectedItems(), QList<QListWidgetItem *>{c->cboTo->currentItem()});

    c->cmdAddAll->click();
    EXPECT_EQ(c->cboAll->count(), 0);
    EXPECT_EQ(texts(c->cboTo),
              (QStringList{"Able, Ann", "baker, bob", "Cole, Cy", "Dunn, Di", "Hill, Hal"}));
    c->cboTo->setCurrentItem(entry(c->cboTo, QStringLiteral("Dunn, Di")));
    c->cmdRemove->click();
    EXPECT_EQ(texts(c->cboAll), (QStringList{"Dunn, Di"}));
    c->cmdRemoveAll->click();
    EXPECT_EQ(c->cboTo->count(), 0);
    EXPECT_EQ(texts(c->cboAll),
              (QStringList{"Able, Ann", "baker, bob", "Cole, Cy", "Dunn, Di", "Hill, Hal"}));
    expectOneListEach(c);
}

// OK writes the chosen in the list's order into the e-mail window, closes the chooser
// and shows the window; opened again, the chooser starts from those IDs. An empty
// choice empties the To boxes.
TEST_F(RecipientsTest, OkWritesTheChoiceBack)
{
    frmEmailRecipients *c = choose(mail, QStringLiteral("12,5"));
    c->cboAll->setCurrentItem(entry(c->cboAll, QStringLiteral("baker, bob")));
    c->cmdAdd->click();
    c->cmdOK->click();
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmEmailRecipients")), nullptr);
    EXPECT_EQ(mail->recipients(), (QList<Recipient>{{2, "bob baker", "bob@home.test"},
                                                    {5, "Cy Cole", "cy@staff.test"},
                                                    {12, "Di Dunn", "di@home.test"}}));
    EXPECT_EQ(mail->ToFriendly->toPlainText(),
              QStringLiteral("bob baker (bob@home.test); Cy Cole (cy@staff.test); Di Dunn "
                             "(di@home.test)"));
    EXPECT_EQ(mail->strIDs(), QStringLiteral("2,5,12"));
    EXPECT_TRUE(mail->isVisible());

    c = choose(mail, mail->strIDs());
    EXPECT_EQ(ids(c->cboTo), (QList<int>{2, 5, 12}));
    c->cmdRemoveAll->click();
    c->cmdOK->click();
    EXPECT_TRUE(mail->recipients().isEmpty());
    for (const QString &text : {mail->ToFriendly->toPlainText(), mail->strIDs()})
        EXPECT_EQ(text, QString());
}

// Opened from a second e-mail window while open, the chooser starts from that window's
// IDs and fills that window only; OK after its window has closed writes nowhere.
TEST_F(RecipientsTest, TheWindowItWasOpenedOn)
{
    frmEmailRecipients *c = choose(mail, QStringLiteral("1"));
    auto *other = qobject_cast<frmEmail *>(ui::CreateWindowByName(core::EmailWindowName));
    other->showForm();
    EXPECT_EQ(choose(other, QStringLiteral("120,5")), c);
    EXPECT_EQ(ids(c->cboTo), (QList<int>{5, 120}));
    expectOneListEach(c);
    c->cmdOK->click();
    EXPECT_EQ(other->strIDs(), QStringLiteral("5,120"));
    EXPECT_EQ(mail->strIDs(), QStringLiteral("1"));
    EXPECT_TRUE(mail->recipients().isEmpty());

    c = choose(other, QStringLiteral("2"));
    other->unload();
    flush();
    c->cmdOK->click();
    flush();
    EXPECT_EQ(mail->strIDs(), QStringLiteral("1"));
    EXPECT_TRUE(mail->recipients().isEmpty());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmEmailRecipients")), nullptr);
    EXPECT_EQ(script->shown().size(), 0);
}

// The chooser left open on "Students" or "Employees" by one e-mail window is opened by a
// second, whose people are a student and an employee: it opens on "All" with both
// chosen, and OK gives that window both.
TEST_F(RecipientsTest, AnEarlierWindowsFilterDropsNoOne)
{
    for (const bool students : {true, false}) {
        SCOPED_TRACE(students ? "Students" : "Employees");
        frmEmailRecipients *c = choose(mail, QStringLiteral("1"));
        (students ? c->optStudents : c->optEmployees)->click();
        auto *other = qobject_cast<frmEmail *>(ui::CreateWindowByName(core::EmailWindowName));
        other->showForm();
        ASSERT_EQ(choose(other, QStringLiteral("5,12")), c);
        EXPECT_TRUE(c->optAll->isChecked());
        EXPECT_EQ(ids(c->cboTo), (QList<int>{5, 12}));
        EXPECT_EQ(ids(c->cboAll), (QList<int>{1, 2, 120}));
        c->cmdOK->click();
        EXPECT_EQ(other->recipients(), (QList<Recipient>{{5, "Cy Cole", "cy@staff.test"},
                                                         {12, "Di Dunn", "di@home.test"}}));
        EXPECT_EQ(other->strIDs(), QStringLiteral("5,12"));
        other->unload();
        flush();
    }
}

// Lists that cannot be read say so and hold no choice: OK leaves the window's people and
// IDs as they were, and so does OK after a second window's failed opening of a chooser
// that held the first window's choice. Once the people can be read, a filter click makes
// the lists from the window's IDs.
TEST_F(RecipientsTest, AFailedLoadLeavesTheWindowsRecipients)
{
    const QList<Recipient> ann = {{1, "Ann Able", "ann@home.test"}};
    mail->AddressTo(QStringLiteral("ann@home.test"), QStringLiteral("Ann Able"),
                    QStringLiteral("1"));
    auto *other = qobject_cast<frmEmail *>(ui::CreateWindowByName(core::EmailWindowName));
    other->showForm();
    other->AddressTo(QStringLiteral("cy@staff.test"), QStringLiteral("Cy Cole"),
                     QStringLiteral("5"));
    // Renamed on the file itself, beneath the program's statements.
    const auto breakPeople = [](bool broken) {
        ASSERT_EQ(sqlite3_exec(Global::DbConnection().handle(),
                               broken ? "ALTER TABLE Students RENAME TO Gone"
                                      : "ALTER TABLE Gone RENAME TO Students",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    };
    for (const bool chooserHeldAChoice : {false, true}) {
        SCOPED_TRACE(chooserHeldAChoice ? "after another window's choice" : "first opening");
        frmEmailRecipients *c = nullptr;
        if (chooserHeldAChoice) {
            c = choose(other, other->strIDs());
            ASSERT_EQ(ids(c->cboTo), QList<int>{5});
        }
        breakPeople(true);
        script->answer(ui::vbOK);
        c = choose(mail, mail->strIDs());
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(c->cboTo->count(), 0);
        breakPeople(false);
        c->cmdOK->click();
        flush();
        EXPECT_EQ(mail->recipients(), ann);
        EXPECT_EQ(mail->strIDs(), QStringLiteral("1"));
        EXPECT_EQ(mail->ToFriendly->toPlainText(), QStringLiteral("Ann Able (ann@home.test)"));
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmEmailRecipients")), nullptr);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
    EXPECT_EQ(other->recipients(), (QList<Recipient>{{5, "Cy Cole", "cy@staff.test"}}));

    breakPeople(true);
    script->answer(ui::vbOK);
    frmEmailRecipients *c = choose(mail, mail->strIDs());
    breakPeople(false);
    c->optStudents->click();
    EXPECT_EQ(ids(c->cboTo), QList<int>{1});
    c->cboAll->setCurrentItem(entry(c->cboAll, QStringLiteral("Dunn, Di")));
    c->cmdAdd->click();
    c->cmdOK->click();
    EXPECT_EQ(mail->recipients(), (QList<Recipient>{{1, "Ann Able", "ann@home.test"},
                                                    {12, "Di Dunn", "di@home.test"}}));
    EXPECT_EQ(mail->strIDs(), QStringLiteral("1,12"));
}

} // namespace
