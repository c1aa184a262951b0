#include "core/centresettings.h"
#include "core/declaration.h"
#include "core/textdecode.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(DecodeText, Utf8WhenValidElseTheOldCodePage)
{
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x80\x93 \xe2\x82\xac", QStringLiteral("café – €")},
        // cp1252: curly quotes, e acute, en dash, euro sign, ellipsis.
        {"\x93" "caf\xe9\x94 \x96 \x80\x85", QStringLiteral("“café” – €…")},
        {"\xfc", QStringLiteral("ü")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::DecodeText(c.bytes), c.text) << c.bytes.toHex().constData();
}

class Declaration : public ::testing::Test
{
protected:
    void SetUp() override { Global::CentreSettings().setDataFilesDirectory(dir.path()); }
    void TearDown() override { Global::CentreSettings().setDataFilesDirectory({}); }
    QByteArray stored() const
    {
        QFile f(dir.file("DetailsDeclaration.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void store(const QByteArray &bytes)
    {
        QFile f(dir.file("DetailsDeclaration.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ovix::test::TempDir dir;
};

TEST_F(Declaration, AMissingFileReadsEmptyAndIsCreatedEmpty)
{
    EXPECT_EQ(Module2::LoadDeclarationText(), QString());
    EXPECT_EQ(stored(), QByteArray());
}

TEST_F(Declaration, RoundTripsKeepTheTextAsTyped)
{
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"", " "}, // an empty declaration is one blank
        // every line break written as CR LF
        {"I agree.\r\nSigned below.\nAnd here", "I agree.\r\nSigned below.\r\nAnd here"},
        {QStringLiteral("Parent’s “consent” – €5 <b>&"),
         QStringLiteral("Parent’s “consent” – €5 <b>&").toUtf8()},
        {QStringLiteral("日本語 ✓"), QStringLiteral("日本語 ✓").toUtf8()},
    };
    ui::DialogScript script; // no box expected
    for (const auto &c : cases) {
        EXPECT_TRUE(Module2::SaveDeclarationText(c.text));
        EXPECT_EQ(stored(), c.bytes) << qPrintable(c.text);
        EXPECT_EQ(Module2::LoadDeclarationText(), QString::fromUtf8(c.bytes));
    }
    EXPECT_TRUE(script.shown().isEmpty());
}

TEST_F(Declaration, AFileInTheOldCodePageReadsCorrectly)
{
    store("I \x93" "agree\x94 \x96 caf\xe9");
    EXPECT_EQ(Module2::LoadDeclarationText(), QStringLiteral("I “agree” – café"));
}

TEST_F(Declaration, AFailedSaveIsReportedAndGivesFalse)
{
    Global::CentreSettings().setDataFilesDirectory(dir.file("gone"));
    ui::DialogScript script;
    script.answer(ui::vbOK);
    EXPECT_FALSE(Module2::SaveDeclarationText(QStringLiteral("text")));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Save Error");
    EXPECT_EQ(script.shown()[0].icon, ui::vbExclamation);
    // The folder is named, with the system's reason.
    EXPECT_EQ(script.shown()[0].text,
              QStringLiteral("An error occurred when saving the declaraton to file.\r\nErr#76 - "
                             "Path not found: there is no folder '%1' (No such file or "
                             "directory).")
                  .arg(dir.file("gone")));
    EXPECT_EQ(Module2::LoadDeclarationText(), QString()); // and reading it fails quietly
}

// A declaration the disk has no room for is told as that, naming the file, not as a refusal;
// the text saved before stays.
TEST_F(Declaration, ASaveTheDiskHasNoRoomForIsToldByTheFilesNameAndKeepsTheOldText)
{
    store("I agree.");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    {
        ovix::test::FileSizeLimit full(16);
        EXPECT_FALSE(Module2::SaveDeclarationText(QString(100, QLatin1Char('x'))));
    }
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text,
              QStringLiteral("An error occurred when saving the declaraton to file.\r\nErr#75 - "
                             "Path/File access error: '%1' could not be written (File too large).")
                  .arg(dir.file("DetailsDeclaration.txt")));
    EXPECT_EQ(stored(), QByteArray("I agree."));
}

} // namespace
