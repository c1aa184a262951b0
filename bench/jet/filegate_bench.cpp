// What the gate below the process's open costs an ordinary open: an open and close of a
// small file beside the open data file (the worst case: same folder, same device, so its
// journals are looked at), with no data file open, and by the C library's own open.
#include "platform/jet/connection.h"
#include "platform/jet/filegate.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

struct Files
{
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("bench.mdb"));
    QByteArray ordinary = QFile::encodeName(dir.filePath(QStringLiteral("ordinary.txt")));

    Files()
    {
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(data).constData(), &raw);
        sqlite3_exec(raw, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        QFile file(QFile::decodeName(ordinary));
        file.open(QIODevice::WriteOnly);
        file.write("ordinary");
    }
};

Files &files()
{
    static Files instance;
    return instance;
}

void openAndClose(benchmark::State &state, int (*open)(const char *, int))
{
    for (auto _ : state) {
        const int fd = open(files().ordinary.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            state.SkipWithError("not opened");
        ::close(fd);
    }
}

int processOpen(const char *path, int flags)
{
    return ::open(path, flags);
}

int libraryOpen(const char *path, int flags)
{
    return jet::detail::openBelowGate(path, flags);
}

// The process's open with no data file open.
void BM_Open_NoDataFileOpen(benchmark::State &state)
{
    openAndClose(state, processOpen);
}

// The process's open with a connection open on a data file in the same folder.
void BM_Open_DataFileOpen(benchmark::State &state)
{
    jet::Connection db(jet::connectionStringFor(files().data));
    db.open();
    openAndClose(state, processOpen);
}

// The C library's own open, past the gate.
void BM_Open_CLibrary(benchmark::State &state)
{
    openAndClose(state, libraryOpen);
}

BENCHMARK(BM_Open_CLibrary);
BENCHMARK(BM_Open_NoDataFileOpen);
BENCHMARK(BM_Open_DataFileOpen);

} // namespace

BENCHMARK_MAIN();
