#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/vb/error.h"
#include "support/filelocks.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

ovix::test::TempDir *openDir = nullptr;

QString openFile()
{
    return openDir ? openDir->file(QStringLiteral("data/swim.mdb")) : QString();
}

// The data file of this test is the open one while it lives.
class OpenDataFile
{
public:
    explicit OpenDataFile(ovix::test::TempDir &dir)
    {
        openDir = &dir;
        m_saved = os::setOpenDataFileProbe(&openFile);
    }
    ~OpenDataFile()
    {
        os::setOpenDataFileProbe(m_saved);
        openDir = nullptr;
    }

private:
    os::OpenDataFileProbe m_saved = nullptr;
};

} // namespace

// The data file and its journals are known by device and inode, whatever the name: a link,
// a hard link, a folder reached through a link; a journal not there yet by its name in the
// data file's folder. Files that only look alike are not.
TEST(DataFileGuard, KnowsTheDataFileAndItsJournalsByAnyName)
{
    ovix::test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("data")));
    ASSERT_TRUE(QDir().mkpath(dir.file("other")));
    const QString data = dir.write("data/swim.mdb", "data");
    dir.write("data/swim.mdb-journal", "journal");
    dir.write("data/other.mdb", "data");
    ASSERT_TRUE(QFile::copy(data, dir.file("other/swim.mdb")));
    ASSERT_TRUE(QFile::link(data, dir.file("link.mdb")));
    ASSERT_TRUE(QFile::link(dir.file("data"), dir.file("alias")));
    ASSERT_TRUE(QFile::link(dir.file("data/swim.mdb-wal"), dir.file("dangling")));
    ASSERT_EQ(::link(QFile::encodeName(data).constData(),
                     QFile::encodeName(dir.file("hard.mdb")).constData()),
              0);

    const struct
    {
        const char *path;
        bool named;
    } cases[] = {
        {"data/swim.mdb", true},
        {"link.mdb", true},
        {"hard.mdb", true},
        {"alias/swim.mdb", true},
        {"data/../data/swim.mdb", true},
        {"data/swim.mdb-journal", true},
        {"alias/swim.mdb-journal", true},
        {"data/swim.mdb-wal", true},   // not there
        {"alias/swim.mdb-shm", true},  // not there
        {"dangling", true},            // a link to a journal not there
        {"data/other.mdb", false},
        {"other/swim.mdb", false},     // a copy
        {"other/swim.mdb-journal", false},
        {"data/swim.mdb-old", false},
        {"data/new.mdb", false},
        {"data", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(os::namesDataFile(dir.file(QString::fromLatin1(c.path)), data), c.named);
    }
    EXPECT_FALSE(os::namesDataFile(QString(), data));
    EXPECT_FALSE(os::namesDataFile(data, QString()));
}

// The open data file is refused with its message, and the check that a PDF can be written
// there never opens it: the lock the program holds on it stays, as another process sees.
TEST(DataFileGuard, RefusesTheOpenDataFileWithoutOpeningIt)
{
    ovix::test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("data")));
    const QString data = dir.write("data/swim.mdb", "data");
    const QString other = dir.write("data/other.pdf", "pdf");
    ASSERT_TRUE(QFile::link(data, dir.file("link.mdb")));

    EXPECT_FALSE(os::isOpenDataFile(data)); // none open
    OpenDataFile open(dir);
    EXPECT_EQ(os::openDataFile(), data);

    // A lock of the process, as SQLite takes it in a transaction.
    const ovix::test::HeldWriteLock lock(data);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(ovix::test::LockedForAnotherProcess(data));

    for (const QString &path : {data, dir.file("link.mdb"), data + "-journal"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(os::isOpenDataFile(path));
        EXPECT_FALSE(os::Folders::canWriteFile(path));
        EXPECT_TRUE(ovix::test::LockedForAnotherProcess(data));
        // The guard, the seam's name and the seam's address refuse it alike.
        const std::function<void()> refusals[] = {
            [&] { os::refuseOpenDataFile(path); },
            [&] { os::checkedPath(path); },
            [&] { os::checkedUrl(QUrl::fromLocalFile(path)); },
        };
        for (const auto &refuse : refusals) {
            try {
                refuse();
                ADD_FAILURE() << "not refused";
            } catch (const vb::Error &e) {
                EXPECT_EQ(e.number(), 70);
                EXPECT_EQ(e.description(), "The file at " + path +
                                               " is the data file in use. Please choose another "
                                               "file.");
            }
        }
        EXPECT_TRUE(os::isOpenDataFileUrl(QUrl::fromLocalFile(path)));
    }
    EXPECT_FALSE(os::isOpenDataFile(other));
    EXPECT_TRUE(os::Folders::canWriteFile(other));
    EXPECT_NO_THROW(os::refuseOpenDataFile(other));
    EXPECT_EQ(os::checkedPath(other), other);
    // Another file's address, and an address that is no file, pass as they are.
    for (const QUrl &address :
         {QUrl::fromLocalFile(other), QUrl(QStringLiteral("https://swim.example/"))}) {
        EXPECT_EQ(os::checkedUrl(address), address);
        EXPECT_FALSE(os::isOpenDataFileUrl(address));
    }
    EXPECT_FALSE(QFileInfo::exists(data + "-journal"));
}

// A local file's address names its path on this machine whatever its host, as the web
// engine reads it: the data file's address with a host is refused as its path is.
TEST(DataFileGuard, ALocalAddressNamesItsPathWhateverItsHost)
{
    ovix::test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("data")));
    const QString data = dir.write("data/swim.mdb", "data");
    const QString other = dir.write("data/other.htm", "page");
    OpenDataFile open(dir);

    for (const char *host : {"", "localhost", "LOCALHOST", "127.0.0.1", "swim.example"}) {
        SCOPED_TRACE(host);
        QUrl address = QUrl::fromLocalFile(data);
        address.setHost(QString::fromLatin1(host));
        EXPECT_EQ(os::localPathOf(address), data);
        EXPECT_TRUE(os::isOpenDataFileUrl(address));
        try {
            os::checkedUrl(address);
            ADD_FAILURE() << "not refused";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 70);
            EXPECT_EQ(e.description(), os::openDataFileRefusal(data));
        }
        address = QUrl::fromLocalFile(other);
        address.setHost(QString::fromLatin1(host));
        EXPECT_EQ(os::localPathOf(address), other);
        EXPECT_EQ(os::checkedUrl(address), address);
    }
    EXPECT_EQ(os::localPathOf(QUrl(QStringLiteral("file://localhost/a%20b/c"))), "/a b/c");
    EXPECT_EQ(os::localPathOf(QUrl(QStringLiteral("https://swim.example/a"))), QString());
}
