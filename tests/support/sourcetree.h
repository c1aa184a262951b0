#pragma once

#include <QDir>
#include <QString>

namespace ovix::test {

// The project's folder, for a test that reads the sources: the test's own source folder is
// OVIXIAN_TEST_SOURCE when CTest runs it, else `compiledFolder` (the folder compiled into
// that one test file, so that ccache reuses the others); `depth` is how many folders that
// folder lies below the project's.
inline QString ProjectFolder(const QString &compiledFolder, int depth)
{
    const QString env = qEnvironmentVariable("OVIXIAN_TEST_SOURCE");
    QString path = env.isEmpty() ? compiledFolder : env;
    for (int i = 0; i < depth; ++i)
        path += QStringLiteral("/..");
    return QDir::cleanPath(path);
}

} // namespace ovix::test
