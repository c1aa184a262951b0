// The recipients chooser on the big data file: opened with every person who has an
// address (made, filled, sorted and closed), and "OpenChooser/sqlite", the statements
// SQLite received for one opening, run on SQLite directly.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/forms.h"
#include "reports/email/frmemailrecipients.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct ChooserFixture
{
    QTemporaryDir dir;
    ChooserFixture() { benchdata::OpenCopyAsProgram(dir.path()); }
};

ChooserFixture &chooserFixture()
{
    static ChooserFixture f;
    return f;
}

// Opens the chooser with three people chosen and closes it; gives how many it listed.
int openChooser()
{
    auto *c = ui::Forms::shared<frmEmailRecipients>();
    c->LoadUp(nullptr, QStringLiteral("1,2,3"));
    const int listed = c->cboAll->count() + c->cboTo->count();
    c->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return listed;
}

void registerAll()
{
    benchmark::RegisterBenchmark("OpenChooser/engine",
                                 [](benchmark::State &state) {
                                     chooserFixture();
                                     int listed = 0;
                                     for (auto _ : state)
                                         listed = openChooser();
                                     state.counters["people"] = listed;
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "OpenChooser/sqlite",
        [](benchmark::State &state) {
            chooserFixture();
            benchdata::StatementCatcher::Start();
            openChooser();
            const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
            sqlite3 *db = Global::DbConnection().handle();
            for (auto _ : state)
                benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
            state.counters["statements"] = double(statements.size());
        })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
