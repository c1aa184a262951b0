/*
 * Checks support scripts from both ends: the functions that split, classify, parse and export
 * text, and the frmSQL window that runs a script on the test data. A script file is a title line,
 * a scrambled access code and then SQL statements. The window tests write such a file, queue its
 * path for the Open dialog, type the code and press cmdNow. They then compare the message boxes,
 * the export file and the rows in the table. An answer has to be queued before the click that
 * raises its box, because the click runs the whole import before it returns.
 */
#include "maintenancefixture.h"

#include "platform/ui/forms.h"
#include "platform/ui/opensaved.h"
#include "platform/ui/windowregistry.h"
#include "shell/frmsql.h"
#include "shell/supportscript.h"
#include "support/desktop.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"

#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

TEST(SupportScriptRules, SplitsAtSemicolonsOutsideQuotedText)
{
    struct Case
    {
        const char *text;
        QStringList statements;
    };
    // Each piece keeps its closing ";". The "\r\n" between two statements leaves only "\n" at the
    // head of the second. Text after the last ";" is dropped, so "DELETE FROM A;\nDELETE FROM B"
    // gives one statement, while ";;" gives a lone ";" as a statement of its own. Inside one kind
    // of quote the other kind is plain text, as with the apostrophe in "it's;".
    const Case cases[] = {
        {"UPDATE A SET B = 1;\r\nDELETE FROM C;\r\n", {"UPDATE A SET B = 1;", "\nDELETE FROM C;"}},
        {"UPDATE A SET B = 'x;y';", {"UPDATE A SET B = 'x;y';"}},
        {"UPDATE A SET B = \"it's;\";", {"UPDATE A SET B = \"it's;\";"}},
        {"UPDATE A SET B = 'O''Brien; Jr';", {"UPDATE A SET B = 'O''Brien; Jr';"}},
        {"DELETE FROM A;\nDELETE FROM B", {"DELETE FROM A;"}},
        {"DELETE FROM A;;", {"DELETE FROM A;", ";"}},
        // A quote inside a bracketed name is part of the name.
        {"UPDATE A SET [O'Brien] = 1;\nDELETE FROM C;",
         {"UPDATE A SET [O'Brien] = 1;", "\nDELETE FROM C;"}},
        {"UPDATE [A;B] SET C = 1;", {"UPDATE [A;B] SET C = 1;"}},
        // A quote or a bracket never closed ends its statement at its first ";": the rest
        // is read on, quoted text and all.
        {"UPDATE A SET B = 'x;\nDELETE FROM C;\nUPDATE D SET E = 'y';",
         {"UPDATE A SET B = 'x;", "\nDELETE FROM C;", "\nUPDATE D SET E = 'y';"}},
        {"UPDATE [A SET B = 1;\nDELETE FROM C;", {"UPDATE [A SET B = 1;", "\nDELETE FROM C;"}},
        {"DELETE FROM A;\nUPDATE B SET C = 'x", {"DELETE FROM A;"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        // Names the script text in a failure, since the two compared lists do not show which input
        // they came from.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::SplitStatements(QString::fromUtf8(c.text)), c.statements);
    }
}

TEST(SupportScriptRules, RecognisesSelectInAnyCase)
{
    struct Case
    {
        const char *statement;
        bool select;
    };
    // The leading word decides, not the presence of SELECT: the INSERT that takes its rows from a
    // SELECT is false. The case with a line break in front matters because SplitStatements leaves
    // one at the head of a statement that begins a new line.
    const Case cases[] = {
        {"SELECT * FROM A;", true},
        {"select * from A;", true},
        {"\n  Select Name FROM A;", true},
        {"(SELECT 1);", true},
        {"UPDATE A SET B = 1;", false},
        {"INSERT INTO A SELECT * FROM B;", false},
        {";", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shell::IsSelectStatement(QString::fromUtf8(c.statement)), c.select)
            << c.statement;
}

TEST(SupportScriptRules, QuotesExportedValuesAsCsvDoes)
{
    // A comma, a quote or a line break in a value puts it in quotes, and a quote inside is
    // doubled, so say "hi" comes out as "say ""hi""". The null third value leaves nothing between
    // its two commas.
    EXPECT_EQ(shell::ExportLine({QStringLiteral("plain"), 12, QVariant(), QStringLiteral("a,b"),
                                 QStringLiteral("say \"hi\""), QStringLiteral("two\nlines")}),
              QStringLiteral("plain,12,,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\""));
}

TEST(SupportScriptRules, ReadsTheAccessCodeFromLineTwo)
{
    const QByteArray file = "Support script for Splash\r\n" +
                            shell::ScrambleAccessCode(QStringLiteral("Open Sesame")).toUtf8() +
                            "\r\nUPDATE A SET B = 1;\r\n";
    const shell::SupportScript script = shell::ParseSupportScript(file);
    EXPECT_EQ(script.accessCode, QStringLiteral("Open Sesame"));
    // The scrambled form must differ from the code, or the code could be read straight from the
    // file.
    EXPECT_NE(shell::ScrambleAccessCode(QStringLiteral("Open Sesame")),
              QStringLiteral("Open Sesame"));
    // The line end after the access code belongs to the header, so the first statement has no line
    // break in front.
    EXPECT_EQ(script.statements, QStringList{QStringLiteral("UPDATE A SET B = 1;")});
}

class SupportScriptTest : public MaintenanceTest
{
protected:
    // The code goes in scrambled and the statements as raw bytes, which lets a test write text
    // that is not UTF-8.
    QString writeScript(const QString &code, const QByteArray &statements)
    {
        return dir.write(QStringLiteral("fix.ovixsql"),
                         "Fix for the Computers table\r\n" +
                             shell::ScrambleAccessCode(code).toUtf8() + "\r\n" + statements);
    }
    // The path is queued before btnFile_Click because the click asks the Open dialog and reads the
    // file at once. On return the script is loaded and the access code still has to be typed.
    frmSQL *openWindowWithScript(const QString &path)
    {
        ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmSQL"));
        f->showForm();
        auto *w = qobject_cast<frmSQL *>(f);
        script->openFile(path);
        w->btnFile_Click();
        return w;
    }
    // The path is the same for every run, so a test can tell whether an earlier export was
    // replaced or kept.
    QString exportFile() const { return home() + QStringLiteral("/support_export.ovixsql"); }

    // Collects in "given" the paths handed over for opening. With "opens" set to false the opening
    // fails, but the path is still collected.
    ovix::test::Desktop desktop;
};

TEST_F(SupportScriptTest, AWrongAccessCodeKeepsImportDisabled)
{
    const QString path = writeScript(QStringLiteral("Swim2010"), "DELETE FROM Computers;\r\n");
    ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmSQL"));
    f->showForm();
    auto *w = qobject_cast<frmSQL *>(f);
    ASSERT_NE(w, nullptr);
    // Without a file there is no code to compare with, so the box takes no typing yet.
    EXPECT_TRUE(w->txtPass->isReadOnly());
    EXPECT_FALSE(w->cmdNow->isEnabled());

    script->openFile(path);
    w->btnFile_Click();
    EXPECT_EQ(w->txtFilePath->text(), path);
    EXPECT_FALSE(w->txtPass->isReadOnly());
    // The button follows each change of the text. A wrong digit, a code one character short and
    // one a character too long keep it off, while "sWIM2010" turns it on because case is ignored.
    // The last step shows that it goes off again after a match.
    w->txtPass->setText(QStringLiteral("Swim2011"));
    EXPECT_FALSE(w->cmdNow->isEnabled());
    w->txtPass->setText(QStringLiteral("Swim201"));
    EXPECT_FALSE(w->cmdNow->isEnabled());
    w->txtPass->setText(QStringLiteral("sWIM2010"));
    EXPECT_TRUE(w->cmdNow->isEnabled());
    w->txtPass->setText(QStringLiteral("Swim2010x"));
    EXPECT_FALSE(w->cmdNow->isEnabled());
    ovix::test::saveScreenshot(w, QStringLiteral("frmSQL"));
    EXPECT_TRUE(script->shown().size() == 1); // the Open dialog only
}

TEST_F(SupportScriptTest, AGoodScriptRunsUpdatesAndExportsItsLastSelect)
{
    // Two rows go in. The first SELECT matches only the Desk row, then the UPDATE sets InUse to
    // '1' on the Office row through the "*" wildcard. The closing DELETE has no ";" and is left
    // out.
    const QString path =
        writeScript(QStringLiteral("Swim2010"),
                    "INSERT INTO Computers (Name, InUse) VALUES ('Desk; front', '1');\r\n"
                    "INSERT INTO Computers (Name, InUse) VALUES ('Office, \"back\"', '0');\r\n"
                    "select Name FROM Computers WHERE InUse = '1';\r\n"
                    "UPDATE Computers SET InUse = '1' WHERE Name LIKE 'Office*';\r\n"
                    "DROP TABLE NoSuchTable;\r\n"
                    "SELECT Name, InUse, NULL FROM Computers ORDER BY ComputerID;\r\n"
                    "DELETE FROM Computers");
    frmSQL *w = openWindowWithScript(path);
    w->txtPass->setText(QStringLiteral("swim2010"));
    script->answer(ui::vbOK);
    w->cmdNow->click();

    // The title is "Done" although NoSuchTable does not exist: dropping a table that is not there
    // is not counted as an error.
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Done")});
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The file was processed with no errors. The Output of SELECT "
                             "statements was saved to ") +
                  exportFile());
    // Only the rows of the last SELECT are in the file. "Desk; front" stays bare because a
    // semicolon needs no quotes, and the NULL column is the nothing after the last comma.
    EXPECT_EQ(readBytes(exportFile()),
              QByteArray("Desk; front,1,\r\n\"Office, \"\"back\"\"\",1,\r\n"));
    EXPECT_EQ(desktop.given, QStringList{exportFile()});
    // The text after the last ";" was not run.
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT COUNT(*) FROM Computers")).toInt(), 2);
    // A run without errors closes the window, so w is not used after the click.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmSQL")), nullptr);
}

TEST_F(SupportScriptTest, FailuresAreCountedAndReported)
{
    // Two of the three statements count as errors: the UPDATE of a missing table and the lone ";"
    // left by ";;". The DROP does not.
    const QString path = writeScript(QStringLiteral("x"), "UPDATE NoSuchTable SET A = 1;;\r\n"
                                                          "DROP TABLE NoSuchTable;\r\n");
    frmSQL *w = openWindowWithScript(path);
    w->txtPass->setText(QStringLiteral("X"));
    script->answer(ui::vbOK);
    w->cmdNow->click();
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("There were 2 errors. Some rows may not have been imported."));
    EXPECT_TRUE(desktop.given.isEmpty());
    EXPECT_FALSE(QFile::exists(exportFile()));
}

// A SELECT whose rows the disk has no room for is counted as an error and leaves the export
// of before as it was, not removed and not a part of the new one; the file and the reason are
// told.
TEST_F(SupportScriptTest, AnExportTheDiskHasNoRoomForLeavesTheOneBefore)
{
    // CentreInfo gives one row here, so selecting a constant from it writes exactly one line.
    const QStringList small{QStringLiteral("SELECT 'before' FROM CentreInfo")};
    ASSERT_EQ(shell::RunSupportScript(small, exportFile()).errors, 0);
    const QByteArray before = readBytes(exportFile());
    ASSERT_EQ(before, QByteArray("before\r\n"));
    const QStringList large{QStringLiteral("SELECT Space(20000) & 'after' FROM CentreInfo")};
    const QString notWritten =
        QStringLiteral("Path/File access error: '%1' could not be written (File too large)")
            .arg(exportFile());
    {
        // A limit of 8000 bytes plays the full disk: the row has 20005 characters and cannot fit,
        // while the short script file can still be written. The limit lasts until the closing
        // brace, so the same statement can succeed after it.
        ovix::test::FileSizeLimit full(8000);
        const shell::SupportScriptResult result = shell::RunSupportScript(large, exportFile());
        EXPECT_EQ(result.errors, 1);
        EXPECT_FALSE(result.selectOutput);
        EXPECT_EQ(result.exportFailure.toStdString(), notWritten.toStdString());

        // The window tells it by the file's name and the reason after the count.
        frmSQL *w = openWindowWithScript(
            writeScript(QStringLiteral("x"), large.first().toUtf8() + ";\r\n"));
        w->txtPass->setText(QStringLiteral("x"));
        script->answer(ui::vbOK);
        w->cmdNow->click();
        ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
        EXPECT_EQ(
            script->shown().last().text.toStdString(),
            ("There were 1 errors. Some rows may not have been imported.\r\n\r\n" + notWritten)
                .toStdString());
    }
    EXPECT_EQ(readBytes(exportFile()), before);
    ASSERT_EQ(shell::RunSupportScript(large, exportFile()).errors, 0);
    // 20000 blanks from Space, the 5 letters of "after" and the 2 bytes of the line end.
    EXPECT_EQ(readBytes(exportFile()).size(), 20000 + 5 + 2);
}

// A script saved in the Western 8-bit code page keeps its accented letters, and one statement
// with an unclosed quote is told as an error while the statements after it still run.
TEST_F(SupportScriptTest, AnUnclosedQuoteFailsAloneAndEightBitTextIsKept)
{
    // The byte e9 followed by a blank or an "s" is not valid UTF-8, so the text has to be read in
    // the 8-bit code page. The script holds 11 single quotes, an odd number, so one stays open
    // however they are paired.
    const QString path = writeScript(
        QStringLiteral("x"),
        "UPDATE Computers SET Name = 'never closed;\r\n"
        "INSERT INTO Computers (Name, InUse) VALUES ('Caf\xe9 d\xe9sk', '1');\r\n"
        "INSERT INTO Computers (Name, InUse) VALUES ('O''Brien', '0');\r\n");
    frmSQL *w = openWindowWithScript(path);
    w->txtPass->setText(QStringLiteral("x"));
    script->answer(ui::vbOK);
    w->cmdNow->click();
    ASSERT_EQ(boxTitles(), QStringList{QStringLiteral("Oops!")});
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("There were 1 errors. Some rows may not have been imported."));
    // A wrongly read accent would bring this count down to 1, as only O'Brien would match.
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT COUNT(*) FROM Computers WHERE Name = "
                                                    "'Caf\u00e9 d\u00e9sk' OR Name = 'O''Brien'"))
                  .toInt(),
              2);
}

// A script whose access code is empty never opens Import Now: not before anything is typed,
// nor after.
TEST_F(SupportScriptTest, AnEmptyAccessCodeNeverOpensImport)
{
    // An untouched box equals an empty code, so a bare comparison would enable the button as soon
    // as the file is read. Clearing the box at the end returns to that same state by way of an
    // edit.
    frmSQL *w = openWindowWithScript(writeScript(QString(), "DELETE FROM Computers;\r\n"));
    EXPECT_FALSE(w->txtPass->isReadOnly());
    EXPECT_FALSE(w->cmdNow->isEnabled());
    w->txtPass->setText(QStringLiteral("a"));
    EXPECT_FALSE(w->cmdNow->isEnabled());
    w->txtPass->clear();
    EXPECT_FALSE(w->cmdNow->isEnabled());
}

TEST_F(SupportScriptTest, AnExportTheDesktopCannotOpenIsToldWithItsPath)
{
    desktop.opens = false;
    frmSQL *w =
        openWindowWithScript(writeScript(QStringLiteral("x"), "SELECT Name FROM Computers;\r\n"));
    w->txtPass->setText(QStringLiteral("x"));
    // Two answers are needed: the import itself succeeds and says "Done", and only then does the
    // opening of the export fail with a box of its own.
    script->answer(ui::vbOK).answer(ui::vbOK);
    w->cmdNow->click();
    EXPECT_EQ(boxTitles(), (QStringList{QStringLiteral("Done"), QStringLiteral("Oops!")}));
    EXPECT_EQ(script->shown().last().text, ui::SavedFileNotOpenedText(exportFile()));
    EXPECT_EQ(desktop.given, QStringList{exportFile()});
    // The export stays on disk, so the path told in the box leads to a file.
    EXPECT_TRUE(QFile::exists(exportFile()));
}
