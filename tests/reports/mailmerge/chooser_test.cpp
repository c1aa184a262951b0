#include "core/centresettings.h"
#include "core/clock.h"
#include "core/globalsettings.h"
#include "mailmergefixture.h"
#include "platform/ui/forms.h"
#include "platform/ui/longaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "reports/mailmerge/frmletters.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Stands in, under the name it is registered with, for a window the chooser calls back.
class ChooserCallee : public ui::Form
{
    Q_OBJECT
public:
    // The name also goes into the logged calls, so one class can play three windows and the list
    // still tells them apart.
    explicit ChooserCallee(const QString &name) { setObjectName(name); }
    // Q_INVOKABLE lets the method be called by name through the meta-object, on a plain ui::Form.
    // The method name and parameter types are then part of the contract, and the compiler does not
    // check them.
    Q_INVOKABLE void CreateTheLetter(const QString &letter, const QString &path)
    {
        calls << objectName() + ".CreateTheLetter(" + letter + ", " + path + ")";
    }
    Q_INVOKABLE void CreateStatements(const QDate &from, const QDate &to, const QString &path)
    {
        calls << objectName() + ".CreateStatements(" + from.toString(Qt::ISODate) + ", " +
                     to.toString(Qt::ISODate) + ", " + path + ")";
    }
    Q_INVOKABLE void LoadTemplate(const QString &path)
    {
        calls << objectName() + ".LoadTemplate(" + path + ")";
    }
    static QStringList calls;
};
QStringList ChooserCallee::calls;

namespace {

class ChooserTest : public MailMergeTest
{
protected:
    void SetUp() override
    {
        MailMergeTest::SetUp();
        ChooserCallee::calls.clear();
        for (const char *name : {"frmMailM", "frmTickExport", "frmCertificates"}) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value because the factory runs later, when the loop's
            // variable is gone. The cast gives the lambda the base pointer as its return type.
            ui::RegisterWindow(n, [n] {
                auto *f = new ChooserCallee(n);
                f->load();
                return static_cast<ui::Form *>(f);
            });
        }
        // With the clock on 17 March 2026 the chooser's dates start as 01/03/2026 to 17/03/2026:
        // the first of the month up to today.
        core::SetClock([] { return QDateTime(QDate(2026, 3, 17), QTime(10, 0)); });
        letters = dir.path() + "/Letters";
        // Starts without the folder, so that a test can see the chooser make it.
        QDir(letters).removeRecursively();
    }
    void TearDown() override
    {
        // Takes the fixed clock away again, so that it does not carry over into tests that run
        // later.
        core::SetClock({});
        MailMergeTest::TearDown();
    }
    frmLetters *open(const QString &letter, bool dates, const QString &pattern)
    {
        auto *w = static_cast<frmLetters *>(ui::LoadWindowByName(QStringLiteral("frmLetters")));
        w->showForm();
        w->LoadLetter(letter, dates, pattern);
        return w;
    }
    static bool loaded() { return ui::Forms::find(QStringLiteral("frmLetters")) != nullptr; }
    static QStringList listed(frmLetters *w)
    {
        QStringList out;
        for (int i = 0; i < w->flbTemplates->count(); ++i)
            out << w->flbTemplates->item(i)->text();
        return out;
    }
    // Needs the folder to be there, since opening a file for writing does not make its directory:
    // call it after open(). A failed ASSERT leaves only this helper, not the test.
    void touch(const QString &name)
    {
        QFile f(letters + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString letters;
};

TEST_F(ChooserTest, TheLettersFolderIsMadeAndListedByTheOpenFormOfThePattern)
{
    frmLetters *w = open(QStringLiteral("All Cards"), false, QStringLiteral("*.dot"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Letter Options"));
    EXPECT_TRUE(QFileInfo(letters).isDir());
    EXPECT_EQ(w->folder(), letters);
    // "old.dot" and "notes.docx" are there to be left out: the pattern "*.dot" stands for the
    // .dotx files, whatever their case, and not for .dot itself.
    for (const char *name : {"Sample letter.dotx", "Sample Statement.DOTX", "old.dot", "Ticks.xltx",
                             "notes.docx"})
        touch(QString::fromLatin1(name));
    const struct
    {
        const char *letter, *pattern;
        QStringList shown;
    } cases[] = {
        {"All Cards", "*.dot", {"Sample letter.dotx", "Sample Statement.DOTX"}},
        {"Statements", "*statement*.dot", {"Sample Statement.DOTX"}},
        {"Tick Sheets", "*.xlt", {"Ticks.xltx"}},
    };
    for (const auto &c : cases) {
        // A second call replaces the letter and the pattern.
        w->LoadLetter(QString::fromLatin1(c.letter), false, QString::fromLatin1(c.pattern));
        EXPECT_EQ(w->letter(), QString::fromLatin1(c.letter));
        // The order counts too: "Sample letter" comes before "Sample Statement", which holds only
        // when case is ignored, as a capital S sorts before a small l by character code.
        EXPECT_EQ(listed(w), c.shown) << c.letter;
    }
}

TEST_F(ChooserTest, EachLetterNameCallsItsWindowBack)
{
    const QString chosen = dir.path() + "/elsewhere/x.dotx";
    // Three letters have a call of their own: Statements passes the two dates instead of its name,
    // Tick Sheets and Certificates go to their own windows with the path alone. The other two go
    // to frmMailM with the letter's name.
    const struct
    {
        const char *letter;
        QString call;
    } cases[] = {
        {"Statements", "frmMailM.CreateStatements(2026-03-01, 2026-03-17, " + chosen + ")"},
        {"Tick Sheets", "frmTickExport.LoadTemplate(" + chosen + ")"},
        {"Certificates", "frmCertificates.LoadTemplate(" + chosen + ")"},
        {"All Cards", "frmMailM.CreateTheLetter(All Cards, " + chosen + ")"},
        {"Student Confirmations", "frmMailM.CreateTheLetter(Student Confirmations, " + chosen + ")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        ChooserCallee::calls.clear();
        const QString letter = QString::fromLatin1(c.letter);
        frmLetters *w = open(letter, letter == "Statements", "*.dot");
        script->openFile(chosen);
        w->cmdOther_Click();
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Open Template File"));
        EXPECT_EQ(script->shown().last().filter,
                  letter == "Tick Sheets"
                      ? QStringLiteral("Spreadsheet Templates (*.xltx)|*.xltx|Workbooks (*.xlsx)|*.xlsx")
                      : QStringLiteral("Word Processor Templates (*.dotx)|*.dotx|Documents (*.docx)|*.docx"));
        EXPECT_EQ(ChooserCallee::calls, QStringList{c.call});
        // The chooser closes itself once the choice is handed over, so w must not be used after
        // this and the next pass opens a new one.
        EXPECT_FALSE(loaded());
    }

    // From the list: the folder and the file chosen.
    touch("Sample letter.dotx");
    ChooserCallee::calls.clear();
    frmLetters *w = open(QStringLiteral("All Cards"), false, QStringLiteral("*.dot"));
    w->flbTemplates->setCurrentRow(0);
    w->cmdOK_Click();
    EXPECT_EQ(ChooserCallee::calls,
              QStringList{"frmMailM.CreateTheLetter(All Cards, " + letters + "/Sample letter.dotx)"});

    // A window not registered yet is named in a message; the chooser still closes.
    ui::RegisterWindow(QStringLiteral("frmTickExport"), {});
    ui::Forms::unloadByName(QStringLiteral("frmTickExport"));
    ChooserCallee::calls.clear();
    w = open(QStringLiteral("Tick Sheets"), false, QStringLiteral("*.xlt"));
    script->openFile(chosen).answer(ui::vbOK);
    w->cmdOther_Click();
    EXPECT_TRUE(script->shown().last().text.contains("frmTickExport"));
    EXPECT_TRUE(ChooserCallee::calls.isEmpty());
    EXPECT_FALSE(loaded());
}

// The window a choice goes to is still making an earlier run (the mail merge centre's
// export, say): the choice is not handed over to be lost there. The chooser says so and
// stays, its buttons on; once that run is over, Create hands the template over.
TEST_F(ChooserTest, AWindowStillBusyIsHandedNothing)
{
    frmLetters *w = open(QStringLiteral("All Cards"), false, QStringLiteral("*.dot"));
    touch("Sample letter.dotx");
    // The file was made after the chooser opened; loading the letter again reads the folder anew,
    // so that row 0 exists.
    w->LoadLetter(QStringLiteral("All Cards"), false, QStringLiteral("*.dot"));
    w->flbTemplates->setCurrentRow(0);
    ui::Form *centre = ui::LoadWindowByName(QStringLiteral("frmMailM"));
    centre->setCaption(QStringLiteral("Export for Mail Merge"));
    {
        // The run lasts as long as this object, so the closing brace of the block ends it.
        ui::LongAction run(centre);
        ASSERT_TRUE(run.started());
        script->answer(ui::vbOK);
        w->cmdOK->click();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Letter Options"));
        EXPECT_EQ(script->shown()[0].text,
                  QStringLiteral("\"Export for Mail Merge\" is still making what was asked of "
                                 "it before. "
                                 "Please choose again once it is done."));
        EXPECT_TRUE(ChooserCallee::calls.isEmpty());
        EXPECT_TRUE(loaded());
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(w->cmdOK->isEnabled());
    }
    // click() does nothing on a disabled button, so this also relies on Create having stayed
    // enabled. The row selected before is still the choice.
    w->cmdOK->click();
    EXPECT_EQ(ChooserCallee::calls, QStringList{"frmMailM.CreateTheLetter(All Cards, " + letters +
                                                "/Sample letter.dotx)"});
    EXPECT_FALSE(loaded());
}

TEST_F(ChooserTest, DatesRefusalsAndCancelCallNothing)
{
    frmLetters *w = open(QStringLiteral("Statements"), true, QStringLiteral("*statement*.dot"));
    EXPECT_TRUE(w->fraDates->isVisibleTo(w));
    EXPECT_EQ(w->flbTemplates->height(), ui::twipsToPixels(2235));
    EXPECT_EQ(w->txtFrom->text(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(w->txtTo->text(), QStringLiteral("17/03/2026"));
    // A second call without dates keeps the dates shown.
    w->LoadLetter(QStringLiteral("Statements"), false, QStringLiteral("*statement*.dot"));
    EXPECT_TRUE(w->fraDates->isVisibleTo(w));

    // Nothing selected: asked to choose; a bad date: refused; Other... cancelled.
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Letter Options"));
    w->txtTo->setText(QStringLiteral("31/02/2026"));
    // The file is queued before the message: the dates are checked only after a template has been
    // picked.
    script->openFile(dir.path() + "/s.dotx").answer(ui::vbOK);
    w->cmdOther_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("One or more of the dates you have entered is incorrect."));
    EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
    // An empty file name plays the cancelled dialog.
    script->openFile(QString());
    w->cmdOther_Click();
    EXPECT_TRUE(loaded());
    EXPECT_TRUE(w->isVisible());

    // A From date after the To date goes on unchanged.
    w->txtFrom->setText(QStringLiteral("20/03/2026"));
    w->txtTo->setText(QStringLiteral("2/3/2026"));
    script->openFile(dir.path() + "/s.dotx");
    w->cmdOther_Click();
    // The list has not been cleared since SetUp, so this single entry also shows that the three
    // attempts above called nothing. "2/3/2026" is read day first, as 2 March.
    EXPECT_EQ(ChooserCallee::calls,
              QStringList{"frmMailM.CreateStatements(2026-03-20, 2026-03-02, " + dir.path() + "/s.dotx)"});

    ChooserCallee::calls.clear();
    w = open(QStringLiteral("All Cards"), false, QStringLiteral("*.dot"));
    w->cmdClose_Click();
    EXPECT_FALSE(loaded());
    EXPECT_TRUE(ChooserCallee::calls.isEmpty());
    // Nothing left in the queue means that each dialog the test prepared for did appear.
    EXPECT_EQ(script->pending(), 0);
}

} // namespace

#include "chooser_test.moc"
