// The import of the accounting program's accounts and tax codes files: the window's
// boxes and files, the header check, the reader, the type mapping, repeated rows and
// a row that fails.
#include "money/accountsimport.h"
#include "money/editors/frmimportmyob.h"
#include "money/editors/register.h"

#include "access/authorisation.h"
#include "access/permissions.h"
#include "access/services.h"
#include "core/globaldata.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "support/filelocks.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"
#include "support/walk.h"
#include "timetable/fixture/timetablefixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <sqlite3.h>

// Stands in for the program's progress window: what it was loaded up with and its
// step line.
class ImportProgressStandIn : public ui::Form
{
    Q_OBJECT
public:
    ImportProgressStandIn()
    {
        setObjectName(QStringLiteral("frmLoadUp"));
        setMdiChild(false);
        lblCurrent = new QLabel(this);
        lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    }
    Q_INVOKABLE void LoadUp(const QString &title, const QString &heading, const QString &subTitle)
    {
        loadedUp = {title, heading, subTitle};
    }
    QStringList loadedUp;
    QLabel *lblCurrent;
};

namespace {

const QByteArray AccHeader = "Account Number,Account Name,Account Type,Tax Code,Header\r\n";
const QByteArray TaxHeader = "Tax Code,Description,Rate\r\n";
const QString Yay = QStringLiteral("Yay!");

class ImportFiles : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        money::RegisterMoneyWindows();
        accountsBefore = accounts();
        taxCodesBefore = taxCodes();
    }
    void TearDown() override
    {
        for (const char *name :
             {"frmTaxCodes", "frmPaymentMethods", "frmDiscounts", "frmDiscountPickList",
              "frmAccounts", "frmImportMYOB", "frmLoadUp"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        TimetableTest::TearDown();
    }
    frmImportMYOB *window() const
    {
        return qobject_cast<frmImportMYOB *>(ui::Forms::find(QStringLiteral("frmImportMYOB")));
    }
    frmImportMYOB *open()
    {
        auto *w = qobject_cast<frmImportMYOB *>(ui::LoadWindowByName(QStringLiteral("frmImportMYOB")));
        w->showForm();
        return w;
    }
    // Opens the window on the files (a null content leaves the path empty), presses
    // Start answering `boxes` boxes, and gives each box as "title: text".
    QStringList start(const QByteArray &acc, const QByteArray &tax, int boxes)
    {
        frmImportMYOB *w = window() ? window() : open();
        w->txtAccSave->setText(acc.isNull() ? QString() : dir.write(QStringLiteral("acc.txt"), acc));
        w->txtTaxSave->setText(tax.isNull() ? QString() : dir.write(QStringLiteral("tax.txt"), tax));
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        for (int i = 0; i < boxes; ++i)
            script->answer(ui::vbOK);
        w->Command1->click();
        flush();
        QStringList out;
        for (const auto &box : script->shown())
            out << box.title + QStringLiteral(": ") + box.text;
        return out;
    }
    // The boxes one per line, for messages that show what differs.
    static std::string lines(const QStringList &boxes)
    {
        return boxes.join(QLatin1Char('\n')).toStdString();
    }
    // "number|name|type|tax|bank" of each account, by number.
    QStringList accounts()
    {
        return rows(QStringLiteral("SELECT AccountNo, Name, Type, TaxCode, Bank FROM Accounts "
                                   "ORDER BY AccountNo"));
    }
    QStringList taxCodes()
    {
        return rows(QStringLiteral("SELECT TaxCode, Description, TaxPercentage FROM TaxCode "
                                   "ORDER BY TaxCode"));
    }
    QStringList rows(const QString &sql)
    {
        QStringList out;
        jet::Recordset rs(Global::DbConnection(), sql);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.value(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList newAccounts()
    {
        QStringList now = accounts();
        for (const QString &old : std::as_const(accountsBefore))
            now.removeOne(old);
        return now;
    }
    QStringList newTaxCodes()
    {
        QStringList now = taxCodes();
        for (const QString &old : std::as_const(taxCodesBefore))
            now.removeOne(old);
        return now;
    }

    QStringList accountsBefore, taxCodesBefore;
};

TEST_F(ImportFiles, TheWindowAndItsFileDialogs)
{
    frmImportMYOB *w = open();
    EXPECT_EQ(w->caption(), "Import from MYOB");
    QStringList captions;
    for (QLabel *l : w->findChildren<QLabel *>())
        captions << l->text();
    for (const char *c : {"Use this window to import tax codes and general ledger accounts from "
                          "your MYOB Accounting Software.",
                          "Import Your General Ledger Accounts", "Import Your Tax Codes"})
        EXPECT_TRUE(captions.contains(QLatin1String(c))) << c;
    EXPECT_EQ(w->cmdAccFind->text(), "Find File...");
    EXPECT_EQ(w->cmdTaxFind->text(), "Find File...");
    EXPECT_EQ(w->Command1->text(), "Start");
    EXPECT_EQ(w->Command3->text(), "Cancel");
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");

    script->openFile(QStringLiteral("/data/accounts.txt")).openFile(QString());
    w->cmdAccFind->click();
    w->cmdAccFind->click(); // cancelled: the box keeps the file
    EXPECT_EQ(w->txtAccSave->text(), "/data/accounts.txt");
    script->openFile(QStringLiteral("/data/tax.txt"));
    w->cmdTaxFind->click();
    EXPECT_EQ(w->txtTaxSave->text(), "/data/tax.txt");
    ASSERT_EQ(script->shown().size(), 3);
    for (const auto &box : script->shown()) {
        EXPECT_EQ(box.kind, ui::DialogKind::OpenFile);
        EXPECT_EQ(box.title, "Open File From");
        EXPECT_EQ(box.filter, "Comma-separated Text File (*.TXT)|*.txt");
    }
    ovix::test::saveScreenshot(w, QStringLiteral("frmImportMYOB"));

    // Both paths empty: nothing happens.
    EXPECT_TRUE(start(QByteArray(), QByteArray(), 0).isEmpty());
    EXPECT_NE(window(), nullptr);
    // A path whose file is missing: its box, nothing imported, the other file not read.
    w->txtAccSave->setText(dir.file(QStringLiteral("none.txt")));
    w->txtTaxSave->setText(dir.write(QStringLiteral("tax.txt"), TaxHeader + "Z1,Zed,5\r\n"));
    script->answer(ui::vbOK);
    w->Command1_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().text,
              "The file you specified for importing General Ledger Accounts could not be found");
    EXPECT_EQ(script->shown().last().title, "Oops!");
    EXPECT_TRUE(newTaxCodes().isEmpty());
    w->txtAccSave->clear();
    w->txtTaxSave->setText(dir.file(QStringLiteral("none.txt")));
    script->answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_EQ(script->shown().last().text,
              "The file you specified for importing Tax Codes could not be found");
    EXPECT_NE(window(), nullptr);
}

// Every type of the file, a bank account, a header account, an unknown type and an
// old row of the removal type; the names stored as typed.
TEST_F(ImportFiles, AccountsAreMappedAndHeadersRemoved)
{
    exec("INSERT INTO Accounts (AccountNo, Name, Type, TaxCode) VALUES ('9-9999', 'Old', 'NNN', 'GST')");
    const QByteArray file = AccHeader +
                            "1-1000,Assets,Asset,,H\r\n"
                            "1-1100,Cheque \"Main\" #1;<b>&,Bank,N-T,\r\n"
                            "1-1200,Debtors,Accounts Receivable,N-T,\r\n"
                            "1-1300,Float,Other Current Asset,N-T,\r\n"
                            "1-1400,Van,Fixed Asset,GST,\r\n"
                            "1-1500,Bond,Other Asset,GST,\r\n"
                            "2-1000,Card,Credit Card,GST,\r\n"
                            "2-1100,Creditors,Accounts Payable,GST,\r\n"
                            "2-1200,GST Payable,Other Current Liability,GST,\r\n"
                            "2-1300,Loan,Long Term Liability,GST,\r\n"
                            "2-1400,Other Debt,Other Liability,GST,\r\n"
                            "3-1000,Capital,Equity,N-T,\r\n"
                            "4-1000,Lessons,Income,GST,\r\n"
                            "4-2000,Interest,Other Income,N-T,\r\n"
                            "5-1000,Wages,Cost of Sales,N-T,\r\n"
                            "6-1000,Rent,Expense,GST,\r\n"
                            "6-2000,Penalties,Other Expense,N-T,\r\n"
                            "7-1000,Odd,Suspense,GST,\r\n"
                            "7-2000,Lower,bank,GST,\r\n"
                            "8-1000,Not a header,Income,GST,H,extra\r\n";
    EXPECT_EQ(start(file, QByteArray(), 1),
              QStringList{"Yay!: Import Accounts was completed successfully."});
    EXPECT_EQ(window(), nullptr);
    QStringList expected = {
        "1-1100|Cheque \"Main\" #1;<b>&|Asset|N-T|1", "1-1200|Debtors|Asset|N-T|0",
        "1-1300|Float|Asset|N-T|0",                 "1-1400|Van|Asset|GST|0",
        "1-1500|Bond|Asset|GST|0",                  "2-1000|Card|Liability|GST|0",
        "2-1100|Creditors|Liability|GST|0",         "2-1200|GST Payable|Liability|GST|0",
        "2-1300|Loan|Liability|GST|0",              "2-1400|Other Debt|Liability|GST|0",
        "3-1000|Capital|Equity|N-T|0",              "4-1000|Lessons|Income|GST|0",
        "4-2000|Interest|Income|N-T|0",             "5-1000|Wages|Expense|N-T|0",
        "6-1000|Rent|Expense|GST|0",                "6-2000|Penalties|Expense|N-T|0",
        "8-1000|Not a header|Income|GST|0"};
    EXPECT_EQ(newAccounts(), expected);
    EXPECT_EQ(count("SELECT * FROM Accounts WHERE Type = 'NNN'"), 0);
}

// A first line that is not the header exactly: the format box, nothing written.
TEST_F(ImportFiles, AHeaderNotExactlyTheFilesIsRefused)
{
    const struct
    {
        const char *what;
        QByteArray acc, tax;
    } cases[] = {
        {"accounts, case", "account number,Account Name,Account Type,Tax Code,Header\r\n1,A,Income,GST,\r\n", QByteArray()},
        {"accounts, trailing blank", "Account Number,Account Name,Account Type,Tax Code,Header \r\n1,A,Income,GST,\r\n", QByteArray()},
        {"tax codes, case", QByteArray(), "Tax code,Description,Rate\r\nZ1,Zed,5\r\n"},
        {"tax codes, trailing blank", QByteArray(), "Tax Code,Description,Rate \r\nZ1,Zed,5\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(c.acc, c.tax, 1),
                  QStringList{"Oops!: Your file format is invalid. Please check your MYOB output file."});
        EXPECT_NE(window(), nullptr);
        EXPECT_TRUE(newAccounts().isEmpty());
        EXPECT_TRUE(newTaxCodes().isEmpty());
    }
}

// The reader: a line feed alone ends nothing, a last record without its carriage
// return is not saved, a quote is part of the field.
TEST_F(ImportFiles, RecordsEndAtCarriageReturns)
{
    const struct
    {
        const char *what;
        QByteArray tax;
        QStringList stored;
    } cases[] = {
        {"line feeds only", "Tax Code,Description,Rate\nZ1,Zed,5\nZ2,Zee,7\n", {}},
        {"last record open", TaxHeader + "Z1,Zed,5\r\nZ2,Zee,7", {"Z1|Zed|5"}},
        {"quotes and markup", TaxHeader + "\"Q\",Say \"hi\" #;<b>&,12.5\r\n",
         {"\"Q\"|Say \"hi\" #;<b>&|12.5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(QByteArray(), c.tax, 1),
                  QStringList{"Yay!: Import Tax Codes was completed successfully."});
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(newTaxCodes(), c.stored);
        exec("DELETE FROM TaxCode WHERE TaxCode LIKE 'Z*' OR TaxCode = '\"Q\"'");
    }
}

// The same files twice: the second run adds nothing and counts every record.
TEST_F(ImportFiles, ImportingTwiceSkipsEveryRecord)
{
    const QByteArray acc = AccHeader + "4-5000,Swim Club,Income,GST,\r\n4-5100,Gym,Income,GST,\r\n";
    const QByteArray tax = TaxHeader + "Z1,Zed,5\r\nZ2,Zee,7\r\n";
    // Both paths: the window stays after the accounts, closes after the tax codes.
    EXPECT_EQ(start(acc, tax, 2),
              (QStringList{"Yay!: Import Accounts was completed successfully.",
                           "Yay!: Import Tax Codes was completed successfully."}));
    EXPECT_EQ(window(), nullptr);
    const QStringList accountsOnce = accounts(), taxOnce = taxCodes();
    EXPECT_EQ(newAccounts().size(), 2);
    EXPECT_EQ(newTaxCodes(), (QStringList{"Z1|Zed|5", "Z2|Zee|7"}));

    // A repeated name under a new number is a repeat too.
    const QByteArray accAgain = acc + "4-5200,Gym,Income,GST,\r\n";
    EXPECT_EQ(start(accAgain, tax, 4),
              (QStringList{"Some problems: 3 records were skipped because they would create a "
                           "duplicate account number or account name.",
                           "Yay!: Import Accounts was completed successfully.",
                           "Some problems: 2 records were skipped because they would create a "
                           "duplicate tax code or tax code name.",
                           "Yay!: Import Tax Codes was completed successfully."}));
    EXPECT_EQ(accounts(), accountsOnce);
    EXPECT_EQ(taxCodes(), taxOnce);
}

// A rate the column cannot take ends the import with the database's words: the rows
// before it stay and are counted, the window stays open; an accounts import that ends
// so keeps its header rows.
TEST_F(ImportFiles, ARowThatFailsAbortsTheImport)
{
    const QString typeMismatch = QStringLiteral(
        "Something went wrong: An unexpected error occurred (-2147217913). The %1 process will "
        "be aborted.\r\n\r\n%2\r\n\r\nThe record that could not be saved: record 2 of the "
        "file (\"%3\").\r\n\r\nRecords saved before this error: 1.");
    EXPECT_EQ(lines(start(QByteArray(), TaxHeader + "Z1,Zed,5\r\nZ2,Zee,lots\r\nZ3,Zoe,7\r\n", 1)),
              lines({typeMismatch.arg("Import Tax Codes",
                                      "Data type mismatch: the value cannot be stored in the field "
                                      "'TaxPercentage'.",
                                      "Z2")}));
    EXPECT_EQ(script->shown()[0].icon, ui::vbCritical);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->Command1->isEnabled() && window()->txtTaxSave->isEnabled());
    EXPECT_EQ(newTaxCodes(), QStringList{"Z1|Zed|5"});

    runSqlite("CREATE TRIGGER FailSecond BEFORE INSERT ON Accounts WHEN NEW.AccountNo = '4-5100' "
              "BEGIN SELECT RAISE(ABORT, '[13] Type mismatch'); END;");
    EXPECT_EQ(lines(start(AccHeader + "1-5000,Head,Income,GST,H\r\n4-5100,Gym,Income,GST,\r\n",
                          QByteArray(), 1)),
              lines({typeMismatch.arg("Import Accounts",
                                      "Data type mismatch in criteria expression.", "4-5100")}));
    EXPECT_EQ(newAccounts(), QStringList{"1-5000|Head|NNN|GST|0"});
    runSqlite("DROP TRIGGER FailSecond;");

    // An account number longer than its column (50 characters) is refused with the
    // engine's words, and the record is named by the start of its number.
    const QByteArray longNumber = "4-" + QByteArray(339, '9');
    EXPECT_EQ(lines(start(AccHeader + "4-5200,Pool,Income,GST,\r\n" + longNumber +
                              ",Long,Income,GST,\r\n",
                          QByteArray(), 1)),
              lines({QStringLiteral("Something went wrong: An unexpected error occurred (3163). "
                                    "The Import Accounts process will be aborted.\r\n\r\nThe "
                                    "field is too small to accept the amount of data you "
                                    "attempted to add. Try inserting or pasting less data.\r\n\r\n"
                                    "The record that could not be saved: record 2 of the file "
                                    "(\"") +
                     QString::fromLatin1(longNumber.left(40)) +
                     QStringLiteral("...\").\r\n\r\nRecords saved before this error: 1.")}));
    EXPECT_EQ(newAccounts(), (QStringList{"1-5000|Head|NNN|GST|0", "4-5200|Pool|Income|GST|0"}));

    // A table that cannot be opened aborts its import the same way, before any row.
    runSqlite("DROP TABLE TaxCode;");
    const QStringList gone = start(QByteArray(), TaxHeader + "Z4,Zak,5\r\n", 1);
    ASSERT_EQ(gone.size(), 1);
    EXPECT_TRUE(gone[0].startsWith("Something went wrong: An unexpected error occurred "
                                   "(-2147217865). The Import Tax Codes process will be aborted."))
        << gone[0].toStdString();
    EXPECT_TRUE(gone[0].endsWith("Records saved before this error: 0.")) << gone[0].toStdString();
    EXPECT_NE(window(), nullptr);
}

// A file that refuses every write (another workstation holds its lock, or it is
// read-only) ends each import with the database's words, after one wait for the lock
// and not one per row: nothing is written and nothing is taken for a duplicate. Only a
// repeated code or name is counted as skipped.
TEST_F(ImportFiles, AFileThatRefusesWritesIsNoDuplicate)
{
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);

    const QByteArray acc = AccHeader + "4-5000,Swim Club,Income,GST,\r\n4-5100,Gym,Income,GST,\r\n";
    const QByteArray tax = TaxHeader + "Z1,Zed,5\r\nZ2,Zee,7\r\n";
    const QString refused = QStringLiteral(
        "Something went wrong: An unexpected error occurred (-2147467259). The %1 process will "
        "be aborted.\r\n\r\n%2%3\r\n\r\nRecords saved before this error: 0.");
    // A write refused at its first row names that record; a batch refused as it begins, none.
    const auto record = [](const char *key) {
        return QStringLiteral("\r\n\r\nThe record that could not be saved: record 1 of the file "
                              "(\"%1\").")
            .arg(QLatin1String(key));
    };
    const struct
    {
        const char *what;
        QByteArray otherSetUp, otherTearDown; // SQLite's own SQL on another workstation's
        QByteArray ownSetUp, ownTearDown;     // connection and on the program's
        QString message;
        bool atRecord = true;
    } cases[] = {
        {"locked", "BEGIN IMMEDIATE; UPDATE Users SET Name = Name;", "ROLLBACK;", "", "",
         "Could not update; currently locked by another user.", false},
        // The tests run with every right to the file: SQLite refuses the writes itself.
        {"read-only", "", "", "PRAGMA query_only = 1;", "PRAGMA query_only = 0;",
         "Cannot update. Database or object is read-only.", false},
        // Each row refused by the file (a trigger), with the number of a duplicate.
        {"refused", "", "",
         "CREATE TRIGGER NoAccounts BEFORE INSERT ON Accounts BEGIN SELECT RAISE(ABORT, "
         "'refused'); END; CREATE TRIGGER NoTaxCodes BEFORE INSERT ON TaxCode BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;",
         "DROP TRIGGER NoAccounts; DROP TRIGGER NoTaxCodes;", "refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile).constData(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.otherSetUp.constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        if (!c.ownSetUp.isEmpty())
            runSqlite(c.ownSetUp);
        EXPECT_EQ(lines(start(acc, tax, 2)),
                  lines({refused.arg("Import Accounts", c.message,
                                     c.atRecord ? record("4-5000") : QString()),
                         refused.arg("Import Tax Codes", c.message,
                                     c.atRecord ? record("Z1") : QString())}));
        EXPECT_NE(window(), nullptr);
        if (!c.ownTearDown.isEmpty())
            runSqlite(c.ownTearDown);
        sqlite3_exec(other, c.otherTearDown.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_TRUE(newAccounts().isEmpty());
        EXPECT_TRUE(newTaxCodes().isEmpty());
    }

    // The template's GST is there already: a duplicate, the other row written.
    EXPECT_EQ(start(QByteArray(), TaxHeader + "GST,Again,10\r\nZ1,Zed,5\r\n", 2),
              (QStringList{"Some problems: 1 records were skipped because they would create a "
                           "duplicate tax code or tax code name.",
                           "Yay!: Import Tax Codes was completed successfully."}));
    EXPECT_EQ(newTaxCodes(), QStringList{"Z1|Zed|5"});
}

// A file of 100,000 records: the progress window counts them batch by batch while the
// window's events run, its buttons off and a second Start refused; closing the window
// stops the import after the batch under way. The batches written stay, the stop and
// what was saved are told, and both windows go.
TEST_F(ImportFiles, ALongFileShowsItsProgressAndStopsWhenClosed)
{
    ui::RegisterWindow(QStringLiteral("frmLoadUp"), [] { return new ImportProgressStandIn; });
    QByteArray tax = TaxHeader;
    for (int i = 0; i < 100000; ++i)
        tax += "Y" + QByteArray::number(i) + ",Code " + QByteArray::number(i) + ",5\r\n";
    QPointer<frmImportMYOB> w = open();
    w->txtTaxSave->setText(dir.write(QStringLiteral("big.txt"), tax));

    QStringList counts, loadedUp;
    bool buttonsOff = true; // and the paths
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *progress =
            qobject_cast<ImportProgressStandIn *>(ui::Forms::find(QStringLiteral("frmLoadUp")));
        if (!progress || !w || (!counts.isEmpty() && counts.last() == progress->lblCurrent->text()))
            return;
        counts << progress->lblCurrent->text();
        loadedUp = progress->loadedUp;
        for (QWidget *c :
             std::initializer_list<QWidget *>{w->Command1, w->Command3, w->cmdAccFind,
                                              w->cmdTaxFind, w->txtAccSave, w->txtTaxSave})
            buttonsOff = buttonsOff && !c->isEnabled();
        w->Command1_Click(); // refused: no box, no second import
        if (counts.size() == 3)
            w->unload(ui::CloseReason::ControlMenu);
    });
    watch.start();
    script->answer(ui::vbOK);
    w->Command1->click();
    watch.stop();
    flush();

    // The first batch has 50 records, the next are sized by the time a batch takes, at
    // most twice the one before.
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(lines(counts.mid(0, 2)),
              lines({"0 of 100,000 records read", "50 of 100,000 records read"}));
    const QString third = counts[2];
    const int saved = QLocale(QLocale::English).toInt(third.left(third.indexOf(" of")));
    EXPECT_GT(saved, 50) << qPrintable(third);
    EXPECT_LE(saved, 150) << qPrintable(third);
    EXPECT_EQ(third.mid(third.indexOf(" of")), QStringLiteral(" of 100,000 records read"));
    EXPECT_EQ(lines(loadedUp), lines({"Import from MYOB", "Import Tax Codes",
                                      "Please wait while the records of your file are imported."}));
    EXPECT_TRUE(buttonsOff);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Import stopped");
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Import Tax Codes was stopped when its window was closed. %1 "
                             "records were saved before the stop.")
                  .arg(saved));
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoadUp")), nullptr);
    EXPECT_EQ(count("SELECT * FROM TaxCode WHERE TaxCode LIKE 'Y*'"), saved);
}

// An accounts import stopped by closing its window removes the header and unknown
// accounts as a complete one does, old ones included, and tells how many of the file's
// accounts it kept. The table is read for them in ranges: the old one sorts after the
// first thousand keys.
TEST_F(ImportFiles, AStoppedAccountsImportRemovesItsPlaceholders)
{
    ui::RegisterWindow(QStringLiteral("frmLoadUp"), [] { return new ImportProgressStandIn; });
    exec("INSERT INTO Accounts (AccountNo, Name, Type, TaxCode) VALUES ('9-9999', 'Old', 'nnn', "
         "'GST')");
    QByteArray acc = AccHeader;
    const auto placeholder = [](int i) { return i % 7 == 0 || i % 11 == 0; };
    for (int i = 0; i < 3000; ++i) {
        const bool header = i % 7 == 0, unknown = i % 11 == 0;
        acc += "5-" + QByteArray::number(10000 + i) + ",Account " + QByteArray::number(i) + "," +
               (unknown ? "Suspense" : "Expense") + ",GST," + (header ? "H" : "") + "\r\n";
    }
    QPointer<frmImportMYOB> w = open();
    w->txtAccSave->setText(dir.write(QStringLiteral("acc.txt"), acc));
    // Stopped once a thousand or more are read (the batches are sized by time).
    QTimer watch;
    watch.setInterval(0);
    int read = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *progress =
            qobject_cast<ImportProgressStandIn *>(ui::Forms::find(QStringLiteral("frmLoadUp")));
        if (!w || !progress || read > 0)
            return;
        const QString shown = progress->lblCurrent->text();
        read = QLocale(QLocale::English)
                   .toInt(shown.left(shown.indexOf(QStringLiteral(" of"))));
        if (read >= 1000 && read < 3000)
            w->unload(ui::CloseReason::ControlMenu);
        else
            read = 0;
    });
    watch.start();
    script->answer(ui::vbOK);
    w->Command1->click();
    watch.stop();
    flush();

    int placeholders = 0; // among the accounts read before the stop
    for (int i = 0; i < read; ++i)
        placeholders += placeholder(i);
    EXPECT_EQ(w, nullptr);
    ASSERT_GE(read, 1000);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Import stopped");
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Import Accounts was stopped when its window was closed. %1 records "
                             "were saved before the stop.")
                  .arg(read - placeholders));
    EXPECT_EQ(count("SELECT * FROM Accounts WHERE Type = 'NNN'"), 0);
    EXPECT_EQ(newAccounts().size(), read - placeholders);
    EXPECT_EQ(count("SELECT * FROM Accounts WHERE AccountNo = '5-10001'"), 1);
}

// A removal of the header accounts that fails ends the import with the database's words;
// the accounts written stay, and the next import that completes removes the headers left.
TEST_F(ImportFiles, AFailedRemovalOfHeadersIsToldAndDoneByTheNextImport)
{
    block(QStringLiteral("Accounts"), QStringLiteral("DELETE"));
    const QStringList boxes =
        start(AccHeader + "1-5000,Head,Income,GST,H\r\n4-5100,Gym,Income,GST,\r\n", QByteArray(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Something went wrong: An unexpected error occurred (") &&
                boxes[0].contains("The Import Accounts process will be aborted.") &&
                boxes[0].endsWith("Records saved before this error: 2."))
        << boxes[0].toStdString();
    EXPECT_NE(window(), nullptr);
    EXPECT_EQ(newAccounts(),
              QStringList({"1-5000|Head|NNN|GST|0", "4-5100|Gym|Income|GST|0"}));

    runSqlite("DROP TRIGGER BlockAccountsDELETE;");
    EXPECT_EQ(start(AccHeader + "4-5200,Pool,Income,GST,\r\n", QByteArray(), 1),
              QStringList{"Yay!: Import Accounts was completed successfully."});
    EXPECT_EQ(newAccounts(),
              QStringList({"4-5100|Gym|Income|GST|0", "4-5200|Pool|Income|GST|0"}));
}

// A file of the older code page and one of UTF-8 give the same name.
TEST_F(ImportFiles, FilesOfEitherEncoding)
{
    const struct
    {
        const char *what;
        QByteArray name;
    } cases[] = {{"cp1252", "Caf\xe9 \x93Pool\x94"}, {"UTF-8", "Caf\xc3\xa9 \xe2\x80\x9cPool\xe2\x80\x9d"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(QByteArray(), TaxHeader + "Z1," + c.name + ",5\r\n", 1).size(), 1);
        EXPECT_EQ(newTaxCodes(), QStringList{QStringLiteral("Z1|Caf\u00e9 \u201cPool\u201d|5")});
        exec("DELETE FROM TaxCode WHERE TaxCode = 'Z1'");
    }
}

// The operation of the authorisation window: right 39, by index, shows the window
// to a user holding it.
TEST_F(ImportFiles, TheOperationShowsTheWindow)
{
    EXPECT_TRUE(ui::IsWindowRegistered(QStringLiteral("frmImportMYOB")));
    const auto *op = useraccess::FindAuthorisedOperation(QStringLiteral("Import from MYOB"));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->check, useraccess::PermissionCheck::ByIndex);
    EXPECT_EQ(op->index, 39);
    useraccess::Services services;
    services.loadWindow = [](const QString &name) { return ui::LoadWindowByName(name); };
    useraccess::Install(services);
    for (const int right : {0, 1}) {
        SCOPED_TRACE(right);
        exec(QStringLiteral("UPDATE Users SET ImportMYOBTaxCodes = %1 WHERE UserID = 'i'").arg(right));
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        if (!right)
            script->answer(ui::vbOK);
        useraccess::AuthorisationRequest request;
        request.strMode = QStringLiteral("Import from MYOB");
        request.userId = QStringLiteral("i");
        useraccess::RunAuthorisedOperation(request);
        // Refused: "Access Denied" and no window.
        EXPECT_EQ(window() != nullptr, bool(right));
        EXPECT_EQ(script->shown().size(), right ? 0 : 1);
    }
    useraccess::Install({});
}

} // namespace

#include "importmyob_test.moc"

// The data file in use (by its name, a link to it or its journal) is refused as either
// import file before it is read: reading it would let go of the program's locks.
TEST_F(ImportFiles, TheDataFileInUseIsRefusedAndKeepsItsLock)
{
    const QString data = Global::DbConnection().dataSource();
    const QString link = dir.file(QStringLiteral("alias.txt"));
    ASSERT_TRUE(QFile::link(data, link));
    jet::Connection saving(jet::connectionStringFor(data));
    saving.open();
    saving.beginTrans();
    saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Saved Meanwhile'"));
    ASSERT_TRUE(ovix::test::LockedForAnotherProcess(data));

    frmImportMYOB *w = open();
    for (const QString &path : {data, link, data + QStringLiteral("-journal")}) {
        for (QLineEdit *box : {w->txtAccSave, w->txtTaxSave}) {
            SCOPED_TRACE((path + QLatin1Char(' ') + box->objectName()).toStdString());
            w->txtAccSave->clear();
            w->txtTaxSave->clear();
            box->setText(path);
            script->answer(ui::vbOK);
            w->Command1_Click();
            EXPECT_EQ(script->shown().last().text, os::openDataFileRefusal(path));
            EXPECT_EQ(script->shown().last().title, "Oops!");
            EXPECT_TRUE(ovix::test::LockedForAnotherProcess(data));
        }
    }
    EXPECT_EQ(script->pending(), 0);
    EXPECT_EQ(accounts(), accountsBefore);
    EXPECT_EQ(taxCodes(), taxCodesBefore);
    saving.commitTrans();
}

// An accounts import meets another workstation's accounts between its batches: accounts
// added under numbers the file holds further on, accounts deleted (ones the import wrote
// among them); at times it is stopped before a batch and run again. Each record is written
// unless its number is in the file as its batch comes, then it is skipped and counted; no
// account another workstation wrote is changed; every placeholder of a header or unknown type
// is gone once a run ends or stops. OVIXIAN_IMPORT_SEED runs another seed.
TEST_F(ImportFiles, AnImportMeetsTheOtherWorkstationsAccountsBetweenItsBatches)
{
    constexpr unsigned OwnSeed = 3;
    ovix::test::Walk walk("OVIXIAN_IMPORT_SEED", OwnSeed);
    const unsigned seed = walk.seed();
    // The batches are sized by time: the other workstation's picks, one a batch, come from
    // a stream of their own, so that the files and the stops stay the seed's.
    ovix::test::Walk deskWalk("", seed + 1);
    // The model: each account by number, as "name|type".
    QMap<QString, QString> model;
    for (const QString &row : accountsBefore) {
        const QStringList cells = row.split(QLatin1Char('|'));
        model.insert(cells[0], cells[1] + QLatin1Char('|') + cells[2]);
    }
    const auto number = [](int n) { return QStringLiteral("6-%1").arg(1000 + n); };
    jet::Connection desk(jet::connectionStringFor(dataFile));
    desk.open();
    int deskChanges = 0, stops = 0, skippedInAll = 0;
    for (int run = 1; run <= 6; ++run) {
        // Records of 400 numbers, some twice, of every kind: batches of 50 records first,
        // growing.
        struct Record
        {
            QString number, type;
            bool header = false;
        };
        QList<Record> records;
        QByteArray text = AccHeader;
        for (int i = 0; i < 1500; ++i) {
            const QString types[] = {QStringLiteral("Income"), QStringLiteral("Bank"),
                                     QStringLiteral("Expense"), QStringLiteral("Suspense")};
            const Record r{number(walk.pick(400)), types[walk.pick(4)], walk.pick(8) == 0};
            records << r;
            text += (r.number + QStringLiteral(",File ") + r.number + QLatin1Char(',') + r.type +
                     QStringLiteral(",GST,") + (r.header ? QStringLiteral("H") : QString()) +
                     QStringLiteral("\r\n"))
                        .toUtf8();
        }
        const int stopAt = run % 3 == 2 ? 1 + run % 4 : -1; // stopped before that batch
        QStringList done;
        int batch = 0, read = 0, skipped = 0, saved = 0;
        // The records read so far taken into the model, each as its batch found the file.
        const auto takeUpTo = [&](qint32 soFar) {
            for (; read < soFar; ++read) {
                const Record &r = records[read];
                if (model.contains(r.number)) {
                    ++skipped;
                    continue;
                }
                ++saved;
                model.insert(r.number, QStringLiteral("File ") + r.number + QLatin1Char('|') +
                                           (r.header ? imodMoney::RemovedAccountType
                                                     : imodMoney::MappedAccountType(r.type)));
            }
        };
        // Before each batch: the batch before it taken into the model, then now and then the
        // other workstation's change; false (a stop) before batch stopAt.
        const auto progress = [&](qint32 soFar, qint32 total) {
            EXPECT_EQ(total, records.size());
            takeUpTo(soFar);
            if (batch++ > 0) {
                if (deskWalk.pick(3) != 0) {
                    const QString n = number(deskWalk.pick(400));
                    if (!model.contains(n)) {
                        desk.execute(QStringLiteral("INSERT INTO Accounts (AccountNo, Name, Type, "
                                                    "TaxCode) VALUES ('%1', 'Desk %1', 'Income', "
                                                    "'GST')")
                                         .arg(n));
                        model.insert(n, QStringLiteral("Desk %1|Income").arg(n));
                        done << QStringLiteral("added %1").arg(n);
                    }
                } else if (!model.isEmpty()) {
                    const QString n = model.keys()[deskWalk.pick(int(model.size()))];
                    desk.execute(
                        QStringLiteral("DELETE FROM Accounts WHERE AccountNo = '%1'").arg(n));
                    model.remove(n);
                    done << QStringLiteral("deleted %1").arg(n);
                }
            }
            return batch != stopAt;
        };
        const imodMoney::ImportResult result =
            imodMoney::ImportAccountText(QString::fromUtf8(text), progress);
        if (result.outcome == imodMoney::ImportOutcome::Completed)
            takeUpTo(qint32(records.size()));
        // The placeholders go as a run ends or stops.
        for (auto it = model.begin(); it != model.end();)
            it = it.value().endsWith(QLatin1Char('|') + imodMoney::RemovedAccountType)
                     ? model.erase(it)
                     : std::next(it);
        deskChanges += int(done.size());
        SCOPED_TRACE(QStringLiteral("seed %1, run %2%3: %4")
                         .arg(seed)
                         .arg(run)
                         .arg(stopAt > 0 ? QStringLiteral(", stopped before batch %1").arg(stopAt)
                                         : QString())
                         .arg(done.join(QStringLiteral(", ")))
                         .toStdString());
        const bool stopped = stopAt > 0 && batch >= stopAt;
        EXPECT_EQ(result.outcome, stopped ? imodMoney::ImportOutcome::Stopped
                                          : imodMoney::ImportOutcome::Completed);
        stops += stopped;
        EXPECT_EQ(result.skipped, skipped);
        EXPECT_EQ(result.saved, saved);
        skippedInAll += skipped;
        QStringList expected;
        for (auto it = model.cbegin(); it != model.cend(); ++it)
            expected << it.key() + QLatin1Char('|') + it.value();
        QStringList held;
        for (const QString &row : rows(QStringLiteral("SELECT AccountNo, Name, Type FROM Accounts "
                                                      "ORDER BY AccountNo")))
            held << row;
        expected.sort();
        held.sort();
        EXPECT_EQ(held, expected);
        if (HasFailure())
            return;
    }
    if (seed == OwnSeed) {
        EXPECT_GE(deskChanges, 5);
        EXPECT_GE(stops, 1);
        EXPECT_GT(skippedInAll, 0);
    }
}
