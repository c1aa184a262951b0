// The gate below every open of the process: while a connection has a data file open,
// nothing else of the process opens the file or its journals, by any name, through any of
// the C library's ways of opening; everything else opens as before.
#include "fixture.h"

#include "platform/jet/filegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace jet;

namespace {

QByteArray nameOf(const QString &file)
{
    return QFile::encodeName(file);
}

// The data file (school.mdb) in a folder of its own, reached also through a link to it, a
// hard link in another folder and a link to its folder.
class FileGateTest : public test::DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        db.close();
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("data"))));
        ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("elsewhere"))));
        ASSERT_TRUE(QFile::rename(path, dir.file(QStringLiteral("data/school.mdb"))));
        path = dir.file(QStringLiteral("data/school.mdb"));
        ASSERT_TRUE(QFile::link(path, dir.file(QStringLiteral("link.mdb"))));
        ASSERT_TRUE(
            QFile::link(dir.file(QStringLiteral("data")), dir.file(QStringLiteral("alias"))));
        ASSERT_EQ(::link(nameOf(path).constData(),
                         nameOf(dir.file(QStringLiteral("elsewhere/hard.mdb"))).constData()),
                  0);
        db.open(test::connectionString(path));
    }
};

// The ways of the C library to open a file by its name: 0 when it opened (and was closed
// again), -1 when refused.
struct Way
{
    const char *what;
    std::function<int(const QByteArray &name)> open;
};

int closed(int fd)
{
    return fd < 0 ? -1 : ::close(fd);
}

int closed(FILE *f)
{
    return f ? std::fclose(f) : -1;
}

const Way ways[] = {
    {"open", [](const QByteArray &n) { return closed(::open(n.constData(), O_RDONLY)); }},
    {"open to write", [](const QByteArray &n) { return closed(::open(n.constData(), O_RDWR)); }},
    {"openat",
     [](const QByteArray &n) { return closed(::openat(AT_FDCWD, n.constData(), O_RDONLY)); }},
    {"fopen", [](const QByteArray &n) { return closed(std::fopen(n.constData(), "rb")); }},
    {"freopen",
     [](const QByteArray &n) { return closed(std::freopen(n.constData(), "rb", std::tmpfile())); }},
};

} // namespace

// The data file and its journals are refused by every way and every name while a
// connection has it open, with EACCES and no descriptor made; a journal not there yet is
// refused to a creating open by its name, and not made. SQLite itself still writes. Other
// files open as before, and once the last connection is closed the file opens again.
TEST_F(FileGateTest, RefusesTheOpenDataFileAndItsJournalsByAnyNameAndWay)
{
    const QString journal = path + QStringLiteral("-journal");
    for (const char *n : {"data/school.mdb", "link.mdb", "elsewhere/hard.mdb", "alias/school.mdb",
                          "data/../alias/school.mdb"})
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(n) + ": " + way.what);
            errno = 0;
            EXPECT_EQ(way.open(nameOf(dir.file(QString::fromLatin1(n)))), -1);
            EXPECT_EQ(errno, EACCES);
        }

    // The journal before it is there: created by its name, through the folder's link and
    // from the folder's descriptor; the file itself from the folder's descriptor too.
    ASSERT_FALSE(QFileInfo::exists(journal));
    const int folder = ::open(nameOf(dir.file(QStringLiteral("data"))).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::function<int()> creating[] = {
        [&] { return closed(::open(nameOf(journal).constData(), O_RDWR | O_CREAT, 0644)); },
        [&] {
            return closed(::creat(
                nameOf(dir.file(QStringLiteral("alias/school.mdb-journal"))).constData(), 0644));
        },
        [&] { return closed(std::fopen(nameOf(journal).constData(), "w")); },
        [&] { return closed(::openat(folder, "school.mdb-wal", O_WRONLY | O_CREAT, 0644)); },
        [&] { return closed(::openat(folder, "school.mdb", O_RDONLY)); },
    };
    for (size_t i = 0; i < std::size(creating); ++i) {
        SCOPED_TRACE(i);
        errno = 0;
        EXPECT_EQ(creating[i](), -1);
        EXPECT_EQ(errno, EACCES);
    }
    ::close(folder);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // An open that makes nothing of a journal not there fails as it would.
    errno = 0;
    EXPECT_EQ(::open(nameOf(journal).constData(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    // SQLite makes its journal and writes past the gate.
    db.beginTrans();
    db.execute(QStringLiteral("UPDATE Students SET Age = 9 WHERE StudentID = 1"));
    ASSERT_TRUE(QFileInfo::exists(journal));
    ASSERT_TRUE(QFile::link(journal, dir.file(QStringLiteral("journal-link"))));
    ASSERT_EQ(::link(nameOf(journal).constData(),
                     nameOf(dir.file(QStringLiteral("elsewhere/journal"))).constData()),
              0);
    for (const char *n : {"data/school.mdb-journal", "journal-link", "elsewhere/journal"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ways[0].open(nameOf(dir.file(QString::fromLatin1(n)))), -1);
    }
    QFile::remove(dir.file(QStringLiteral("elsewhere/journal")));
    db.commitTrans();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Age FROM Students WHERE StudentID = 1")).toInt(), 9);
    // The commit empties the journal and leaves it there: refused all the same.
    ASSERT_TRUE(QFileInfo::exists(journal));
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        errno = 0;
        EXPECT_EQ(way.open(nameOf(journal)), -1);
        EXPECT_EQ(errno, EACCES);
    }

    // Other files, and names beside the data file's that are no journal of it.
    for (const char *n : {"other.txt", "data/school.mdb-old", "data/other.mdb-journal"}) {
        const QByteArray file = nameOf(dir.write(QString::fromLatin1(n), "other"));
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(n) + ": " + way.what);
            EXPECT_EQ(way.open(file), 0);
        }
    }

    // A second connection keeps the file refused while the first closes; the last one's
    // close opens it to all.
    Connection second;
    openSecond(second);
    db.close();
    EXPECT_EQ(ways[0].open(nameOf(path)), -1);
    second.close();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        EXPECT_EQ(way.open(nameOf(path)), 0);
        EXPECT_EQ(way.open(nameOf(dir.file(QStringLiteral("link.mdb")))), 0);
    }
}
