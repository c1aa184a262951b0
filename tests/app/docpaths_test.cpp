// The pages of docs/ name the program's files by their paths from the project's folder
// (src/…, tests/…, bench/…, app/…, tools/…, scripts/…, cmake/…): each named path must be
// there, so that the map does not lead a reader to a file that was moved or removed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include "support/sourcetree.h"

namespace {

QString projectRoot()
{
    return ovix::test::ProjectFolder(QStringLiteral(OVIX_APP_TEST_SOURCE), 2);
}

struct NamedPath
{
    QString path;
    int line = 0;
};

// The paths a page names: a top folder of the project, a slash and what follows up to the
// first character no path of ours holds ("<", "*", a blank, a quote, a bracket, ...). A
// path inside another (build/release/bench/…) or in a home folder (~/…) is not one of them.
QList<NamedPath> pathsNamedIn(const QString &text)
{
    static const QRegularExpression named(QStringLiteral(
        R"((?<![A-Za-z0-9_./~-])(?:src|tests|bench|app|tools|scripts|cmake)/[A-Za-z0-9_./+-]*)"));
    QList<NamedPath> paths;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        for (auto it = named.globalMatch(lines.at(i)); it.hasNext();) {
            QString path = it.next().captured(0);
            while (path.endsWith(QLatin1Char('.')))
                path.chop(1); // the end of a sentence
            paths.append({path, i + 1});
        }
    }
    return paths;
}

TEST(DocPaths, APathInTheTextIsFoundUpToItsEnd)
{
    const QList<NamedPath> paths = pathsNamedIn(QStringLiteral(
        "see src/core/dbtransaction.h; (tests/app) and `bench/data/benchshown.cpp`.\n"
        "build/release/bench/x, ~/cache/src/y, src/<subsystem>/, tests/*/CMakeLists.txt"));
    QStringList found;
    for (const NamedPath &p : paths)
        found.append(QStringLiteral("%1:%2").arg(p.line).arg(p.path));
    EXPECT_EQ(found, (QStringList{QStringLiteral("1:src/core/dbtransaction.h"),
                                  QStringLiteral("1:tests/app"),
                                  QStringLiteral("1:bench/data/benchshown.cpp"),
                                  QStringLiteral("2:src/"), QStringLiteral("2:tests/")}));
}

TEST(DocPaths, EveryPathThePagesNameIsThere)
{
    const QDir root(projectRoot());
    const QDir docs(root.filePath(QStringLiteral("docs")));
    const QStringList pages = docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    // The map and the figures name files; a run that finds neither reads the wrong folder.
    ASSERT_TRUE(pages.contains(QStringLiteral("architecture.md"))) << qPrintable(docs.path());
    ASSERT_TRUE(pages.contains(QStringLiteral("performance.md"))) << qPrintable(docs.path());
    int named = 0;
    QStringList missing;
    for (const QString &page : pages) {
        QFile file(docs.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        for (const NamedPath &p : pathsNamedIn(QString::fromUtf8(file.readAll()))) {
            ++named;
            if (!QFileInfo::exists(root.filePath(p.path)))
                missing.append(QStringLiteral("docs/%1:%2: %3").arg(page).arg(p.line).arg(p.path));
        }
    }
    EXPECT_GT(named, 50);
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(QLatin1Char('\n')));
}

} // namespace
