// The change of a recorded payment's method: the lists, the approver, what Save
// writes and shows, and a write that fails.
#include "receiptsfixture.h"

#include "access/signin.h"
#include "core/globaldata.h"
#include "core/passwords.h"
#include "money/imodmoney.h"
#include "money/receipts/frmchangepm.h"
#include "money/receipts/frmreceiptsummary.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

const QString Tricky = QStringLiteral("Q'x #;<b>&");

class ChangeMethod : public ReceiptsTest
{
protected:
    void SetUp() override
    {
        ReceiptsTest::SetUp();
        for (const QString &method : {QStringLiteral("Cash"), QStringLiteral("Cheque"),
                                       QStringLiteral("eftpos"), Tricky})
            exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES (%1, '1-1200')")
                     .arg(Global::SqlText(method)));
        addEmployee("Pat", "Kerr", "PAT", "pw'#");
        addEmployee("Ann", "Bell", "ANN", "secret", 1);              // inactive: listed
        addEmployee("Ned", "Free", "NED", QString());                // no account row
        addInstructor(QStringLiteral("No"), QStringLiteral("User")); // no user ID: not listed
        signIn(QStringLiteral("i"), QString());
    }
    void TearDown() override
    {
        ui::RegisterWindow(QStringLiteral("frmChangePM"), {});
        signIn(QString(), QString());
        ReceiptsTest::TearDown();
    }
    static void signIn(const QString &id, const QString &name)
    {
        Global::CurrentUserId = id;
        Global::CurrentUserName = name;
    }
    // An employee with a user ID and, unless the password is null, an account.
    void addEmployee(const char *first, const char *last, const char *user, const QString &password,
                     int inactive = 0)
    {
        const qint32 id = addInstructor(QString::fromLatin1(first), QString::fromLatin1(last), inactive);
        exec(QStringLiteral("UPDATE Instructors SET UserID = '%1' WHERE InstructorID = %2")
                 .arg(QLatin1String(user))
                 .arg(id));
        if (!password.isNull())
            exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password]) VALUES ('%1', "
                                "'%2 %3', %4)")
                     .arg(QLatin1String(user), QLatin1String(first), QLatin1String(last),
                          Global::SqlText(Global::HashPassword(password, 10))));
    }
    frmReceiptSummary *summary() const
    {
        return qobject_cast<frmReceiptSummary *>(ui::Forms::find(QStringLiteral("frmReceiptSummary")));
    }
    frmChangePM *changer() const
    {
        return qobject_cast<frmChangePM *>(ui::Forms::find(QStringLiteral("frmChangePM")));
    }
    // The summary of the row, then its "Change...".
    frmChangePM *open(qint32 paymentId)
    {
        imodMoney::ShowReceiptSummary(paymentId);
        EXPECT_TRUE(summary()->cmdInstChange->isEnabled());
        summary()->cmdInstChange_Click();
        return changer();
    }
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    QString method(qint32 paymentId)
    {
        return value(QStringLiteral("SELECT [Method] FROM Payments WHERE PaymentID = %1").arg(paymentId))
            .toString();
    }
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

TEST_F(ChangeMethod, OpensOnThePaymentWithItsLists)
{
    const qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), "Change Payment Method");
    EXPECT_FALSE(w->isMdiChild());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->Label1->text(), "Change Payment Method");
    EXPECT_EQ(w->lblCurrent->text(), "Cash");
    EXPECT_EQ(ui::tag(w), QString::number(id));
    EXPECT_EQ(w->cmdOK->text(), "Save");
    EXPECT_EQ(w->cmdClose->text(), "Cancel");
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->txtField[0]->isHidden());
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *c : {"Current Method:", "New Method:", "Authorised By:", "Password:"})
        EXPECT_TRUE(captions.contains(QLatin1String(c))) << c;

    // Every method, sorted without regard to case; none chosen.
    QStringList methods;
    jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT PaymentType FROM BankLink"));
    for (; !rs.eof(); rs.moveNext())
        methods << rs.value(0).toString();
    std::sort(methods.begin(), methods.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(items(w->cboField[1]), methods);
    EXPECT_TRUE(methods.contains("eftpos"));
    EXPECT_EQ(w->cboField[1]->currentIndex(), -1);
    // The employees with a user ID, inactive ones too; "(none)" chosen for the default user.
    EXPECT_EQ(items(w->cboField[6]), (QStringList{"(none)", "Ann Bell", "Ned Free", "Pat Kerr"}));
    EXPECT_EQ(w->cboField[6]->currentText(), "(none)");
    EXPECT_TRUE(w->cboField[6]->isEnabled());
    EXPECT_FALSE(w->txtPassword->isReadOnly());
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");

    choose(w->cboField[1], "Cheque");
    EXPECT_EQ(w->txtField[0]->text(),
              value("SELECT BankLinkID FROM BankLink WHERE PaymentType = 'Cheque'").toString());
    ovix::test::saveScreenshot(w, QStringLiteral("frmChangePM"));
    w->cmdClose_Click();
    EXPECT_EQ(changer(), nullptr);
    EXPECT_EQ(method(id), "Cash");
}

// Save as the default user: each refusal writes nothing; only a right password
// changes the row, and only its Method.
TEST_F(ChangeMethod, SaveAsTheDefaultUser)
{
    const struct
    {
        const char *what;
        const char *method;   // chosen, "" for none
        const char *approver; // chosen
        const char *password;
        const char *message; // "" for none
        const char *title;
        bool closes;
        const char *stored;
    } cases[] = {
        {"nothing chosen", "", "Pat Kerr", "pw'#", "", "", false, "Cash"},
        {"the present method", "Cash", "(none)", "", "", "", true, "Cash"},
        {"(none)", "Cheque", "(none)", "pw'#",
         "You have not chosen an authorising employee. Please select your name from the list.",
         "Who was it?", false, "Cash"},
        {"wrong password", "Cheque", "Pat Kerr", "PW'#",
         "The password that you entered was incorrect.", "Oops!", false, "Cash"},
        {"no account", "Cheque", "Ned Free", "", "", "", false, "Cash"},
        {"right password", "Cheque", "Pat Kerr", "pw'#", "", "", true, "Cheque"},
        {"inactive employee", "eftpos", "Ann Bell", "secret", "", "", true, "eftpos"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint32 id = addPayment(PaymentRow());
        frmChangePM *w = open(id);
        if (*c.method)
            choose(w->cboField[1], QLatin1String(c.method));
        choose(w->cboField[6], QLatin1String(c.approver));
        w->txtPassword->setText(QLatin1String(c.password));
        if (*c.message)
            script->answer(ui::vbOK);
        w->cmdOK->click();
        flush();
        if (*c.message) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].text, QLatin1String(c.message));
            EXPECT_EQ(script->shown()[0].title, QLatin1String(c.title));
            EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
        } else {
            EXPECT_TRUE(script->shown().isEmpty());
        }
        EXPECT_EQ(changer() == nullptr, c.closes);
        EXPECT_EQ(method(id), QLatin1String(c.stored));
        // The deposit account stays that of the old method.
        EXPECT_EQ(value(QStringLiteral("SELECT DepositAccount FROM Payments WHERE PaymentID = %1")
                            .arg(id))
                      .toString(),
                  "1-1100");
        EXPECT_EQ(summary()->txtField[4]->property("text").toString(), QLatin1String(c.stored));
        if (changer())
            changer()->unload();
        summary()->unload();
        flush();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// A named user who is one of the employees approves: fixed, no password. One who
// is not listed chooses an employee and gives a password.
TEST_F(ChangeMethod, ANamedUserApproves)
{
    signIn(QStringLiteral("pat"), QStringLiteral("Pat Kerr"));
    qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    EXPECT_EQ(w->cboField[6]->currentText(), "Pat Kerr");
    EXPECT_FALSE(w->cboField[6]->isEnabled());
    EXPECT_TRUE(w->txtPassword->isReadOnly());
    EXPECT_EQ(w->txtPassword->palette().color(QPalette::Base), w->palette().color(QPalette::Window));
    ovix::test::saveScreenshot(w, QStringLiteral("frmChangePM-named"));
    choose(w->cboField[1], "Cheque");
    w->cmdOK_Click();
    EXPECT_EQ(changer(), nullptr);
    EXPECT_EQ(method(id), "Cheque");
    summary()->unload();
    flush();

    signIn(QStringLiteral("SAM"), QStringLiteral("Sam Nobody"));
    id = addPayment(PaymentRow());
    w = open(id);
    EXPECT_EQ(w->cboField[6]->currentText(), "(none)");
    EXPECT_TRUE(w->cboField[6]->isEnabled());
    EXPECT_FALSE(w->txtPassword->isReadOnly());
    choose(w->cboField[1], "Cheque");
    script->answer(ui::vbOK);
    w->cmdOK_Click(); // no one chosen: told, nothing written
    EXPECT_NE(changer(), nullptr);
    EXPECT_EQ(method(id), "Cash");
    choose(w->cboField[6], "Ann Bell");
    w->txtPassword->setText("secret");
    w->cmdOK_Click();
    EXPECT_EQ(changer(), nullptr);
    EXPECT_EQ(method(id), "Cheque");
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Who was it?");
}

// Names that sort before "(none)" (a leading blank, "!", "'") come after it: "(none)" is
// first and chosen at opening for a user who is not listed, the user's own entry for one
// who is.
TEST_F(ChangeMethod, NoneStaysFirstWhateverTheNames)
{
    addEmployee(" Al", "Ames", "AL", QString());
    addEmployee("!Bo", "Bart", "BO", QString());
    addEmployee("'Cy", "Cole", "CY", QString());
    const struct
    {
        const char *user;
        const char *chosen;
    } cases[] = {{"i", "(none)"}, {"AL", " Al Ames"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        signIn(QLatin1String(c.user), QString());
        frmChangePM *w = open(addPayment(PaymentRow()));
        EXPECT_EQ(items(w->cboField[6]), (QStringList{"(none)", " Al Ames", "!Bo Bart", "'Cy Cole",
                                                      "Ann Bell", "Ned Free", "Pat Kerr"}));
        EXPECT_EQ(w->cboField[6]->currentText(), QLatin1String(c.chosen));
        w->unload();
        summary()->unload();
        flush();
    }
}

// The approver is read at Save, for the user signed in then: a window opened by a user
// who approves by himself and still open when another signs in writes nothing; it
// tells, and is filled again for the one signed in now, who approves as his own account
// allows.
TEST_F(ChangeMethod, TheApproverIsTheUserSignedInAtSave)
{
    const struct
    {
        const char *next; // the user signed in at Save
        const char *approver; // chosen after the refusal
        bool locked;
    } cases[] = {
        {"SAM", "(none)", false}, // a named user not listed
        {"i", "(none)", false},   // the default user
        {"ann", "Ann Bell", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.next);
        signIn(QStringLiteral("pat"), QStringLiteral("Pat Kerr"));
        const qint32 id = addPayment(PaymentRow());
        frmChangePM *w = open(id);
        choose(w->cboField[1], "Cheque");
        ASSERT_FALSE(w->cboField[6]->isEnabled());
        signIn(QLatin1String(c.next), QString());
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(method(id), "Cash");
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].text, "The user signed in has changed since this window was "
                                           "opened. Please check who authorises the change and "
                                           "save again.");
        EXPECT_EQ(changer(), w);
        EXPECT_EQ(w->cboField[6]->currentText(), QLatin1String(c.approver));
        EXPECT_EQ(w->cboField[6]->isEnabled(), !c.locked);
        EXPECT_EQ(w->txtPassword->isReadOnly(), c.locked);
        if (!c.locked) {
            script->answer(ui::vbOK);
            w->cmdOK_Click(); // "(none)": told, nothing written
            EXPECT_EQ(method(id), "Cash");
            choose(w->cboField[6], "Pat Kerr");
            w->txtPassword->setText("pw'#");
        }
        w->cmdOK_Click();
        EXPECT_EQ(method(id), "Cheque");
        EXPECT_EQ(changer(), nullptr);
        EXPECT_EQ(script->shown().size(), c.locked ? 1 : 2);
        summary()->unload();
        flush();
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

// The summary closed meanwhile: the row still changes. A second "Change..." retargets
// the open window and keeps its choices.
TEST_F(ChangeMethod, RetargetsAndOutlivesTheSummary)
{
    PaymentRow first;
    const qint32 a = addPayment(first);
    PaymentRow second;
    second.receiptNo = QStringLiteral("102");
    const qint32 b = addPayment(second);
    exec(QStringLiteral("UPDATE Payments SET [Method] = 'Cheque' WHERE PaymentID = %1").arg(b));
    frmChangePM *w = open(a);
    choose(w->cboField[1], "eftpos");
    choose(w->cboField[6], "Pat Kerr");
    QPointer<frmChangePM> kept = open(b);
    EXPECT_EQ(kept.data(), w);
    EXPECT_EQ(w->lblCurrent->text(), "Cheque");
    EXPECT_EQ(ui::tag(w), QString::number(b));
    EXPECT_EQ(w->cboField[1]->currentText(), "eftpos");
    EXPECT_EQ(w->cboField[6]->currentText(), "Pat Kerr");

    summary()->unload();
    flush();
    w->txtPassword->setText("pw'#");
    w->cmdOK_Click();
    flush();
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(method(b), "eftpos");
    EXPECT_EQ(method(a), "Cash");
    EXPECT_EQ(summary(), nullptr);
}

// A method named with SQL's and HTML's characters is written and shown as typed.
TEST_F(ChangeMethod, AMethodNamedWithQuotesAndMarkup)
{
    const qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    choose(w->cboField[1], Tricky);
    EXPECT_EQ(w->txtField[0]->text(),
              value("SELECT BankLinkID FROM BankLink WHERE PaymentType = " + Global::SqlText(Tricky))
                  .toString());
    choose(w->cboField[6], "Pat Kerr");
    w->txtPassword->setText("pw'#");
    w->cmdOK_Click();
    EXPECT_EQ(method(id), Tricky);
    EXPECT_EQ(summary()->txtField[4]->property("text").toString(), Tricky);

    // Opened again on it: the present method shows as typed.
    summary()->cmdInstChange_Click();
    EXPECT_EQ(changer()->lblCurrent->text(), Tricky);
    EXPECT_EQ(changer()->lblCurrent->textFormat(), Qt::PlainText);
}

// A write the file refuses: the box with its number, nothing changed, the window open.
TEST_F(ChangeMethod, ARefusedWriteKeepsTheWindow)
{
    const qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    choose(w->cboField[1], "Cheque");
    choose(w->cboField[6], "Pat Kerr");
    w->txtPassword->setText("pw'#");
    runSqlite("CREATE TRIGGER BlockMethod BEFORE UPDATE ON Payments BEGIN SELECT RAISE(ABORT, "
              "'blocked'); END;");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_TRUE(script->shown()[0].text.contains("(Err#")) << script->shown()[0].text.toStdString();
    EXPECT_EQ(changer(), w);
    EXPECT_EQ(method(id), "Cash");
    EXPECT_EQ(summary()->txtField[4]->property("text").toString(), "Cash");
}

// A method removed on another workstation after it was picked is not written: it is told
// by name, and the list no longer offers it.
TEST_F(ChangeMethod, AMethodRemovedMeanwhileIsNotWritten)
{
    const qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    choose(w->cboField[1], "Cheque");
    choose(w->cboField[6], "Pat Kerr");
    w->txtPassword->setText("pw'#");
    ASSERT_FALSE(w->txtField[0]->text().isEmpty());
    exec("DELETE FROM BankLink WHERE PaymentType = 'Cheque'");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(method(id), "Cash");
    EXPECT_EQ(changer(), w);
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, "This payment method (\"Cheque\") was deleted on another "
                                       "workstation. The list is filled again.");
    EXPECT_FALSE(items(w->cboField[1]).contains("Cheque"));
    EXPECT_TRUE(items(w->cboField[1]).contains("Cash"));
}

// A method deleted on another workstation while the list still offers it is told by name
// as it is chosen, the list filled again and nothing chosen, so Save has nothing to write.
TEST_F(ChangeMethod, AMethodDeletedElsewhereIsToldWhenChosen)
{
    const qint32 id = addPayment(PaymentRow());
    frmChangePM *w = open(id);
    exec(QStringLiteral("DELETE FROM BankLink WHERE PaymentType = %1").arg(Global::SqlText(Tricky)));
    script->answer(ui::vbOK);
    choose(w->cboField[1], Tricky);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              "This payment method (\"" + Tricky +
                  "\") was deleted on another workstation. The list is filled again.");
    EXPECT_TRUE(w->txtField[0]->text().isEmpty());
    EXPECT_EQ(w->cboField[1]->currentIndex(), -1);
    EXPECT_EQ(items(w->cboField[1]), (QStringList{"Cash", "Cheque", "eftpos"}));
    choose(w->cboField[1], "Cheque");
    EXPECT_FALSE(w->txtField[0]->text().isEmpty());
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(method(id), "Cash");
}

} // namespace
