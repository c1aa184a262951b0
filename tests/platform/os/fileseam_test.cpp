// Every call of the program that opens, reads, writes, replaces or prints to a file by its
// name, or hands a local file to the web engine, takes the name from os::checkedPath (or an
// address from os::checkedUrl) in the same statement: the sources are read for any that
// does not. The data engine (src/platform/jet) and the guard itself open the data file on
// purpose and are not read.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

#include "support/sourcetree.h"

namespace {

QString sourceRoot()
{
    return ovix::test::ProjectFolder(QStringLiteral(OVIX_OS_TEST_SOURCE), 3);
}

// The calls that reach a file by its name.
const QList<QRegularExpression> &openingCalls()
{
    static const QList<QRegularExpression> calls = [] {
        const char *const patterns[] = {
            R"(\bQFile\s+\w+\s*[({]\s*[^)}\s])", // QFile file(path)
            R"(\bnew\s+QFile\s*\()",
            R"(\bQFile\s*\(\s*[^)\s&])", // QFile(path).…
            R"(<QFile>\s*\()",
            R"(\bQSaveFile\s+\w+\s*[({])",
            R"(<QSaveFile>\s*\()",
            R"(\bsetFileName\s*\()",
            R"(\bstd::[io]?fstream\b)",
            R"(\bfopen\s*\()",
            R"((^|[^\w:>.])::open\s*\()", // POSIX open
            R"(\bopenat\s*\()",
            R"(\bQFile::(copy|rename|link)\s*\()",
            R"((\bstd|[^\w:])::rename\s*\()",
            R"(\bQPdfWriter\b)",
            R"(\bsetOutputFileName\s*\()",
            R"(\bQTextDocumentWriter\b)",
            R"(\bQImageReader\b\s*\w*\s*\()",
            R"(\bQImageWriter\b)",
            R"((\.|->)load\s*\(\s*[^)\s])", // pictures, PDF documents, web pages
            R"((\.|->)save\s*\(\s*[^)\s])",
            R"(QUrl::fromLocalFile\s*\()",
            R"(\bzip_open\s*\()",
            R"(\bFreeImage_(Load|Save)\w*\s*\()",
            R"(\bprocessFile\s*\()",
        };
        QList<QRegularExpression> list;
        for (const char *p : patterns)
            list.append(QRegularExpression(QLatin1String(p)));
        return list;
    }();
    return calls;
}

// A picture made from one argument that is a name: not a size, a resource or a declaration.
bool makesPictureFromName(const QString &line)
{
    static const QRegularExpression picture(
        QStringLiteral(R"(\b(QPixmap|QImage|QIcon|QMovie|QPicture)\b\s*(\w+\s*)?[({]\s*)"
                       R"(([^,(){}]*(\([^()]*\))?)\s*[)}])"));
    static const QRegularExpression notAName(
        QStringLiteral(R"((?i)size|":/|^(const\s+)?[\w:<>]+(\s*[&*]\s*|\s+)\w+$)"));
    for (auto it = picture.globalMatch(line); it.hasNext();) {
        const QString argument = it.next().captured(3).trimmed();
        if (!argument.isEmpty() && !notAName.match(argument).hasMatch())
            return true;
    }
    return false;
}

bool opensByName(const QString &line)
{
    return makesPictureFromName(line) || std::any_of(openingCalls().cbegin(), openingCalls().cend(),
                                                     [&line](const QRegularExpression &call) {
                                                         return call.match(line).hasMatch();
                                                     });
}

bool takesCheckedName(const QString &statement)
{
    return statement.contains(QLatin1String("checkedPath(")) ||
           statement.contains(QLatin1String("checkedUrl("));
}

// Files the program names and makes itself, never a name from a user, a setting or the
// data: file (from the source root), a text of the line, and why.
struct Allowed
{
    const char *file;
    const char *line;
    const char *reason;
};
const Allowed allowed[] = {
    {"src/platform/ui/htmlengine/htmlengineview.cpp", "doc.load(merged)",
     "a whole print's PDF in the print's own temporary folder, read back for a printer"},
    {"src/platform/ui/htmlengine/htmlengineview.cpp", "job->page->load(job->address)",
     "the document on show, its name checked when it was shown"},
    {"src/platform/ui/htmlengine/htmlengineview.cpp", "QFile file(job->folder.filePath(",
     "a piece of a print, in the print's own temporary folder"},
    {"src/platform/ui/htmlengine/htmlengineview.cpp",
     "job->page->load(QUrl::fromLocalFile(file.fileName()))",
     "the same piece, handed to the off-screen page"},
    {"src/platform/ui/htmlview.cpp", "m_view->save(filePath)",
     "handed to the engine's view, whose save goes through the seam"},
    {"src/platform/office/docxmerge.cpp", "doc.save(writer,", "into a writer in memory"},
    {"src/platform/office/workbookfile.cpp", "doc.save(out,", "into a stream in memory"},
    {"src/core/imageprocessor.cpp", "image.save(&buffer,", "into a buffer in memory"},
    {"src/core/imageprocessor.cpp", "fi.FreeImage_SaveToMemory(", "into memory"},
    {"src/shell/appfiles.cpp", "QFile package(resource)", "a resource built into the program"},
    {"src/core/imodlanguage.cpp", "QFile resource(QStringLiteral(\":/core/Language.ini\"))",
     "a resource built into the program"},
    {"src/shell/frmparent.cpp", "QFile guide(QStringLiteral(\":/shell/Ovix_Manual.pdf\"))",
     "a resource built into the program"},
    {"src/reports/run/frmreports.cpp", "QIcon group(GroupIcon)",
     "a resource built into the program"},
    {"src/reports/run/frmreports.cpp", "QIcon report(ReportIcon)",
     "a resource built into the program"},
};

struct Finding
{
    QStringList outside;
    QList<const Allowed *> used;
};

// The calls of one file's text made outside the seam and not allowed.
void scan(const QString &relative, const QString &text, Finding &found)
{
    static const QRegularExpression comment(QStringLiteral("//.*$"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        l.remove(comment);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().startsWith(QLatin1String("#include")) || !opensByName(line))
            continue;
        // The whole statement: a name may be checked on the lines after the call's.
        QString statement = line;
        for (qsizetype j = i + 1;
             j < lines.size() && j <= i + 6 && !statement.contains(QLatin1Char(';')) &&
             !statement.contains(QLatin1Char('{'));
             ++j)
            statement += QLatin1Char(' ') + lines.at(j);
        if (takesCheckedName(statement))
            continue;
        const auto allow =
            std::find_if(std::begin(allowed), std::end(allowed), [&](const Allowed &a) {
                return relative == QLatin1String(a.file) && line.contains(QLatin1String(a.line));
            });
        if (allow != std::end(allowed)) {
            found.used.append(allow);
            continue;
        }
        found.outside.append(relative + QLatin1Char(':') + QString::number(i + 1) +
                             QStringLiteral(": ") + line.trimmed());
    }
}

} // namespace

// What the reading takes for a call by a name, and for one through the seam.
TEST(FileSeam, TellsCallsByANameFromCallsThroughTheSeam)
{
    const struct
    {
        const char *line;
        bool outside;
    } cases[] = {
        {"    QFile file(path);", true},
        {"    QFile file(os::checkedPath(path));", false},
        {"    QSaveFile file(path);", true},
        {"    auto *file = new QFile(path);", true},
        {"    QFile(partial).setPermissions(QFile::ReadOwner);", true},
        {"    file.setFileName(path);", true},
        {"    std::ofstream out(name);", true},
        {"    FILE *f = fopen(name, \"r\");", true},
        {"    const int fd = ::open(name.constData(), O_RDONLY);", true},
        {"    return Recordset::open(sql);", false},
        {"    QFile::copy(from, to);", true},
        {"    std::rename(a, b);", true},
        {"    printer->setOutputFileName(path);", true},
        {"    printer->setOutputFileName(os::checkedPath(path));", false},
        {"    QPdfWriter writer(path);", true},
        {"    QImageReader reader(path);", true},
        {"    picture.load(path);", true},
        {"    image.save(path, \"BMP\");", true},
        {"    m_page->load(url);", true},
        {"    m_page->load(os::checkedUrl(url));", false},
        {"    const QUrl u = QUrl::fromLocalFile(path);", true},
        {"    box->setPixmap(QPixmap(photo));", true},
        {"    QPixmap pm(size);", false},
        {"    Image->setPixmap(QPixmap(QStringLiteral(\":/shell/icons/users.png\")));", false},
        {"QIcon MenuIcon(const QString &key);", false},
        {"QImage toImage(FIBITMAP *bitmap)", false},
        {"    return counter.load();", false},
        {"    // QFile file(path); in a comment", false},
        {"    zip_t *zip = zip_open(QFile::encodeName(partial).constData(), 0, &e);", true},
    };
    for (const auto &c : cases) {
        Finding found;
        scan(QStringLiteral("src/x.cpp"), QString::fromUtf8(c.line), found);
        EXPECT_EQ(found.outside.size(), c.outside ? 1 : 0) << c.line;
    }
    // A name checked on the statement's next line is through the seam.
    Finding found;
    scan(QStringLiteral("src/x.cpp"),
         QStringLiteral(
             "    if (!QFile::rename(partial,\n                      os::checkedPath(path))) {"),
         found);
    EXPECT_TRUE(found.outside.isEmpty());
}

// No file of the program is opened by a name outside the seam; each file allowed to is
// still there to be allowed.
TEST(FileSeam, EveryFileOpenedByANameGoesThroughTheSeam)
{
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/src/platform/os/datafileguard.h")))
        << qPrintable(root);
    Finding found;
    int files = 0;
    for (const char *folder : {"src", "app"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            if (relative.startsWith(QLatin1String("src/platform/jet/")) ||
                relative == QLatin1String("src/platform/os/datafileguard.cpp"))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            scan(relative, QString::fromUtf8(file.readAll()), found);
            ++files;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(found.outside.isEmpty()) << "opened by a name outside os::checkedPath:\n"
                                         << qPrintable(found.outside.join(QLatin1Char('\n')));
    for (const Allowed &a : allowed)
        EXPECT_TRUE(found.used.contains(&a))
            << "allowed but not found: " << a.file << ": " << a.line;
}
