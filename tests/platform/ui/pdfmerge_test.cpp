#include "platform/ui/pdfmerge.h"
#include "support/tempdir.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// A PDF file of `pages` pages, each holding "<name> page <n>".
QString writePdf(ovix::test::TempDir &dir, const QString &name, int pages)
{
    const QString path = dir.file(name + QStringLiteral(".pdf"));
    QPdfWriter writer(path);
    writer.setTitle(name);
    QPainter painter(&writer);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            writer.newPage();
        painter.drawText(200, 400, QStringLiteral("%1 page %2").arg(name).arg(p));
    }
    return path;
}

} // namespace

// The pages of every file, in order, with their text; a file that is no PDF leaves the
// output unwritten.
TEST(PdfMerge, PutsThePagesOfTheFilesTogetherInOrder)
{
    ovix::test::TempDir dir;
    const QStringList inputs = {writePdf(dir, QStringLiteral("First"), 2),
                                writePdf(dir, QStringLiteral("Second"), 1),
                                writePdf(dir, QStringLiteral("Third"), 3)};
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    ASSERT_TRUE(ui::MergePdfFiles(inputs, merged));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
    const QStringList expected = {"First page 1", "First page 2", "Second page 1",
                                  "Third page 1", "Third page 2", "Third page 3"};
    ASSERT_EQ(doc.pageCount(), expected.size());
    for (int p = 0; p < doc.pageCount(); ++p)
        EXPECT_EQ(doc.getAllText(p).text().trimmed(), expected.at(p)) << p;

    const QString broken = dir.write(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot a table");
    const QString other = dir.file(QStringLiteral("other.pdf"));
    EXPECT_FALSE(ui::MergePdfFiles({inputs.at(0), broken}, other));
    EXPECT_FALSE(QFile::exists(other));
}

// Files as other producers write them: Qt's writer, and files rewritten with object
// streams and a cross-reference stream, linearized or not, as PDF tools write them.
TEST(PdfMerge, JoinsFilesOfOtherProducers)
{
    ovix::test::TempDir dir;
    const auto rewritten = [&dir](const QString &name, int pages, bool linearized) {
        const QString path = writePdf(dir, name, pages);
        const QByteArray out = QFile::encodeName(dir.file(name + QStringLiteral("-new.pdf")));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFWriter writer(pdf, out.constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setLinearization(linearized);
        writer.write();
        return QFile::decodeName(out);
    };
    const QStringList inputs = {rewritten(QStringLiteral("Streams"), 2, false),
                                writePdf(dir, QStringLiteral("Plain"), 1),
                                rewritten(QStringLiteral("Linear"), 2, true)};
    for (const QString &input : inputs.mid(0, 1) + inputs.mid(2)) {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("/ObjStm")) << qPrintable(input);
    }
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    ASSERT_TRUE(ui::MergePdfFiles(inputs, merged));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
    const QStringList expected = {"Streams page 1", "Streams page 2", "Plain page 1",
                                  "Linear page 1", "Linear page 2"};
    ASSERT_EQ(doc.pageCount(), expected.size());
    for (int p = 0; p < doc.pageCount(); ++p)
        EXPECT_EQ(doc.getAllText(p).text().trimmed(), expected.at(p)) << p;

    // An output that cannot be written: false, and the files read stay as they were.
    EXPECT_FALSE(ui::MergePdfFiles(inputs, inputs.at(1) + QStringLiteral("/merged.pdf")));
}
