/*
 * Merges Word templates with data files and checks the letters by reading parts out of the
 * finished package. Merging is reached in three ways: through the mail-merge window, which writes
 * its own data file from a named query, through the procedure's registered name, and by a direct
 * call. In each test the desktop catcher is created before the first merge, so that it receives
 * the path of the letters. Message boxes go to a script, which must hold an answer before a merge
 * that is expected to fail.
 */
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "mailmergefixture.h"
#include "platform/office/docxfixture.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "reports/mailmerge/documentmerge.h"
#include "reports/mailmerge/frmmailm.h"
#include "reports/mailmerge/mailmerge.h"
#include "reports/run/frmloadingrpt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Adds access to the mail-merge window and a count of open loading windows, with which the tests
// check that a merge leaves none behind, whether it succeeds or fails.
class DocumentMergeTest : public MailMergeTest
{
protected:
    frmMailM *open()
    {
        auto *w = static_cast<frmMailM *>(ui::LoadWindowByName(QStringLiteral("frmMailM")));
        w->showForm();
        return w;
    }
    static int loadingWindows()
    {
        int n = 0;
        // The cast gives null for a form of another class, so the comparison adds 1 for a loading
        // window and 0 otherwise.
        for (ui::Form *f : ui::Forms::all())
            n += qobject_cast<frmLoadingRpt *>(f) != nullptr;
        return n;
    }
};

TEST_F(DocumentMergeTest, LettersAreMergedFromANewDataFileAndOpened)
{
    frmMailM *w = open();
    const QString tmpl = letterTemplate("letter.dotx");
    OpenedFiles opened;
    w->CreateTheLetter(QStringLiteral("All Students (Mailout)"), tmpl);
    // The same merge again: the second run must make a data file and letters of its own and not
    // reuse the first run's names.
    w->CreateTheLetter(QStringLiteral("All Students (Mailout)"), tmpl);
    EXPECT_EQ(script->shown().size(), 0);
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_EQ(loadingWindows(), 0);

    // Two data files in the data folder, named "Letters", four letter-digit pairs, ".txt".
    const QStringList data =
        QDir(dir.path()).entryList({QStringLiteral("Letters*.txt")}, QDir::Files);
    ASSERT_EQ(data.size(), 2);
    for (const QString &name : data)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Letters([a-z][0-9]){4}\\.txt$"))
                        .match(name)
                        .hasMatch())
            << name.toStdString();
    ASSERT_EQ(opened.given.size(), 2);
    for (const QString &letters : opened.given) {
        const QFileInfo info(letters);
        EXPECT_EQ(info.path(), dir.path());
        // The letters take the data file's base name plus " Letters". Splitting at the word with
        // its leading space skips the "Letters" the name begins with: "Lettersa1b2c3d4
        // Letters.docx" gives "Lettersa1b2c3d4", then ".txt" is added.
        EXPECT_TRUE(data.contains(info.fileName().section(QStringLiteral(" Letters"), 0, 0) + ".txt"))
            << letters.toStdString();
        const QString doc = QString::fromStdString(ovix::test::ReadZipPart(letters, "word/document.xml"));
        EXPECT_EQ(doc.count("<w:sectPr"), 2); // Ann's and Bob's letters
        // The name typed with "; < & #" arrives as typed; the Null first name leaves Expr1 empty.
        EXPECT_TRUE(doc.contains("O'Brien; &lt;b&gt;&amp;amp; #1")) << doc.toStdString();
        // Ann's full name can only come from Expr1, as her Parents Name is the O'Brien text. Bob's
        // comes from Parents Name, since his Expr1 is empty.
        EXPECT_TRUE(doc.contains(">Ann Able<"));
        EXPECT_TRUE(doc.contains(">Bob Brown<"));
        // The template's sample field texts stand in guillemets, so one left over would mean a
        // field that wasn't filled.
        EXPECT_FALSE(doc.contains("«"));
    }
}

TEST_F(DocumentMergeTest, TheProcedureByNameMergesACommaFileAndReportsFailures)
{
    ASSERT_TRUE(ui::IsProcedureRegistered(QStringLiteral("mReports::MergeWithWord")));
    const QString tmpl = letterTemplate("certificate.dotx");
    // The data file sits in a subfolder to show that the letters are written beside it, not in the
    // folder of the template.
    const QString certificates = dir.path() + "/Letters/certs.csv";
    QDir().mkpath(dir.path() + "/Letters");
    QFile f(certificates);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The quoted comma must stay inside one value, and the heading "Parents Name" must match the
    // field Parents_Name, where an underscore replaces the space.
    f.write("Name,Cert,Parents Name,Expr1\r\nAnn,Gold,\"Lee, Jo\",x\r\n");
    // Closing flushes the buffered text to disk; until then the merge could find the file empty.
    f.close();
    OpenedFiles opened;
    ui::CallProcedure(QStringLiteral("mReports::MergeWithWord"), {tmpl, certificates});
    ASSERT_EQ(opened.given, QStringList{dir.path() + "/Letters/certs Letters.docx"});
    EXPECT_NE(ovix::test::ReadZipPart(opened.given.first(), "word/document.xml").find(">Lee, Jo<"),
              std::string::npos);

    // Failures: a missing template, a binary one, a missing data file. The box, the
    // pointer back, the loading window gone, nothing opened, no letters written.
    const QString binary = dir.path() + "/old.dot";
    QFile b(binary);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(100, '\0'));
    b.close();
    // Each case spoils one of the two inputs and keeps the other usable, so the message can be
    // tied to that input.
    const struct
    {
        QString templatePath, dataFile, text;
    } cases[] = {
        {dir.path() + "/none.dotx", certificates, QStringLiteral(" (Error #53)")},
        {binary, certificates, QStringLiteral("binary .doc")},
        {tmpl, dir.path() + "/none.txt", QStringLiteral(" (Error #53)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The answer is queued first because the box is raised inside the merge call.
        script->answer(ui::vbOK);
        mReports::MergeWithWord(c.templatePath, c.dataFile);
        // The script keeps boxes from earlier cases too, so the newest is the one to check.
        EXPECT_EQ(script->shown().last().title,
                  QStringLiteral("Oops! Problem when Merging with the Word Processor"));
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_TRUE(script->shown().last().text.contains(c.text))
            << script->shown().last().text.toStdString();
        EXPECT_FALSE(ui::Hourglass::isShown());
        EXPECT_EQ(loadingWindows(), 0);
    }
    // The one path is from the successful merge above; the failed ones added nothing.
    EXPECT_EQ(opened.given.size(), 1);
    EXPECT_EQ(QDir(dir.path() + "/Letters").entryList(QDir::Files).size(), 2); // certs.csv and its letters
    EXPECT_TRUE(QFile::exists(certificates));
}

// A macro-enabled template gives macro-enabled letters, named and typed so, which the
// word processor opens.
TEST_F(DocumentMergeTest, AMacroEnabledTemplateGivesMacroEnabledLetters)
{
    const QString tmpl = dir.path() + "/certificate.dotm";
    ASSERT_TRUE(ovix::test::WriteWordPackage(
        tmpl,
        R"(<w:p><w:fldSimple w:instr=" MERGEFIELD Name "><w:r><w:t>«Name»</w:t></w:r></w:fldSimple></w:p><w:sectPr/>)",
        true, {}, {}, true));
    const QString certificates = dir.write(QStringLiteral("certs.csv"), "Name\r\nAnn\r\n");
    OpenedFiles opened;
    mReports::MergeWithWord(tmpl, certificates);
    ASSERT_EQ(opened.given, QStringList{dir.path() + "/certs Letters.docm"});
    // The content type is checked besides the .docm name, because Word expects the two to agree
    // and refuses a file where they don't.
    const std::string types = ovix::test::ReadZipPart(opened.given.first(), "[Content_Types].xml");
    EXPECT_NE(types.find("application/vnd.ms-word.document.macroEnabled.main+xml"), std::string::npos);
    EXPECT_TRUE(script->shown().isEmpty());
}

} // namespace
