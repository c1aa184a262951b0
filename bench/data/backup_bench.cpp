// A backup of the big data file while two other workstations save every 100 ms, each on a
// connection of its own with the usual busy wait: how long the backup takes, how many
// saves went through, how long the longest one waited, and how many were refused.
// "Backup/stepped" is the backup as the program makes it; "Backup/whole" copies in one
// step from the start, holding the file for the whole copy.
#include "benchdata.h"

#include "platform/jet/backup.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A copy of the big file that the workstations write to.
struct Fixture
{
    QTemporaryDir dir;
    QString path;

    Fixture() { path = benchdata::CopyOfBigFile(dir.path(), QStringLiteral("default.mdb")); }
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
            jet::Connection db(QStringLiteral("Data Source=") + path);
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

void runBackup(benchmark::State &state, int restarts)
{
    const QString source = fixture().path;
    const QString target = fixture().dir.filePath(QStringLiteral("ibackup.mdb"));
    double backupMs = 0;
    double wholeMs = 0;
    int restarted = 0;
    for (auto _ : state) {
        Workstation first(source, 1);
        Workstation second(source, 2);
        std::this_thread::sleep_for(std::chrono::seconds(1));

        jet::Connection db(QStringLiteral("Data Source=") + source);
        db.open();
        jet::detail::CopySteps steps;
        steps.restarts = restarts;
        Clock::time_point lastStep = Clock::now();
        steps.between = [&](int soFar) {
            restarted = soFar;
            lastStep = Clock::now();
        };
        const Clock::time_point start = Clock::now();
        lastStep = start;
        try {
            jet::detail::backupDatabase(db.openHandle(), target, {}, steps);
        } catch (const jet::Error &e) {
            state.SkipWithError(qPrintable(e.description()));
        }
        backupMs = msSince(start);
        wholeMs = restarted == restarts ? msSince(lastStep) : 0;
        db.close();

        std::this_thread::sleep_for(std::chrono::seconds(1));
        first.stop();
        second.stop();
        state.counters["saves"] = first.saves + second.saves;
        state.counters["refused"] = first.refused + second.refused;
        state.counters["longest_save_ms"] = std::max(first.longestMs.load(), second.longestMs.load());
    }
    state.counters["backup_s"] = backupMs / 1000;
    state.counters["restarts"] = restarted;
    state.counters["one_step_s"] = wholeMs / 1000;
    state.counters["file_mb"] = double(QFileInfo(source).size()) / (1 << 20);
}

void Backup_stepped(benchmark::State &state)
{
    runBackup(state, jet::detail::CopySteps().restarts);
}
BENCHMARK(Backup_stepped)
    ->Name("Backup/stepped")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void Backup_whole(benchmark::State &state)
{
    runBackup(state, 0);
}
BENCHMARK(Backup_whole)
    ->Name("Backup/whole")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
