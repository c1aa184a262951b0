// The certificate data file of one term's program on the big data file (…/engine), against
// the same statements run straight on SQLite's C API (…/sqlite).
//   CertificateData/newest   the newest term's program (about 4,100 assessments, most of
//                    them placed ahead), every instructor and day, a certificate of the
//                    stream of ten columns that takes every level, so that every
//                    assessment of the term gets its line
//   CertificateData/busiest  the same for the program with the most assessments (about
//                    7,400, all assessed)
#include "benchdata.h"

#include "assessments/certificates.h"
#include "assessments/certificates/certificateexport.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/windowregistry.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>

namespace {

// Times the export of a program's certificate data and, beside it, the bare SQL statements that
// the export ran. A shared fixture opens a copy of the data file, adds a certificate that covers
// every level and registers its own merge procedure, which counts the lines of the file handed to
// it. Each export run is checked against the number of assessments in the program. For the SQLite
// figure one export is run with the statement catcher on, and the caught statements are then
// replayed in the timed loop on a second connection.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    qint32 newest = 0;
    qint32 busiest = 0;
    qint32 stream = 0;
    qint32 cert = 0;
    int lines = 0; // of the last run

    Fixture()
    {
        path = benchdata::OpenCopyAsProgram(dir.path());
        QDir().mkpath(Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/Letters"));
        // Gives the first column of the first row, or 0 when the query finds no row.
        auto first = [](const QString &sql) {
            jet::Recordset rs(Global::DbConnection(), sql);
            return rs.eof() ? 0 : rs.value(0).toInt();
        };
        newest = first(QStringLiteral("SELECT Max(ProgramID) FROM Programs"));
        // Assessments are counted through their class, which is what carries the program.
        busiest = first(QStringLiteral(
            "SELECT TOP 1 Classes.ProgramID FROM Assessments INNER JOIN Classes ON "
            "Assessments.ClassID = Classes.ClassID GROUP BY Classes.ProgramID ORDER BY Count(*) "
            "DESC"));
        stream = imodAssessments::FindStreamIdForDescription(QStringLiteral("Learn to Swim"));
        // One certificate of the stream for every level: the links of each level's own.
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO Cert (CertName, StreamID) VALUES ('Every Level', %1)")
                .arg(stream));
        // The new certificate's ID is looked up by name, so the insert above has to come first.
        cert = imodAssessments::GetCertIdForName(QStringLiteral("Every Level"));
        // Copies the links of the stream's other certificates under the new ID. With cert 12 and
        // stream 3, a link of certificate 5 for level 7 is added again as certificate 12, level 7.
        // The first arg fills both places of %1, and "CertID <> %1" keeps the new certificate out
        // of its own source.
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO CertRowLink SELECT %1 AS CertID, LevelID, IncludeWhen, "
                           "Sequence, CertRowID, UseCustomValue, CustomValue, ColumnCountFrom "
                           "FROM CertRowLink WHERE CertID IN (SELECT CertID FROM Cert WHERE "
                           "StreamID = %2 AND CertID <> %1)")
                .arg(cert)
                .arg(stream));
        // Takes the place of the mail merge: the export's file arrives as the second argument, is
        // counted and then removed, so that runs leave no files behind.
        ui::RegisterProcedure(imodAssessments::MergeProcedureName,
                              [this](const QVariantList &args) {
                                  QFile file(args.value(1).toString());
                                  // Opened without the Text flag, which would turn each "\r\n"
                                  // into "\n" and leave nothing to count.
                                  file.open(QIODevice::ReadOnly);
                                  // One line end belongs to the heading: 4,101 line ends make
                                  // 4,100 lines. A file that can't be read gives -1, which fails
                                  // the check in exportData.
                                  lines = int(file.readAll().count("\r\n")) - 1;
                                  file.close();
                                  file.remove();
                                  return QVariant();
                              });
    }
};

Fixture &fixture()
{
    // Made at the first call, so registering the benchmarks does not yet open the data file; all
    // of them then share one copy.
    static Fixture f;
    return f;
}

void exportData(Fixture &f, qint32 program)
{
    // The expected count is asked for once per program and kept, so later runs do not repeat the
    // query.
    static QHash<qint32, int> assessments;
    if (!assessments.contains(program)) {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT Count(*) FROM Assessments INNER JOIN Classes ON "
                                         "Assessments.ClassID = Classes.ClassID WHERE "
                                         "Classes.ProgramID = %1")
                              .arg(program));
        assessments.insert(program, rs.value(0).toInt());
    }
    // The merge procedure has to run within this call, because f.lines is compared straight after
    // it.
    imodAssessments::ExportCertificateData(program, f.stream, 0, QStringLiteral("(All)"),
                                           QStringLiteral("certificate.dotx"), f.cert);
    // A wrong count ends the whole program, so no time is reported for an incomplete export.
    if (f.lines != assessments.value(program))
        qFatal("CertificateData: %d lines for %d assessments", f.lines, assessments.value(program));
}

// Takes a pointer to the member, not its value: the fixture is not made yet at registration, and
// the ID is read only when the benchmark runs.
void registerPair(const std::string &name, qint32 Fixture::*program)
{
    benchmark::RegisterBenchmark(("CertificateData/" + name + "/engine").c_str(),
                                 [program](benchmark::State &state) {
        Fixture &f = fixture();
        for (auto _ : state)
            exportData(f, f.*program);
        state.counters["lines"] = double(f.lines);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CertificateData/" + name + "/sqlite").c_str(),
                                 [program](benchmark::State &state) {
        Fixture &f = fixture();
        // Started after the fixture is made, so that the statements of its setup are not caught.
        benchdata::StatementCatcher::Start();
        exportData(f, f.*program);
        const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
        sqlite3 *db = nullptr;
        // Read-only, so SQLite refuses any statement that would write to the copy.
        sqlite3_open_v2(QFile::encodeName(f.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (auto _ : state)
            benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
        sqlite3_close_v2(db);
        state.counters["statements"] = double(statements.size());
    })->Unit(benchmark::kMillisecond);
}

void registerAll()
{
    registerPair("newest", &Fixture::newest);
    registerPair("busiest", &Fixture::busiest);
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
