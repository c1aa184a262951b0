/*
 * Checks the mail merge window's export by writing sources to text files and comparing header and
 * rows with the fixture's people, bookings and ledger. Amounts are worked out again here from the
 * ledger entries, so the export's own sums are tested against a separate calculation. Other tests
 * cover refusals and unwritable folders, the tree with its buttons and the chooser it opens, and
 * what happens when the window is pressed or closed during a run. Messages open inside the export
 * call, so their answers are queued beforehand.
 */
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "mailmergefixture.h"
#include "platform/office/docxfixture.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/mailmerge/frmletters.h"
#include "reports/mailmerge/frmmailm.h"
#include "reports/mailmerge/mailmerge.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QString Address = QStringLiteral(
    "Parents Name;Address;City;State;Postcode;Home Phone;Work Phone;Mobile Phone;Email Address");
// Built from Address when the program starts, so it has to stay below it: constants in one source
// file are initialised from top to bottom.
const QString Mailout = QStringLiteral("First Name;Last Name;Expr1;") + Address;
// The last five columns are totals, and Owing is the charge less the other three. With three
// leading and nine address columns this makes 17, which row() below has to match.
const QString Owing = QStringLiteral(
    "StudentID;First Name;Last Name;") + Address +
    QStringLiteral(";SumOfChargeAmount;SumOfAmount;SumOfDiscountAmount;SumOfDiscountGST;Owing");

class MailMergeExportTest : public MailMergeTest
{
protected:
    frmMailM *open()
    {
        auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
        w->showForm();
        return w;
    }
    // Exports the source (with the program chosen) and gives the file's lines.
    QStringList exportLines(frmMailM *w, const QString &source, const QString &program = "(All)")
    {
        // If the box is not editable, a text that matches no entry leaves the choice as it was, so
        // the program has to be spelled just as it is listed.
        w->cboProgram->setCurrentText(program);
        // The counter gives each export in a test its own file, so no call can read what an
        // earlier one wrote.
        const QString path = dir.path() + "/export " + QString::number(++exports) + ".txt";
        script->answer(ui::vbOK);
        w->GetGoing(source, true, path, QString());
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Success!")) << source.toStdString();
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("Export was successful. Data was saved to ") + path);
        const QByteArray bytes = read(path);
        EXPECT_TRUE(bytes.endsWith("\r\n")) << source.toStdString();
        // The text ends with a line end, so the split gives one empty piece too many: "a\r\nb\r\n"
        // becomes "a", "b" and "". That piece is dropped next; without the final line end a real
        // row would be lost instead, hence the check above.
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    int exports = 0;
};

TEST_F(MailMergeExportTest, EverySourceWritesItsFieldsAndRows)
{
    frmMailM *w = open();
    // The name contains the separator, so the field is put in quotes. The apostrophe, the tag and
    // the "&amp;" have to come out just as they were entered.
    const QString annName = QStringLiteral("\"O'Brien; <b>&amp; #1\"");
    const QString annAddress = annName + QStringLiteral(";1 Bay Rd;Cove;;;;;;ann@example.com");
    // Eight separators for nine columns: empty fields are still written, so the columns stay in
    // line.
    const QString bobAddress = QStringLiteral("Bob Brown;;;;;;;;");
    const QString cyAddress = QStringLiteral("Cy Coe;;;;;;;;cy@example.com");
    // Expr1 is the first and last name with a space between. Bob has no first name, so his row
    // starts with an empty field and his Expr1 is " Brown", with the space kept.
    const struct
    {
        const char *source;
        QString header;
        // The email sources list only people with an address, so Bob is missing there although he
        // is in the mailout lists.
        QStringList rows;
    } cases[] = {
        {"All Cards", Address, {annAddress, bobAddress, cyAddress}},
        {"One per Family (Mailout)", Address, {annAddress, bobAddress, cyAddress}},
        {"All Students (Mailout)",
         Mailout,
         {QStringLiteral("Ann;Able;Ann Able;") + annAddress, QStringLiteral(";Brown; Brown;") + bobAddress}},
        {"All Employees (Mailout)", Mailout, {QStringLiteral("Cy;Coe;Cy Coe;") + cyAddress}},
        {"All Email Addresses",
         QStringLiteral("Parents Name;Email Address"),
         {annName + QStringLiteral(";ann@example.com"), QStringLiteral("Cy Coe;cy@example.com")}},
        {"All Students (Email)",
         QStringLiteral("Parents Name;Email Address"),
         {annName + QStringLiteral(";ann@example.com")}},
        {"All Employees (Email)",
         QStringLiteral("Parents Name;Email Address"),
         {QStringLiteral("Cy Coe;cy@example.com")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        QStringList lines = exportLines(w, QString::fromLatin1(c.source));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), c.header);
        // Both sides are sorted because the order of rows is not tested here. A missing or doubled
        // row still fails, as the whole lists are compared. The header is taken off first so that
        // it does not get sorted in.
        lines.sort();
        QStringList rows = c.rows;
        rows.sort();
        EXPECT_EQ(lines, rows);
    }
}

TEST_F(MailMergeExportTest, AmountOwingAgainstTheLedger)
{
    frmMailM *w = open();
    // The owing of each student from the ledger, over all programs and per program.
    auto sums = [&](qint32 sid, qint32 program) {
        // Whole numbers, so adding up the entries cannot round; money() makes text of them only at
        // the end.
        qint64 charge = 0, paid = 0, discount = 0, discountGst = 0;
        for (const Entry &e : ledger) {
            // Program 0 takes in the whole ledger and term1 the first pair of bookings. Any other
            // id is treated as the program with the quoted name, so a third program would need its
            // own branch here.
            const bool inProgram =
                program == 0 || (program == term1 ? (e.booking == ann1 || e.booking == bob1)
                                                  : (e.booking == annQ || e.booking == bobQ));
            if (e.sid != sid || !inProgram)
                continue;
            charge += e.charge;
            paid += e.paid;
            discount += e.discount;
            discountGst += e.discountGst;
        }
        // In the order of the last five columns of Owing, which the comparison depends on.
        return QStringList{money(charge), money(paid), money(discount), money(discountGst),
                           money(charge - paid - discount - discountGst)};
    };
    // The names text has to bring 11 fields, the two names and the nine address columns. Columns
    // that follow Owing, such as the program, are added by the caller.
    auto row = [&](qint32 sid, const QString &names, qint32 program) {
        return QString::number(sid) + QLatin1Char(';') + names + QLatin1Char(';') +
               sums(sid, program).join(QLatin1Char(';'));
    };
    const QString annNames = QStringLiteral("Ann;Able;\"O'Brien; <b>&amp; #1\";1 Bay Rd;Cove;;;;;;ann@example.com");
    const QString bobNames = QStringLiteral(";Brown;Bob Brown;;;;;;;;");

    // All programs: Bob's credit is kept; by last name.
    QStringList lines = exportLines(w, mailmerge::AmountOwing);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Owing);
    EXPECT_EQ(lines[1], row(ann, annNames, 0));
    EXPECT_EQ(lines[2], row(bob, bobNames, 0));
    // A fixed amount besides the computed one: both sides of the comparison above could share a
    // mistake in sign or format, and this one cannot.
    EXPECT_TRUE(lines[2].endsWith(";-$31.00")) << lines[2].toStdString();

    // One program: only positive owing; a program named with a quote works.
    lines = exportLines(w, mailmerge::AmountOwing, QStringLiteral("Term 1"));
    // Only the header and Ann: Bob's row drops out once a program is chosen, as his owing there is
    // not above zero.
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], Owing + QStringLiteral(";Program"));
    EXPECT_EQ(lines[1], row(ann, annNames, term1) + QStringLiteral(";Term 1"));
    lines = exportLines(w, mailmerge::AmountOwing, QStringLiteral("Term \"Q\""));
    ASSERT_EQ(lines.size(), 2);
    // A field with quotes is itself quoted and the quotes inside are doubled, so Term "Q" becomes
    // "Term ""Q""".
    EXPECT_EQ(lines[1], row(ann, annNames, termQ) + QStringLiteral(";\"Term \"\"Q\"\"\""));

    // Confirmations: each confirmed or tentative booking of the program, its time.
    lines = exportLines(w, mailmerge::StudentConfirmations, QStringLiteral("Term 1"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Owing + QStringLiteral(";Program;BookingID;ClassID;Day;Time"));
    // The booking and then the class are filled in here before the text is joined to the row, so a
    // percent sign in a name could not be taken for a place marker.
    const QString tail = QStringLiteral(";Term 1;%1;%2;Monday;9:05 AM");
    EXPECT_EQ(lines[1], row(ann, annNames, term1) + tail.arg(ann1).arg(class1));
    // Bob is listed here although the amount owing export for the same program leaves him out:
    // confirmations go by the booking, not by what is owed.
    EXPECT_EQ(lines[2], row(bob, bobNames, term1) + tail.arg(bob1).arg(class1));
}

TEST_F(MailMergeExportTest, RefusalsAndFailuresWriteNothing)
{
    frmMailM *w = open();
    const QString path = dir.path() + "/confirm.txt";
    script->answer(ui::vbOK);
    // The window opens on "(All)", which is not a program, so confirmations are refused before any
    // file is made.
    w->GetGoing(mailmerge::StudentConfirmations, true, path, QString());
    EXPECT_EQ(script->shown().last().title, QStringLiteral("No Program Selected"));
    EXPECT_EQ(script->shown().last().text, QStringLiteral("You must select a program from the list."));
    EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
    EXPECT_FALSE(QFile::exists(path));

    // A folder that cannot be written: the failure, then the export's own message;
    // no file, nothing left beside it.
    const QString locked = dir.path() + "/locked";
    QDir().mkpath(locked);
    // Without the write permission the folder can still be entered and read, but no file can be
    // created in it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Asked after the change, because permissions do not hold back every user; where the folder
    // stays writable its case is skipped.
    const bool writable = QFileInfo(locked).isWritable();
    for (const QString &target : {dir.path() + "/missing/export.txt", locked + "/export.txt"}) {
        if (target.startsWith(locked) && writable)
            continue; // a user who may write anywhere
        // Messages from earlier passes stay in the list, so the two new ones are found at this
        // index and the next.
        const int before = int(script->shown().size());
        script->answer(ui::vbOK).answer(ui::vbOK);
        w->GetGoing(QStringLiteral("All Cards"), true, target, QString());
        ASSERT_EQ(script->shown().size(), before + 2);
        EXPECT_EQ(script->shown()[before].title, QStringLiteral("Oops!"));
        // The file is named, with the system's reason.
        EXPECT_TRUE(script->shown()[before].text.startsWith(
            QStringLiteral("Path/File access error: '%1' could not be written (").arg(target)))
            << script->shown()[before].text.toStdString();
        // The system's reason in the middle differs between platforms, so only the beginning and
        // the end of the message are compared.
        EXPECT_TRUE(script->shown()[before].text.endsWith(QStringLiteral(") (Err#75)")))
            << script->shown()[before].text.toStdString();
        EXPECT_EQ(script->shown()[before + 1].text,
                  QStringLiteral("The export was unsuccessful. Please try again."));
        EXPECT_FALSE(QFile::exists(target));
        // The target itself is already checked; this would also find a temporary file left under
        // another name in the locked folder.
        EXPECT_TRUE(QDir(QFileInfo(target).path()).entryList(QDir::Files).isEmpty());
    }
    // Makes the folder writable again, so that clearing up the test's directory is not hindered.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Neither a folder nor "Statements" writes anything.
    for (const char *item : {"Mailing Lists", "Statements"}) {
        // No answer is queued, because these two items should end without a dialog.
        w->GetGoing(QString::fromLatin1(item), true, path, QString());
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(script->pending(), 0);
}

TEST_F(MailMergeExportTest, TheWindowListsSourcesAndPrograms)
{
    frmMailM *w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export for Mail Merge"));
    const struct
    {
        const char *text, *key;
        int leaves;
    } folders[] = {{"Invoices and Statements", "IS", 1},
                   {"Confirmation", "CF", 1},
                   {"Mailing Lists", "D", 4},
                   {"Email Lists", "E", 3},
                   {"Money Centre and Payments", "MC", 1}};
    // Stops the test on a wrong count, since topLevelItem() gives null for a missing folder and
    // the loop would then use it.
    ASSERT_EQ(w->tree->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        QTreeWidgetItem *f = w->tree->topLevelItem(i);
        EXPECT_EQ(f->text(0), QString::fromLatin1(folders[i].text));
        EXPECT_EQ(ui::Tree::key(f), QString::fromLatin1(folders[i].key));
        EXPECT_EQ(f->childCount(), folders[i].leaves);
        EXPECT_TRUE(f->isExpanded());
        EXPECT_EQ(frmMailM::pictureKey(f), QStringLiteral("folder"));
        for (int j = 0; j < f->childCount(); ++j) {
            // Only the folders carry a key; an empty key marks an entry that can be exported or
            // merged.
            EXPECT_TRUE(ui::Tree::key(f->child(j)).isEmpty());
            EXPECT_EQ(frmMailM::pictureKey(f->child(j)), QStringLiteral("autof"));
        }
    }
    EXPECT_EQ(w->tree->currentItem(), w->tree->topLevelItem(0));
    QStringList programs;
    for (int i = 0; i < w->cboProgram->count(); ++i)
        programs << w->cboProgram->itemText(i);
    // The parentheses keep the commas inside the braces from being taken as further arguments of
    // the macro.
    EXPECT_EQ(programs, (QStringList{"(All)", "Term 1", "Term \"Q\""}));
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("(All)"));
    // A program without a name (a file of another version) is listed as empty text.
    exec(QStringLiteral("UPDATE Programs SET Program = Null WHERE Program = 'Term 1'"));
    w->Load_Program_List();
    // The count matters because itemText() also gives an empty text for an index that does not
    // exist; together the two checks show that the nameless program has an entry.
    EXPECT_EQ(w->cboProgram->count(), 3);
    EXPECT_EQ(w->cboProgram->itemText(1), QString());
    EXPECT_TRUE(script->shown().isEmpty());
    // Puts the name back, so that the rest of the test works with the usual list.
    exec(QStringLiteral("UPDATE Programs SET Program = 'Term 1' WHERE Program Is Null"));
    w->Load_Program_List();
    EXPECT_TRUE(w->lblDetails->text().startsWith(QStringLiteral("Welcome to the Mail Merge Centre.")));
    EXPECT_FALSE(w->fraProgram->isVisibleTo(w));
    ovix::test::saveScreenshot(w, QStringLiteral("frmMailM"));

    // Clicking nodes: the details, the program frame, the buttons.
    const struct
    {
        // A leaf of -1 means the folder itself. The Statements row is the one with Export Data
        // off, and the folder row keeps it on while Create Letters is hidden.
        int folder, leaf;
        const char *starts;
        bool program, data, buttons;
    } clicks[] = {
        {0, 0, "The Statements mail merge", false, false, true},
        {2, 0, "The All Cards export", false, true, true},
        {4, 0, "The Students with Amount Owing export", true, true, true},
        {1, 0, "", true, true, true},
        {3, -1, "Welcome to the Mail Merge Centre.", false, true, false},
    };
    for (const auto &c : clicks) {
        QTreeWidgetItem *f = w->tree->topLevelItem(c.folder);
        w->tree->setCurrentItem(c.leaf < 0 ? f : f->child(c.leaf));
        // Selecting an item from code is not a mouse click, so the handler is called directly.
        w->tree_Click();
        // Every text starts with an empty one, so an empty entry needs its own check that the
        // details are blank.
        if (*c.starts)
            EXPECT_TRUE(w->lblDetails->text().startsWith(QString::fromLatin1(c.starts))) << c.starts;
        else
            EXPECT_TRUE(w->lblDetails->text().isEmpty());
        EXPECT_EQ(w->fraProgram->isVisibleTo(w), c.program) << c.starts;
        EXPECT_EQ(w->cmdData->isEnabled(), c.data) << c.starts;
        EXPECT_EQ(w->cmdLetters->isVisibleTo(w), c.buttons) << c.starts;
    }

    w->tree->setCurrentItem(w->tree->topLevelItem(4)->child(0));
    ovix::test::saveScreenshot(w, QStringLiteral("frmMailM owing"));
    // Create Letters opens the chooser for the source, in the open forms' pattern.
    w->tree->setCurrentItem(w->tree->topLevelItem(2)->child(2));
    w->cmdLetters_Click();
    auto *chooser = qobject_cast<frmLetters *>(ui::Forms::find(QStringLiteral("frmLetters")));
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->letter(), QStringLiteral("All Students (Mailout)"));
    EXPECT_FALSE(chooser->fraDates->isVisibleTo(chooser));
    w->tree->setCurrentItem(w->tree->topLevelItem(0)->child(0));
    w->cmdLetters_Click();
    // The chooser is not looked up again: the second Create Letters has to reuse the open window
    // and now show its dates.
    EXPECT_EQ(chooser->letter(), QStringLiteral("Statements"));
    EXPECT_TRUE(chooser->fraDates->isVisibleTo(chooser));
    ovix::test::saveScreenshot(chooser, QStringLiteral("frmLetters"));

    // Export Data: a bare name gets ".txt".
    w->tree->setCurrentItem(w->tree->topLevelItem(2)->child(3));
    w->tree_Click();
    script->saveFile(dir.path() + "/staff").answer(ui::vbOK);
    w->cmdData_Click();
    // The last dialog is the "Success!" message, so the save dialog is the one before it.
    EXPECT_EQ(script->shown()[script->shown().size() - 2].title, QStringLiteral("Save File To"));
    EXPECT_EQ(script->shown()[script->shown().size() - 2].filter,
              QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"));
    EXPECT_TRUE(read(dir.path() + "/staff.txt").startsWith(Mailout.toUtf8() + "\r\nCy;Coe;"));
}

// While "Success!" waits, Export Data is pressed twice and by Enter and the chooser
// calls back, or the window is closed: one export, and the window closes once it ends.
TEST_F(MailMergeExportTest, AnExportRunsOnceAndAWindowClosedMeanwhileClosesWhenItEnds)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "pressed");
        frmMailM *w = open();
        w->tree->setCurrentItem(w->tree->topLevelItem(2)->child(0)); // All Cards
        const QString path = dir.path() + (close ? "/closed.txt" : "/pressed.txt");
        // Starts as true, so the test also fails if the callback below never runs.
        bool idle = true;
        script->saveFile(path).answer(ui::vbOK, [&](const ui::ShownDialog &) {
            // Looked at while the message is still open, which is part of the run: a single
            // control left enabled makes this true.
            idle = w->cmdData->isEnabled() || w->cmdLetters->isEnabled() || w->tree->isEnabled();
            if (close) {
                // The close comes in the middle of the run and has to wait for its end; the file
                // checked below must still be written in full.
                w->close();
                return;
            }
            w->cmdData->click();
            w->cmdData->click();
            QTest::keyClick(w->cmdData, Qt::Key_Return);
            // Clicks and keys do not reach a disabled button. Calling the handler and the
            // chooser's callback directly goes past that and tests that a second run is refused in
            // the code as well.
            w->cmdData_Click();
            w->CreateTheLetter(QStringLiteral("All Cards"), dir.path() + "/t.dotx");
        });
        w->cmdData->click();
        EXPECT_FALSE(idle) << "the buttons stayed enabled";
        ASSERT_EQ(script->shown().size(), 2); // the save dialog and "Success!"
        EXPECT_EQ(script->shown()[1].title, QStringLiteral("Success!"));
        EXPECT_EQ(script->pending(), 0);
        EXPECT_TRUE(read(path).startsWith(Address.toUtf8() + "\r\n"));
        // The callback asked for a letter during the run; a data file for it here would mean that
        // a second run had started.
        EXPECT_TRUE(QDir(Global::CentreSettings().DataFilesDirectory())
                        .entryList({QStringLiteral("Letters*.txt")})
                        .isEmpty());
        flush();
        // In the closed pass the window is gone by now, so w may only be used again in the other
        // one.
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmMailM")) != nullptr, !close);
        if (!close) {
            EXPECT_TRUE(w->cmdData->isEnabled());
            EXPECT_TRUE(w->tree->isEnabled());
            w->unload();
            flush();
        }
        // The old script is destroyed before the new one is made; a plain assignment would have
        // both alive for a moment. The new one starts with no dialogs shown, which the count of
        // two in the next pass needs.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

} // namespace
