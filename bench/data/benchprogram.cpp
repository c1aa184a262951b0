#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "platform/jet/connection.h"
#include "platform/os/memory.h"
#include "platform/os/shell.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace benchdata {

QString OpenCopyAsProgram(const QString &folder, const QString &userId, bool ensureIndexes)
{
    const QString path = CopyOfBigFile(folder, QStringLiteral("default.mdb"));
    qputenv("OVIXIAN_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("home"))));
    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentUserId = userId;
    Global::CurrentDataFile = QStringLiteral("default.mdb");
    Global::CentreSettings().setDataFilesDirectory(folder);
    Global::DbConnection().open(jet::connectionStringFor(path));
    if (ensureIndexes)
        imodData::EnsureIndexes();
    return path;
}

int RunBenchmarkProgram(int argc, char **argv, const std::function<void()> &registerAll)
{
    // The memory the program frees is kept as the program keeps it.
    os::KeepFreedMemory();
    // Offscreen unless a display is asked for (the viewer's pages under X, say).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The viewer's page engine runs as in the tests.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    // A desktop that opens nothing: no benchmark starts a real program, whatever the
    // machine has installed. A benchmark that wants to see what was opened sets its own.
    os::setShellOpenHook([](const QString &) { return true; });
    // The size of the parts a long page shows in, for trying others.
    if (const int kb = qEnvironmentVariableIntValue("OVIXIAN_BENCH_PART_KB"); kb > 0)
        ui::HtmlView::setPartLimit(qint64(kb) * 1024);
    StatementCatcher::Install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (registerAll)
        registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ui::Forms::unloadAll(ui::CloseReason::Code);
    // The unloaded windows go while the application and its page engine still live.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Global::DropDbConnection();
    return 0;
}

} // namespace benchdata
