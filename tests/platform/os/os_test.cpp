#include "platform/os/capslock.h"
#include "platform/os/folders.h"
#include "platform/os/language.h"
#include "platform/os/memory.h"
#include "platform/os/settings.h"
#include "platform/vb/error.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// Points an environment variable elsewhere for one test and puts it back.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    ovix::test::TempDir dir;
};

} // namespace

TEST_F(SettingsTest, ValuesReadBackAsWrittenWithoutTrailingSpaces)
{
    using os::Settings;
    Settings::save("Ovix", "Ovix", "WindowPos", "WindowLeft", 1200);
    Settings::save("Ovix", "Ovix", "WindowPos", "WindowTop", "  15  ");
    Settings::save("Microsoft", "Internet Explorer", "PageSetup", "footer", "   ");
    Settings::save("Ovix", "Ovix", "Other/Section", "Key=with;odd chars", "a/b\\c");

    EXPECT_EQ(Settings::get("Ovix", "Ovix", "WindowPos", "WindowLeft").toString(), "1200");
    EXPECT_EQ(Settings::get("Ovix", "Ovix", "WindowPos", "WindowTop").toString(), "  15");
    EXPECT_EQ(
        Settings::get("Microsoft", "Internet Explorer", "PageSetup", "footer", " ").toString(), "");
    EXPECT_EQ(Settings::get("Ovix", "Ovix", "Other/Section", "Key=with;odd chars").toString(),
              "a/b\\c");
    EXPECT_EQ(Settings::number("Ovix", "Ovix", "WindowPos", "WindowLeft", -1), 1200);
    EXPECT_EQ(Settings::number("Ovix", "Ovix", "WindowPos", "WindowTop", -1), 15);
}

TEST_F(SettingsTest, MissingOrUnreadableValuesGiveTheDefault)
{
    using os::Settings;
    Settings::save("Ovix", "Ovix", "WindowPos", "WindowWidth", "wide");
    EXPECT_EQ(Settings::get("Ovix", "Ovix", "WindowPos", "Nothing", "def").toString(), "def");
    EXPECT_EQ(Settings::get("Ovix", "Nope", "WindowPos", "WindowWidth", 7).toInt(), 7);
    EXPECT_FALSE(Settings::get("Ovix", "Ovix", "WindowPos", "Nothing").isValid());
    EXPECT_EQ(Settings::number("Ovix", "Ovix", "WindowPos", "WindowWidth", 42), 42);
    EXPECT_EQ(Settings::number("Ovix", "Ovix", "WindowPos", "Missing", 3), 3);
    // Companies and applications do not share values.
    Settings::save("Ovix", "Other", "WindowPos", "WindowWidth", "9");
    EXPECT_EQ(Settings::get("Ovix", "Ovix", "WindowPos", "WindowWidth").toString(), "wide");
}

// A random name of four letter-digit pairs that passes over a name a file holds.
TEST(Folders, FreeRandomNameIsNotAFileThere)
{
    ovix::test::TempDir dir;
    QRandomGenerator first(7);
    const QString taken = os::Folders::freeRandomName(dir.file("Letters"), ".txt", &first);
    EXPECT_TRUE(QRegularExpression("^Letters([a-z][0-9]){4}\\.txt$")
                    .match(QFileInfo(taken).fileName())
                    .hasMatch())
        << taken.toStdString();
    QFile(taken).open(QIODevice::WriteOnly);
    QRandomGenerator same(7);
    const QString next = os::Folders::freeRandomName(dir.file("Letters"), ".txt", &same);
    EXPECT_NE(next, taken);
    EXPECT_FALSE(QFileInfo::exists(next));
}

TEST(Folders, AppDataFolderComesFromOvixianHomeAndIsCreated)
{
    ovix::test::TempDir dir;
    const QString home = dir.file("nested/home");
    EnvGuard guard("OVIXIAN_HOME", home.toUtf8());
    const QString folder = os::Folders::appData();
    EXPECT_EQ(folder, QDir::cleanPath(home) + "/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(Folders, AppDataFolderDefaultsToTheXdgDataFolder)
{
    ovix::test::TempDir dir;
    EnvGuard home("OVIXIAN_HOME", QByteArray());
    EnvGuard xdg("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_EQ(os::Folders::appData(), QDir::cleanPath(dir.path()) + "/Ovixian/");
    EXPECT_TRUE(QFileInfo(dir.file("Ovixian")).isDir());
}

TEST(Folders, AppDataFolderThatCannotBeCreatedRaisesAnError)
{
    ovix::test::TempDir dir;
    const QString file = dir.write("plain-file", "x");
    EnvGuard guard("OVIXIAN_HOME", (file + "/below").toUtf8());
    try {
        os::Folders::appData();
        FAIL() << "no error raised";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 75);
    }
}

// A folder is made with its parents, or the system tells why it is not there and why it cannot
// be made.
TEST(Folders, AFolderIsMadeOrTheSystemsReasonGiven)
{
    ovix::test::TempDir dir;
    const QString file = dir.write("plain-file", "x");
    const struct
    {
        const char *what;
        QString folder;
        const char *missing;
        bool made;
        const char *why;
    } cases[] = {
        {"there", dir.path(), "", true, ""},
        {"not there, nor its parent", dir.file("a/b"), "No such file or directory", true, ""},
        {"a file at its name", file, "Not a directory", false, "Not a directory"},
        {"a file for its parent", file + "/below", "Not a directory", false, "Not a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(os::Folders::whyMissing(c.folder), QString::fromUtf8(c.missing));
        QString why;
        EXPECT_EQ(os::Folders::make(c.folder, &why), c.made);
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.made);
        EXPECT_EQ(os::Folders::whyMissing(c.folder).isEmpty(), c.made);
    }
}

TEST(Folders, ProgramAndTempFoldersHaveNoTrailingSlash)
{
    EXPECT_TRUE(QFileInfo(os::Folders::program()).isDir());
    EXPECT_FALSE(os::Folders::program().endsWith('/'));
    EXPECT_TRUE(QFileInfo(os::Folders::temp()).isDir());
    EXPECT_FALSE(os::Folders::temp().endsWith('/'));
}

TEST(Folders, TheDocumentsFolderSetStandsInForTheDesktopsAndIsMade)
{
    ovix::test::TempDir dir;
    const QString docs = dir.file("my docs/");
    const QString before = os::Folders::setDocuments(docs);
    EXPECT_EQ(os::Folders::documents(), QDir::cleanPath(docs));
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_EQ(os::Folders::setDocuments(before), docs);
}

TEST(Folders, SupportFilesAreFoundWhateverTheCaseOfTheirNames)
{
    ovix::test::TempDir dir;
    dir.write("detailsdeclaration.txt", "lower");
    dir.write("BarLogo.bmp", "mixed");
    dir.write("Both.txt", "upper");
    dir.write("both.txt", "lower");
    QDir().mkpath(dir.file("Folder.TXT"));
    const QString root = dir.path();
    const struct
    {
        QString folder;
        const char *name;
        QString found;
    } cases[] = {
        {root, "DetailsDeclaration.txt", root + "/detailsdeclaration.txt"},
        {root + "/", "barlogo.bmp", root + "/BarLogo.bmp"},
        {root, "both.txt", root + "/both.txt"},     // its own case first
        {root, "BOTH.TXT", root + "/Both.txt"},     // else the first in name order
        {root, "folder.txt", root + "/folder.txt"}, // a folder is no file
        {root + "/", "New.txt", root + "/New.txt"}, // none: the name as given
        {root + "/missing", "a.txt", root + "/missing/a.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os::Folders::file(c.folder, QString::fromLatin1(c.name)), c.found) << c.name;
}

// Whether a file can be written there, found without changing anything: an existing
// file keeps its bytes, a new one is not left behind.
TEST(Folders, CanWriteFileLeavesEverythingAsItWas)
{
    ovix::test::TempDir dir;
    const QString existing = dir.write("kept.pdf", "%PDF-1.4 kept");
    const QString blocked = dir.write("afile", "x");
    const struct
    {
        const char *what;
        QString path;
        bool writable;
    } cases[] = {
        {"an existing file", existing, true},
        {"a new file", dir.file("new.pdf"), true},
        {"a folder", dir.path(), false},
        {"in a missing folder", dir.file("missing/new.pdf"), false},
        {"in a folder that is a file", blocked + "/new.pdf", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(os::Folders::canWriteFile(c.path), c.writable);
    }
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "%PDF-1.4 kept");
    EXPECT_FALSE(QFileInfo::exists(dir.file("new.pdf")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing")));
}

TEST(Language, LocalesMapToWindowsLanguageIds)
{
    const struct
    {
        QLocale locale;
        int id;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::Australia), 3081},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1033},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 2057},
        {QLocale(QLocale::English, QLocale::NewZealand), 5129},
        {QLocale(QLocale::French, QLocale::Canada), 3084},
        {QLocale(QLocale::German, QLocale::Germany), 1031},
        {QLocale(QLocale::English, QLocale::Jamaica), 1033}, // language known, territory not
        {QLocale(QLocale::French, QLocale::Senegal), 1036},
        {QLocale(QLocale::Zulu, QLocale::SouthAfrica), 1033}, // language not in the table
        {QLocale::c(), 1033},
    };
    for (const auto &c : cases)
        EXPECT_EQ(os::Language::idFor(c.locale), c.id) << c.locale.name().toStdString();
}

TEST(System, CapsLockIsOffWithoutADisplayServer)
{
    EnvGuard guard("DISPLAY", QByteArray());
    EXPECT_FALSE(os::isCapsLockOn());
}

namespace {

// The page faults of 8 MB taken, written and freed on this thread.
long faultsOfABlock()
{
    constexpr size_t Bytes = 8 * 1024 * 1024;
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    char *volatile block = static_cast<char *>(std::malloc(Bytes));
    std::memset(block, 1, Bytes);
    std::free(block);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}

} // namespace

// A block of a few megabytes freed and taken again (a page's record set, a part of the
// viewer's) comes back from the program's own heap: not handed back to the system and
// taken anew a 4 KB page fault at a time.
TEST(System, AFreedBlockIsTakenAgainWithoutPageFaults)
{
    os::KeepFreedMemory();
    faultsOfABlock(); // the heap grows to hold it
    // Taken anew from the system, the block would cost 2,048 faults.
    EXPECT_LT(faultsOfABlock(), 64);
}

// Memory freed on a thread of its own (the web engine's, a PDF join's) goes back to the
// system while that is asked: kept, 48 MB freed at the end of a thread's heap stayed with
// the program for good, out of malloc_trim's reach. Afterwards freed memory is kept again.
TEST(System, MemoryFreedOnAThreadGoesBackWhileAsked)
{
    os::KeepFreedMemory();
    const auto residentMB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0.0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        return 0.0;
    };
    {
        const double before = residentMB();
        const os::GiveFreedMemoryBack back;
        const os::GiveFreedMemoryBack nested;
        std::thread([] {
            std::vector<char *> blocks;
            for (int i = 0; i < 12; ++i) {
                blocks.push_back(static_cast<char *>(std::malloc(4 * 1024 * 1024)));
                std::memset(blocks.back(), 1, 4 * 1024 * 1024);
            }
            for (char *block : blocks)
                std::free(block);
        }).join();
        EXPECT_LT(residentMB() - before, 8.0);
    }
    // Kept again: a block freed and taken again costs no page faults.
    faultsOfABlock();
    EXPECT_LT(faultsOfABlock(), 64);
}
