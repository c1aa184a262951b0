// Every write a window makes to the data file is on the one rule of writes: it runs inside
// core::writeShown (the record shown, read again by its key), or in a Global::DbTransaction
// that reads again what it was decided on before it writes, or through a call of a rules
// library that does so itself, or in a function that one of those runs. The sources of
// every window library are read for a write that is none of these; the short list below
// names each such write that is sound for a reason of its own, with the reason.
//
// A write is a statement through imodData::ExecSQL or the connection's execute, a
// recordset's update, addNew or deleteRecord, or a call of a function of a rules library
// that makes one (found in the rules libraries' own sources, through the calls they make).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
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

// Whether a transaction begun in the function before `at` reads before the line `at`.
bool readAgainInTransaction(const QStringList &lines, qsizetype first, qsizetype at)
{
    qsizetype begun = -1;
    for (qsizetype k = first; k < at; ++k)
        if (beginsTransaction(lines.at(k)))
            begun = k;
    if (begun < 0)
        return false;
    for (qsizetype k = begun; k <= at; ++k)
        if (reads(lines.at(k)))
            return true;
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
                if (!write && !line.isEmpty() && line.at(0).isSpace()) {
                    const QString callee = writerCalled(line);
                    write = !callee.isEmpty();
                    guarded = write && !m_unguarded.contains(callee);
                }
                if (!write || guarded)
                    continue;
                if (std::any_of(spans.cbegin(), spans.cend(), [i](const auto &span) {
                        return span.first <= i && i <= span.second;
                    }))
                    continue;
                const Function *in = enclosing(s, i);
                if (in &&
                    (readAgainInTransaction(s.lines, in->first, i) || m_ruled.contains(in->bare)))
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
        bool window = false;
    };

    void add(const QString &relative, const QString &text, bool window)
    {
        Source s;
        s.relative = relative;
        s.lines = codeLines(text);
        s.window = window;
        QStringList namespaces;
        s.functions = functionsOf(s.lines, &namespaces);
        if (!window) {
            for (const QString &n : std::as_const(namespaces))
                m_namespaces.insert(n);
            for (const Function &f : std::as_const(s.functions))
                if (!f.local && f.name.contains(QLatin1String("::")))
                    m_members.insert(f.bare);
        }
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

    // The functions of the rules libraries that write (m_writers), and of those the ones
    // that write without reading again in their transaction what they decided on
    // (m_unguarded), through the calls they make to each other.
    void findWriters()
    {
        for (const Source &s : std::as_const(m_sources))
            for (const Function &f : s.functions)
                if (f.local)
                    m_localNames.insert(s.relative + QLatin1Char('#') + f.bare);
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
                    for (qsizetype k = f.first; k <= f.last; ++k) {
                        const QString &line = s.lines.at(k);
                        bool here = writesItself(line), hereUnguarded = here;
                        if (!here) {
                            for (const QString &c : freeCalls(line)) {
                                const QString callee = keyCalled(s, c);
                                if (callee == key || !m_writers.contains(callee))
                                    continue;
                                here = true;
                                hereUnguarded = hereUnguarded || m_unguarded.contains(callee);
                            }
                        }
                        writes = writes || here;
                        if (hereUnguarded && !readAgainInTransaction(s.lines, f.first, k) &&
                            !(inTransaction(s.lines, f.first, k) &&
                              callsOnlyReadersFirst(s, line)) &&
                            !bodyOf(s, f).contains(QLatin1String("writeShown(")))
                            unguarded = true;
                        if (here && !readsSoFar && !m_readsFirst.contains(key) &&
                            !m_notReadingFirst.contains(key))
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
                }
            }
        }
    }

    // Whether each writing function the line calls reads what it writes over before it
    // writes (inside the caller's transaction, then, it reads again).
    bool callsOnlyReadersFirst(const Source &s, const QString &line) const
    {
        bool any = false;
        for (const QString &c : freeCalls(line)) {
            const QString callee = keyCalled(s, c);
            if (!m_unguarded.contains(callee))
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

    // The names of the functions run inside a writeShown call or after a transaction's
    // reading again, and of those they call in turn.
    void findRuledNames()
    {
        for (const Source &s : std::as_const(m_sources)) {
            for (const auto &span : writeShownSpans(s.lines))
                for (qsizetype k = span.first; k <= span.second; ++k)
                    for (const QString &c : allCalls(s.lines.at(k)))
                        m_ruled.insert(c);
            for (const Function &f : s.functions)
                for (qsizetype k = f.first; k <= f.last; ++k)
                    if (readAgainInTransaction(s.lines, f.first, k))
                        for (const QString &c : allCalls(s.lines.at(k)))
                            m_ruled.insert(c);
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (const Source &s : std::as_const(m_sources))
                for (const Function &f : s.functions) {
                    if (!m_ruled.contains(f.bare))
                        continue;
                    for (qsizetype k = f.first; k <= f.last; ++k)
                        for (const QString &c : allCalls(s.lines.at(k)))
                            if (!m_ruled.contains(c)) {
                                m_ruled.insert(c);
                                changed = true;
                            }
                }
        }
    }

    // The rules library's writing function a window's line calls ("ns::Name(" of one of
    // their namespaces, or a member "->Name(" of one of their classes); empty: none.
    QString writerCalled(const QString &line) const
    {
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
    QSet<QString> m_namespaces, m_members, m_localNames;
    QSet<QString> m_writers, m_unguarded, m_ruled;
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
    {"src/enrolments/doublebook/frmdoublebook.cpp", "BookNow",
     "a new booking, made by the enrolment's own rules: the student and the class read again "
     "inside its transaction"},
    {"src/students/memberjoin/frmmemberjoin.cpp", "SaveMembership",
     "the membership bought, its row read again at the write"},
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
        {"a rules member that writes as it is told", "    model->Save();", 1},
    };
    for (const auto &c : cases) {
        Scan scan;
        scan.addRules(QStringLiteral("src/x/x.cpp"), rules);
        scan.addWindow(QStringLiteral("src/x/windows/frma.cpp"),
                       QStringLiteral("void frmA::cmdSave_Click()\n{\n") +
                           QString::fromUtf8(c.body) + QStringLiteral("\n}\n"));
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
