// Files written whole: what a replacement keeps of the file it replaces, what a failure leaves.
// (What a power cut leaves is the power-cut model's: tests/powercut.)
#include "platform/os/wholefile.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    const struct
    {
        const char *way;
        std::function<bool(const QString &path, os::AtTheName)> write;
        QByteArray bytes;
    } ways[] = {
        {"written", [](const QString &p, os::AtTheName at) {
             return os::writeWholeFile(p, "written", nullptr, at);
         }, "written"},
        {"copied", [&](const QString &p, os::AtTheName at) {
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
