/*
 * Drives the general ledger accounts window against a test database and checks three things after
 * a step: the widgets, the stored rows and the message boxes shown. Answers to message boxes are
 * queued on the script before the click that raises them, because the click does not return until
 * its boxes are answered. Accounts are put into the table before the window is opened, so that its
 * list includes them. Changes from another workstation are imitated by running SQL outside the
 * window, either between two steps or just before the window's own transaction. The window has a
 * viewing and an editing state, and an enabled Save button is the tests' sign of the second.
 */
#include "timetable/fixture/timetablefixture.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "money/editors/frmaccounts.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "support/beforetransaction.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Adds to the timetable fixture what the tests here share: opening the window, writing accounts
// past it, and reading its list and the last message box.
class AccountsWindow : public TimetableTest
{
protected:
    // A window still in editing asks about unsaved changes when it closes, for example after an
    // ASSERT has ended a test halfway. The No has to be queued before the base teardown runs, or
    // that question would have no answer.
    void TearDown() override
    {
        if (auto *w = ui::Forms::find(QStringLiteral("frmAccounts"));
            w && static_cast<frmAccounts *>(w)->cmdSave->isEnabled())
            script->answer(ui::vbNo);
        TimetableTest::TearDown();
    }
    // The pointer is good only until the window unloads; a test that closes the window calls this
    // again for the next one.
    frmAccounts *open()
    {
        auto *w = ui::Forms::shared<frmAccounts>();
        w->showForm();
        return w;
    }
    // Writes straight to the table, so none of the window's checks apply and the Bank flag can be
    // set, which a save in the window does not do. The tax code is GST for each account added
    // here.
    void addAccount(const QString &code, const QString &name, const QString &type = "Asset",
                    int bank = 1)
    {
        exec(QStringLiteral("INSERT INTO Accounts (AccountNo, [Name], Type, TaxCode, Bank) "
                            "VALUES (%1, %2, %3, 'GST', %4)")
                 .arg(Global::SqlText(code), Global::SqlText(name), Global::SqlText(type),
                      Global::SqlNumber(bank)));
    }
    static QStringList entries(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Makes the entry current, which is what causes the window to show that account. The text must
    // match exactly one entry. A failing ASSERT leaves this helper but not the calling test, which
    // then goes on with the former selection.
    static void select(QListWidget *list, const QString &text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(text);
        list->setCurrentItem(found.first());
    }
    // Counts the rows with this code, so 0 after a delete means that the account is gone.
    int accounts(const QString &code)
    {
        return count(QStringLiteral("SELECT * FROM Accounts WHERE AccountNo = ") +
                     Global::SqlText(code));
    }
    // Needs at least one box to have been shown. It gives the newest one, so when an action raises
    // several boxes the earlier ones must be read from the script.
    const ui::ShownDialog &lastBox() const { return script->shown().last(); }
    // The messages contain the application's name from the settings, so the expected texts are
    // built with the same value.
    static QString app() { return Global::CentreSettings().ShortAppName(); }
};

TEST_F(AccountsWindow, ListsShowsAndBindsTheAccounts)
{
    addAccount(QStringLiteral("1-1100"), QStringLiteral("Cheque Account"), QStringLiteral("Asset"), 1);
    addAccount(QStringLiteral("4-1000"), QStringLiteral("Lessons"), QStringLiteral("Income"), 0);
    auto *w = open();
    EXPECT_EQ(w->caption(), "General Ledger Accounts");
    // The list joins code and name with " - ", and the first account is shown without anything
    // being selected. Its fields start locked, with Edit enabled and Save disabled.
    EXPECT_EQ(entries(w->lstUsers), QStringList({"1-1100 - Cheque Account", "4-1000 - Lessons"}));
    EXPECT_EQ(w->txtField[0]->text(), "1-1100");
    EXPECT_EQ(w->txtField[1]->text(), "Cheque Account");
    EXPECT_TRUE(w->chkAdmin->isChecked());
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    QStringList types;
    for (int i = 0; i < w->cboType->count(); ++i)
        types << w->cboType->itemText(i);
    EXPECT_EQ(types, QStringList({"Asset", "Liability", "Equity", "Income", "Cost of Sales",
                                  "Expense", "Other Income", "Other Expense"}));
    // The choices come from the TaxCode table, here with just the fixture's rows; a code added to
    // that table before the window opens becomes a choice as well.
    QStringList codes;
    for (int i = 0; i < w->cboTaxCode->count(); ++i)
        codes << w->cboTaxCode->itemText(i);
    EXPECT_EQ(codes, QStringList({"FRE", "GST", "N-T"}));
    EXPECT_EQ(w->chkAdmin->text(), "Include when Clearing Accounts?");
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *c : {"Account ID:", "Name:", "Type:", "Tax Code:"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(c))) << c;
    ovix::test::saveScreenshot(w, QStringLiteral("frmAccounts"));

    // The frame only for the two clearing types.
    select(w->lstUsers, QStringLiteral("4-1000 - Lessons"));
    EXPECT_EQ(w->cboType->currentText(), "Income");
    // Shown and hidden alternate, so each change of type has to switch the frame; a frame stuck in
    // one state fails at the second entry at the latest.
    const struct
    {
        const char *type;
        bool shown;
    } frames[] = {{"Asset", true}, {"Equity", false}, {"Liability", true}, {"Other Income", false}};
    for (const auto &f : frames) {
        w->cboType->setCurrentText(QString::fromLatin1(f.type));
        // isHidden reports the frame's own setting. isVisible would also depend on whether its
        // parents are on screen.
        EXPECT_EQ(!w->Frame1->isHidden(), f.shown) << f.type;
    }
}

// The stored flag 1 (an imported bank account has it) is a tick, not the box's third,
// undecided state; 0 is an empty box. A shown flag of the other account never lingers.
TEST_F(AccountsWindow, TheClearingFlagShowsAsATickOrAnEmptyBox)
{
    addAccount(QStringLiteral("1-1100"), QStringLiteral("Cheque Account")); // flag 1
    addAccount(QStringLiteral("1-1200"), QStringLiteral("Petty Cash"), QStringLiteral("Asset"), 0);
    auto *w = open();
    const struct
    {
        const char *entry;
        // In Qt the value 1 is PartiallyChecked and 2 is Checked, so a stored 1 passed on as a
        // check state would give the undecided box.
        Qt::CheckState state;
    } cases[] = {{"1-1100 - Cheque Account", Qt::Checked},
                 {"1-1200 - Petty Cash", Qt::Unchecked},
                 {"1-1100 - Cheque Account", Qt::Checked}};
    for (const auto &c : cases) {
        select(w->lstUsers, QString::fromLatin1(c.entry));
        // isChecked is also true for a partly checked box, so only checkState can tell the tick
        // from the third state.
        EXPECT_EQ(w->chkAdmin->checkState(), c.state) << c.entry;
    }
}

TEST_F(AccountsWindow, OddTextsAreSavedListedAndDeletedAsTyped)
{
    // The apostrophe would end an SQL string early, and the quotes, tags and ampersand could be
    // changed by a label or list that interprets them. The same text must survive the insert, the
    // reload, the list and the search made by the delete.
    const QString code = QStringLiteral("O'N #1;");
    const QString name = QStringLiteral("Bob's \"<b>\" & Co; #2");
    auto *w = open();
    EXPECT_FALSE(w->cmdEdit->isEnabled()); // nothing to edit in an empty table
    EXPECT_FALSE(w->cmdDelete->isEnabled());
    w->cmdNew_Click();
    // New starts with the type Asset and the tax code FRE. The list is disabled meanwhile, so no
    // other account can be selected over the entries being typed.
    EXPECT_EQ(w->cboType->currentText(), "Asset");
    EXPECT_EQ(w->cboTaxCode->currentText(), "FRE");
    EXPECT_FALSE(w->txtField[0]->isReadOnly());
    EXPECT_FALSE(w->lstUsers->isEnabled());
    w->txtField[0]->setText(code);
    w->txtField[1]->setText(name);
    w->cboType->setCurrentText(QStringLiteral("Liability"));
    // Ticked on purpose: the save must leave this out, which the stored 0 shows further down.
    w->chkAdmin->setChecked(true);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(entries(w->lstUsers), QStringList{code + " - " + name});
    EXPECT_EQ(w->txtField[1]->text(), name);
    EXPECT_EQ(value(QStringLiteral("SELECT Type FROM Accounts")).toString(), "Liability");
    // Bank is shown, never written.
    EXPECT_EQ(value(QStringLiteral("SELECT Bank FROM Accounts")).toInt(), 0);
    // After the save the box follows the stored 0 and not the tick set before it.
    EXPECT_FALSE(w->chkAdmin->isChecked());

    // Edit after New updates the row shown.
    w->cmdEdit_Click();
    // The code can be typed for a new account only. Editing locks it, so an existing account keeps
    // its code while its name, type and tax code can change.
    EXPECT_TRUE(w->txtField[0]->isReadOnly());
    EXPECT_FALSE(w->txtField[1]->isReadOnly());
    w->cboTaxCode->setCurrentText(QStringLiteral("N-T"));
    ASSERT_TRUE(w->cmdSave_Click());
    // Still one row: the save after Edit updated the account and did not insert a second one,
    // although the window had last been used for New.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode FROM Accounts")).toString(), "N-T");

    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, "Confirm Delete");
    EXPECT_EQ(lastBox().text, "Are you sure you wish to delete this general ledger account?");
    EXPECT_EQ(lastBox().icon, ui::vbQuestion);
    EXPECT_EQ(lastBox().buttons, ui::vbYesNo);
    EXPECT_EQ(accounts(code), 0);
    EXPECT_EQ(w->lstUsers->count(), 0);
    EXPECT_FALSE(w->cmdDelete->isEnabled());
}

TEST_F(AccountsWindow, SaveRefusals)
{
    addAccount(QStringLiteral("1-1100"), QStringLiteral("Cheque Account"));
    auto *w = open();
    // A missing code and a code already in use each have their own message. The third case has a
    // free code but a name that another account holds, and that gets just the general message
    // about saving.
    const struct
    {
        const char *code, *name, *text;
        int icon;
    } refusals[] = {
        {"", "Nothing", "You must enter an Account ID", ui::vbExclamation},
        {"1-1100", "Another", "An account with the Account Code you entered already exists. "
                              "This account cannot be created.", ui::vbCritical},
        {"1-1101", "Cheque Account", "An error occurred when saving the record.",
         ui::vbExclamation},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.text);
        // From the second case on, New is clicked while the window is still editing after the
        // previous refusal, and both fields are then typed over.
        w->cmdNew_Click();
        w->txtField[0]->setText(QString::fromLatin1(r.code));
        w->txtField[1]->setText(QString::fromLatin1(r.name));
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        EXPECT_EQ(lastBox().text, r.text);
        EXPECT_EQ(lastBox().title, "Oops!");
        EXPECT_EQ(lastBox().icon, r.icon);
        // A refusal leaves the window in editing with the code unlocked and the typed name in
        // place, so the user can correct it and save again.
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->txtField[0]->isReadOnly());
        EXPECT_EQ(w->txtField[1]->text(), r.name);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts")), 1);

    // A window that cannot reach its table closes.
    runSqlite("DROP TABLE Accounts");
    // The window is still editing after the last refusal, so this save reaches the dropped table
    // and fails with an error that the window does not expect.
    script->answer(ui::vbOK);
    w->txtField[0]->setText(QStringLiteral("9-9999"));
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(lastBox().title, "Something went wrong");
    // The part in brackets depends on the error, so only the text around it is compared.
    EXPECT_TRUE(lastBox().text.startsWith(QStringLiteral("An unexpected error occurred (")));
    EXPECT_TRUE(lastBox().text.endsWith(
        QStringLiteral("). The General Ledger Accounts window will be closed.")));
    EXPECT_EQ(lastBox().icon, ui::vbCritical);
    // The window goes away once pending events have run; until then it could still be found by
    // name. The pointer must not be used after this line.
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmAccounts")), nullptr);
}

TEST_F(AccountsWindow, DeleteChecksInTheirOrder)
{
    addIncomeAccount(QStringLiteral("4-1000")); // two programs name it
    addProgram(QStringLiteral("Term 1"));
    addProgram(QStringLiteral("Term 2"));
    addAccount(QStringLiteral("GST"), QStringLiteral("Tax"));
    addAccount(QStringLiteral("1-1100"), QStringLiteral("Bank"));
    // Two rows name the account as deposit account and one as revenue account. The message speaks
    // of 3 transactions, so both columns are counted and added together.
    exec(QStringLiteral("INSERT INTO Payments (DepositAccount, [Type]) VALUES ('1-1100', 'P')"));
    exec(QStringLiteral("INSERT INTO Payments (DepositAccount, [Type]) VALUES ('1-1100', 'P')"));
    exec(QStringLiteral("INSERT INTO Payments (RevenueAccount, [Type]) VALUES ('1-1100', 'P')"));
    addAccount(QStringLiteral("2-2000"), QStringLiteral("Cleared"));
    // One row in the listing table and two in the detail table, so the two warnings can be told
    // apart by their numbers, 1 and then 2.
    exec(QStringLiteral("INSERT INTO ClearAccListing (Account) VALUES ('2-2000')"));
    exec(QStringLiteral("INSERT INTO ClearAccDetail (Account) VALUES ('2-2000')"));
    exec(QStringLiteral("INSERT INTO ClearAccDetail (Account) VALUES ('2-2000')"));
    auto *w = open();

    // Each arg call fills the lowest numbered place still open, so the count has to be given first
    // and the application's name second.
    const QString warning = QStringLiteral(
        "WARNING - this account is linked to %1 clear account operations in %2. Deleting it may "
        "have very serious implications including the loss of transactions. It is highly "
        "recommended that you do not delete this account. Are you completely sure you want to "
        "continue?");
    // The first three accounts are refused outright with one box. 2-2000 can be deleted, but it
    // takes three Yes answers: listing warning, detail warning, final question. A No at any of
    // them stops the delete and no further box comes. The case that deletes must stay last, since
    // the cases before it select the same entry.
    const struct
    {
        const char *entry;
        QList<int> answers;
        QStringList texts;
        bool deleted;
    } cases[] = {
        {"GST - Tax", {ui::vbOK}, {"You cannot delete the GST Account"}, false},
        {"4-1000 - Lessons 4-1000",
         {ui::vbOK},
         {QStringLiteral("This account is linked to 2 programs in %1. You cannot delete it "
                         "without first reassigning different revenue accounts to these programs.")
              .arg(app())},
         false},
        {"1-1100 - Bank",
         {ui::vbOK},
         {QStringLiteral("This account is linked to 3 payment/refund transactions in %1. You "
                         "cannot delete it as these transaction records will be lost.")
              .arg(app())},
         false},
        {"2-2000 - Cleared", {ui::vbNo}, {warning.arg(1).arg(app())}, false},
        {"2-2000 - Cleared",
         {ui::vbYes, ui::vbNo},
         {warning.arg(1).arg(app()), warning.arg(2).arg(app())},
         false},
        {"2-2000 - Cleared",
         {ui::vbYes, ui::vbYes, ui::vbNo},
         {warning.arg(1).arg(app()), warning.arg(2).arg(app()),
          "Are you sure you wish to delete this general ledger account?"},
         false},
        {"2-2000 - Cleared",
         {ui::vbYes, ui::vbYes, ui::vbYes},
         {warning.arg(1).arg(app()), warning.arg(2).arg(app()),
          "Are you sure you wish to delete this general ledger account?"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        select(w->lstUsers, QString::fromLatin1(c.entry));
        // The script keeps the boxes of earlier cases too, so only those after this position
        // belong to the current one.
        const qsizetype before = script->shown().size();
        for (int answer : c.answers)
            script->answer(answer);
        w->cmdDelete_Click();
        QStringList texts;
        for (qsizetype i = before; i < script->shown().size(); ++i)
            texts << script->shown()[i].text;
        // Comparing whole lists checks the number and the order of the boxes as well as their
        // wording.
        EXPECT_EQ(texts, c.texts);
        // The separator includes its spaces, so the hyphen inside a code does not split it:
        // "1-1100 - Bank" gives "1-1100" here and "Bank" below.
        const QString code = QString::fromLatin1(c.entry).section(QStringLiteral(" - "), 0, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts WHERE AccountNo = ") +
                        Global::SqlText(code) + QStringLiteral(" AND [Name] = ") +
                        Global::SqlText(QString::fromLatin1(c.entry).section(" - ", 1))),
                  c.deleted ? 0 : 1);
    }

    // Only the code in capitals is protected.
    exec(QStringLiteral("UPDATE Accounts SET AccountNo = 'gst' WHERE AccountNo = 'GST'"));
    // The list still holds the entry as it was read at opening, so the window is closed and opened
    // again to show the changed code.
    ASSERT_TRUE(w->unload());
    w = open();
    select(w->lstUsers, QStringLiteral("gst - Tax"));
    // One answer is enough: with the code in small letters there is no refusal, and nothing is
    // linked to the account, so the final question comes at once.
    script->answer(ui::vbYes);
    w->cmdDelete_Click();
    EXPECT_EQ(lastBox().title, "Confirm Delete");
    EXPECT_EQ(accounts(QStringLiteral("gst")), 0);
}

// A tax code chosen for an account, new or edited, and deleted on another workstation before the
// save is refused by name: nothing written, what was typed kept, still editing.
// Another workstation adds the code typed between the window's check and its write: refused
// by name inside the write, the other's account kept as it wrote it, what was typed kept.
TEST_F(AccountsWindow, ACodeAddedElsewhereAfterTheCheckIsRefusedInsideTheWrite)
{
    auto *w = open();
    w->cmdNew_Click();
    w->txtField[0]->setText(QStringLiteral("4-2000"));
    w->txtField[1]->setText(QStringLiteral("Lessons"));
    {
        // Runs the other workstation's insert just before the first transaction starts. By then
        // the window has looked for the code and not found it, so the duplicate can only be
        // noticed within the write itself. The block ends the hook before the second save further
        // down.
        ovix::test::BeforeTransaction other(1, [&] {
            execElsewhere(QStringLiteral("INSERT INTO Accounts (AccountNo, [Name], Type) VALUES "
                                         "('4-2000', 'Elsewhere', 'Income')"));
        });
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        // Confirms that the insert happened at the intended moment; otherwise the save would not
        // have met a competing row at all.
        EXPECT_TRUE(other.ran);
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().text, "The account \"4-2000\" was added on another workstation, so "
                              "nothing was saved. Enter another name; what you typed is still in "
                              "the window.");
    EXPECT_EQ(lastBox().title, "Changed on Another Workstation");
    EXPECT_EQ(
        value(QStringLiteral("SELECT [Name] FROM Accounts WHERE AccountNo = '4-2000'")).toString(),
        "Elsewhere");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts WHERE AccountNo = '4-2000'")), 1);
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->txtField[0]->isReadOnly());
    EXPECT_EQ(w->txtField[1]->text(), "Lessons");
    // The refusal has to end its transaction as well.
    EXPECT_FALSE(Global::DbTransaction::isOpen());
    // The same window, still in New, can save under another code without the rest being typed
    // again.
    w->txtField[0]->setText(QStringLiteral("4-2001"));
    EXPECT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts WHERE AccountNo = '4-2001'")), 1);
}

TEST_F(AccountsWindow, ATaxCodeDeletedElsewhereIsRefused)
{
    addAccount(QStringLiteral("1-1100"), QStringLiteral("Cheque Account"));
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "new" : "edited");
        // Added again in each round, because the round deletes it, and added before the window
        // opens so that the code is among the choices.
        exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                            "('KID', 'Children', 5)"));
        auto *w = open();
        if (adding) {
            w->cmdNew_Click();
            w->txtField[0]->setText(QStringLiteral("4-2000"));
        } else {
            select(w->lstUsers, QStringLiteral("1-1100 - Cheque Account"));
            w->cmdEdit_Click();
        }
        w->txtField[1]->setText(QStringLiteral("Lessons"));
        w->cboTaxCode->setCurrentText(QStringLiteral("KID"));
        // A combo box that cannot be edited ignores a text it does not list, so this makes sure
        // that the code was really chosen before it is deleted elsewhere.
        ASSERT_EQ(w->cboTaxCode->currentText(), "KID");
        execElsewhere(QStringLiteral("DELETE FROM TaxCode WHERE TaxCode = 'KID'"));
        // The script lasts for both rounds, so the new box is counted from here.
        const int boxes = script->shown().size();
        script->answer(ui::vbOK);
        EXPECT_FALSE(w->cmdSave_Click());
        ASSERT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(lastBox().text,
                  "The tax code \"KID\" was deleted on another workstation, so nothing was "
                  "saved. Choose the account's tax code again; what you typed is still in the "
                  "window.");
        EXPECT_EQ(lastBox().title, "Changed on Another Workstation");
        // One row fits both rounds: the new account was not inserted, and the edited one was not
        // doubled.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts")), 1);
        // Joining the columns checks name and tax code in one query; both must be the values
        // stored before the edit.
        EXPECT_EQ(value(QStringLiteral("SELECT [Name] + TaxCode FROM Accounts")).toString(),
                  "Cheque AccountGST");
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->txtField[1]->isReadOnly());
        EXPECT_EQ(w->txtField[1]->text(), "Lessons");
        EXPECT_FALSE(Global::DbTransaction::isOpen());
        // The window is still editing, so unloading it asks about the changes. No discards them,
        // and the flush lets the old window go before the next round opens one.
        script->answer(ui::vbNo);
        ASSERT_TRUE(w->unload());
        flush();
    }
}

TEST_F(AccountsWindow, ClosingWhileEditingAsks)
{
    // Cancel keeps the window open, No closes it without saving, and Yes closes it only if the
    // save succeeds.
    const struct
    {
        int answer;
        bool valid, closes, saved;
    } cases[] = {
        {ui::vbCancel, true, false, false},
        {ui::vbYes, false, false, false}, // a refused save keeps the window and the entries
        {ui::vbNo, true, true, false},
        {ui::vbYes, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        exec(QStringLiteral("DELETE FROM Accounts"));
        auto *w = open();
        w->cmdNew_Click();
        w->txtField[0]->setText(c.valid ? QStringLiteral("3-3000") : QString());
        w->txtField[1]->setText(QStringLiteral("Equity"));
        script->answer(c.answer);
        // In this case Yes leads to a save that is refused, and the refusal shows a second box
        // that needs its own answer.
        if (!c.valid)
            script->answer(ui::vbOK);
        EXPECT_EQ(w->unload(ui::CloseReason::ControlMenu), c.closes);
        // Looked up by title because the question is not the last box when a refusal follows it.
        // The check for the end must come before the result is used.
        const auto question = std::find_if(
            script->shown().cbegin(), script->shown().cend(),
            [](const ui::ShownDialog &b) { return b.title == QLatin1String("Wait a minute"); });
        ASSERT_NE(question, script->shown().cend());
        // The question names the code as typed in the field, even though no such account is stored
        // yet.
        EXPECT_EQ(question->text, c.valid ? "Do you want to save changes to Account 3-3000's data?"
                                          : "Do you want to save changes to Account 's data?");
        EXPECT_EQ(question->icon, ui::vbQuestion);
        EXPECT_EQ(question->buttons, ui::vbYesNoCancel);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Accounts")), c.saved ? 1 : 0);
        if (!c.closes) {
            EXPECT_TRUE(w->cmdSave->isEnabled());
            EXPECT_EQ(w->txtField[1]->text(), "Equity");
            // Cancel and the refused save both leave the window in editing, so it is closed here
            // by answering No, which stores nothing.
            script->answer(ui::vbNo);
            ASSERT_TRUE(w->unload());
        }
        flush();
        // The old script is destroyed before the new one is built; assigning directly would have
        // both alive for a moment. Each round needs a fresh one, or the search by title would find
        // the question of an earlier round.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

} // namespace
