// Every write a window makes to the data file is on the one rule of writes: it runs inside
// core::writeShown (the record shown, read again by its key) and writes that record's
// table, or in a Global::DbTransaction that reads again, before it writes, the table it
// writes, or through a call of a rules library that does so itself, or in a function that
// one of those runs. The sources of every window library are read for a write that is
// none of these; the short list below names each such write that is sound for a reason of
// its own, with the reason.
//
// A write is a statement through imodData::ExecSQL or the connection's execute, a
// recordset's update, addNew or deleteRecord, or a call of a function of a rules library
// that makes one (found in the rules libraries' own sources, through the calls they make;
// a bare name through the file's using-directives). Its tables are those its statement
// names (UPDATE, DELETE FROM), or its recordset was opened on; a new row (INSERT INTO,
// addNew) is over nothing, and any read again of what it was decided on will do. A read
// is a statement's FROM or JOIN, a recordset's end asked, or a rules library's question
// with the tables its own statements read.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "support/sourcetree.h"

namespace writerule {

// A file's lines without their comments ("//" outside a text).
QStringList codeLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) {
        bool quoted = false;
        for (qsizetype i = 0; i + 1 < l.size(); ++i) {
            if (l.at(i) == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (l.at(i) == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && l.at(i) == QLatin1Char('/') && l.at(i + 1) == QLatin1Char('/')) {
                l.truncate(i);
                break;
            }
        }
    }
    return lines;
}

// A function defined in a file: its header begins a line, its body ends at a "}" that
// begins one (the project's layout).
struct Function
{
    QString name;       // as defined, with its class or namespace when written with it
    QString bare;       // without them
    bool local = false; // in an unnamed namespace
    QString ns;         // its class or innermost named namespace
    qsizetype first = 0, last = 0;
};

QList<Function> functionsOf(const QStringList &lines, QStringList *namespaces = nullptr)
{
    static const QRegularExpression opening(QStringLiteral(R"(^namespace\s*([\w:]*)\s*\{)"));
    static const QRegularExpression closing(QStringLiteral(R"(^\}\s*(//.*)?$)"));
    static const QRegularExpression named(QStringLiteral(R"(([\w:~]+)\s*\()"));
    QList<Function> found;
    QStringList open; // the namespaces the line is in ("" for an unnamed one)
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        if (const auto m = opening.match(l); m.hasMatch()) {
            open << m.captured(1);
            if (namespaces && !m.captured(1).isEmpty())
                *namespaces << m.captured(1).split(QStringLiteral("::"));
            continue;
        }
        if (closing.match(l).hasMatch()) {
            if (!open.isEmpty())
                open.removeLast();
            continue;
        }
        if (l.isEmpty() || l.at(0).isSpace() || l.startsWith(QLatin1Char('#')) ||
            !l.contains(QLatin1Char('(')) || l.trimmed().endsWith(QLatin1Char(';')))
            continue;
        // The header runs to the line that opens the body; a declaration ends in ";".
        qsizetype j = i;
        auto opensBody = [&](qsizetype k) {
            return lines.at(k).startsWith(QLatin1Char('{')) ||
                   lines.at(k).trimmed().endsWith(QLatin1Char('{'));
        };
        while (j < lines.size() && !opensBody(j) &&
               !lines.at(j).trimmed().endsWith(QLatin1Char(';')))
            ++j;
        if (j >= lines.size())
            break;
        if (!opensBody(j)) {
            i = j;
            continue;
        }
        qsizetype k = j + 1;
        while (k < lines.size() && !lines.at(k).startsWith(QLatin1Char('}')))
            ++k;
        Function f;
        const auto m = named.match(lines.mid(i, j - i + 1).join(QLatin1Char(' ')));
        f.name = m.hasMatch() ? m.captured(1) : QString();
        f.bare = f.name.section(QStringLiteral("::"), -1);
        f.local = open.contains(QString());
        f.ns = f.name.contains(QLatin1String("::")) ? f.name.section(QStringLiteral("::"), -2, -2)
                                                    : QString();
        for (qsizetype o = open.size() - 1; f.ns.isEmpty() && o >= 0; --o)
            f.ns = open.at(o).section(QStringLiteral("::"), -1);
        f.first = i;
        f.last = k;
        found << f;
        i = k;
    }
    return found;
}

// A statement that writes to the data file by itself.
bool writesItself(const QString &line)
{
    static const QRegularExpression write(
        QStringLiteral(R"(\bExecSQL\s*\(|(\.|->)(execute|addNew|deleteRecord)\s*\(|)"
                       R"((\.|->)update\s*\(\s*\))"));
    return write.match(line).hasMatch();
}

// A line that reads the data file, or asks what it holds: a statement, a recordset, a
// shown record compared, a question of a rules library (Get…, Read…, Count…, …Gone …).
bool reads(const QString &line)
{
    static const QRegularExpression read(QStringLiteral(
        R"(SELECT|Recordset|eof\s*\(\s*\)|\.compare\s*\(|)"
        R"(\b(Get|Read|Count|Find|Is|Has|Check|listed|stored)\w*\s*\(|\w(Gone|Stands|Now|Stored)\s*\()"));
    return read.match(line).hasMatch();
}

// A line that begins a transaction: Global::DbTransaction, or a connection's own.
bool beginsTransaction(const QString &line)
{
    return line.contains(QLatin1String("DbTransaction")) ||
           line.contains(QLatin1String("beginTrans("));
}

// Whether a transaction is begun in the function before the line `at`.
bool inTransaction(const QStringList &lines, qsizetype first, qsizetype at)
{
    for (qsizetype k = first; k < at; ++k)
        if (beginsTransaction(lines.at(k)))
            return true;
    return false;
}

// Tables a write or a read is known to reach; "*" for one not known (a statement in a
// variable, a recordset opened elsewhere), which any other matches.
const QString AnyTable = QStringLiteral("*");
// A new row is over no row another workstation wrote: what it was decided on, read again,
// may be of any table.
const QString NewRow = QStringLiteral("+");

// The tables a statement's text reads (FROM, JOIN) and writes (UPDATE, INSERT INTO,
// DELETE FROM), by upper-case name. A "DELETE ... FROM" is no read.
QSet<QString> tablesRead(const QString &text)
{
    static const QRegularExpression deleting(QStringLiteral(R"(\bDELETE\s+(?:\S+\s+)?FROM\b)"));
    static const QRegularExpression from(QStringLiteral(
        R"(\b(?:FROM|From)\s+((?:[\[\]\w(]+(?:\s+(?:AS\s+)?(?!WHERE|ORDER|GROUP|INNER|LEFT|RIGHT)\w+)?\s*,\s*)*[\[\]\w(]+))"));
    static const QRegularExpression join(QStringLiteral(R"(\bJOIN\s+\(?\[?(\w+))"));
    QString t = text;
    t.replace(deleting, QStringLiteral("DELETE_FROM"));
    QSet<QString> tables;
    for (auto it = from.globalMatch(t); it.hasNext();)
        for (QString part : it.next().captured(1).split(QLatin1Char(','))) {
            part = part.trimmed().section(QLatin1Char(' '), 0, 0);
            part.remove(QLatin1Char('(')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            if (!part.isEmpty())
                tables.insert(part.toUpper());
        }
    for (auto it = join.globalMatch(t); it.hasNext();)
        tables.insert(it.next().captured(1).toUpper());
    return tables;
}

QSet<QString> tablesWritten(const QString &text)
{
    static const QRegularExpression write(
        QStringLiteral(R"(\b(?:UPDATE|DELETE\s+(?:\S+\s+)?FROM)\s+\[?(\w+))"));
    static const QRegularExpression insert(QStringLiteral(R"(\bINSERT\s+INTO\b)"));
    QSet<QString> tables;
    for (auto it = write.globalMatch(text); it.hasNext();)
        tables.insert(it.next().captured(1).toUpper());
    if (insert.match(text).hasMatch())
        tables.insert(NewRow);
    return tables;
}

// The text of the statement that begins on line `at`: to the line that ends it.
QString statementAt(const QStringList &lines, qsizetype at, qsizetype last)
{
    QString text;
    for (qsizetype k = at; k <= last && k < at + 12; ++k) {
        text += lines.at(k) + QLatin1Char('\n');
        const QString t = lines.at(k).trimmed();
        if (t.endsWith(QLatin1Char(';')) || t.endsWith(QLatin1Char('{')))
            break;
    }
    return text;
}

// Whether a read of `read` reads again what a write of `writes` reaches.
bool meet(const QSet<QString> &read, const QSet<QString> &writes)
{
    if (read.contains(AnyTable) || writes.contains(AnyTable))
        return true;
    const QSet<QString> rows = QSet<QString>(writes).subtract({NewRow});
    return rows.isEmpty() ? !read.isEmpty() : read.intersects(rows);
}
// Whether writes of `writes` reach no table but `tables` (new rows of any).
bool within(const QSet<QString> &writes, const QSet<QString> &tables)
{
    return tables.contains(AnyTable) || writes.contains(AnyTable) ||
           QSet<QString>(writes).subtract(tables).subtract({NewRow}).isEmpty();
}

// The tables the recordset `name` used on line `at` was opened on, found above it in the
// function ("rs = open(…)", "jet::Recordset rs(…)"); "*" when not known.
QSet<QString> openedTables(const QStringList &lines, qsizetype first, qsizetype at,
                           const QString &name)
{
    const QRegularExpression opened(
        QStringLiteral(R"(\b%1\s*(?:=[^=]|\())").arg(QRegularExpression::escape(name)));
    for (qsizetype k = at - 1; k >= first; --k)
        if (opened.match(lines.at(k)).hasMatch()) {
            const QSet<QString> t = tablesRead(statementAt(lines, k, at));
            return t.isEmpty() ? QSet<QString>{AnyTable} : t;
        }
    return {AnyTable};
}

// The tables a recordset's write on line `at` reaches: those its opening reads, found
// above it in the function ("rs = open(…)", "jet::Recordset rs(…)"); empty: none found.
QSet<QString> recordsetTables(const QStringList &lines, qsizetype first, qsizetype at)
{
    static const QRegularExpression write(QStringLiteral(
        R"((\w+)\s*(?:\.|->)\s*(?:update\s*\(\s*\)|addNew\s*\(|deleteRecord\s*\())"));
    const auto m = write.match(lines.at(at));
    if (!m.hasMatch())
        return {};
    if (m.captured(0).contains(QLatin1String("addNew")))
        return {NewRow}; // as a statement's INSERT
    // The update of a row added since the recordset was opened is of a new row too.
    const QRegularExpression added(QStringLiteral(R"(\b%1\s*(?:\.|->)\s*addNew\s*\()")
                                       .arg(QRegularExpression::escape(m.captured(1))));
    const QRegularExpression opened(
        QStringLiteral(R"(\b%1\s*(?:=[^=]|\())").arg(QRegularExpression::escape(m.captured(1))));
    for (qsizetype k = at - 1; k >= first && !opened.match(lines.at(k)).hasMatch(); --k)
        if (added.match(lines.at(k)).hasMatch())
            return {NewRow};
    return openedTables(lines, first, at, m.captured(1));
}

// Whether a transaction begun in the function before `at` reads again, before the line
// `at` or on it, one of `tables` (those the write on `at` reaches): `readOf` gives the
// tables the line of a number reads, "*" for a read of what is not known, empty for none.
bool readAgainInTransaction(const QStringList &lines, qsizetype first, qsizetype at,
                            const QSet<QString> &tables,
                            const std::function<QSet<QString>(qsizetype)> &readOf)
{
    qsizetype begun = -1;
    for (qsizetype k = first; k < at; ++k)
        if (beginsTransaction(lines.at(k)))
            begun = k;
    if (begun < 0)
        return false;
    for (qsizetype k = begun; k <= at; ++k) {
        const QSet<QString> read = readOf(k);
        if (!read.isEmpty() && meet(read, tables))
            return true;
    }
    return false;
}

// The names a line calls as free functions ("name(" or "ns::name("), not as members.
QStringList freeCalls(const QString &line)
{
    static const QRegularExpression call(QStringLiteral(R"((?<![\w.>:])(?:\w+::)*(\w+)\s*\()"));
    QStringList names;
    for (auto it = call.globalMatch(line); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Every name a line calls, members too.
QStringList allCalls(const QString &line)
{
    static const QRegularExpression call(QStringLiteral(R"((?<!\w)(\w+)\s*\()"));
    QStringList names;
    for (auto it = call.globalMatch(line); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The lines inside the parentheses of each core::writeShown call of a file.
QList<QPair<qsizetype, qsizetype>> writeShownSpans(const QStringList &lines)
{
    QList<QPair<qsizetype, qsizetype>> spans;
    const QString text = lines.join(QLatin1Char('\n'));
    static const QRegularExpression call(QStringLiteral(R"(\bwriteShown\s*\()"));
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        qsizetype k = m.capturedEnd() - 1;
        int depth = 0;
        for (; k < text.size(); ++k) {
            if (text.at(k) == QLatin1Char('('))
                ++depth;
            else if (text.at(k) == QLatin1Char(')') && --depth == 0)
                break;
        }
        spans.append({text.left(m.capturedStart()).count(QLatin1Char('\n')),
                      text.left(k).count(QLatin1Char('\n'))});
    }
    return spans;
}

// A write sound for a reason of its own: in `file` (from the project's folder; empty: in
// any window file), on a line holding `text`.
struct Allowed
{
    const char *file;
    const char *text;
    const char *reason;
};

struct Site
{
    QString file;
    qsizetype line = 0;
    QString text;
};

class Scan
{
public:
    void addRules(const QString &relative, const QString &text) { add(relative, text, false); }
    void addWindow(const QString &relative, const QString &text) { add(relative, text, true); }

    // The writes of the window files that are not on the rule.
    QList<Site> offRule()
    {
        findTables();
        findWriters();
        findRuledNames();
        QList<Site> off;
        for (const Source &s : std::as_const(m_sources)) {
            if (!s.window)
                continue;
            const auto spans = writeShownSpans(s.lines);
            for (qsizetype i = 0; i < s.lines.size(); ++i) {
                const QString &line = s.lines.at(i);
                if (line.trimmed().startsWith(QLatin1String("#include")))
                    continue;
                bool write = writesItself(line);
                bool guarded = false;
                QString callee;
                if (!write && !line.isEmpty() && line.at(0).isSpace()) {
                    callee = writerCalled(s, line);
                    write = !callee.isEmpty();
                    guarded = write && !m_unguarded.contains(callee);
                }
                if (!write || guarded)
                    continue;
                const Function *in = enclosing(s, i);
                const auto span = std::find_if(spans.cbegin(), spans.cend(), [i](const auto &sp) {
                    return sp.first <= i && i <= sp.second;
                });
                if (span != spans.cend()) {
                    // Inside writeShown the shown row is read again: a write to another
                    // table is on the rule only when it reads again what it writes itself.
                    const QSet<QString> shown = shownTablesOf(s, span->first);
                    const QSet<QString> writes =
                        callee.isEmpty() ? (in ? lineWrites(s, *in, i) : QSet<QString>{AnyTable})
                                         : m_unguardedTables.value(callee);
                    if (shown.isEmpty() || within(writes, shown))
                        continue;
                    off.append({s.relative, i + 1, line.trimmed()});
                    continue;
                }
                if (in &&
                    (readAgainInTransaction(s.lines, in->first, i,
                                            callee.isEmpty() ? lineWrites(s, *in, i)
                                                             : m_unguardedTables.value(callee),
                                            readsOf(s, *in)) ||
                     ruledFor(in->bare, callee.isEmpty() ? lineWrites(s, *in, i)
                                                         : m_unguardedTables.value(callee))))
                    continue;
                off.append({s.relative, i + 1, line.trimmed()});
            }
        }
        return off;
    }

private:
    struct Source
    {
        QString relative;
        QStringList lines;
        QList<Function> functions;
        QSet<QString> usings; // the namespaces of its using-directives
        bool window = false;
        // The tables the statement on a line reads, as found (the scan asks again and again).
        mutable QHash<qsizetype, QSet<QString>> statementReads;
    };

    void add(const QString &relative, const QString &text, bool window)
    {
        Source s;
        s.relative = relative;
        s.lines = codeLines(text);
        s.window = window;
        QStringList namespaces;
        s.functions = functionsOf(s.lines, &namespaces);
        static const QRegularExpression using_(
            QStringLiteral(R"(^\s*using\s+namespace\s+([\w:]+)\s*;)"));
        for (const QString &l : std::as_const(s.lines))
            if (const auto m = using_.match(l); m.hasMatch())
                s.usings.insert(m.captured(1).section(QStringLiteral("::"), -1));
        if (!window) {
            for (const QString &n : std::as_const(namespaces))
                m_namespaces.insert(n);
            for (const Function &f : std::as_const(s.functions)) {
                if (!f.local && f.name.contains(QLatin1String("::")))
                    m_members.insert(f.bare);
                if (!f.local)
                    m_namespaceOf[f.bare].insert(f.ns);
                m_functions.insert(keyOf(s, f));
            }
        }
        for (const Function &f : std::as_const(s.functions))
            if (const QString t = shownTableIn(bodyOf(s, f)); !t.isEmpty())
                m_shownTables.insert(f.bare, t);
        m_sources.append(s);
    }

    static const Function *enclosing(const Source &s, qsizetype line)
    {
        for (const Function &f : s.functions)
            if (f.first <= line && line <= f.last)
                return &f;
        return nullptr;
    }

    // A function of a file is known by its name, one of an unnamed namespace by its file too.
    static QString keyOf(const Source &s, const Function &f)
    {
        return f.local ? s.relative + QLatin1Char('#') + f.bare : f.bare;
    }
    QString keyCalled(const Source &s, const QString &name) const
    {
        const QString local = s.relative + QLatin1Char('#') + name;
        return m_writers.contains(local) || m_localNames.contains(local) ? local : name;
    }

    // The table of the record a writeShown call on line `at` reads again: that of each
    // ShownRecord its first argument names, as the window's files assign it (through
    // ShownRecord::read or a function that gives one); empty: not known.
    QSet<QString> shownTablesOf(const Source &s, qsizetype at) const
    {
        static const QRegularExpression call(QStringLiteral(R"(\bwriteShown\s*\(([^,]*))"));
        static const QRegularExpression name(QStringLiteral(R"(\b([A-Za-z_]\w*)\b(?!\s*\(|::))"));
        const auto m = call.match(s.lines.mid(at, 3).join(QLatin1Char(' ')));
        if (!m.hasMatch())
            return {};
        const QString folder = s.relative.section(QLatin1Char('/'), 0, -2);
        QSet<QString> tables;
        for (auto it = name.globalMatch(m.captured(1)); it.hasNext();) {
            const QRegularExpression assigned(
                QStringLiteral(R"(\b%1\s*=[^=])").arg(it.next().captured(1)));
            for (const Source &o : m_sources) {
                if (o.relative.section(QLatin1Char('/'), 0, -2) != folder)
                    continue;
                for (qsizetype k = 0; k < o.lines.size(); ++k) {
                    if (!assigned.match(o.lines.at(k)).hasMatch())
                        continue;
                    const QString statement = statementAt(o.lines, k, o.lines.size() - 1);
                    if (const QString t = shownTableIn(statement); !t.isEmpty())
                        tables.insert(t);
                    for (const QString &c : allCalls(statement))
                        if (m_shownTables.contains(c))
                            tables.insert(m_shownTables.value(c));
                }
            }
        }
        return tables;
    }

    static QString shownTableIn(const QString &text)
    {
        static const QRegularExpression read(QStringLiteral(
            R"re(ShownRecord::read\(\s*[^,]*,\s*QStringLiteral\(\s*"(\w+)"\s*\))re"));
        const auto m = read.match(text);
        return m.hasMatch() ? m.captured(1).toUpper() : QString();
    }

    // A window's function is known by its folder (the window's files) and name.
    static QString windowKey(const Source &s, const QString &name)
    {
        return s.relative.section(QLatin1Char('/'), 0, -2) + QLatin1Char('#') + name;
    }
    // The tables a call of `name` on a line of `s` writes: a function of the window's own
    // files, or of the rules libraries.
    QSet<QString> writesOfCall(const Source &s, const QString &name) const
    {
        if (s.window)
            if (const auto it = m_writeTables.constFind(windowKey(s, name));
                it != m_writeTables.cend())
                return *it;
        return m_writeTables.value(keyCalled(s, name));
    }

    // The tables the statement or recordset write on line `k` of `f` reaches itself.
    static QSet<QString> directWrites(const Source &s, const Function &f, qsizetype k)
    {
        QSet<QString> tables;
        if (writesItself(s.lines.at(k))) {
            tables = recordsetTables(s.lines, f.first, k);
            if (tables.isEmpty())
                tables = tablesWritten(statementAt(s.lines, k, f.last));
            if (tables.isEmpty())
                tables.insert(AnyTable);
        }
        return tables;
    }

    // The tables the write on line `k` of `f` reaches: its statement's, its recordset's,
    // and those of the writing functions it calls.
    QSet<QString> lineWrites(const Source &s, const Function &f, qsizetype k) const
    {
        const QString &line = s.lines.at(k);
        QSet<QString> tables = directWrites(s, f, k);
        for (const QString &c : freeCalls(line))
            if (c != f.bare)
                tables += writesOfCall(s, c);
        if (s.window)
            tables += m_writeTables.value(writerCalled(s, line));
        return tables;
    }

    // The tables a line of `s` reads: those its statement text names and those of the
    // reading functions it calls; "*" for a read of what is not known (a recordset's
    // statement in a variable, a shown record compared, a question of no rules library).
    std::function<QSet<QString>(qsizetype)> readsOf(const Source &s, const Function &f) const
    {
        return [this, &s, &f](qsizetype k) {
            const QString &line = s.lines.at(k);
            auto known = s.statementReads.constFind(k);
            if (known == s.statementReads.cend())
                known = s.statementReads.insert(k, tablesRead(statementAt(s.lines, k, f.last)));
            QSet<QString> tables = *known;
            if (!tables.isEmpty() || !reads(line))
                return tables;
            // A recordset's end asked: the statement it was opened with.
            static const QRegularExpression end(QStringLiteral(R"((\w+)\s*(?:\.|->)\s*eof\s*\()"));
            if (const auto m = end.match(line); m.hasMatch())
                return openedTables(s.lines, f.first, k, m.captured(1));
            static const QRegularExpression direct(
                QStringLiteral(R"(SELECT|Recordset|\.compare\s*\()"));
            bool unknown = direct.match(line).hasMatch();
            for (const QString &c : allCalls(line)) {
                const QString key = keyCalled(s, c);
                if (m_functions.contains(key))
                    tables += m_readTables.value(key);
                else if (reads(c + QLatin1Char('(')))
                    unknown = true;
            }
            if (tables.isEmpty() && unknown)
                tables.insert(AnyTable);
            return tables;
        };
    }

    // The tables each function writes and reads (m_writeTables, m_readTables), and the
    // names of the functions of an unnamed namespace (m_localNames).
    void findTables()
    {
        for (const Source &s : std::as_const(m_sources))
            for (const Function &f : s.functions)
                if (f.local)
                    m_localNames.insert(s.relative + QLatin1Char('#') + f.bare);
        for (bool changed = true; changed;) {
            changed = false;
            for (const Source &s : std::as_const(m_sources))
                for (const Function &f : s.functions) {
                    if (m_sound.contains(f.bare))
                        continue;
                    const QString key = s.window ? windowKey(s, f.bare) : keyOf(s, f);
                    QSet<QString> writes = m_writeTables.value(key), read;
                    const auto readOf = readsOf(s, f);
                    for (qsizetype k = f.first; k <= f.last; ++k) {
                        writes += lineWrites(s, f, k);
                        if (!s.window)
                            read += readOf(k);
                    }
                    if (writes != m_writeTables.value(key)) {
                        m_writeTables.insert(key, writes);
                        changed = true;
                    }
                    read += m_readTables.value(key);
                    if (!s.window && read != m_readTables.value(key)) {
                        m_readTables.insert(key, read);
                        changed = true;
                    }
                }
        }
    }

    // The functions of the rules libraries that write (m_writers), and of those the ones
    // that write without reading again in their transaction what they decided on
    // (m_unguarded), through the calls they make to each other.
    void findWriters()
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (const Source &s : std::as_const(m_sources)) {
                if (s.window)
                    continue;
                for (const Function &f : s.functions) {
                    const QString key = keyOf(s, f);
                    if (m_sound.contains(f.bare))
                        continue;
                    bool writes = false, unguarded = false, readsSoFar = false;
                    QSet<QString> unguardedTables = m_unguardedTables.value(key);
                    for (qsizetype k = f.first; k <= f.last; ++k) {
                        const QString &line = s.lines.at(k);
                        bool here = writesItself(line), hereUnguarded = here;
                        // The tables this line writes without reading them again itself.
                        QSet<QString> need = directWrites(s, f, k);
                        if (!here) {
                            for (const QString &c : freeCalls(line)) {
                                const QString callee = keyCalled(s, c);
                                if (callee == key || !m_writers.contains(callee))
                                    continue;
                                here = true;
                                hereUnguarded = hereUnguarded || m_unguarded.contains(callee);
                                need += m_unguardedTables.value(callee);
                            }
                        }
                        writes = writes || here;
                        if (hereUnguarded &&
                            !readAgainInTransaction(s.lines, f.first, k,
                                                    need.isEmpty() ? QSet<QString>{AnyTable} : need,
                                                    readsOf(s, f)) &&
                            !(inTransaction(s.lines, f.first, k) &&
                              callsOnlyReadersFirst(s, line)) &&
                            !bodyOf(s, f).contains(QLatin1String("writeShown("))) {
                            unguarded = true;
                            unguardedTables += need.isEmpty() ? QSet<QString>{AnyTable} : need;
                        }
                        // A first write through functions that read first reads first.
                        if (here && !readsSoFar && !m_readsFirst.contains(key) &&
                            !m_notReadingFirst.contains(key) &&
                            (writesItself(line) || !callsOnlyReadersFirst(s, line, false)))
                            m_notReadingFirst.insert(key);
                        readsSoFar = readsSoFar || reads(line);
                    }
                    if (writes && !m_notReadingFirst.contains(key) && !m_readsFirst.contains(key)) {
                        m_readsFirst.insert(key);
                        changed = true;
                    }
                    if (writes && !m_writers.contains(key)) {
                        m_writers.insert(key);
                        changed = true;
                    }
                    if (unguarded && !m_unguarded.contains(key)) {
                        m_unguarded.insert(key);
                        changed = true;
                    }
                    if (unguardedTables != m_unguardedTables.value(key)) {
                        m_unguardedTables.insert(key, unguardedTables);
                        changed = true;
                    }
                }
            }
        }
    }

    // Whether each writing function the line calls reads what it writes over before it
    // writes (inside the caller's transaction, then, it reads again).
    bool callsOnlyReadersFirst(const Source &s, const QString &line,
                               bool unguardedOnly = true) const
    {
        bool any = false;
        for (const QString &c : freeCalls(line)) {
            const QString callee = keyCalled(s, c);
            if (!(unguardedOnly ? m_unguarded : m_writers).contains(callee))
                continue;
            if (!m_readsFirst.contains(callee))
                return false;
            any = true;
        }
        return any;
    }

    static QString bodyOf(const Source &s, const Function &f)
    {
        return s.lines.mid(f.first, f.last - f.first + 1).join(QLatin1Char('\n'));
    }

    // Whether a write reaching `writes` in the function `name` is run on the rule by its
    // callers (m_ruled).
    bool ruledFor(const QString &name, const QSet<QString> &writes) const
    {
        const QSet<QString> tables = m_ruled.value(name);
        return !tables.isEmpty() && within(writes, tables);
    }

    // The names of the functions run inside a writeShown call or after a transaction's
    // reading again, and of those they call in turn.
    void findRuledNames()
    {
        for (const Source &s : std::as_const(m_sources)) {
            for (const auto &span : writeShownSpans(s.lines)) {
                QSet<QString> shown = shownTablesOf(s, span.first);
                if (shown.isEmpty())
                    shown.insert(AnyTable);
                for (qsizetype k = span.first; k <= span.second; ++k)
                    for (const QString &c : allCalls(s.lines.at(k)))
                        m_ruled[c] += shown;
            }
            for (const Function &f : s.functions)
                for (qsizetype k = f.first; k <= f.last; ++k)
                    for (const QString &c : allCalls(s.lines.at(k))) {
                        // A call that writes is run on the rule when the transaction reads
                        // again what it writes; one that writes nothing known, after any read.
                        const QSet<QString> writes = writesOfCall(s, c);
                        if (readAgainInTransaction(
                                s.lines, f.first, k,
                                writes.isEmpty() ? QSet<QString>{AnyTable} : writes, readsOf(s, f)))
                            m_ruled[c].insert(AnyTable);
                    }
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Source &s : std::as_const(m_sources))
                for (const Function &f : s.functions) {
                    if (!m_ruled.contains(f.bare))
                        continue;
                    const QSet<QString> tables = m_ruled.value(f.bare);
                    for (qsizetype k = f.first; k <= f.last; ++k)
                        for (const QString &c : allCalls(s.lines.at(k)))
                            if (!m_ruled.value(c).contains(tables)) {
                                m_ruled[c] += tables;
                                changed = true;
                            }
                }
        }
    }

    // The rules library's writing function a window's line calls ("ns::Name(" of one of
    // their namespaces, "Name(" of one its using-directives name, or a member "->Name("
    // of one of their classes); empty: none.
    QString writerCalled(const Source &s, const QString &line) const
    {
        // A bare name is the function of a namespace the file's using-directives name.
        static const QRegularExpression bare(QStringLiteral(R"((?<![\w.>:~])(\w+)\s*\()"));
        for (auto it = bare.globalMatch(line); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (m_writers.contains(name) && m_namespaceOf.value(name).intersects(s.usings))
                return name;
        }
        static const QRegularExpression call(
            QStringLiteral(R"(\b(\w+)::(\w+)\s*\(|(?:\.|->)(\w+)\s*\()"));
        for (auto it = call.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
            if (!m_writers.contains(name))
                continue;
            if (m.captured(2).isEmpty() ? m_members.contains(name)
                                        : m_namespaces.contains(m.captured(1)))
                return name;
        }
        return {};
    }

public:
    // Functions of the rules libraries whose writes are sound without reading anything
    // again (the list below): they count as writing nothing.
    void setSound(const QSet<QString> &names) { m_sound = names; }
    bool soundUsed(const QString &name) const
    {
        for (const Source &s : m_sources)
            if (!s.window)
                for (const Function &f : s.functions)
                    if (f.bare == name)
                        return true;
        return false;
    }

private:
    QList<Source> m_sources;
    QSet<QString> m_sound, m_readsFirst, m_notReadingFirst;
    QSet<QString> m_namespaces, m_members, m_localNames, m_functions;
    QHash<QString, QSet<QString>> m_namespaceOf; // a rules function's namespaces, by name
    // The tables each function writes (of every library) and reads (of the rules
    // libraries), through the calls it makes; "*" for one not known.
    QHash<QString, QSet<QString>> m_writeTables, m_readTables;
    QHash<QString, QString> m_shownTables; // the table of the ShownRecord a function reads
    QSet<QString> m_writers, m_unguarded;
    QHash<QString, QSet<QString>> m_unguardedTables; // those m_unguarded write unread
    // The functions run inside a writeShown call, with the tables of the record it reads
    // again, or after a transaction's reading again ("*"), and those they call in turn.
    QHash<QString, QSet<QString>> m_ruled;
};

// Functions of the rules libraries whose writes are sound without reading again.
const struct
{
    const char *function;
    const char *reason;
} soundRules[] = {
    {"WriteDeleteLog", "adds a row to the deletion log as part of the caller's own action: a "
                       "new row, over nothing another workstation wrote"},
    {"CheckUserPasswordValue", "at a good check, replaces a password kept as typed by its hash "
                               "on the row the check has just read: the same password"},
    {"moveBookingRows", "the booking read again in its transaction (its status as decided on): "
                        "every ledger and attendance row of it, by its key, goes with it to the "
                        "new booking as stored, whatever the rows hold"},
    {"ResetAssessment", "the assessment read again in its transaction (still assessed) goes back "
                        "to state 0; its criteria rows, by its key, go with it whatever they "
                        "hold"},
};

// Writes of windows sound for a reason of their own.
const Allowed allowed[] = {
    // The program's own state, no record a window shows.
    {"", "LoginUser(", "the sign-in: the last user and the workstation's own marks"},
    {"src/shell/dataloader.cpp", "rs.", "the workstation's own in-use row, at the file's opening"},
    {"src/access/frmlogin.cpp", "UPDATE Computers", "the workstation's own in-use mark"},
    {"src/shell/frmparent.cpp", "rs.update()", "the workstation's own in-use mark, at the close"},
    {"src/access/frmpassword.cpp", "UPDATE CentreInfo SET UserID",
     "the last user signed in: one note of the program's own, written whole"},
    {"src/shell/startupservices.cpp", "VerifyDatabase",
     "the structure brought up to date at the opening, each step a transaction of its own"},
    {"src/shell/appfiles.cpp", "InstallTemplate", "a new data file made from the template"},
    {"src/shell/frmsetupwiz.cpp", "rs->update()", "the set-up of a new data file's centre"},
    {"src/shell/frmalerts.cpp", "CountDueCharges",
     "makes the table of charge dates an older file lacks; no row is written"},
    {"src/shell/backup.cpp", "db.execute(s.sql)",
     "the maintenance statements of a backup, over the whole file, on their own connection"},
    {"src/shell/supportscript.cpp", "ExecSQL", "a support script's statements, run as written"},
    {"src/reports/run/reportrun.cpp", "w->update()", "a widget's repaint, no recordset"},
    {"src/money/editors/frmaccounts.cpp", "rs->deleteRecord()",
     "called on an empty recordset only (the account gone), for the engine's error before the "
     "question: it writes nothing"},
    // New rows, over nothing a window showed.
    {"src/staff/companies/frmcompanydetails.cpp", "AddCompany", "a new company"},
    {"src/timetable/rollover/programcopy.cpp", "execute(",
     "the new program, its classes and its copy mark, in the copy's transaction"},
    // Changes that take the stored value as it is at the write.
    {"src/students/details/membershiptab.cpp", "ChangeVisitsUsed",
     "adds the change to the count the row holds when it is written"},
    {"src/students/details/membershiptab.cpp", "DeleteMembership",
     "the membership chosen, by its key; nothing of it is kept"},
    {"src/access/frmchangepass.cpp", "ChangeAccountPassword",
     "the password of the account named, the typed one checked against the row just read"},
};

} // namespace writerule

using namespace writerule;

// What the reading takes for a write on the rule and for one off it.
TEST(WriteRule, TellsAWriteOnTheRuleFromOneOffIt)
{
    const QString rules =
        QStringLiteral("namespace imodX {\n"
                       "\n"
                       "bool SetFree(int id)\n"
                       "{\n"
                       "    imodData::ExecSQL(QStringLiteral(\"UPDATE T SET A = 1\"));\n"
                       "    return true;\n"
                       "}\n"
                       "\n"
                       "bool SetChecked(int id)\n"
                       "{\n"
                       "    Global::DbTransaction transaction;\n"
                       "    if (GetStatus(id).isEmpty())\n"
                       "        return false;\n"
                       "    SetFree(id);\n"
                       "    transaction.commit();\n"
                       "    return true;\n"
                       "}\n"
                       "\n"
                       "bool SetCheckedByOther(int id)\n"
                       "{\n"
                       "    Global::DbTransaction transaction;\n"
                       "    if (GetOther(id).isEmpty())\n"
                       "        return false;\n"
                       "    SetFree(id);\n"
                       "    transaction.commit();\n"
                       "    return true;\n"
                       "}\n"
                       "\n"
                       "QString GetStatus(int id)\n"
                       "{\n"
                       "    return open(QStringLiteral(\"SELECT Status FROM T WHERE ID = 1\"));\n"
                       "}\n"
                       "\n"
                       "QString GetOther(int id)\n"
                       "{\n"
                       "    return open(QStringLiteral(\"SELECT Name FROM U WHERE ID = 1\"));\n"
                       "}\n"
                       "\n"
                       "} // namespace imodX\n"
                       "\n"
                       "bool Model::Save()\n"
                       "{\n"
                       "    rs->update();\n"
                       "    return true;\n"
                       "}\n");
    const struct
    {
        const char *what;
        const char *body; // of a window's function
        int off;
    } cases[] = {
        {"a statement", "    imodData::ExecSQL(QStringLiteral(\"DELETE FROM T\"));", 1},
        {"a statement in a comment", "    // imodData::ExecSQL(sql);", 0},
        {"a recordset's update", "    auto rs = open(sql);\n    rs->update();", 1},
        {"inside writeShown",
         "    core::writeShown(shown, core::ShownAction::Save, [&] {\n"
         "        Global::DbConnection().execute(sql);\n"
         "        return true;\n"
         "    });",
         0},
        {"read again in a transaction",
         "    Global::DbTransaction transaction;\n"
         "    auto rs = irecObjectCode::OpenRecordset(QStringLiteral(\"SELECT * FROM T\"));\n"
         "    rs->update();",
         0},
        {"a transaction that reads nothing",
         "    Global::DbTransaction transaction;\n    rs->deleteRecord();", 1},
        {"a rules call that writes as it is told", "    imodX::SetFree(4);", 1},
        {"a rules call that reads again", "    imodX::SetChecked(4);", 0},
        {"a rules call that reads another table again", "    imodX::SetCheckedByOther(4);", 1},
        {"a rules member that writes as it is told", "    model->Save();", 1},
        {"a bare name of a namespace used", "using namespace imodX;\n    SetFree(4);", 1},
        {"a bare name of no namespace used", "    SetFree(4);", 0},
        {"another table read again",
         "    Global::DbTransaction transaction;\n"
         "    auto rs = open(QStringLiteral(\"SELECT * FROM U WHERE ID = 1\"));\n"
         "    imodData::ExecSQL(QStringLiteral(\"UPDATE T SET A = 1 WHERE ID = 1\"));",
         1},
        {"a rules question of the table written",
         "    Global::DbTransaction transaction;\n    if (imodX::GetStatus(1).isEmpty())\n"
         "        return;\n    imodData::ExecSQL(QStringLiteral(\"DELETE FROM T WHERE ID = 1\"));",
         0},
        {"a rules question of another table",
         "    Global::DbTransaction transaction;\n    if (imodX::GetOther(1).isEmpty())\n"
         "        return;\n    imodData::ExecSQL(QStringLiteral(\"DELETE FROM T WHERE ID = 1\"));",
         1},
        {"a new row after a question of another table",
         "    Global::DbTransaction transaction;\n    if (imodX::GetOther(1).isEmpty())\n"
         "        return;\n    imodData::ExecSQL(QStringLiteral(\"INSERT INTO T (A) VALUES "
         "(1)\"));",
         0},
        {"inside writeShown of the table written",
         "    m_shown = core::ShownRecord::read(QStringLiteral(\"t\"), QStringLiteral(\"T\"),\n"
         "                                      QStringLiteral(\"ID\"), 1, {});\n"
         "    core::writeShown(m_shown, core::ShownAction::Save, [&] {\n"
         "        imodX::SetFree(1);\n"
         "        return true;\n"
         "    });",
         0},
        {"inside writeShown of another table",
         "    m_shown = core::ShownRecord::read(QStringLiteral(\"u\"), QStringLiteral(\"U\"),\n"
         "                                      QStringLiteral(\"ID\"), 1, {});\n"
         "    core::writeShown(m_shown, core::ShownAction::Save, [&] {\n"
         "        imodX::SetFree(1);\n"
         "        return true;\n"
         "    });",
         1},
    };
    for (const auto &c : cases) {
        Scan scan;
        scan.addRules(QStringLiteral("src/x/x.cpp"), rules);
        // A directive before the function ("using namespace …;") goes above it.
        QString body = QString::fromUtf8(c.body), head;
        if (body.startsWith(QLatin1String("using"))) {
            head = body.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n');
            body = body.section(QLatin1Char('\n'), 1);
        }
        scan.addWindow(QStringLiteral("src/x/windows/frma.cpp"),
                       head + QStringLiteral("void frmA::cmdSave_Click()\n{\n") + body +
                           QStringLiteral("\n}\n"));
        EXPECT_EQ(scan.offRule().size(), c.off) << c.what;
    }
    // A window's function that another window runs inside writeShown (a look-up editor's
    // row) is on the rule.
    Scan scan;
    scan.addRules(QStringLiteral("src/core/editor.cpp"),
                  QStringLiteral("bool Editor::save()\n{\n"
                                 "    return core::writeShown(m_shown, core::ShownAction::Save,\n"
                                 "                            [&] { return writeRow(); });\n}\n"));
    scan.addWindow(
        QStringLiteral("src/x/windows/frmb.cpp"),
        QStringLiteral("bool frmB::writeRow()\n{\n    rs->update();\n    return true;\n}\n"
                       "void frmB::other()\n{\n    rs->update();\n}\n"));
    const QList<Site> off = scan.offRule();
    ASSERT_EQ(off.size(), 1);
    EXPECT_EQ(off.first().line, 8);
}

// Every write of every window library is on the rule or named in the list with its reason;
// each write the list names is still there to be named.
TEST(WriteRule, EveryWindowsWriteIsOnTheRule)
{
    const QString root = ovix::test::ProjectFolder(QStringLiteral(OVIX_APP_TEST_SOURCE), 2);
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/src/core/shownrecord.h")))
        << qPrintable(root);
    Scan scan;
    QSet<QString> sound;
    for (const auto &r : soundRules)
        sound.insert(QString::fromLatin1(r.function));
    scan.setSound(sound);
    int windows = 0;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QStringList parts = relative.split(QLatin1Char('/'));
        if (parts.value(1) == QLatin1String("platform") ||
            parts.value(1) == QLatin1String("sampledata"))
            continue;
        // The windows: a library in a subsystem's child folder, the shell, the access windows.
        const bool window = parts.size() > 3 || parts.value(1) == QLatin1String("shell") ||
                            (parts.value(1) == QLatin1String("access") &&
                             parts.value(2).startsWith(QLatin1String("frm")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QString text = QString::fromUtf8(file.readAll());
        if (window) {
            scan.addWindow(relative, text);
            ++windows;
        } else {
            scan.addRules(relative, text);
        }
    }
    EXPECT_GT(windows, 150);
    QStringList outside;
    QSet<const Allowed *> used;
    for (const Site &s : scan.offRule()) {
        const auto allow =
            std::find_if(std::begin(allowed), std::end(allowed), [&](const Allowed &a) {
                return (!*a.file || s.file == QLatin1String(a.file)) &&
                       s.text.contains(QLatin1String(a.text));
            });
        if (allow != std::end(allowed)) {
            used.insert(allow);
            continue;
        }
        outside << s.file + QLatin1Char(':') + QString::number(s.line) + QStringLiteral(": ") +
                       s.text;
    }
    EXPECT_TRUE(outside.isEmpty()) << "writes of windows off the rule:\n"
                                   << qPrintable(outside.join(QLatin1Char('\n')));
    for (const Allowed &a : allowed)
        EXPECT_TRUE(used.contains(&a)) << "allowed but not found: " << a.file << ": " << a.text;
    for (const auto &r : soundRules)
        EXPECT_TRUE(scan.soundUsed(QString::fromLatin1(r.function)))
            << "sound but not found: " << r.function;
}
