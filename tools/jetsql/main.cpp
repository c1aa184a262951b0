// jetsql [--translate] FILE
//
// Reads Jet statements from standard input, one a line (a line that ends in "\" goes on
// on the next), runs each on the data file FILE through the engine and writes one JSON
// object a line:
//   {"columns":[…],"types":[…],"rows":[[…],…]}   for a statement that returns rows
//   {"affected":N}                                for one that does not
//   {"error":{"number":N,"description":"…"}}      for one that fails
// With --translate it writes the SQLite text of each statement instead of running it.
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/currency.h"
#include "platform/vb/datetime.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Quotes and escapes text for every string in the output, column and type names included. Working
// by UTF-16 unit is enough, since a surrogate pair passes through the default branch as two units
// in order.
QString jsonText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString jsonNumber(double d)
{
    // Gives the fewest digits that still read back as the same double, so 0.1 prints as 0.1 and
    // not as a long binary expansion.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString typeName(jet::JetType type)
{
    switch (type) {
    case jet::JetType::Counter: return QStringLiteral("COUNTER");
    case jet::JetType::Long: return QStringLiteral("LONG");
    case jet::JetType::Short: return QStringLiteral("SHORT");
    case jet::JetType::Byte: return QStringLiteral("BYTE");
    case jet::JetType::Single: return QStringLiteral("SINGLE");
    case jet::JetType::Double: return QStringLiteral("DOUBLE");
    case jet::JetType::Currency: return QStringLiteral("CURRENCY");
    case jet::JetType::Date: return QStringLiteral("DATETIME");
    case jet::JetType::Text: return QStringLiteral("TEXT");
    case jet::JetType::Memo: return QStringLiteral("MEMO");
    case jet::JetType::YesNo: return QStringLiteral("YESNO");
    case jet::JetType::Unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

// Picks the JSON form from the type the variant holds, not from the column's declared type.
QString jsonValue(const QVariant &v)
{
    // This comes first because a null variant can still carry a type, and would otherwise print as
    // that type's default, such as 0 or false.
    if (v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return jsonNumber(v.toDouble());
    case QMetaType::QDateTime: return jsonText(vb::storageText(v.toDateTime()));
    default: break;
    }
    // The id of a custom type is registered at run time, so it can't be a case label above. The
    // text goes out unquoted and without a detour through double.
    if (v.typeId() == qMetaTypeId<vb::Currency>())
        return v.value<vb::Currency>().toString();
    return jsonText(v.toString());
}

QString errorLine(const jet::Error &e)
{
    // The description goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("{\"error\":{\"number\":%1,\"description\":%2}}")
        .arg(e.number())
        .arg(jsonText(e.description()));
}

// Reads from the recordset's current row to the end and leaves it at eof. With no rows, the
// columns and types are still written and "rows" is [].
QString rowsLine(jet::Recordset &rs)
{
    QStringList columns, types, rows;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        columns << jsonText(rs.fieldName(i));
        types << jsonText(typeName(rs.fieldType(i)));
    }
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << jsonValue(rs.value(i));
        rows << QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // One arg() call with three strings replaces all the markers in a single pass. Chained calls
    // would also replace a "%2" or "%3" that occurs in a column name or value.
    return QStringLiteral("{\"columns\":[%1],\"types\":[%2],\"rows\":[%3]}")
        .arg(columns.join(QLatin1Char(',')), types.join(QLatin1Char(',')),
             rows.join(QLatin1Char(',')));
}

// Translates first in both modes, to learn the statement's kind. A jet::Error from any step
// becomes the returned line, so one failed statement does not stop the ones after it.
QString run(jet::Connection &db, const QString &statement, bool translateOnly)
{
    try {
        const jet::sql::Translation t = db.translate(statement);
        if (translateOnly) {
            QStringList texts;
            for (const QString &s : t.statements)
                texts << s;
            // One Jet statement may yield several SQLite ones, so this result can span more than
            // one output line.
            return texts.join(QLatin1String(";\n"));
        }
        if (t.kind == jet::sql::Translation::Kind::Select) {
            jet::Recordset rs(db, statement);
            return rowsLine(rs);
        }
        return QStringLiteral("{\"affected\":%1}").arg(db.execute(statement));
    } catch (const jet::Error &e) {
        return errorLine(e);
    }
}

void write(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing each line lets a program at the other end of a pipe read an answer before it sends
    // its next statement.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Removing the flag wherever it stands lets it come before or after FILE.
    const bool translateOnly = args.removeAll(QStringLiteral("--translate")) > 0;
    if (args.size() != 1 || args.front().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: jetsql [--translate] FILE < statements\n");
        return 2;
    }

    jet::Connection db;
    try {
        db.open(jet::connectionStringFor(args.front()));
    } catch (const jet::Error &e) {
        // A failed open is reported on standard output in the same JSON form, with exit code 1.
        // Errors in single statements leave the exit code at 0.
        write(errorLine(e));
        return 1;
    }

    std::string line;
    QString statement;
    while (std::getline(std::cin, line)) {
        QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
        // Must come before the backslash test, or a continued line with a CRLF ending would not be
        // seen as continued.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('\\'))) {
            text.chop(1);
            // The newline takes the place of the backslash and keeps words apart: "SELECT a\" and
            // "FROM t" join as "SELECT a", newline, "FROM t".
            statement += text + QLatin1Char('\n');
            continue;
        }
        statement += text;
        // Blank statements write nothing, so output lines need not match input lines one for one.
        if (!statement.trimmed().isEmpty())
            write(run(db, statement, translateOnly));
        statement.clear();
    }
    // Runs what is left when the input ends right after a continued line.
    if (!statement.trimmed().isEmpty())
        write(run(db, statement, translateOnly));
    return 0;
}
