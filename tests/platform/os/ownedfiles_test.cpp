// The files a running copy of the program makes carry it: a copy deletes what copies no
// longer running left in a folder, and never what a running copy still has there.
#include "platform/os/ownedfiles.h"
#include "support/restore.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Another copy of the program, in a child process: it makes a page, a part file and a
// print's folder in the folder under its own mark, tells their names, and then ends at
// once (as a crash ends it: nothing deleted) or lives until it is killed. Killed when the
// test ends, whatever it did.
class ChildCopy
{
public:
    ChildCopy(const QString &folder, bool endAtOnce)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const QString page =
                os::ownedFileName(folder, QStringLiteral("temp"), QStringLiteral(".htm"));
            QFile pageFile(page);
            pageFile.open(QIODevice::WriteOnly);
            pageFile.write("<html></html>");
            pageFile.close();
            QTemporaryFile part(
                os::ownedFileTemplate(folder, QStringLiteral(".part"), QStringLiteral(".htm")));
            part.setAutoRemove(false);
            part.open();
            QTemporaryDir print(os::ownedFileTemplate(folder, QStringLiteral("ovixian-print"), {}));
            print.setAutoRemove(false);
            QFile piece(print.filePath(QStringLiteral("part0.pdf")));
            piece.open(QIODevice::WriteOnly);
            piece.close();
            const QByteArray names = QFile::encodeName(page + QLatin1Char('\n') + part.fileName() +
                                                       QLatin1Char('\n') + print.path());
            [[maybe_unused]] const ssize_t written =
                ::write(fds[1], names.constData(), names.size());
            ::close(fds[1]);
            if (endAtOnce)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        QByteArray names;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            names.append(buffer, n);
        ::close(fds[0]);
        files = QFile::decodeName(names).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (endAtOnce)
            end();
    }
    ~ChildCopy() { end(); }
    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    QStringList files;

private:
    pid_t m_pid = -1;
};

QStringList existing(const QStringList &files)
{
    QStringList out;
    for (const QString &f : files)
        if (QFileInfo::exists(f))
            out << QFileInfo(f).fileName();
    return out;
}

QStringList names(const QStringList &files)
{
    QStringList out;
    for (const QString &f : files)
        out << QFileInfo(f).fileName();
    return out;
}

// Two copies running in one folder (two workstations on the share, or two processes of
// one machine) and one that ended without deleting its files: each start deletes the
// ended copy's files and mark, never the running one's, nor files of no copy.
TEST(OwnedFiles, ACopyDeletesWhatEndedCopiesLeftAndNothingARunningCopyHas)
{
    ovix::test::TempDir dir;
    // Files that belong to no copy: the user's, and pages of before marks.
    const QStringList others = {dir.write(QStringLiteral("temp.htm"), "a"),
                                dir.write(QStringLiteral("tempk3b0x9q2.htm"), "b"),
                                dir.write(QStringLiteral("notes-abc123-1.htm"), "c"),
                                dir.write(QStringLiteral(".part-Ab12Cd.htm"), "d")};
    // The children first: a child made after this process marked the folder would share
    // its mark.
    ChildCopy ended(dir.path(), true);
    ASSERT_EQ(ended.files.size(), 3);
    EXPECT_EQ(existing(ended.files), names(ended.files)) << "a copy killed leaves its files";
    const QRegularExpression page(QStringLiteral("^temp-[a-z0-9]{6}-([a-z][0-9]){4}\\.htm$"));
    const QRegularExpression part(QStringLiteral("^\\.part-[a-z0-9]{6}-\\w{6}\\.htm$"));
    EXPECT_TRUE(page.match(names(ended.files)[0]).hasMatch()) << qPrintable(ended.files[0]);
    EXPECT_TRUE(part.match(names(ended.files)[1]).hasMatch()) << qPrintable(ended.files[1]);

    // The next copy's first file in the folder: the ended copy's go.
    ChildCopy running(dir.path(), false);
    ASSERT_EQ(running.files.size(), 3);
    EXPECT_EQ(existing(ended.files), QStringList());
    EXPECT_EQ(existing(running.files), names(running.files));
    EXPECT_EQ(existing(others), names(others));

    // Another copy beside it: the running copy's stay.
    const QString mine =
        os::ownedFileName(dir.path(), QStringLiteral("temp"), QStringLiteral(".htm"));
    EXPECT_TRUE(page.match(QFileInfo(mine).fileName()).hasMatch()) << qPrintable(mine);
    QFile mineFile(mine);
    ASSERT_TRUE(mineFile.open(QIODevice::WriteOnly));
    mineFile.close();
    EXPECT_EQ(existing(running.files), names(running.files));
    EXPECT_EQ(existing(others), names(others));
    const auto marks = [&dir] {
        return QDir(dir.path())
            .entryList({QStringLiteral(".ovixian-*.run")}, QDir::Files | QDir::Hidden);
    };
    EXPECT_EQ(marks().size(), 2) << "the running copy's and this one's";

    // Looked at again while both run: nothing goes.
    os::removeFilesOfEndedCopies(dir.path());
    EXPECT_EQ(existing(running.files), names(running.files));
    EXPECT_TRUE(QFileInfo::exists(mine));

    // The other copy killed: its files go at the next look, this one's stay.
    running.end();
    os::removeFilesOfEndedCopies(dir.path());
    EXPECT_EQ(existing(running.files), QStringList());
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_EQ(marks().size(), 1);

    // This copy's end takes its own and its mark; the others stay.
    os::removeOwnFiles();
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_EQ(marks(), QStringList());
    EXPECT_EQ(existing(others), names(others));
}

// The backup window's clean-up of pages: only a name the program gave a page of a copy
// that has ended goes. A user's own files whose names begin alike stay, and so do the
// pages of a copy running and of one that starts while the clean-up runs.
TEST(OwnedFiles, TheCleanUpTakesOnlyPagesTheProgramNamedForAnEndedCopy)
{
    ovix::test::TempDir dir;
    const QStringList users = {
        dir.write(QStringLiteral("temp-notes.htm"), "a"),
        dir.write(QStringLiteral("Temperature log.htm"), "b"),
        dir.write(QStringLiteral("temp.htm"), "c"),
        dir.write(QStringLiteral("temp-q2m4a1z7.htm"), "d"),  // no mark
        dir.write(QStringLiteral("temp-abc123-notes.htm"), "e"), // a mark, not the rest
        dir.write(QStringLiteral("temp-backup-report.htm"), "h"),
        dir.write(QStringLiteral("TEMP-ZZ99ZZ-A1B2C3D4.HTM"), "f")};
    // A page whose copy's mark is gone, and one of a copy killed (its mark held by nobody).
    const QString orphan = dir.write(QStringLiteral("temp-zz99zz-a1b2c3d4.htm"), "g");
    ChildCopy running(dir.path(), false);
    ChildCopy ended(dir.path(), true);
    ASSERT_EQ(ended.files.size(), 3);
    ASSERT_EQ(running.files.size(), 3);

    std::unique_ptr<ChildCopy> starting;
    ovix::test::Restore restore;
    restore.undo([] { os::setCleanUpHook({}); });
    os::setCleanUpHook([&] { starting = std::make_unique<ChildCopy>(dir.path(), false); });
    EXPECT_EQ(os::removeFilesNoCopyHas(dir.path(), QStringLiteral("temp*.htm")), QString());
    ASSERT_TRUE(starting);
    ASSERT_EQ(starting->files.size(), 3);

    EXPECT_EQ(existing(users), names(users));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_EQ(existing(ended.files), QStringList());
    EXPECT_EQ(existing(running.files), names(running.files));
    EXPECT_EQ(existing(starting->files), names(starting->files));
}

// A file let go aside is deleted on the remover's thread: by the time the wait returns,
// every file given so far is gone, a read-only one and a name of blanks and "#" too; one
// another holder still has, or one the holder never had, stays.
TEST(OwnedFiles, FilesLetGoAsideAreGoneOnceTheWaitReturns)
{
    ovix::test::TempDir dir;
    QObject viewer, mail;
    const QString shared = dir.write(QStringLiteral("temp-shared.htm"), "a");
    const QString own = dir.write(QStringLiteral("temp own #1.htm"), "b");
    const QString readOnly = dir.write(QStringLiteral("temp-read-only.htm"), "c");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    const QString notHeld = dir.write(QStringLiteral("temp-not-held.htm"), "d");
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << dir.write(QStringLiteral("part-%1.htm").arg(i), QByteArray(4096 * i, 'x'));
    for (const QString &file : {shared, own, readOnly})
        os::holdFile(file, &viewer);
    os::holdFile(shared, &mail);

    for (const QString &file : {shared, own, readOnly, notHeld})
        EXPECT_TRUE(os::letGoFile(file, &viewer, true)) << file.toStdString();
    for (const QString &file : std::as_const(many))
        os::removeFileAside(file);
    os::removeFileAside(dir.file(QStringLiteral("never-there.htm")));
    os::waitForFilesRemovedAside();
    EXPECT_EQ(existing({shared, own, readOnly, notHeld}), names({shared, notHeld}));
    EXPECT_EQ(existing(many), QStringList());

    EXPECT_TRUE(os::letGoFile(shared, &mail, true));
    os::waitForFilesRemovedAside();
    EXPECT_FALSE(QFileInfo::exists(shared));
}

} // namespace
