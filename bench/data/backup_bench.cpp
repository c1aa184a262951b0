// A backup of the big data file (as it is, and grown to 2.9 GB) while two other
// workstations save every 100 ms, each on a connection of its own with the usual busy
// wait: how long the backup takes, how many saves went through, how long the longest one
// waited, and how many were refused. "Backup/stepped" is the backup as the program makes
// it; "Backup/one_step" is SQLite's backup in one step, which holds the file for the whole
// copy (as the program did before).
#include "benchdata.h"

#include "platform/jet/backup.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Copies of the big file that the workstations write to: as it is, and grown to about
// 2.9 GB by a table of blobs (the largest centres' files are of that size).
struct Fixture
{
    QTemporaryDir dir;

    QString file(int grown)
    {
        const QString name = grown ? QStringLiteral("grown.mdb") : QStringLiteral("default.mdb");
        const QString path = dir.filePath(name);
        if (QFile::exists(path))
            return path;
        benchdata::CopyOfBigFile(dir.path(), name);
        if (grown) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_exec(db,
                         "CREATE TABLE Ballast (Body BLOB); BEGIN; "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2600) INSERT INTO Ballast SELECT randomblob(1000000) FROM n; "
                         "COMMIT",
                         nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
        return path;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}
// A workstation that saves a row every 100 ms until it is stopped.
class Workstation
{
public:
    Workstation(const QString &path, int number)
    {
        m_thread = std::thread([this, path, number] {
            jet::Connection db(jet::connectionStringFor(path));
            db.open();
            const QString save =
                QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('bench%1', '0')")
                    .arg(number);
            while (!m_stop) {
                const Clock::time_point start = Clock::now();
                try {
                    db.execute(save);
                    ++saves;
                } catch (const jet::Error &) {
                    ++refused;
                }
                const double waited = msSince(start);
                longestMs = std::max(longestMs.load(), waited);
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
            }
        });
    }
    ~Workstation() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<int> saves = 0;
    std::atomic<int> refused = 0;
    std::atomic<double> longestMs = 0;

private:
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Backs up the big file with `backup` while two workstations save.
void runBackup(benchmark::State &state,
               const std::function<void(const QString &source, const QString &target)> &backup)
{
    const QString source = fixture().file(int(state.range(0)));
    const QString target = fixture().dir.filePath(QStringLiteral("ibackup.mdb"));
    for (auto _ : state) {
        Workstation first(source, 1);
        Workstation second(source, 2);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Clock::time_point start = Clock::now();
        try {
            backup(source, target);
        } catch (const jet::Error &e) {
            state.SkipWithError(qPrintable(e.description()));
        }
        state.counters["backup_s"] = msSince(start) / 1000;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        first.stop();
        second.stop();
        state.counters["saves"] = first.saves + second.saves;
        state.counters["refused"] = first.refused + second.refused;
        state.counters["longest_save_ms"] =
            std::max(first.longestMs.load(), second.longestMs.load());
    }
    state.counters["file_mb"] = double(QFileInfo(source).size()) / (1 << 20);
}

// Both backups: of the big file as it is and grown, once each, in real time.
void backupArgs(benchmark::internal::Benchmark *b)
{
    b->ArgName("grown")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

void Backup_stepped(benchmark::State &state)
{
    int restarts = 0;
    runBackup(state, [&](const QString &source, const QString &target) {
        jet::Connection db(jet::connectionStringFor(source));
        db.open();
        jet::detail::CopySteps steps;
        steps.between = [&](int soFar) { restarts = soFar; };
        jet::detail::backupDatabase(db.openHandle(), target, {}, steps);
    });
    state.counters["restarts"] = restarts;
}
BENCHMARK(Backup_stepped)->Name("Backup/stepped")->Apply(backupArgs);

void Backup_oneStep(benchmark::State &state)
{
    runBackup(state, [](const QString &source, const QString &target) {
        QFile::remove(target);
        sqlite3 *from = nullptr;
        sqlite3 *to = nullptr;
        sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_busy_timeout(from, jet::busyTimeout());
        sqlite3_open(QFile::encodeName(target).constData(), &to);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        int rc = SQLITE_BUSY;
        while (backup && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED))
            rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        sqlite3_close_v2(to);
        sqlite3_close_v2(from);
        if (rc != SQLITE_DONE)
            throw jet::Error(jet::err::Unspecified, QString::fromUtf8(sqlite3_errstr(rc)));
    });
}
BENCHMARK(Backup_oneStep)->Name("Backup/one_step")->Apply(backupArgs);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
