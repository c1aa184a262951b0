/*
 * Writes values as separated text and reads such text back into field names and records that can
 * be looked up by name. ParseCsv does the parsing in a single pass; ReadCsvFile and ReadDataFile
 * only put a file read before it, and ReadDataFile first lets HeaderSeparator pick the separator
 * from the same bytes. A file that cannot be opened ends in an exception, while odd quoting is
 * accepted as it comes.
 */
#include "csv.h"

#include "platform/os/datafileguard.h"
#include "platform/vb/error.h"

#include <QFile>
#include <QFileInfo>

namespace office {

QString CsvField(const QString &value, QChar separator)
{
    if (!value.contains(separator) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    // With the quotes around it added below, say "hi" is written as "say ""hi""".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList &values, QChar separator)
{
    QStringList fields;
    fields.reserve(values.size());
    for (const QString &v : values)
        fields << CsvField(v, separator);
    return fields.join(separator);
}

namespace {

// A field name as merge fields name it: letter case, blanks and underscores aside.
QString fieldKey(const QString &name)
{
    return name.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
}

QByteArray readFile(const QString &path)
{
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        // Asked only once opening has failed, to tell a missing file from one that is there but
        // cannot be opened.
        if (!QFileInfo::exists(path))
            throw vb::Error(vb::err::FileNotFound);
        throw vb::FileNotRead(path, file.errorString());
    }
    return file.readAll();
}

} // namespace

QString MergeData::value(int record, const QString &field) const
{
    int column = -1;
    const QString key = fieldKey(field);
    // The search ends at the first match, so of two fields with the same key the leftmost counts.
    for (int i = 0; i < fields.size() && column < 0; ++i)
        if (fieldKey(fields.at(i)) == key)
            column = i;
    if (column < 0 || record < 0 || record >= records.size())
        return {};
    // A record shorter than the header gives an empty text here, as QStringList::value allows an
    // index past the end.
    return records.at(record).value(column);
}

MergeData ParseCsv(const QByteArray &utf8, QChar separator)
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> lines;
    QStringList line;
    QString field;
    bool quoted = false;
    bool any = false; // the line has begun
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted stretch even inside a field: with ";" as separator, ab"c;d"e is
        // the one field abc;de.
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == separator) {
            line << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF must count as one line end, or the LF would add an empty record.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            line << field;
            lines << line;
            line.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Takes in a last line without a line end; the flag also keeps one that is only "", whose
    // field is empty.
    if (any || !field.isEmpty()) {
        line << field;
        lines << line;
    }
    MergeData data;
    if (!lines.isEmpty())
        data.fields = lines.takeFirst();
    for (QStringList &l : lines) {
        // An empty line is one empty record.
        if (l.size() == 1 && l.first().isEmpty())
            l.clear();
        data.records << l;
    }
    return data;
}

MergeData ReadCsvFile(const QString &path, QChar separator)
{
    return ParseCsv(readFile(path), separator);
}

QChar HeaderSeparator(const QByteArray &utf8)
{
    // A doubled quote flips this twice and so changes nothing. Bytes of multi-byte UTF-8
    // characters are never ASCII, so they cannot pass for a quote or separator.
    bool quoted = false;
    for (const char c : utf8) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted && c == ';')
            return QLatin1Char(';');
    }
    return QLatin1Char(',');
}

MergeData ReadDataFile(const QString &path)
{
    const QByteArray text = readFile(path);
    return ParseCsv(text, HeaderSeparator(text));
}

} // namespace office
