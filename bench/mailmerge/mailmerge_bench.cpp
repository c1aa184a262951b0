// The mail merge on the big data file: the data file of "Students with Amount Owing" for
// every program (under 3 s) and the statements of every account holder over the whole
// ledger (under 60 s), each against the statements the engine ran, asked of SQLite
// directly.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/office/docxmerge.h"
#include "reports/mailmerge/mailmerge.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir dir;
    QString statementTemplate;

    Fixture()
    {
        benchdata::OpenCopyAsProgram(dir.path());
        Global::LoadGlobalSettings();
        statementTemplate = dir.path() + QStringLiteral("/statement.dotx");
        auto table = [](const char *text) {
            return QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>") + text +
                   "</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc><w:tc><w:p/>"
                   "</w:tc></w:tr></w:tbl>";
        };
        office::WriteWordTemplate(
            statementTemplate,
            QByteArray("<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                       "wordprocessingml/2006/main\"><w:body>") +
                table("&lt;&lt;CentreName&gt;&gt;") +
                "<w:p><w:r><w:t>&lt;&lt;CustomerName&gt;&gt; &lt;&lt;CustomerAddress&gt;&gt; "
                "&lt;&lt;CustomerCity&gt;&gt; &lt;&lt;TotalDue&gt;&gt; &lt;&lt;StartDate&gt;&gt; "
                "&lt;&lt;EndDate&gt;&gt;</w:t></w:r></w:p>" +
                table("Date") + table("Thank you") + "<w:sectPr/></w:body></w:document>");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

const QDate Start(1900, 1, 1);

QString owingSql()
{
    return Global::AdaptSql(mailmerge::SourceSql(mailmerge::AmountOwing, mailmerge::AllPrograms));
}

void AmountOwing_engine(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = f.dir.path() + QStringLiteral("/owing.txt");
    for (auto _ : state)
        mailmerge::WriteMergeDataFile(owingSql(), path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    state.counters["lines"] = double(file.readAll().count('\n'));
}
BENCHMARK(AmountOwing_engine)->Name("AmountOwingData/engine")->Unit(benchmark::kMillisecond);

void AmountOwing_sqlite(benchmark::State &state)
{
    Fixture &f = fixture();
    benchdata::StatementCatcher::Start();
    mailmerge::WriteMergeDataFile(owingSql(), f.dir.path() + QStringLiteral("/owing.txt"));
    const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
}
BENCHMARK(AmountOwing_sqlite)->Name("AmountOwingData/sqlite")->Unit(benchmark::kMillisecond);

int statements(const QString &out)
{
    return mailmerge::BuildStatements(Start, QDate::currentDate(), fixture().statementTemplate, out);
}

void Statements_engine(benchmark::State &state)
{
    Fixture &f = fixture();
    int made = 0;
    for (auto _ : state)
        made = statements(f.dir.path() + QStringLiteral("/statements.docx"));
    state.counters["statements"] = double(made);
}
BENCHMARK(Statements_engine)->Name("WordStatements/engine")->Unit(benchmark::kSecond)->Iterations(1);

void Statements_sqlite(benchmark::State &state)
{
    Fixture &f = fixture();
    benchdata::StatementCatcher::Start();
    statements(f.dir.path() + QStringLiteral("/statements.docx"));
    const std::vector<std::string> caught = benchdata::StatementCatcher::Stop();
    sqlite3 *db = Global::DbConnection().handle();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchdata::RunStatements(db, caught));
    state.counters["queries"] = double(caught.size());
}
BENCHMARK(Statements_sqlite)->Name("WordStatements/sqlite")->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
