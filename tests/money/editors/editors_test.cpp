/*
 * Drives the tax code, payment method and discount windows through their click handlers, then
 * compares the list, the fields, the message boxes and the rows in the database. A test sets up
 * rows with exec, opens a window, queues with script->answer the reply to a message box before the
 * call that raises it, and reads what was shown from script->shown(). Changes made by another
 * workstation are played by execElsewhere, placed between the moment a window reads its data and
 * the moment it saves. The windows are shared instances, so one left editing has to be answered
 * and unloaded before it can be opened afresh.
 */
#include "timetable/fixture/timetablefixture.h"

#include "access/authorisation.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "money/editors/frmdiscounts.h"
#include "money/editors/frmpaymentmethods.h"
#include "money/editors/frmtaxcodes.h"
#include "money/editors/register.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "support/beforetransaction.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <sqlite3.h>

namespace {

// Returns the texts in the order the list shows them, so comparing the result with a QStringList
// checks the sorting as well as the contents. An empty list gives an empty result.
QStringList entries(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Chooses the first entry whose whole text matches, case included, by moving the current row. A
// missing entry is recorded as a non-fatal failure: the test carries on with whatever row was
// current before, so failures that follow may be only its echo.
void select(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << qPrintable(text);
}

// findChildren searches the whole tree below the widget, so labels inside frames are found too.
// The callers look for one text with contains and do not rely on the order.
QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// Adds to the timetable fixture what the tests of the lookup windows share: opening a window,
// reading the newest message box, and an orderly end for windows still being edited.
class MoneyEditorsTest : public TimetableTest
{
protected:
    // Closing a window while it is editing raises a question, so one No is queued for each editor
    // still in that state. This has to come before the base class tears down, so that a window
    // closed there finds its answer waiting. It lets a test finish right after a refused save.
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all()) {
            if (auto *editor = qobject_cast<LookupEditor *>(f); editor && editor->isEditing())
                script->answer(ui::vbNo);
        }
        TimetableTest::TearDown();
    }

    // Hands out the shared instance, so a second call in a test gets the same window as long as
    // that one stays loaded. The tests do not delete the pointer; where they need a fresh start
    // they close the window with unload().
    template <class T> T *open()
    {
        T *w = ui::Forms::shared<T>();
        w->showForm();
        return w;
    }
    // Needs at least one box to have been shown, because last() on an empty list is not allowed.
    // That is why messages for a save expected to succeed test isEmpty() first. The reference
    // points into the script's own list, so do not keep it over a later box or a reset of script.
    const ui::ShownDialog &lastBox() const { return script->shown().last(); }
    // The messages under test contain this setting, so the expected texts are built from it and
    // not from a fixed name.
    static QString app() { return Global::CentreSettings().ShortAppName(); }
};

// --- Tax codes.

TEST_F(MoneyEditorsTest, TaxCodesListsAndShowsTheCodes)
{
    // A plain comparison of character codes would put 'abc' after 'N-T', since lower-case letters
    // follow the capitals. Finding it at the head of the list proves that case is ignored.
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('abc', 'lower case', 5)"));
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, TaxPercentage) VALUES ('NON', 7)"));
    auto *w = open<frmTaxCodes>();
    EXPECT_EQ(w->caption(), "Tax Codes");
    EXPECT_TRUE(labelTexts(w).contains(QStringLiteral("Tax Code Information")));
    EXPECT_TRUE(labelTexts(w).contains(QStringLiteral("%")));
    // Sorted without regard to case; the code without a name is left out.
    EXPECT_EQ(entries(w->lstUsers),
              QStringList({"abc - lower case", "FRE - GST Free", "GST - Goods and Services Tax",
                           "N-T - Not Reportable"}));
    // Opening the window already shows the first entry, read-only and with Save disabled, without
    // a selection made by the test.
    EXPECT_EQ(w->txtField[0]->text(), "abc");
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->txtField[0]->maxLength(), 5);
    EXPECT_EQ(w->txtField[1]->maxLength(), 50);
    EXPECT_EQ(w->txtField[2]->maxLength(), 10);
    select(w->lstUsers, QStringLiteral("GST - Goods and Services Tax"));
    EXPECT_EQ(w->txtField[2]->text(), "10");
    ovix::test::saveScreenshot(w, QStringLiteral("frmTaxCodes"));
}

// A tax code's name is plain text: a new code or an edited one may take the name another
// code has; only the code is refused when it exists.
TEST_F(MoneyEditorsTest, TaxCodesMayShareAName)
{
    auto *w = open<frmTaxCodes>();
    w->cmdNew_Click();
    w->txtField[0]->setText(QStringLiteral("GST2"));
    w->txtField[1]->setText(QStringLiteral("Goods and Services Tax"));
    w->txtField[2]->setText(QStringLiteral("10"));
    // The text of the last box goes into the failure output, as a refusal would explain itself
    // there. The isEmpty() test is needed because a save that works shows no box.
    ASSERT_TRUE(w->cmdSave_Click())
        << (script->shown().isEmpty() ? "" : qPrintable(lastBox().text));
    // The entry is found by code and name together, as the name alone no longer identifies one
    // row.
    select(w->lstUsers, QStringLiteral("FRE - GST Free"));
    w->cmdEdit_Click();
    w->txtField[1]->setText(QStringLiteral("Goods and Services Tax"));
    ASSERT_TRUE(w->cmdSave_Click())
        << (script->shown().isEmpty() ? "" : qPrintable(lastBox().text));
    EXPECT_TRUE(script->shown().isEmpty());
    // The three are GST, which had the name from the start, GST2, which was added with it, and
    // FRE, which was renamed to it.
    EXPECT_EQ(
        count(QStringLiteral("SELECT * FROM TaxCode WHERE Description = 'Goods and Services Tax'")),
        3);
    EXPECT_EQ(entries(w->lstUsers),
              QStringList({"FRE - Goods and Services Tax", "GST - Goods and Services Tax",
                           "GST2 - Goods and Services Tax", "N-T - Not Reportable"}));
    // Only the name was edited, so the rate of 0 must come back unchanged from its trip through
    // the text field.
    EXPECT_EQ(
        value(QStringLiteral("SELECT TaxPercentage FROM TaxCode WHERE TaxCode = 'FRE'")).toDouble(),
        0.0);
}

// One New carries this test from the duplicate code through the table of refusals to the first
// successful save. A refused save leaves the window editing, so later steps just overwrite the
// fields and do not press New again.
TEST_F(MoneyEditorsTest, TaxCodesAddEditAndRefuse)
{
    auto *w = open<frmTaxCodes>();
    // GST is chosen first so that its rate of 10 is the one on show when New is pressed.
    select(w->lstUsers, QStringLiteral("GST - Goods and Services Tax"));

    // New keeps the rate shown; a code that exists is the critical duplicate.
    w->cmdNew_Click();
    EXPECT_EQ(w->txtField[0]->text(), "");
    EXPECT_EQ(w->txtField[2]->text(), "10");
    // Typed in lower case on purpose: the stored code is 'GST', so the refusal shows that codes
    // are compared without regard to case.
    w->txtField[0]->setText(QStringLiteral("gst"));
    w->txtField[1]->setText(QStringLiteral("Again"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastBox().text, "A tax code with the name you entered already exists. This tax "
                              "code cannot be created.");
    EXPECT_EQ(lastBox().icon, ui::vbCritical);
    EXPECT_TRUE(w->isEditing());
    EXPECT_EQ(w->txtField[1]->text(), "Again");

    // Refusals before anything is written.
    const struct
    {
        // The first row pairs an empty code with a good rate, and the others a free code with a
        // bad rate, so one field is at fault in each and the message can be tied to it.
        const char *code, *rate, *text, *title;
    } refusals[] = {
        {"", "10", "You must enter a Tax Code", "Forgetting something?"},
        {"SP", "ten", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "1e400", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "12;3", "Please enter a proper number for the tax code percentage.", "Oops!"},
        // Not a percentage of an amount a charge can carry as its tax.
        {"SP", "-10", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "-100", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "100.01", "Please enter a proper number for the tax code percentage.", "Oops!"},
        {"SP", "1e300", "Please enter a proper number for the tax code percentage.", "Oops!"},
    };
    // The rates fail in different ways. "ten", "" and "12;3" are no numbers, and "1e400" is beyond
    // what a double can hold. "1e300" does parse but is far out of range, while "100.01" lies just
    // above the top and "-10" below zero.
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.text);
        w->txtField[0]->setText(QString::fromLatin1(r.code));
        w->txtField[2]->setText(QString::fromLatin1(r.rate));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_EQ(lastBox().text, r.text);
        EXPECT_EQ(lastBox().title, r.title);
        EXPECT_EQ(lastBox().icon, ui::vbExclamation);
        EXPECT_TRUE(w->isEditing());
    }
    // Still the three codes the database began with, so neither the duplicate nor any row of the
    // table left something behind.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TaxCode")), 3);

    // Stored as typed: a quote, signs of markup and a rate of 12.5.
    const QString name = QStringLiteral("O'Neil #1; <b>&");
    // The New pressed before the refusals is still open, and valid values now complete it. The
    // quote in the code matters for the queries below, where it is doubled inside the SQL literal:
    // O'N becomes 'O''N'.
    w->txtField[0]->setText(QStringLiteral("O'N"));
    w->txtField[1]->setText(name);
    w->txtField[2]->setText(QStringLiteral("12.5"));
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(value(QStringLiteral("SELECT TaxPercentage FROM TaxCode WHERE TaxCode = 'O''N'"))
                  .toDouble(),
              12.5);
    // Finding the entry by this text proves that the list shows the quote and the markup signs
    // literally, and the field below must give back the same characters.
    select(w->lstUsers, QStringLiteral("O'N - ") + name);
    EXPECT_EQ(w->txtField[1]->text(), name);
    EXPECT_EQ(w->txtField[2]->text(), "12.5");

    // Edit and save twice: one row.
    for (const char *rate : {"15", "17.5"}) {
        // A save shows the first entry again.
        select(w->lstUsers, QStringLiteral("O'N - ") + name);
        w->cmdEdit_Click();
        w->txtField[2]->setText(QString::fromLatin1(rate));
        ASSERT_TRUE(w->cmdSave_Click());
    }
    // Two further saves must update the row and not insert another. The rate read next is 17.5,
    // the value of the last pass.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TaxCode WHERE TaxCode = 'O''N'")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT TaxPercentage FROM TaxCode WHERE TaxCode = 'O''N'"))
                  .toDouble(),
              17.5);

    // A code changed on edit finds no row: nothing written.
    select(w->lstUsers, QStringLiteral("O'N - ") + name);
    w->cmdEdit_Click();
    w->txtField[0]->setText(QStringLiteral("ZZ"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastBox().text, "An unexpected error occurred (3021) when saving the tax code.");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TaxCode WHERE TaxCode = 'ZZ'")), 0);
    // The test ends with the window still editing; TearDown queues the No for it.
    EXPECT_TRUE(w->isEditing());
}

// Goes through the reasons a tax code may not be deleted, then through both answers to the
// confirmation. The refusals come first because they must end before that question is asked.
TEST_F(MoneyEditorsTest, TaxCodeDeleteChecks)
{
    addIncomeAccount(); // names GST
    addProgram(QStringLiteral("Term 1"));
    const qint32 term2 = addProgram(QStringLiteral("Term 2"));
    // Only the second program is moved to FRE, so the refusal for FRE has to count 1 program
    // although two exist.
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'FRE' WHERE ProgramID = %1").arg(term2));
    exec(QStringLiteral("UPDATE Accounts SET TaxCode = 'GST'"));
    auto *w = open<frmTaxCodes>();

    // The %1 in a text is the place of the application's short name. It is filled in inside the
    // loop, since app() is known only at run time.
    const struct
    {
        const char *entry, *text, *title;
    } refusals[] = {
        {"N-T - Not Reportable", "You cannot delete the N-T Tax Code.", "Oops!"},
        {"GST - Goods and Services Tax",
         "This tax code is linked to 1 accounts in %1. You cannot delete it without first "
         "reassigning different tax codes to these accounts.",
         "Sorry"},
        {"FRE - GST Free",
         "This tax code is linked to 1 programs in %1. You cannot delete it without first "
         "reassigning different tax codes to these programs.",
         "Sorry"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.entry);
        select(w->lstUsers, QString::fromLatin1(r.entry));
        script->answer(ui::vbOK);
        w->cmdDelete_Click();
        EXPECT_EQ(lastBox().text, QString::fromLatin1(r.text).replace(QStringLiteral("%1"), app()));
        EXPECT_EQ(lastBox().title, r.title);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TaxCode")), 3);
    // Looks through the boxes of all three refusals, not just the last: had one of them asked for
    // confirmation before refusing, its title would be found here.
    EXPECT_FALSE(std::any_of(script->shown().cbegin(), script->shown().cend(),
                             [](const ui::ShownDialog &b) { return b.title == "Confirm Delete"; }));

    // Only the exact "N-T" is kept; No still reloads the list.
    exec(QStringLiteral("UPDATE TaxCode SET TaxCode = 'n-t' WHERE TaxCode = 'N-T'"));
    // The row was renamed directly in the database, so the window must read its list again before
    // the entry "n-t - Not Reportable" can be found.
    w->LoadTaxCodeList();
    select(w->lstUsers, QStringLiteral("n-t - Not Reportable"));
    script->answer(ui::vbNo);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, "Confirm Delete");
    EXPECT_EQ(lastBox().text, "Are you sure you wish to delete this tax code (\"n-t\")?");
    // The chosen entry was not the first, so row 0 being current shows that the list was filled
    // again after No. This is also why the entry has to be chosen once more before the delete that
    // is answered with Yes.
    EXPECT_EQ(w->lstUsers->currentRow(), 0);
    select(w->lstUsers, QStringLiteral("n-t - Not Reportable"));
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TaxCode WHERE TaxCode = 'n-t'")), 0);
}

// --- Payment methods.

TEST_F(MoneyEditorsTest, PaymentMethodsFromAnEmptyTable)
{
    // Added with the higher number first, so that finding "1-1100" at the top of the combo box
    // shows the order of the key and not that of insertion.
    addIncomeAccount(QStringLiteral("4-2000"));
    addIncomeAccount(QStringLiteral("1-1100"));
    // With name and number made equal, the text expected in the combo box is the same whichever of
    // the two it shows.
    exec(QStringLiteral("UPDATE Accounts SET Name = AccountNo"));
    auto *w = open<frmPaymentMethods>();
    EXPECT_EQ(w->caption(), "Payment Methods");
    EXPECT_TRUE(labelTexts(w).contains(QStringLiteral("Payment Method Information")));
    // With no payment methods there is nothing to select: the window must still open, with a blank
    // name and the check box disabled.
    EXPECT_EQ(w->lstUsers->count(), 0);
    EXPECT_EQ(w->txtField[1]->text(), "");
    EXPECT_FALSE(w->chkAdmin->isEnabled());
    // The accounts in table order (by their key).
    ASSERT_EQ(w->cboAccount->count(), 2);
    EXPECT_EQ(w->cboAccount->itemText(0), "1-1100");

    const QString name = QStringLiteral("Card #1; <b>&");
    w->cmdNew_Click();
    EXPECT_EQ(w->cboAccount->currentText(), "1-1100");
    // The method's name takes no more than its column (PaymentType, 50 characters).
    w->txtField[1]->setText(QString(300, QLatin1Char('m')));
    EXPECT_EQ(w->txtField[1]->text().size(), 50);
    w->txtField[1]->setText(name);
    // Index 1 is "4-2000", the one that New does not preset, so the stored account proves that the
    // choice was read from the combo box.
    w->cboAccount->setCurrentIndex(1);
    w->chkAdmin->setChecked(true);
    ASSERT_TRUE(w->cmdSave_Click());
    // The table was empty before, so this query without a condition can only return the row just
    // added.
    const QVariant id = value(QStringLiteral("SELECT BankLinkID FROM BankLink"));
    EXPECT_EQ(w->txtField[0]->text(), id.toString()) << "the new number shows";
    EXPECT_EQ(w->lstUsers->currentRow(), -1) << "the list has no selection after a save";
    EXPECT_EQ(w->txtField[1]->text(), name);
    EXPECT_EQ(value(QStringLiteral("SELECT Account FROM BankLink")).toString(), "4-2000");
    EXPECT_EQ(value(QStringLiteral("SELECT Exclude FROM BankLink")).toInt(), 1);

    // Edit and save twice: one row; choosing the entry shows it again.
    for (const char *account : {"1-1100", "4-2000"}) {
        w->cmdEdit_Click();
        w->cboAccount->setCurrentText(QString::fromLatin1(account));
        ASSERT_TRUE(w->cmdSave_Click());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM BankLink")), 1);
    // Emptied so that the name can return only by being read again when the entry is chosen.
    w->txtField[1]->clear();
    // Entries have the form "name (ID#number)", here "Card #1; <b>& (ID#" followed by the number
    // read above and a bracket.
    select(w->lstUsers, name + QStringLiteral(" (ID#") + id.toString() + QLatin1Char(')'));
    EXPECT_EQ(w->txtField[1]->text(), name);
    EXPECT_EQ(w->cboAccount->currentText(), "4-2000");
    EXPECT_TRUE(w->chkAdmin->isChecked());
}

// New is pressed once for all cases, because each refusal must leave the window editing with the
// typed name in place. The stored method is 'Cash' and the last case types "cash", so duplicates
// are found without regard to case.
TEST_F(MoneyEditorsTest, PaymentMethodRefusals)
{
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Cash', "
                        "'', 0)"));
    auto *w = open<frmPaymentMethods>();
    w->cmdNew_Click();
    const struct
    {
        // The icon is part of each case because it differs: a bad name gets the exclamation mark,
        // a name already taken the critical sign.
        const char *name, *text;
        int icon;
    } cases[] = {
        {"", "Sorry, you cannot have a blank payment method name.", ui::vbExclamation},
        {"Bob's card", "You cannot have a ' character in the payment method name.",
         ui::vbExclamation},
        {"cash",
         "An payment method with the name you entered already exists. This payment method "
         "cannot be created.",
         ui::vbCritical},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        w->txtField[1]->setText(QString::fromLatin1(c.name));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_EQ(lastBox().text, c.text);
        EXPECT_EQ(lastBox().icon, c.icon);
        EXPECT_TRUE(w->isEditing());
        EXPECT_EQ(w->txtField[1]->text(), c.name);
    }
    // The one row is the 'Cash' inserted at the start.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM BankLink")), 1);
}

// A method with uncleared payments cannot be deleted, while one without payments goes after a
// confirmation.
TEST_F(MoneyEditorsTest, PaymentMethodDeleteCountsTheLedger)
{
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Cash', "
                        "'', 0)"));
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Cheque', "
                        "'', 0)"));
    // Four payments are stored and the message below counts 3, so one of these Banked values puts
    // its row outside the uncleared ones. The payments say 'cash' and the method is called 'Cash',
    // so the two are matched without regard to case.
    for (int banked : {0, 1, 1, 2})
        exec(QStringLiteral("INSERT INTO Payments (BookingID, Method, Banked, Type) VALUES (0, "
                            "'cash', %1, 'P')")
                 .arg(banked));
    auto *w = open<frmPaymentMethods>();
    ASSERT_EQ(entries(w->lstUsers), QStringList({"Cash (ID#1)", "Cheque (ID#2)"}));
    EXPECT_EQ(w->txtField[1]->text(), "Cash");

    // Cash is the entry shown on opening, so Delete applies to it without a selection. OK answers
    // the refusal.
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, "Sorry");
    EXPECT_EQ(lastBox().text,
              QStringLiteral("This payment method is linked to 3 uncleared transactions in ") +
                  app() +
                  QStringLiteral(". You cannot delete these payment methods until the clear "
                                 "accounts utility has been run."));

    select(w->lstUsers, QStringLiteral("Cheque (ID#2)"));
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, "Are you sure you wish to delete this payment method (\"Cheque\")?");
    // After a delete the list is filled again and the first remaining entry is both current and
    // shown in the fields.
    EXPECT_EQ(entries(w->lstUsers), QStringList({"Cash (ID#1)"}));
    EXPECT_EQ(w->lstUsers->currentRow(), 0);
    EXPECT_EQ(w->txtField[1]->text(), "Cash");
}

// A method deleted on another workstation while it was being edited: the save is refused by
// name, what was typed stays, and the list no longer offers the method.
TEST_F(MoneyEditorsTest, APaymentMethodDeletedElsewhereLeavesTheListAtItsRefusal)
{
    // The order of insertion gives Cash the number 1 and Cheque the number 2, which the entry text
    // and the DELETE below rely on.
    for (const char *name : {"Cash", "Cheque"})
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('%1', "
                            "'', 0)")
                 .arg(QLatin1String(name)));
    auto *w = open<frmPaymentMethods>();
    select(w->lstUsers, QStringLiteral("Cheque (ID#2)"));
    w->cmdEdit_Click();
    w->txtField[1]->setText(QStringLiteral("Cheques"));
    // Must come after cmdEdit_Click and before the save: the window has then loaded the record,
    // and the row is missing only when it is to be written.
    execElsewhere(QStringLiteral("DELETE FROM BankLink WHERE BankLinkID = 2"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_EQ(script->shown().size(), 1);
    // The closing quotation mark matters: the message must name the method as it was stored,
    // "Cheque", and the typed "Cheques" would not match.
    EXPECT_TRUE(lastBox().text.contains(QStringLiteral("\"Cheque\"")));
    // The list has been read again, yet the typed name and the editing state checked below must
    // survive that.
    EXPECT_EQ(entries(w->lstUsers), QStringList({"Cash (ID#1)"}));
    EXPECT_EQ(w->txtField[1]->text(), "Cheques");
    EXPECT_TRUE(w->isEditing());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM BankLink")), 1);
}

// An account chosen for a method, new or edited, and deleted on another workstation before the
// save is refused by name: nothing written, what was typed kept, still editing.
TEST_F(MoneyEditorsTest, APaymentMethodsAccountDeletedElsewhereIsRefused)
{
    addIncomeAccount(QStringLiteral("1-1100"));
    exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Cash', "
                        "'1-1100', 0)"));
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "new" : "edited");
        // Each pass deletes this account, so it is added again for the next, and before the window
        // opens so that the combo box can offer it.
        addIncomeAccount(QStringLiteral("4-2000"));
        auto *w = open<frmPaymentMethods>();
        if (adding) {
            w->cmdNew_Click();
        } else {
            select(w->lstUsers, QStringLiteral("Cash (ID#1)"));
            w->cmdEdit_Click();
        }
        w->txtField[1]->setText(QStringLiteral("Card"));
        w->cboAccount->setCurrentText(QStringLiteral("4-2000"));
        // The account is already chosen in the window, so the combo box still holds a number that
        // no longer exists when the save begins.
        execElsewhere(QStringLiteral("DELETE FROM Accounts WHERE AccountNo = '4-2000'"));
        // The script is kept for both passes, so its boxes add up. Comparing with the number
        // before the save shows that the refusal raised exactly one.
        const int boxes = script->shown().size();
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(lastBox().text,
                  "The account \"4-2000\" was deleted on another workstation, so nothing was "
                  "saved. Choose the payment method's account again; what you typed is still in "
                  "the window.");
        EXPECT_EQ(lastBox().title, "Changed on Another Workstation");
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM BankLink")), 1);
        // Joins both columns to check them at once: the stored row is still 'Cash' with '1-1100',
        // in the new case as in the edited one.
        EXPECT_EQ(value(QStringLiteral("SELECT PaymentType + Account FROM BankLink")).toString(),
                  "Cash1-1100");
        EXPECT_TRUE(w->isEditing());
        EXPECT_EQ(w->txtField[1]->text(), "Card");
        // A refusal must not leave its transaction open, or later work on the connection would
        // still belong to it.
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        // The window is still editing, so closing it asks about saving. No drops the typed values
        // and lets the next pass start from a freshly loaded window.
        script->answer(ui::vbNo);
        ASSERT_TRUE(w->unload());
    }
}

// --- Discounts.

TEST_F(MoneyEditorsTest, DiscountsShowAndSaveAmounts)
{
    auto *w = open<frmDiscounts>();
    EXPECT_EQ(w->caption(), "Discounts");
    EXPECT_TRUE(labelTexts(w).contains(QStringLiteral("Discount Information")));
    // The seven discounts come with the fixture's database; the totals at the end of this test and
    // in the refusals below build on that number.
    ASSERT_EQ(w->lstDiscounts->count(), 7);
    EXPECT_EQ(w->lstDiscounts->item(0)->text(), "4 week block (ID#2)");
    EXPECT_EQ(w->txtAmount->text(), "-$0.50");
    EXPECT_FALSE(w->chkPool->isEnabled());
    EXPECT_FALSE(w->chkPerSession->isEnabled());
    EXPECT_TRUE(w->txtDiscountID->isReadOnly());
    ovix::test::saveScreenshot(w, QStringLiteral("frmDiscounts"));

    // Added with markup signs and "-$4.00" as typed; the discount saved stays shown,
    // chosen in the list, with its number.
    const QString name = QStringLiteral("Kids #1; <b>&");
    w->cmdNew_Click();
    // isAdding() tells a new record from an edited one: true from New until the save succeeds, and
    // false again after it.
    EXPECT_TRUE(w->isAdding());
    EXPECT_EQ(w->txtDiscountID->text(), "");
    EXPECT_TRUE(w->txtDiscountID->isReadOnly());
    w->txtName->setText(name);
    w->txtAmount->setText(QStringLiteral("-$4.00"));
    w->chkPerSession->setChecked(true);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_FALSE(w->isAdding());
    // Begins with a space because it is appended to the SELECT parts below. SqlText turns the name
    // into an SQL literal, so its special characters do not end up as SQL.
    const QString where = QStringLiteral(" FROM Discounts WHERE DiscountName = ") +
                          Global::SqlText(name);
    EXPECT_EQ(value(QStringLiteral("SELECT Amount") + where).toDouble(), -4.0);
    EXPECT_EQ(value(QStringLiteral("SELECT PerSession") + where).toInt(), 1);
    const QString id = value(QStringLiteral("SELECT DiscountID") + where).toString();
    QString entry = name + QStringLiteral(" (ID#") + id + QLatin1Char(')');
    // Checked with ASSERT because the next line dereferences the item. Unlike the payment method
    // list, this one keeps the saved record selected.
    ASSERT_NE(w->lstDiscounts->currentItem(), nullptr);
    EXPECT_EQ(w->lstDiscounts->currentItem()->text(), entry);
    EXPECT_EQ(w->txtDiscountID->text(), id);
    EXPECT_EQ(w->txtName->text(), name);
    EXPECT_EQ(w->txtAmount->text(), "-$4.00");

    // Saved twice without touching the amount: one row, the amount unchanged; the
    // name of another discount is accepted when editing. Each save keeps it shown.
    for (const char *newName : {"Kids", "Staff discount"}) {
        // Puts the new name before the old tail that starts at " (ID#", so the number carries
        // over: "Kids #1; <b>& (ID#8)" would become "Kids (ID#8)".
        entry = QString::fromLatin1(newName) + entry.mid(entry.indexOf(QStringLiteral(" (ID#")));
        w->cmdEdit_Click();
        w->txtName->setText(QString::fromLatin1(newName));
        ASSERT_TRUE(w->cmdSave_Click());
        ASSERT_NE(w->lstDiscounts->currentItem(), nullptr);
        EXPECT_EQ(w->lstDiscounts->currentItem()->text(), entry);
        EXPECT_EQ(w->txtDiscountID->text(), id);
    }
    // Two rows match: the 'Staff discount' present from the start, which has the same amount and
    // setting, and the one renamed here. The amount still being -4 shows that "-$4.00" survived
    // two saves untouched.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Discounts WHERE DiscountName = 'Staff "
                                   "discount' AND Amount = -4 AND PerSession = 1")),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Discounts")), 8);
}

// In the first three cases the name is at fault beside a good amount, in the other five the amount
// beside a good name. "STAFF DISCOUNT" differs from the stored name only in case and must still
// count as taken.
TEST_F(MoneyEditorsTest, DiscountRefusals)
{
    auto *w = open<frmDiscounts>();
    w->cmdNew_Click();
    const struct
    {
        const char *name, *amount, *text;
    } cases[] = {
        {"", "-$1.00", "You must enter a discount name."},
        {"Mum's", "-$1.00", "You cannot have a ' character in the discount name."},
        {"STAFF DISCOUNT", "-$1.00", "There is already a discount with this name."},
        // An amount that is no amount: the message, nothing written, still editing.
        {"Late", "four", "Please enter a proper number for the discount amount."},
        {"Late", "", "Please enter a proper number for the discount amount."},
        {"Late", "abc", "Please enter a proper number for the discount amount."},
        {"Late", "1e400", "Please enter a proper number for the discount amount."},
        {"Late", "12;3", "Please enter a proper number for the discount amount."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        w->txtName->setText(QString::fromLatin1(c.name));
        w->txtAmount->setText(QString::fromLatin1(c.amount));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_EQ(lastBox().text, c.text);
        EXPECT_EQ(lastBox().title, QStringLiteral("Oops!"));
        // Beyond being refused, the window must stay loaded and in the adding state, with both
        // fields exactly as typed, so an unreadable amount is not reformatted or cleared.
        EXPECT_TRUE(w->isAdding());
        EXPECT_TRUE(w->isLoaded());
        EXPECT_EQ(w->txtName->text(), c.name);
        EXPECT_EQ(w->txtAmount->text(), c.amount);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Discounts")), 7);
}

// Another workstation adds the name or code typed between the window's check and its write:
// refused by name (asked again inside the write, or by the file's key), nothing written over
// the other's row, what was typed kept, the list read again; another name is then saved.
TEST_F(MoneyEditorsTest, ANameAddedElsewhereAfterTheCheckIsRefusedAndListed)
{
    const struct
    {
        const char *window;
        // Returning the common base type lets one loop drive three windows whose fields have
        // different names.
        std::function<LookupEditor *(const QString &name)> newRow; // opened, the name typed
        // Here and in countSql the %1 receives the name already quoted by SqlText, so the
        // statements carry no quotation marks of their own around it. In entry it receives the
        // bare name.
        const char *elsewhere;                                     // %1 the name
        const char *countSql;                                      // rows of the name, %1 the name
        // Only the beginning of the entry is given, because what follows may be a number assigned
        // by the database, as in "Sib (ID#".
        const char *entry; // the other's entry in the list, %1 the name
        const char *text;
        const char *title;
    } cases[] = {
        {"frmDiscounts",
         [this](const QString &name) {
             auto *w = open<frmDiscounts>();
             w->cmdNew_Click();
             w->txtName->setText(name);
             w->txtAmount->setText(QStringLiteral("-$2.00"));
             return w;
         },
         "INSERT INTO Discounts (DiscountName, Amount) VALUES (%1, -3)",
         "SELECT * FROM Discounts WHERE DiscountName = %1", "%1",
         "The discount \"Sib\" was added on another workstation, so nothing was saved. Enter "
         "another name; what you typed is still in the window.",
         "Changed on Another Workstation"},
        {"frmTaxCodes",
         [this](const QString &name) {
             auto *w = open<frmTaxCodes>();
             w->cmdNew_Click();
             w->txtField[0]->setText(name);
             w->txtField[1]->setText(QStringLiteral("Typed here"));
             w->txtField[2]->setText(QStringLiteral("5"));
             return w;
         },
         "INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES (%1, 'Elsewhere', 7)",
         "SELECT * FROM TaxCode WHERE TaxCode = %1", "%1 - Elsewhere",
         "A tax code with the name you entered already exists. This tax code cannot be created.",
         "Oops!"},
        {"frmPaymentMethods",
         [this](const QString &name) {
             auto *w = open<frmPaymentMethods>();
             w->cmdNew_Click();
             w->txtField[1]->setText(name);
             return w;
         },
         "INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES (%1, '', 0)",
         "SELECT * FROM BankLink WHERE PaymentType = %1", "%1 (ID#",
         "An payment method with the name you entered already exists. This payment method "
         "cannot be created.",
         "Oops!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        const QString name = QStringLiteral("Sib"); // a tax code takes five letters
        LookupEditor *w = c.newRow(name);
        {
            // Its block keeps the hook to the first save: it is gone before the second save below,
            // which must not meet another insert.
            ovix::test::BeforeTransaction other(1, [&] {
                execElsewhere(QString::fromLatin1(c.elsewhere).arg(Global::SqlText(name)));
            });
            script->answer(ui::vbOK);
            EXPECT_FALSE(w->cmdSave_Click());
            // Shows that the other workstation's insert really took place, so that the refusal is
            // tied to it.
            EXPECT_TRUE(other.ran);
        }
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(lastBox().text, c.text);
        EXPECT_EQ(lastBox().title, c.title);
        // One row means the other's insert stands and no second row with the name was written
        // beside it.
        EXPECT_EQ(count(QString::fromLatin1(c.countSql).arg(Global::SqlText(name))), 1);
        EXPECT_TRUE(w->isAdding());
        // Looked up by type because the windows name their lists differently: lstUsers in two of
        // them, lstDiscounts in the third.
        auto *list = w->findChild<QListWidget *>();
        const QString listed = QString::fromLatin1(c.entry).arg(name);
        const QStringList shown = entries(list);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString &e) {
            return e.startsWith(listed);
        })) << shown.join(QLatin1Char('|')).toStdString();
        // What was typed is still there, and saves under another name.
        for (QLineEdit *box : w->findChildren<QLineEdit *>()) {
            if (box->text() == name)
                box->setText(QStringLiteral("Sib 2"));
        }
        // One box has been shown by now, the refusal, so only a count above 1 means that this save
        // raised a box of its own worth printing.
        EXPECT_TRUE(w->cmdSave_Click())
            << (script->shown().size() > 1 ? qPrintable(lastBox().text) : "");
        EXPECT_EQ(
            count(QString::fromLatin1(c.countSql).arg(Global::SqlText(QStringLiteral("Sib 2")))),
            1);
        // No answer is queued, since after a successful save the window is no longer editing and
        // closes without asking.
        ASSERT_TRUE(w->unload());
        // Resetting first destroys the old script before the new one is built. Assigning directly
        // would build the new one while the old still exists.
        script.reset(); // each case counts its own boxes
        script = std::make_unique<ui::DialogScript>();
    }
}

// The payment carries the discount's name as plain text in Method and Notes. That must neither
// block the delete nor cause the payment to go with it.
TEST_F(MoneyEditorsTest, DiscountDeleteLeavesTheLedger)
{
    exec(QStringLiteral("INSERT INTO Payments (BookingID, Method, Notes, Type, DiscountAmount) "
                        "VALUES (0, '4 week block', '4 week block', 'P', 0.5)"));
    auto *w = open<frmDiscounts>();
    // Cmd Delete acts on the record shown, so this makes sure that it is discount 2 before
    // anything is deleted.
    ASSERT_EQ(w->txtName->text(), "4 week block");
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().text, "Are you sure you wish to delete this discount (\"4 week block\")?");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Discounts WHERE DiscountID = 2")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 1);
    EXPECT_EQ(w->txtName->text(), "Call sick discount") << "the first remaining is shown";
}

// --- What the three share: closing while editing.

TEST_F(MoneyEditorsTest, ClosingWhileEditingAsks)
{
    struct Editor
    {
        const char *kind;
        // Plain function pointers work because these lambdas capture nothing. For the same reason
        // they call Forms::shared and not the fixture's open(), which would need this.
        LookupEditor *(*open)();
        // With valid false the code or name is left blank, which makes the save behind a Yes fail
        // and so tests that the window then stays open.
        void (*fill)(LookupEditor *, bool valid);
        const char *rows;
    } editors[] = {
        {"tax code",
         [] { return static_cast<LookupEditor *>(ui::Forms::shared<frmTaxCodes>()); },
         [](LookupEditor *e, bool valid) {
             auto *w = static_cast<frmTaxCodes *>(e);
             // The rate in txtField[2] is not filled in, because New keeps the one that was on
             // show.
             w->txtField[0]->setText(valid ? QStringLiteral("OT") : QString());
             w->txtField[1]->setText(QStringLiteral("Otters"));
         },
         "SELECT * FROM TaxCode WHERE TaxCode = 'OT'"},
        {"payment method",
         [] { return static_cast<LookupEditor *>(ui::Forms::shared<frmPaymentMethods>()); },
         [](LookupEditor *e, bool valid) {
             static_cast<frmPaymentMethods *>(e)->txtField[1]->setText(
                 valid ? QStringLiteral("Otters") : QString());
         },
         "SELECT * FROM BankLink WHERE PaymentType = 'Otters'"},
        {"discount",
         [] { return static_cast<LookupEditor *>(ui::Forms::shared<frmDiscounts>()); },
         [](LookupEditor *e, bool valid) {
             auto *w = static_cast<frmDiscounts *>(e);
             w->txtName->setText(valid ? QStringLiteral("Otters") : QString());
             w->txtAmount->setText(QStringLiteral("-$1.00"));
         },
         "SELECT * FROM Discounts WHERE DiscountName = 'Otters'"},
    };
    const struct
    {
        // The saving case has to stay last. Its row remains in the table, so any case after it
        // would count 1 where 0 is expected.
        int answer;
        bool valid, closes, saved;
    } cases[] = {
        {ui::vbYes, false, false, false}, // a refused save keeps the window and the entries
        {ui::vbCancel, true, false, false},
        {ui::vbNo, true, true, false},
        {ui::vbYes, true, true, true},
    };
    for (const Editor &e : editors) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(e.kind) + " " + std::to_string(c.answer));
            LookupEditor *w = e.open();
            w->showForm();
            w->cmdNew_Click();
            e.fill(w, c.valid);
            script->answer(c.answer);
            // A Yes with a blank name raises two boxes, the question and then the refusal, so the
            // second answer is queued behind the first.
            if (!c.valid)
                script->answer(ui::vbOK);
            EXPECT_EQ(w->unload(ui::CloseReason::ControlMenu), c.closes);
            // Searched by title because lastBox() would be the refusal when the save behind a Yes
            // fails.
            const auto question = std::find_if(
                script->shown().cbegin(), script->shown().cend(),
                [](const ui::ShownDialog &b) { return b.title == QLatin1String("Wait a minute"); });
            ASSERT_NE(question, script->shown().cend());
            EXPECT_EQ(question->text, QStringLiteral("Do you want to save changes to this %1?")
                                          .arg(QLatin1String(e.kind)));
            EXPECT_EQ(count(QString::fromLatin1(e.rows)), c.saved ? 1 : 0);
            // A window that refused to close is still editing and would hand its state to the next
            // case through the shared instance. Answering No discards the entries and closes it.
            if (!c.closes) {
                EXPECT_TRUE(w->isEditing());
                script->answer(ui::vbNo);
                ASSERT_TRUE(w->unload());
            }
            flush();
            script.reset();
            script = std::make_unique<ui::DialogScript>();
        }
    }
}

TEST_F(MoneyEditorsTest, RegisteredByNameWithTheirOperations)
{
    // The names and operations checked below are looked up in registries outside the fixture, so
    // they have to be filled by this call first.
    money::RegisterMoneyWindows();
    for (const char *name :
         {"frmTaxCodes", "frmPaymentMethods", "frmDiscounts", "frmDiscountPickList", "frmAccounts"})
        EXPECT_TRUE(ui::IsWindowRegistered(QString::fromLatin1(name))) << name;
    const struct
    {
        const char *text;
        int index;
    } operations[] = {
        {"Tax Codes", 25}, {"Payment Methods", 30}, {"Discounts", 72}, {"GL Accounts", 24}};
    for (const auto &o : operations) {
        const auto *op = useraccess::FindAuthorisedOperation(QString::fromLatin1(o.text));
        ASSERT_NE(op, nullptr) << o.text;
        EXPECT_EQ(op->index, o.index) << o.text;
    }
    // The result is used without a null check because the loop above has already asserted that
    // "Discounts" is found.
    EXPECT_EQ(useraccess::FindAuthorisedOperation(QStringLiteral("Discounts"))->check,
              useraccess::PermissionCheck::ByName);
    // A new pick list for each opener.
    ui::Form *a = ui::CreateWindowByName(QStringLiteral("frmDiscountPickList"));
    ui::Form *b = ui::CreateWindowByName(QStringLiteral("frmDiscountPickList"));
    EXPECT_NE(a, b);
    // Replaces what was registered with empty entries, so that the windows' creators do not carry
    // over into tests that run later in the same process.
    for (const char *name :
         {"frmTaxCodes", "frmPaymentMethods", "frmDiscounts", "frmDiscountPickList", "frmAccounts"})
        ui::RegisterWindow(QString::fromLatin1(name), {});
}

} // namespace

// The engine gives a refused write the number of a repeated name too: only a refusal of
// a repeated key is told as one; any other is the unexpected error with its number.
TEST_F(MoneyEditorsTest, AWriteTheFileRefusesIsNoDuplicate)
{
    // Puts a trigger into the data file through a connection of its own, so that the application's
    // next insert into the table is aborted by SQLite. RAISE(ABORT) reports a constraint failure,
    // the same primary result code as a repeated key, which is the mix-up tested here. With on
    // false the trigger is dropped and table is not used. The ASSERT leaves just this lambda, not
    // the test.
    const auto refuseWrites = [this](const char *table, bool on) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &db), SQLITE_OK);
        const QByteArray sql =
            on ? QByteArray("CREATE TRIGGER Refuse BEFORE INSERT ON ") + table +
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END;"
               : QByteArray("DROP TRIGGER Refuse;");
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    const struct
    {
        const char *table;
        std::function<LookupEditor *()> newRow; // the editor opened, a new row typed
    } cases[] = {
        {"TaxCode",
         [this] {
             auto *w = open<frmTaxCodes>();
             w->cmdNew_Click();
             w->txtField[0]->setText(QStringLiteral("ZZ"));
             w->txtField[2]->setText(QStringLiteral("5"));
             return w;
         }},
        {"BankLink",
         [this] {
             auto *w = open<frmPaymentMethods>();
             w->cmdNew_Click();
             w->txtField[1]->setText(QStringLiteral("Voucher"));
             return w;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Set before the row is typed, so the window's own checks pass and the write itself is
        // what fails.
        refuseWrites(c.table, true);
        LookupEditor *w = c.newRow();
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_FALSE(lastBox().text.contains(QStringLiteral("already exists")))
            << lastBox().text.toStdString();
        // Only the beginning is compared, so the number inside the brackets is left open.
        EXPECT_TRUE(lastBox().text.startsWith(QStringLiteral("An unexpected error occurred (")))
            << lastBox().text.toStdString();
        EXPECT_TRUE(w->isEditing());
        // Both cases use the trigger name Refuse, and a database can hold it once, so it must go
        // before the next case creates it. The windows are left editing, and TearDown queues a No
        // for each.
        refuseWrites(c.table, false);
    }
}
