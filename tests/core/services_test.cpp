/*
 * Checks the small services that the rest of the program leans on: path text, ini look-ups,
 * translated words, registry-style settings, keyboard focus and printer choice. The language tests
 * go through two layers: Translate finds or installs Language.ini in the application data folder,
 * then looks up the user's section, while ReadIniValue reads a named file directly. Tests that
 * touch files work in a TempDir of their own, and the environment variable or settings path must
 * point there before the first call that uses it. Wherever a look-up finds nothing, the expected
 * answer is a fallback value, not an error.
 */
#include "core/globalpaths.h"
#include "core/imodini.h"
#include "core/imodlanguage.h"
#include "core/imodprint.h"
#include "core/imodvista.h"
#include "core/modregistryapis.h"
#include "envguard.h"
#include "platform/os/language.h"
#include "platform/ui/printers.h"
#include "platform/vb/error.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>

using ovix::test::TempDir;

TEST(GlobalPaths, StripTrailingSlashAndParentFolder)
{
    // A lone "/" becomes empty: the root gets no exception, so a caller that appends "/name" to
    // the result still gets a path from the root.
    EXPECT_EQ(Global::StripTrailingSlash("/data/swim/"), "/data/swim");
    EXPECT_EQ(Global::StripTrailingSlash("/data/swim"), "/data/swim");
    EXPECT_EQ(Global::StripTrailingSlash(""), "");
    EXPECT_EQ(Global::StripTrailingSlash("/"), "");

    // The parent is whatever stands before the last slash, judged from the text alone.
    // "/data/centre/" therefore gives "/data/centre", because its last slash is the final
    // character, and "swim.mdb", with no slash, gives empty text rather than ".".
    const struct
    {
        const char *path;
        const char *parent;
    } cases[] = {
        {"/data/swim.mdb", "/data"},
        {"/data/centre/", "/data/centre"},
        {"/swim.mdb", ""},
        {"//server/share/f.mdb", "//server/share"},
        {"swim.mdb", ""},
        {"", ""},
        {"a b/c.d/e.mdb", "a b/c.d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Global::GetParentFolder(c.path), c.parent) << c.path;
}

// GoogleTest builds a new fixture for each test, so a file written by one test is not there for
// the next.
class IniTest : public ::testing::Test
{
protected:
    QString write(const char *text) { return dir.write("test.ini", text); }
    TempDir dir;
};

TEST_F(IniTest, ReadsTheFirstMatchingEntryOfTheSection)
{
    // Line ends are mixed on purpose: the CR of a CRLF must not end up in a value, while the two
    // spaces before it must. The first line belongs to no section, so it must not answer for a
    // section that does not exist, such as 9999.
    const QString ini = write("Postcode=outside any section\n"
                              "[1033]\n"
                              "Postcode=Zip Code\n"
                              "[3081]\r\n"
                              "Mobile =with a space\r\n"
                              "postcode=Post Code  \r\n"
                              "Postcode=second\r\n"
                              "Centre=Cen[tre\r\n"
                              "Cheque=after the bracket line\r\n"
                              "[Other]\n"
                              "Cheque=other\n");
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"3081", "Postcode", "Post Code  "}, // the first line, as written
        {"3081", "POSTCODE", "Post Code  "},
        {"1033", "Postcode", "Zip Code"},
        {"other", "cheque", "other"},
        {"3081", "Mobile", ""}, // a space before "=" is no match
        {"3081", "Centre", ""}, // a line holding "[" is no entry
        {"3081", "Cheque", ""}, // ... and ends the section
        {"3081", "Missing", ""},
        {"9999", "Postcode", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imodINI::ReadIniValue(ini, c.section, c.key), c.value) << c.section << c.key;
}

TEST_F(IniTest, MissingFileGivesNothingAndIsNotCreated)
{
    // file() is used here only to form a path. A missing file answers with the same empty text as
    // a missing key, so a caller cannot tell the two apart from the result.
    const QString missing = dir.file("Language.ini");
    EXPECT_EQ(imodINI::ReadIniValue(missing, "3081", "DateFormat"), "");
    EXPECT_FALSE(QFile::exists(missing));
}

class AppDataTest : public ::testing::Test
{
protected:
    // Must stay declared before home, whose initializer calls dir.path(): members are built in the
    // order of declaration and destroyed in reverse.
    TempDir dir;
    EnvGuard home{"OVIXIAN_HOME", (dir.path() + "/home").toUtf8()};
};

TEST_F(AppDataTest, AppDataFolderIsCreatedAndEndsInASlash)
{
    EXPECT_EQ(imodVista::GetWindowsVersion(), 8);
    // Nothing has made the home folder at this point, so its existence afterwards is the work of
    // this call.
    const QString folder = imodVista::GetAppDataFolder();
    EXPECT_EQ(folder, dir.path() + "/home/");
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(AppDataTest, LanguageFileIsInstalledWithADateFormat)
{
    const QString id = imodLanguage::GetUserLanguageId();
    EXPECT_EQ(id, os::Language::userLanguageId());
    // The locale text is the decimal id written as four lower-case hex digits: 3081 gives "0c09"
    // and 1033 gives "0409".
    EXPECT_EQ(imodLanguage::GetLocaleText(imodLanguage::LOCALE_ILANGUAGE),
              QString::number(id.toInt(), 16).rightJustified(4, '0'));
    EXPECT_EQ(imodLanguage::GetLocaleText(9999), "");

    // Whatever the user's language, the shipped file has its date pattern.
    const QString format = imodLanguage::Translate("DateFormat");
    // Translate hands back the key itself when it has no entry, so a result that differs from the
    // key shows that one was found.
    EXPECT_NE(format, "DateFormat");
    EXPECT_TRUE(QFile::exists(dir.path() + "/home/Language.ini"));
    const QString file = imodLanguage::LanguageFile();
    EXPECT_EQ(imodINI::ReadIniValue(file, "3081", "DateFormat"), "dd/mm/yyyy");
    EXPECT_EQ(imodINI::ReadIniValue(file, "1033", "DateFormat"), "mm/dd/yyyy");
    EXPECT_EQ(imodLanguage::Translate("Postcode"), "Postcode");
}

TEST_F(AppDataTest, TranslateReadsTheUsersSectionOfAnExistingFile)
{
    const QString id = imodLanguage::GetUserLanguageId();
    // Written before the first Translate of this test, so the look-up meets an existing file and
    // installs nothing over it. The lower-case "centre" still answers to "Centre", but "Mobile "
    // with its space does not answer to "Mobile".
    dir.write("home/Language.ini", ("[" + id +
                                    "]\nPostcode=Zip Code\ncentre=Center\n"
                                    "Mobile =Cell\n")
                                       .toUtf8());
    EXPECT_EQ(imodLanguage::Translate("Postcode"), "Zip Code");
    EXPECT_EQ(imodLanguage::Translate("Centre"), "Center");
    EXPECT_EQ(imodLanguage::Translate("Mobile"), "Mobile");
    EXPECT_EQ(imodLanguage::Translate("DateFormat"), "DateFormat"); // a file of the user's own
}

// A language file that is there but cannot be read (a folder at its name) is told by its
// name and the system's reason, by the look-up and by the plain reader alike.
TEST_F(AppDataTest, ALanguageFileThatCannotBeReadIsToldByItsNameAndReason)
{
    const QString file = dir.file("home/Language.ini");
    // mkpath makes a folder of the last part too, so Language.ini exists and yet cannot be opened
    // as a file.
    ASSERT_TRUE(QDir().mkpath(file));
    const std::function<void()> readers[] = {
        [] { imodLanguage::Translate("Postcode"); },
        [&] { imodINI::ReadIniValue(file, "3081", "DateFormat"); },
    };
    for (const auto &read : readers) {
        try {
            read();
            // ADD_FAILURE records the failure without leaving the test, so the second reader is
            // still tried when the first one does not throw.
            ADD_FAILURE() << "read";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Path/File access error: '%1' could not be read (file to "
                                     "open is a directory)")
                          .arg(file));
        }
    }
}

// The language file is read once and again whenever it changes: a user's edit between two
// reports (of the same size, its modification time put back), and a new file or folder.
TEST_F(AppDataTest, TranslateFollowsTheLanguageFileAsItChanges)
{
    const QByteArray section = "[" + imodLanguage::GetUserLanguageId().toUtf8() + "]\n";
    const QString file = dir.write("home/Language.ini", section + "Postcode=Zip Code\n");
    EXPECT_EQ(imodLanguage::Translate("Postcode"), "Zip Code");
    // Kept from the first version and put back after each edit. With "Zip Code" and "Zip Cods"
    // both eight characters long, neither size nor modification time gives the first edit away.
    const QDateTime written = QFileInfo(file).lastModified();
    const struct
    {
        const char *lines;
        const char *postcode;
    } edits[] = {
        {"Postcode=Zip Cods\n", "Zip Cods"},                  // the same size
        {"Postcode=Post Code\nCentre=Center\n", "Post Code"}, // longer
        {"Centre=Center\n", "Postcode"},                      // the entry gone
    };
    for (const auto &e : edits) {
        dir.write("home/Language.ini", section + e.lines);
        QFile f(file);
        // setFileTime needs an open file, and ReadWrite keeps the contents just written, where
        // WriteOnly would empty them.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(imodLanguage::Translate("Postcode"), e.postcode) << e.lines;
        // Asked again with the file unchanged, so that an answer remembered from the first look-up
        // is checked as well as a fresh one.
        EXPECT_EQ(imodLanguage::Translate("Postcode"), e.postcode) << e.lines;
    }

    // Another application data folder has its own file.
    EnvGuard other{"OVIXIAN_HOME", (dir.path() + "/other").toUtf8()};
    // The inner guard takes over from the fixture's home until the test ends, so the same key must
    // now be answered from a different folder.
    dir.write("other/Language.ini", section + "Postcode=ZIP\n");
    EXPECT_EQ(imodLanguage::Translate("Postcode"), "ZIP");
    // A file removed is installed again from the program's own.
    ASSERT_TRUE(QFile::remove(dir.file("other/Language.ini")));
    // "ZIP" must not outlive the file it came from; the key comes back as its own translation.
    EXPECT_EQ(imodLanguage::Translate("Postcode"), "Postcode");
    EXPECT_TRUE(QFile::exists(dir.file("other/Language.ini")));
}

TEST(Registry, ValuesReadBackWithoutTrailingSpaces)
{
    TempDir dir;
    // The path is a process-wide setting that affects only QSettings objects created after it is
    // set, so it has to come before the first save.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    using namespace modRegistryAPIs;
    SaveRegValue("HKCU", "Ovix", "Ovix", "WindowPos", "WindowLeft", 1200);
    SaveRegValue("HKCU", "Microsoft", "Internet Explorer", "PageSetup", "footer", "   ");
    SaveRegValue("HKCU", "Microsoft", "Internet Explorer", "PageSetup", "header", "&w  ");
    EXPECT_EQ(GetRegValue("HKCU", "Ovix", "Ovix", "WindowPos", "WindowLeft", 0).toString(), "1200");
    // The default is a space and the expected result is empty, which shows that the stored value,
    // trimmed to nothing, was used instead of the default.
    EXPECT_EQ(GetRegValue("HKCU", "Microsoft", "Internet Explorer", "PageSetup", "footer", " "),
              "");
    EXPECT_EQ(GetRegValue("HKCU", "Microsoft", "Internet Explorer", "PageSetup", "header", ""),
              "&w");
    // This name was not saved above, so the default comes back.
    EXPECT_EQ(
        GetRegValue("HKCU", "Microsoft", "Internet Explorer", "Main", "Print_Background", "no"),
        "no");
    // The same value reached by its full path: the company, program and section names follow
    // "Software" in that order. The write by path below is read back by names, which checks the
    // mapping in the other direction.
    EXPECT_EQ(QueryRegValue(HKEY_CURRENT_USER, "Software\\Ovix\\Ovix\\WindowPos", "WindowLeft", 0)
                  .toString(),
              "1200");
    EXPECT_EQ(SetRegString(HKEY_CURRENT_USER, "Software\\Ovix\\Ovix\\WindowPos", "WindowTop", "15"),
              0);
    EXPECT_EQ(GetRegValue("HKCU", "Ovix", "Ovix", "WindowPos", "WindowTop", 0).toString(), "15");
    // The null is joined on as a QChar because a plain C string literal would already end there.
    EXPECT_EQ(TrimAtNull(QString("abc") + QChar(0) + "def"), "abc");
    EXPECT_EQ(TrimAtNull("abc"), "abc");
}

// A store that cannot be written is no success: the result says so and nothing is
// there to read back.
TEST(Registry, AWriteThatCannotBeStoredGivesItsFailure)
{
    TempDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    // The company's folder cannot be made where a file of that name stands.
    dir.write("Blocked", "not a folder");
    using namespace modRegistryAPIs;
    EXPECT_EQ(SetRegString(HKEY_CURRENT_USER, "Software\\Blocked\\Ovix\\WindowPos", "WindowTop", "15"),
              5);
    EXPECT_EQ(GetRegValue("HKCU", "Blocked", "Ovix", "WindowPos", "WindowTop", "none"), "none");
    // A company name with nothing in its way succeeds in the same store, so the earlier failure
    // neither lasts nor spreads to other names.
    EXPECT_EQ(SetRegString(HKEY_CURRENT_USER, "Software\\Open\\Ovix\\WindowPos", "WindowTop", "15"),
              0);
}

TEST(Vista, SafeSetFocusReportsInsteadOfFailing)
{
    QWidget window;
    auto *box = new QLineEdit(&window);
    EXPECT_EQ(imodVista::SafeSetFocus(box), 5); // its window is hidden
    EXPECT_EQ(imodVista::SafeSetFocus(nullptr), 5);
    window.show();
    EXPECT_EQ(imodVista::SafeSetFocus(box), 0);
    // The window stays visible from here on, so this refusal can come only from the disabled box
    // and not from the hidden window tested first.
    box->setEnabled(false);
    EXPECT_EQ(imodVista::SafeSetFocus(box), 5);
}

TEST(Print, UnknownPrinterNamesChangeNothing)
{
    const QString before = ui::Printers::currentName();
    imodPrint::SetPrinterByName("No Such Printer");
    EXPECT_EQ(ui::Printers::currentName(), before);
    const QString defaultName = imodPrint::GetDefaultPrinterName();
    // The default printer's name is reported only if it is among the listed printers, and is empty
    // otherwise. Both branches are needed because the outcome depends on the printers of the
    // machine running the test.
    if (ui::Printers::names().contains(ui::Printers::defaultName()))
        EXPECT_EQ(defaultName, ui::Printers::defaultName());
    else
        EXPECT_EQ(defaultName, "");
}
