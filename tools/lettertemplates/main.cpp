// Writes the sample letter templates as the program installs them, .dotx packages built into
// it: a first start then writes them as they are, without the office files' library.
//   ovix_lettertemplates <folder> <letter.xml> <statement.xml>
// gives <folder>/sample-letter.dotx, sample-statement.dotx (their main documents the XML
// files given) and sample-certificate.dotx.
#include "platform/office/docxmerge.h"
#include "platform/os/ownedfiles.h"
#include "platform/vb/error.h"
#include "sampledata/sampledata.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <cstdio>
#include <exception>
#include <utility>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ovix_lettertemplates <folder> <letter.xml> <statement.xml>\n");
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    // The writers' partial files carry this copy's mark: it goes with them.
    const auto ownFiles = qScopeGuard([] { os::removeOwnFiles(); });
    try {
        for (const auto &[xml, name] : {std::pair{argv[2], "sample-letter.dotx"},
                                        std::pair{argv[3], "sample-statement.dotx"}}) {
            QFile in(QFile::decodeName(xml));
            if (!in.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", xml);
                return 1;
            }
            office::WriteWordTemplate(folder.filePath(QString::fromLatin1(name)), in.readAll());
        }
        if (!SampleData::WriteSampleCertificateTemplate(
                folder.filePath(QStringLiteral("sample-certificate.dotx")))) {
            std::fprintf(stderr, "cannot write sample-certificate.dotx\n");
            return 1;
        }
    } catch (const vb::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
