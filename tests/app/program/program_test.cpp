// The program's own executable on a data file of the template, a report page shown in
// parts: SIGTERM and SIGHUP end it as its close box does, leaving nothing; a copy killed
// outright leaves its files, and the next start deletes them.
#include "datafile/templatedatafile.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Long enough for a start of the program and its web engine on a loaded machine.
constexpr int StartMs = 90000;

// The program started on the test's folders; killed when the test ends while it runs.
class Program
{
public:
    Program(const ovix::test::TempDir &dir, const QString &page)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OVIXIAN_HOME"), dir.file(QStringLiteral("home")));
        env.insert(QStringLiteral("TMPDIR"), dir.file(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        if (page.isEmpty())
            env.remove(QStringLiteral("OVIXIAN_TEST_PAGE"));
        else
            env.insert(QStringLiteral("OVIXIAN_TEST_PAGE"), page);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(OVIX_PROGRAM_PATH), {});
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(StartMs);
        }
    }
    bool started() { return m_process.waitForStarted(StartMs); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    // Whether it ended by itself with code 0.
    bool endedWell()
    {
        return m_process.waitForFinished(StartMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tmp")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        // A file set up, signed in without a password, remembered to open at start.
        const QString dataFile = ovix::test::OpenTemplateDataFile(data());
        ovix::test::Exec(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Swim School', "
                                        "RequireLogonAtStart = 0"));
        ovix::test::CloseTemplateDataFile();
        dir.write(QStringLiteral("home/DataPath.txt"),
                  (data() + QStringLiteral("\r\n") + QFileInfo(dataFile).fileName() +
                   QStringLiteral("\r\nN\r\n"))
                      .toUtf8());
        // Rows enough to show in parts.
        QByteArray html = "<html><head><title>Rows</title></head><body><table>\r\n";
        for (int i = 0; i < 6000; ++i)
            html +=
                "<tr><td>" + QByteArray::number(i) + "</td><td>Swimmer</td><td>Class</td></tr>\r\n";
        html += "</table></body></html>\r\n";
        file = dataFile;
        page = dir.write(QStringLiteral("rows.htm"), html);
    }
    QString data() const { return dir.file(QStringLiteral("data")); }
    // What a copy of the program has made: pages and their parts in the data folder,
    // warm-up pages in the temporary folder, and the marks of both.
    QStringList made() const
    {
        const auto filters = QDir::Files | QDir::Hidden;
        QStringList out;
        for (const QString &name :
             QDir(data()).entryList({QStringLiteral("temp*.htm"), QStringLiteral(".part-*"),
                                     QStringLiteral(".ovixian-*")},
                                    filters))
            out << QStringLiteral("data/") + name;
        for (const QString &name :
             QDir(dir.file(QStringLiteral("tmp")))
                 .entryList({QStringLiteral("ovixian-*"), QStringLiteral(".ovixian-*")}, filters))
            out << QStringLiteral("tmp/") + name;
        return out;
    }
    // Whether a page, a part of it and a warm-up page are all there.
    bool pageShown() const
    {
        const QStringList files = made();
        const auto has = [&files](const QString &start) {
            return std::any_of(files.cbegin(), files.cend(),
                               [&start](const QString &f) { return f.startsWith(start); });
        };
        return has(QStringLiteral("data/temp-")) && has(QStringLiteral("data/.part-")) &&
               has(QStringLiteral("tmp/ovixian-"));
    }

    // The in-use marks of the file's computers: "0" once a copy has left by its way out.
    QStringList inUse() const
    {
        QStringList out;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT InUse FROM Computers", -1, &st, nullptr) ==
                SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    out << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    ovix::test::TempDir dir;
    QString file;
    QString page;
};

TEST_F(ProgramTest, ASignalEndsItCleanlyAndAStartDeletesWhatAKilledCopyLeft)
{
    // SIGTERM and SIGHUP: the program ends by itself and leaves nothing.
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        Program program(dir, page);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pageShown() || !program.running(); }, StartMs))
            << qPrintable(made().join(QLatin1Char(' ')));
        ASSERT_TRUE(program.running());
        EXPECT_EQ(inUse(), QStringList{QStringLiteral("1")});
        program.signal(number);
        EXPECT_TRUE(program.endedWell());
        EXPECT_EQ(made(), QStringList());
        EXPECT_EQ(inUse(), QStringList{QStringLiteral("0")}) << "the main window's way out";
    }

    // Killed outright, it leaves its page, parts and warm-up page.
    QStringList left;
    {
        Program killed(dir, page);
        ASSERT_TRUE(killed.started());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pageShown() || !killed.running(); }, StartMs));
        killed.signal(SIGKILL);
        EXPECT_FALSE(killed.endedWell());
        left = made();
        ASSERT_TRUE(pageShown()) << qPrintable(left.join(QLatin1Char(' ')));
    }
    // The next start deletes them (its own warm-up page shows it is up), and ends clean.
    Program next(dir, QString());
    ASSERT_TRUE(next.started());
    const auto leftover = [&] {
        QStringList still;
        for (const QString &f : made())
            if (left.contains(f))
                still << f;
        return still;
    };
    const auto ownWarmUp = [&] {
        for (const QString &f : made())
            if (f.startsWith(QStringLiteral("tmp/ovixian-")) && !left.contains(f))
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownWarmUp() || !next.running(); }, StartMs));
    EXPECT_EQ(leftover(), QStringList());
    next.signal(SIGTERM);
    EXPECT_TRUE(next.endedWell());
    EXPECT_EQ(made(), QStringList());
}

} // namespace
