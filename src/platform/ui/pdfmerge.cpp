#include "pdfmerge.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <optional>

namespace ui {

namespace {

struct PdfFile
{
    QByteArray data;
    // Object number -> its text from "N 0 obj" up to the next object or the table.
    QMap<int, QByteArray> objects;
    int root = 0;
    int info = 0;
    int size = 0;
};

std::optional<int> referenceIn(const QByteArray &text, const char *key)
{
    const QRegularExpression re(QString::fromLatin1(key) + QStringLiteral("\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(text));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

std::optional<PdfFile> readPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    PdfFile pdf;
    pdf.data = file.readAll();
    const QByteArray &d = pdf.data;
    const qsizetype startxref = d.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xref =
        d.mid(startxref + 9, 24).simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= d.size() || !d.mid(xref, 4).startsWith("xref"))
        return std::nullopt;
    const qsizetype trailer = d.indexOf("trailer", xref);
    if (trailer < 0)
        return std::nullopt;
    const QByteArray trailerText = d.mid(trailer, startxref - trailer);
    const std::optional<int> root = referenceIn(trailerText, "/Root");
    if (!root)
        return std::nullopt;
    pdf.root = *root;
    pdf.info = referenceIn(trailerText, "/Info").value_or(0);

    // The table's sections: "first count", then one line of offset, generation, n/f each.
    QMap<qint64, int> byOffset;
    const QList<QByteArray> lines = d.mid(xref + 4, trailer - xref - 4).simplified().split(' ');
    for (qsizetype i = 0; i + 1 < lines.size();) {
        const int first = lines.at(i).toInt();
        const int count = lines.at(i + 1).toInt();
        i += 2;
        for (int n = 0; n < count && i + 2 < lines.size() + 0; ++n, i += 3) {
            if (lines.at(i + 2) == "n")
                byOffset.insert(lines.at(i).toLongLong(), first + n);
        }
        pdf.size = qMax(pdf.size, first + count);
    }
    if (byOffset.isEmpty())
        return std::nullopt;
    for (auto it = byOffset.cbegin(); it != byOffset.cend(); ++it) {
        const auto next = std::next(it);
        const qint64 end = next == byOffset.cend() ? xref : next.key();
        QByteArray text = d.mid(it.key(), end - it.key());
        const qsizetype close = text.lastIndexOf("endobj");
        if (close < 0 || !text.startsWith(QByteArray::number(it.value()) + " 0 obj"))
            return std::nullopt;
        text.truncate(close + 6);
        pdf.objects.insert(it.value(), text);
    }
    if (!pdf.objects.contains(pdf.root))
        return std::nullopt;
    return pdf;
}

// The object's text with its number and every reference moved up by `shift`; a
// stream's data stays as it is.
QByteArray renumbered(const QByteArray &object, int shift)
{
    static const QRegularExpression streamStart(QStringLiteral(">>\\s*stream\\r?\\n"));
    const QRegularExpressionMatch m = streamStart.match(QString::fromLatin1(object));
    const qsizetype dictionaryEnd = m.hasMatch() ? m.capturedEnd() : object.size();
    static const QRegularExpression reference(QStringLiteral("(\\d+)(\\s+0\\s+(?:R|obj))"));
    const QString head = QString::fromLatin1(object.left(dictionaryEnd));
    QString moved;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(head); it.hasNext();) {
        const QRegularExpressionMatch r = it.next();
        // A number that is part of a longer token is not a reference.
        if (r.capturedStart() > 0 && head.at(r.capturedStart() - 1).isDigit())
            continue;
        moved += head.mid(from, r.capturedStart() - from);
        moved += QString::number(r.captured(1).toInt() + shift) + r.captured(2);
        from = r.capturedEnd();
    }
    moved += head.mid(from);
    return moved.toLatin1() + object.mid(dictionaryEnd);
}

} // namespace

bool MergePdfFiles(const QStringList &inputs, const QString &output)
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QMap<int, qint64> offsets;
    // Object 1 is the new catalog, 2 the new page tree's root.
    int next = 3;
    QList<int> trees;
    int info = 0;
    int pages = 0;
    for (const QString &path : inputs) {
        const std::optional<PdfFile> pdf = readPdf(path);
        if (!pdf)
            return false;
        const int shift = next - 1;
        const std::optional<int> tree = referenceIn(pdf->objects.value(pdf->root), "/Pages");
        if (!tree || !pdf->objects.contains(*tree))
            return false;
        static const QRegularExpression countRe(QStringLiteral("/Count\\s+(\\d+)"));
        const QRegularExpressionMatch count =
            countRe.match(QString::fromLatin1(pdf->objects.value(*tree)));
        if (!count.hasMatch())
            return false;
        pages += count.captured(1).toInt();
        for (auto it = pdf->objects.cbegin(); it != pdf->objects.cend(); ++it) {
            if (it.key() == pdf->root)
                continue;
            QByteArray text = renumbered(it.value(), shift);
            if (it.key() == *tree) {
                // The file's page tree hangs under the new root.
                const qsizetype open = text.indexOf("<<");
                if (open < 0)
                    return false;
                text.insert(open + 2, "/Parent 2 0 R\n");
            }
            offsets.insert(it.key() + shift, out.size());
            out += text + "\n";
        }
        trees.append(*tree + shift);
        if (!info && pdf->info)
            info = pdf->info + shift;
        next += pdf->size;
    }
    offsets.insert(1, out.size());
    out += "1 0 obj\n<</Type /Catalog\n/Pages 2 0 R>>\nendobj\n";
    offsets.insert(2, out.size());
    out += "2 0 obj\n<</Type /Pages\n/Count " + QByteArray::number(pages) + "\n/Kids [";
    for (const int tree : std::as_const(trees))
        out += QByteArray::number(tree) + " 0 R ";
    out += "]>>\nendobj\n";

    const qint64 xref = out.size();
    out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    for (int n = 1; n < next; ++n) {
        if (offsets.contains(n))
            out += QByteArray::number(offsets.value(n)).rightJustified(10, '0') + " 00000 n \n";
        else
            out += "0000000000 65535 f \n";
    }
    out += "trailer\n<</Size " + QByteArray::number(next) + "\n/Root 1 0 R";
    if (info)
        out += "\n/Info " + QByteArray::number(info) + " 0 R";
    out += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace ui
