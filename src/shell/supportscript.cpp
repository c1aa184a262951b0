#include "supportscript.h"

#include "core/globaldata.h"
#include "core/globalpaths.h"
#include "core/imoddata.h"
#include "core/imodvista.h"
#include "core/listfillers.h"
#include "core/textdecode.h"
#include "platform/jet/recordset.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"

#include <QFile>

namespace shell {

namespace {

constexpr int MaxErrors = 5000;

// Writes the rows of one SELECT statement as the whole export file: the export of before stays
// until the new one is whole at its name. A file that could not be written gives what
// vb::FileNotWritten says of it; a statement that fails throws.
QString exportRows(const QString &statement, const QString &exportFile)
{
    jet::Recordset rs(Global::DbConnection(), statement);
    QByteArray rows;
    while (!rs.eof()) {
        QVariantList values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values << rs.value(i);
        rows += (ExportLine(values) + QStringLiteral("\r\n")).toUtf8();
        rs.moveNext();
    }
    rs.close();
    QString why;
    if (!os::writeWholeFile(exportFile, rows, &why))
        return vb::FileNotWritten(exportFile, why).description();
    return {};
}

} // namespace

SupportScript ParseSupportScript(const QByteArray &contents)
{
    // Written by hand in a text editor: UTF-8, or the 8-bit Western code page.
    const QString text = core::DecodeText(contents);
    SupportScript script;
    const qsizetype end1 = text.indexOf(QLatin1Char('\n'));
    if (end1 < 0)
        return script;
    const qsizetype end2 = text.indexOf(QLatin1Char('\n'), end1 + 1);
    QString line2 = text.mid(end1 + 1, end2 < 0 ? -1 : end2 - end1 - 1);
    line2.remove(QLatin1Char('\r'));
    script.accessCode = imodGlobalSubs::ShiftString(line2, false, SupportScriptKey);
    if (end2 >= 0)
        script.statements = SplitStatements(text.mid(end2 + 1));
    return script;
}

SupportScript ReadSupportScript(const QString &path)
{
    QFile file(os::checkedPath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw vb::Error(vb::err::FileNotFound, QStringLiteral("File not found: '%1'").arg(path));
    return ParseSupportScript(file.readAll());
}

QString ScrambleAccessCode(const QString &accessCode)
{
    return imodGlobalSubs::ShiftString(accessCode, true, SupportScriptKey);
}

QStringList SplitStatements(const QString &text)
{
    QStringList statements;
    QString current;
    // What the statement being read is inside: a quoted text ('...' or "...") or a
    // bracketed name ([...]), whose ";" and quotes are its own; null outside both.
    QChar closing;
    qsizetype start = 0; // where the statement being read began in `text`
    // A statement whose quote or bracket is never closed ends at its first ";", as if it
    // were not quoted: the rest of the script is read on from there, and the statement
    // itself fails when it runs, rather than swallowing every statement after it.
    qsizetype plainUntil = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r'))
            continue;
        if (current.isEmpty())
            start = i;
        current += c;
        if (i < plainUntil) {
            // Read as it was before the unclosed quote was known: up to its first ";".
            if (c == QLatin1Char(';')) {
                statements << current;
                current.clear();
                plainUntil = -1;
            }
        } else if (!closing.isNull()) {
            // A doubled quote inside text closes and reopens it: the same result.
            if (c == closing)
                closing = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            closing = c;
        } else if (c == QLatin1Char('[')) {
            closing = QLatin1Char(']');
        } else if (c == QLatin1Char(';')) {
            statements << current;
            current.clear();
        }
        if (i + 1 == text.size() && !closing.isNull()) {
            const qsizetype firstEnd = text.indexOf(QLatin1Char(';'), start);
            if (firstEnd < 0)
                break;
            // Read again from the statement's start, this time ending at its first ";".
            closing = QChar();
            current.clear();
            plainUntil = firstEnd + 1;
            i = start - 1;
        }
    }
    return statements;
}

bool IsSelectStatement(const QString &statement)
{
    const QString s = statement.trimmed();
    const QLatin1String select("select");
    return s.left(6).compare(select, Qt::CaseInsensitive) == 0 ||
           s.mid(1, 6).compare(select, Qt::CaseInsensitive) == 0;
}

QString ExportField(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    QString text = vb::CStr(value);
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString ExportLine(const QVariantList &values)
{
    QStringList fields;
    for (const QVariant &v : values)
        fields << ExportField(v);
    return fields.join(QLatin1Char(','));
}

QString SupportExportFile()
{
    return Global::StripTrailingSlash(imodVista::GetAppDataFolder()) +
           QStringLiteral("/support_export.ovixsql");
}

SupportScriptResult RunSupportScript(const QStringList &statements, const QString &exportFile)
{
    SupportScriptResult result;
    for (const QString &statement : statements) {
        if (result.errors > MaxErrors)
            break;
        if (!IsSelectStatement(statement)) {
            if (imodData::ExecSQL(statement, false) != 0 &&
                !statement.contains(QLatin1String("DROP ")))
                ++result.errors;
            continue;
        }
        try {
            const QString failure = exportRows(statement, exportFile);
            if (failure.isEmpty()) {
                result.selectOutput = true;
            } else {
                ++result.errors;
                result.exportFailure = failure;
            }
        } catch (...) {
            ++result.errors;
        }
    }
    return result;
}

} // namespace shell
