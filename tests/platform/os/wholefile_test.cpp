// Files written whole: what a replacement keeps of the file it replaces, what a failure leaves.
// (What a power cut leaves is the power-cut model's: tests/powercut.)
#include "platform/os/wholefile.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct Way
{
    const char *way;
    std::function<bool(const QString &path, os::AtTheName)> write;
    QByteArray bytes;
};

// Each way of writing a file whole; "copied" copies the file at `source`, which holds "copied".
std::vector<Way> waysOfWriting(const QString &source)
{
    return {
        {"written", [](const QString &p, os::AtTheName at) {
             return os::writeWholeFile(p, "written", nullptr, at);
         }, "written"},
        {"copied", [source](const QString &p, os::AtTheName at) {
             return os::copyWholeFile(source, p, nullptr, at);
         }, "copied"},
        {"placed", [](const QString &p, os::AtTheName at) {
             if (at == os::AtTheName::Keep)
                 return os::writeWholeFile(p, "placed", nullptr, at);
             const QString partial = os::partialNameFor(p);
             QFile file(partial);
             return file.open(QIODevice::WriteOnly) && file.write("placed") == 6 &&
                    (file.close(), os::placeWholeFile(partial, p));
         }, "placed"},
    };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each way of writing a file whole replaces the file there with the new content and keeps its
// permissions (a shared file stays writable to the office's users), or with Keep leaves a file
// there as it is; nothing else is left in the folder.
TEST(WholeFile, ReplacesWithTheOldPermissionsOrKeepsAndLeavesNothingBeside)
{
    ovix::test::TempDir dir;
    const QString source = dir.file(QStringLiteral("source"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("copied");
    }
    const std::vector<Way> ways = waysOfWriting(source);
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        const QString folder = dir.file(QString::fromLatin1(way.way));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/shared.txt");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the old text, longer than the new");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        EXPECT_TRUE(way.write(path, os::AtTheName::Keep));
        EXPECT_EQ(read(path), "the old text, longer than the new");
        EXPECT_TRUE(way.write(path, os::AtTheName::Replace));
        EXPECT_EQ(read(path), way.bytes);
        EXPECT_EQ(modeOf(path), mode_t(0664));
        const QString fresh = folder + QStringLiteral("/fresh.txt");
        EXPECT_TRUE(way.write(fresh, os::AtTheName::Keep));
        EXPECT_EQ(read(fresh), way.bytes);
        // No partial copy beside them (this copy's mark file is hidden).
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  (QStringList{QStringLiteral("fresh.txt"), QStringLiteral("shared.txt")}));
    }
}

// A name that is a symbolic link (a file kept in a shared folder and linked) is written through
// to the link's target, which every way replaces whole in its own folder: the link stays a link,
// and nothing is left beside either. A name as long as the file system takes is written too.
TEST(WholeFile, WritesThroughALinkToItsTargetAndTakesTheLongestName)
{
    ovix::test::TempDir dir;
    const QString source = dir.file(QStringLiteral("source"));
    writeFile(source, "copied");
    for (const Way &way : waysOfWriting(source)) {
        SCOPED_TRACE(way.way);
        const QString shared = dir.file(QStringLiteral("shared-") + QLatin1String(way.way));
        const QString mine = dir.file(QStringLiteral("mine-") + QLatin1String(way.way));
        QDir().mkpath(shared);
        QDir().mkpath(mine);
        const QString target = shared + QStringLiteral("/Language.ini");
        writeFile(target, "the old text");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0664), 0);
        // Linked by a relative path, through a second link.
        const QString first = mine + QStringLiteral("/Language.ini");
        const QString second = mine + QStringLiteral("/Current.ini");
        ASSERT_TRUE(QFile::link(QStringLiteral("../shared-") + QLatin1String(way.way) +
                                    QStringLiteral("/Language.ini"),
                                first));
        ASSERT_TRUE(QFile::link(QStringLiteral("Language.ini"), second));

        EXPECT_TRUE(way.write(second, os::AtTheName::Replace));
        EXPECT_TRUE(QFileInfo(first).isSymLink());
        EXPECT_TRUE(QFileInfo(second).isSymLink());
        EXPECT_EQ(read(target), way.bytes);
        EXPECT_EQ(modeOf(target), mode_t(0664));
        EXPECT_EQ(QDir(shared).entryList(QDir::Files), QStringList{QStringLiteral("Language.ini")});
        EXPECT_EQ(QDir(mine).entryList(QDir::Files),
                  (QStringList{QStringLiteral("Current.ini"), QStringLiteral("Language.ini")}));

        // 255 bytes, the most a name takes; two-byte letters at the cut.
        const QString longName =
            mine + QLatin1Char('/') + QString(249, QLatin1Char('n')) + QStringLiteral("\u00e9\u00e9.x");
        ASSERT_EQ(QFile::encodeName(QFileInfo(longName).fileName()).size(), 256 - 1);
        EXPECT_TRUE(way.write(longName, os::AtTheName::Replace));
        EXPECT_EQ(read(longName), way.bytes);
        EXPECT_TRUE(QFile::remove(longName));
    }
}

// A disk that takes only the first part of a file (a disk that fills, a size limit): the
// writer is told why and the file at the name stays as it was, nothing left beside it. Qt's
// own commit of a QSaveFile would put the cut file at the name and call it whole.
TEST(WholeFile, ADiskThatTakesOnlyPartOfTheFileFailsTheWriteAndKeepsTheOld)
{
    ovix::test::TempDir dir;
    const QByteArray big(4096, 'n');
    const struct
    {
        const char *way;
        std::function<bool(const QString &path, QString *why)> write;
    } ways[] = {
        {"written",
         [&](const QString &p, QString *why) { return os::writeWholeFile(p, big, why); }},
        {"saved",
         [&](const QString &p, QString *why) {
             QSaveFile file(p);
             return file.open(QIODevice::WriteOnly) && file.write(big) == big.size() &&
                    os::commitWhole(file, why);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        const QString folder = dir.file(QString::fromLatin1(way.way));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/out.csv");
        writeFile(path, "old");
        QString why;
        bool written = true;
        {
            const ovix::test::FileSizeLimit disk(1000);
            written = way.write(path, &why);
        }
        EXPECT_FALSE(written);
        // The system's reason, also where the disk took part of a write.
        EXPECT_EQ(why, QStringLiteral("File too large"));
        EXPECT_EQ(read(path), "old");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
        // With room again the same write goes through whole.
        EXPECT_TRUE(way.write(path, &why)) << why.toStdString();
        EXPECT_EQ(read(path), big);
    }
}
