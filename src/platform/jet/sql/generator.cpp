/*
 * Writes a bound Jet syntax tree out as SQLite SQL, appended piece by piece to m_out and handed
 * over by take(). query() and insertQuery() go down through select() to source() for tables and to
 * value() or condition() for expressions, both of which end in raw(), and subqueries lead back
 * into query(). The types, sources and column indexes in the tree must be settled beforehand,
 * since they decide casts, collations and helper calls. m_lifted, m_pinned and m_rightAsLeft are
 * shared by this recursion: they say whether a literal may become a parameter and whether a right
 * join may be turned.
 */
#include "platform/jet/sql/generator.h"

#include "platform/jet/sql/binder.h"
#include "platform/jet/sql/builtins.h"
#include "platform/jet/sql/error.h"
#include "platform/jet/sql/lexer.h"

#include <QScopeGuard>
#include <algorithm>
#include <functional>

namespace jet::sql {

using namespace ast;

namespace {

// Text that compares without regard to case by itself: a text column of a table of the file.
bool caseFolded(const Expr &e)
{
    return isTableColumn(e) && isTextType(e.type);
}

// Text that is worked out or written in compares byte by byte in SQLite, so 'a' and 'A' would
// differ unless COLLATE NOCASE is added to it.
bool needsNocase(const Expr &e)
{
    return isTextType(e.type) && !caseFolded(e);
}

const char *comparisonText(Op op)
{
    switch (op) {
    case Op::Eq: return " = ";
    case Op::Ne: return " <> ";
    case Op::Lt: return " < ";
    case Op::Gt: return " > ";
    case Op::Le: return " <= ";
    case Op::Ge: return " >= ";
    default: return " ";
    }
}

// Tells whether a number as written may need rounding to fit a currency: "1.2345" has 6 - 1 - 1 =
// 4 decimals and does not, "1.23456" has 5 and does. An exponent counts as more, since the digits
// alone do not show the scale.
bool moreThanFourDecimals(const QString &number)
{
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return number.contains(QLatin1Char('e'), Qt::CaseInsensitive) ||
           (point >= 0 && number.size() - point - 1 > 4);
}

// SQLite sorts any text after any number, so without column affinity '5' = 5 is false; a text
// expression met by a number is therefore cast. A table's column is left bare, so that its
// affinity applies and an index on it can still be used.
bool castsToNumber(const Expr &text, const Expr &other)
{
    return isTextType(text.type) && isNumericType(other.type) && !isTableColumn(text);
}

} // namespace

QString Generator::take()
{
    QString out = std::move(m_out);
    // Sets the text back to a known empty state after the move, so that the next statement starts
    // from nothing.
    m_out = QString();
    return out;
}

void Generator::identifier(const QString &name)
{
    m_out += QLatin1Char('"');
    // A quote inside the name is doubled, so a"b becomes "a""b". The replacement works on a copy
    // because replace() changes the string in place.
    if (name.contains(QLatin1Char('"')))
        m_out += QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""));
    else
        m_out += name;
    m_out += QLatin1Char('"');
}

void Generator::literal(const QString &text)
{
    m_out += QLatin1Char('\'');
    // O'Brien becomes 'O''Brien'; a single quote left as it is would end the literal early.
    if (text.contains(QLatin1Char('\'')))
        m_out += QString(text).replace(QLatin1Char('\''), QLatin1String("''"));
    else
        m_out += text;
    m_out += QLatin1Char('\'');
}

// Writes one select as it stands, or the members of a union joined in order. The named flag asks
// for AS names on the result columns, needed where something outside refers to them; q.orderBy is
// read only for a union.
void Generator::query(const Query &q, bool named)
{
    if (q.members.size() == 1) {
        select(*q.members.front(), named, false, nullptr);
        return;
    }
    for (size_t i = 0; i < q.members.size(); ++i) {
        // unionAll[i - 1] belongs to the gap between members i - 1 and i, so it holds one entry
        // fewer than there are members.
        if (i > 0)
            m_out += q.unionAll[i - 1] ? QLatin1String(" UNION ALL ") : QLatin1String(" UNION ");
        const Select &m = *q.members[i];
        // SQLite allows ORDER BY and LIMIT only after the last member of a compound select, so a
        // member with its own is put inside a select of its own.
        const bool wrap = !m.orderBy.empty() || m.top >= 0;
        if (wrap)
            m_out += QLatin1String("SELECT * FROM (");
        // SQLite takes a union's column names from its first member, so that one is named even
        // when the caller asked for no names. Text is collated so that UNION drops duplicates that
        // differ only in case.
        select(m, named || i == 0, true, nullptr);
        if (wrap)
            m_out += QLatin1Char(')');
    }
    if (!q.orderBy.empty()) {
        m_out += QLatin1String(" ORDER BY ");
        for (size_t i = 0; i < q.orderBy.size(); ++i) {
            const OrderItem &o = q.orderBy[i];
            // Each term is turned into a column's position, counted from 1. With columns ID and
            // Name, ORDER BY Name gives 2. Until something is found it stays at -1.
            int ordinal = -1;
            if (o.expr->kind == Expr::Kind::Number) {
                // toInt() gives 0 for a text that is no whole number, which the range check below
                // turns down.
                ordinal = o.expr->text.toInt();
            } else if (o.expr->kind == Expr::Kind::Column) {
                // Names of the result come first, also in the form "table.column", and the first
                // match wins.
                for (size_t c = 0; c < q.columns.size() && ordinal < 0; ++c) {
                    const SourceColumn &col = q.columns[c];
                    if (col.name.compare(o.expr->text, Qt::CaseInsensitive) == 0 ||
                        (!o.expr->qualifier.isEmpty() &&
                         col.name.compare(o.expr->qualifier + QLatin1Char('.') + o.expr->text,
                                          Qt::CaseInsensitive) == 0))
                        ordinal = int(c) + 1;
                }
                // Reached only if no result name matched: a column renamed with AS can still be
                // sorted by the name it has in its table.
                for (size_t c = 0; c < q.columns.size() && ordinal < 0; ++c) {
                    if (q.columns[c].baseColumn.compare(o.expr->text, Qt::CaseInsensitive) == 0)
                        ordinal = int(c) + 1;
                }
            }
            // Turns down positions out of range and terms that are neither a number nor a known
            // column; it also keeps the index ordinal - 1 below within the columns.
            if (ordinal < 1 || ordinal > int(q.columns.size()))
                syntaxError(m_sql, o.expr->pos,
                            QStringLiteral("ORDER BY of a UNION must name one of its columns"));
            if (i > 0)
                m_out += QLatin1String(", ");
            m_out += QString::number(ordinal);
            if (isTextType(q.columns[size_t(ordinal - 1)].type))
                m_out += QLatin1String(" COLLATE NOCASE");
            if (o.desc)
                m_out += QLatin1String(" DESC");
        }
    }
}

void Generator::insertQuery(const Query &q, const std::vector<Target> &targets)
{
    // Rows of a union, or of a select with a star, come as whole rows: they pass through a
    // table of their own, each value for a sized text column held to the column's size.
    const bool wholeRows =
        q.members.size() > 1 ||
        std::any_of(q.members.front()->items.begin(), q.members.front()->items.end(),
                    [](const SelectItem &item) { return item.expr->kind == Expr::Kind::Star; });
    // Only a text target with a size above 0 can call for cutting to size; without one the rows
    // need no table of their own.
    const bool sized = std::any_of(targets.begin(), targets.end(), [](const Target &t) {
        return t.type == JetType::Text && t.size > 0;
    });
    // For a text target of size 10 and a number the result is WITH "jet_rows"("c1", "c2") AS (...)
    // SELECT jet_fit("c1", 10), "c2" FROM "jet_rows". The names are made up by position, so the
    // query's own column names do not matter.
    if (wholeRows && sized) {
        m_out += QLatin1String("WITH \"jet_rows\"(");
        for (size_t i = 0; i < targets.size(); ++i)
            m_out += QStringLiteral("%1\"c%2\"").arg(i > 0 ? QStringLiteral(", ") : QString()).arg(i + 1);
        m_out += QLatin1String(") AS (");
    }
    // A single select takes the targets along, so that assigned() converts each value where it is
    // written; the members of a union are written without them.
    if (q.members.size() == 1)
        select(*q.members.front(), false, false, &targets);
    else
        query(q, false);
    if (wholeRows && sized) {
        m_out += QLatin1String(") SELECT ");
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(", ");
            const Target &t = targets[i];
            if (t.type == JetType::Text && t.size > 0)
                m_out += QStringLiteral("jet_fit(\"c%1\", %2)").arg(i + 1).arg(t.size);
            else
                m_out += QStringLiteral("\"c%1\"").arg(i + 1);
        }
        m_out += QLatin1String(" FROM \"jet_rows\"");
    }
}

// Writes the clauses in the order SQLite requires. With targets given, each item is written as a
// value for the column it will fill; collateText makes text results compare without regard to
// case.
void Generator::select(const Select &s, bool named, bool collateText,
                       const std::vector<Target> *targets)
{
    m_out += QLatin1String("SELECT ");
    // A bare * lists the columns of FROM's tables in their order, which turning a join round
    // would change.
    const bool outerRightAsLeft = m_rightAsLeft;
    m_rightAsLeft = std::none_of(s.items.begin(), s.items.end(), [](const SelectItem &item) {
        return item.expr->kind == Expr::Kind::Star && !item.expr->source;
    });
    // A subquery among the items runs through select() before this FROM is written. Without
    // putting the setting back, source() would follow the subquery's choice instead of this
    // select's own.
    const auto restored = qScopeGuard([&] { m_rightAsLeft = outerRightAsLeft; });
    if (s.distinct)
        m_out += QLatin1String("DISTINCT ");
    // DISTINCT compares whole rows, so 'abc' and 'ABC' must count as the same text here too.
    collateText = collateText || s.distinct;
    // Runs apart from i because a star fills several targets: after T.* with three columns, the
    // next item belongs to target 3, counted from 0.
    size_t targetIndex = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (i > 0)
            m_out += QLatin1String(", ");
        const Expr &e = *s.items[i].expr;
        if (e.kind == Expr::Kind::Star) {
            if (e.source) {
                identifier(e.source->exposed());
                m_out += QLatin1Char('.');
            }
            m_out += QLatin1Char('*');
            if (e.source) {
                targetIndex += e.source->columns.size();
            } else {
                // Every column of every table of FROM.
                const std::function<size_t(const Source &)> width = [&](const Source &src) {
                    // A join has the columns of both its sides, which may be joins themselves, so
                    // the count goes down to the tables and derived tables.
                    return src.kind == Source::Kind::Join ? width(*src.left) + width(*src.right)
                                                          : src.columns.size();
                };
                for (const SourcePtr &f : s.from)
                    targetIndex += width(*f);
            }
            continue;
        }
        if (targets && targetIndex < targets->size())
            assigned(e, (*targets)[targetIndex]);
        else
            value(e);
        ++targetIndex;
        // The collation belongs to the expression and so has to come before AS.
        if (collateText && needsNocase(e))
            m_out += QLatin1String(" COLLATE NOCASE");
        if (named && i < s.names.size() && !s.names[i].isEmpty()) {
            m_out += QLatin1String(" AS ");
            identifier(s.names[i]);
        }
    }
    if (!s.from.empty()) {
        m_out += QLatin1String(" FROM ");
        for (size_t i = 0; i < s.from.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(", ");
            source(*s.from[i]);
        }
    }
    if (s.where) {
        m_out += QLatin1String(" WHERE ");
        condition(*s.where);
    }
    if (!s.groupBy.empty()) {
        m_out += QLatin1String(" GROUP BY ");
        for (size_t i = 0; i < s.groupBy.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(", ");
            // GROUP BY shares orderTerm() because SQLite reads a bare number as a position here as
            // well, and groups must ignore case like the sort does.
            orderTerm(*s.groupBy[i]);
        }
    }
    if (s.having) {
        m_out += QLatin1String(" HAVING ");
        condition(*s.having);
    }
    if (!s.orderBy.empty()) {
        m_out += QLatin1String(" ORDER BY ");
        for (size_t i = 0; i < s.orderBy.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(", ");
            orderTerm(*s.orderBy[i].expr);
            if (s.orderBy[i].desc)
                m_out += QLatin1String(" DESC");
        }
    }
    // A negative top means that none was given; TOP 0 is kept as LIMIT 0 and gives no rows.
    if (s.top >= 0) {
        m_out += QLatin1String(" LIMIT ");
        m_out += QString::number(s.top);
    }
}

void Generator::orderTerm(const Expr &e)
{
    // SQLite reads a number standing alone here as a column's position.
    ++m_pinned;
    value(e);
    --m_pinned;
    if (needsNocase(e))
        m_out += QLatin1String(" COLLATE NOCASE");
}

void Generator::source(const Source &s)
{
    switch (s.kind) {
    case Source::Kind::Table:
        identifier(s.name);
        // An alias is written only when the exposed name differs from the table's, a difference in
        // case included.
        if (s.exposed() != s.name) {
            m_out += QLatin1String(" AS ");
            identifier(s.exposed());
        }
        return;
    case Source::Kind::Derived:
        m_out += QLatin1Char('(');
        // The select outside refers to these columns by name, so the names must be written.
        query(*s.query, true);
        m_out += QLatin1String(") AS ");
        identifier(s.exposed().isEmpty() ? QStringLiteral("Derived") : s.exposed());
        return;
    case Source::Kind::Join: {
        // "A RIGHT JOIN B ON c" is written "B LEFT JOIN A ON c" where the columns are named:
        // SQLite finds a right join's rows by walking every row of its right side, where a
        // left join starts from the rows the conditions pick (a class by its key, say).
        const bool turned = s.joinKind == Source::JoinKind::Right && m_rightAsLeft;
        const Source &first = turned ? *s.right : *s.left;
        const Source &second = turned ? *s.left : *s.right;
        source(first);
        // Only the kind and the order of the sides change when a join is turned; the ON condition
        // holds for both forms.
        switch (turned ? Source::JoinKind::Left : s.joinKind) {
        case Source::JoinKind::Inner: m_out += QLatin1String(" INNER JOIN "); break;
        case Source::JoinKind::Left: m_out += QLatin1String(" LEFT JOIN "); break;
        case Source::JoinKind::Right: m_out += QLatin1String(" RIGHT JOIN "); break;
        }
        // SQLite reads joins from left to right, so a join on the second side needs brackets to
        // stay together. Turning (A INNER JOIN B) RIGHT JOIN C gives C LEFT JOIN (A INNER JOIN B).
        if (second.kind == Source::Kind::Join) {
            m_out += QLatin1Char('(');
            source(second);
            m_out += QLatin1Char(')');
        } else {
            source(second);
        }
        m_out += QLatin1String(" ON ");
        condition(*s.on);
        return;
    }
    }
}

void Generator::value(const Expr &e)
{
    // SQLite gives 1 for true where Jet has -1. The minus turns 1 into -1 and leaves 0 and Null as
    // they are.
    if (isTruthValue(e)) {
        m_out += QLatin1String("-(");
        raw(e);
        m_out += QLatin1Char(')');
    } else {
        raw(e);
    }
}

// For places that ask only whether something is true, where 1 serves as well as -1. Leaving the
// minus out keeps comparisons in a form for which SQLite can use an index.
void Generator::condition(const Expr &e)
{
    raw(e);
}

namespace {

// Whether a value written into a text column of the size can never be longer than it: a Null,
// or a text written in (not lifted) that fits. (A column declared no longer may still hold a
// longer text, written by another tool.)
bool fitsText(const Expr &e, int size, bool writtenIn)
{
    // A size of 0 or less means no limit, which also ends the recursion in assigned().
    if (size <= 0 || e.kind == Expr::Kind::Null)
        return true;
    return e.kind == Expr::Kind::String && writtenIn && e.text.size() <= size;
}

} // namespace

void Generator::assigned(const Expr &e, const Target &to)
{
    // Must agree with the test in lift(): a literal that becomes a parameter is not in the SQL
    // text, so its length here proves nothing about the value bound later.
    const bool writtenIn = !m_lifted || m_pinned > 0 || e.literal < 0;
    if (to.type == JetType::Text && !fitsText(e, to.size, writtenIn)) {
        m_out += QLatin1String("jet_fit(");
        // The second pass has size 0, so it skips this branch and writes the value itself inside
        // jet_fit().
        assigned(e, Target{JetType::Text, 0});
        m_out += QStringLiteral(", %1)").arg(to.size);
        return;
    }
    const JetType target = to.type;
    if (target == JetType::Date && isTextType(e.type)) {
        // Dates are kept as text in one fixed form, so a text in some other form has to be
        // converted before it is stored.
        m_out += QLatin1String("jet_cdate(");
        value(e);
        m_out += QLatin1Char(')');
    } else if (target == JetType::Currency &&
               (e.type == JetType::Double || e.type == JetType::Single) &&
               (e.kind != Expr::Kind::Number || moreThanFourDecimals(e.text))) {
        // A floating value is rounded to the four decimals of a currency. A literal such as 1.25
        // already fits and is written bare; 1.23456 is wrapped.
        m_out += QLatin1String("jet_cur(");
        value(e);
        m_out += QLatin1Char(')');
    } else {
        value(e);
    }
}

void Generator::column(const Expr &e)
{
    if (e.source) {
        identifier(e.source->exposed());
        m_out += QLatin1Char('.');
        // A bound column takes its name from the source's own list, so columnIndex must be valid
        // whenever source is set. Without a source the name is written as it stood in the
        // statement.
        identifier(e.source->columns[size_t(e.columnIndex)].name);
        return;
    }
    if (!e.qualifier.isEmpty()) {
        identifier(e.qualifier);
        m_out += QLatin1Char('.');
    }
    identifier(e.text);
}

void Generator::operand(const Expr &e, bool castToNumber)
{
    if (castToNumber) {
        // The cast makes '12' the number 12 and keeps Null; a text that does not begin with a
        // number becomes 0.
        m_out += QLatin1String("CAST(");
        value(e);
        m_out += QLatin1String(" AS NUMERIC)");
    } else {
        value(e);
    }
}

void Generator::comparison(const Expr &e)
{
    const Expr &l = *e.args[0];
    const Expr &r = *e.args[1];
    const bool castL = castsToNumber(l, r);
    const bool castR = castsToNumber(r, l);
    // Not needed when a side is cast, as numbers are compared then, nor when a side is a table's
    // text column, whose own collation SQLite applies to the comparison. Otherwise COLLATE after
    // the left operand governs both sides.
    const bool nocase = !castL && !castR && (isTextType(l.type) || isTextType(r.type)) &&
                        !caseFolded(l) && !caseFolded(r);
    m_out += QLatin1Char('(');
    operand(l, castL);
    if (nocase)
        m_out += QLatin1String(" COLLATE NOCASE");
    m_out += QLatin1String(comparisonText(e.op));
    operand(r, castR);
    m_out += QLatin1Char(')');
}

void Generator::arithmetic(const Expr &e)
{
    const Expr &l = *e.args[0];
    const Expr &r = *e.args[1];
    const JetType lt = l.type, rt = r.type;
    auto binaryOp = [&](const char *op) {
        // A currency result is rounded after each operation, so 1.1111 * 1.1111 = 1.23454321
        // becomes 1.2345. The opening bracket comes with either form and keeps the tree's grouping
        // whatever SQLite's precedence is.
        const bool cur = e.type == JetType::Currency;
        m_out += cur ? QLatin1String("jet_cur(") : QLatin1String("(");
        value(l);
        m_out += QLatin1String(op);
        value(r);
        m_out += QLatin1Char(')');
    };
    auto helper = [&](const char *fn) {
        m_out += QLatin1String(fn);
        m_out += QLatin1Char('(');
        value(l);
        m_out += QLatin1String(", ");
        value(r);
        m_out += QLatin1Char(')');
    };
    switch (e.op) {
    case Op::Add:
        if (isTextType(lt) && isTextType(rt)) {
            m_out += QLatin1Char('(');
            value(l);
            // With || a Null on either side makes the result Null; the & operator goes through
            // jet_concat() instead.
            m_out += QLatin1String(" || ");
            value(r);
            m_out += QLatin1Char(')');
        } else if (lt == JetType::Date && isNumericType(rt)) {
            // A date is text inside SQLite, where a plain + would read only its leading digits,
            // the year. The number is therefore added as days, whichever side it stands on.
            m_out += QLatin1String("jet_dateadd('d', ");
            value(r);
            m_out += QLatin1String(", ");
            value(l);
            m_out += QLatin1Char(')');
        } else if (rt == JetType::Date && isNumericType(lt)) {
            m_out += QLatin1String("jet_dateadd('d', ");
            value(l);
            m_out += QLatin1String(", ");
            value(r);
            m_out += QLatin1Char(')');
        } else if (isNumericType(lt) && isNumericType(rt)) {
            binaryOp(" + ");
        } else {
            // The types do not settle here whether to add or to join, so the choice is left to the
            // values at run time.
            helper("jet_add");
        }
        return;
    case Op::Sub:
        if (lt == JetType::Date && rt == JetType::Date) {
            // Gives days with their fraction: '2024-01-02 12:00:00' less '2024-01-01' is 1.5.
            m_out += QLatin1String("(julianday(");
            value(l);
            m_out += QLatin1String(") - julianday(");
            value(r);
            m_out += QLatin1String("))");
        } else if (lt == JetType::Date && isNumericType(rt)) {
            // The brackets keep the minus apart from a value that begins with one itself, since
            // two in a row start a comment in SQL.
            m_out += QLatin1String("jet_dateadd('d', -(");
            value(r);
            m_out += QLatin1String("), ");
            value(l);
            m_out += QLatin1Char(')');
        } else {
            binaryOp(" - ");
        }
        return;
    case Op::Mul: binaryOp(" * "); return;
    case Op::Div:
        // SQLite divides two integers to an integer, 7 / 2 = 3; with the left side as REAL the
        // result is 3.5.
        m_out += QLatin1String("(CAST(");
        value(l);
        m_out += QLatin1String(" AS REAL) / ");
        value(r);
        m_out += QLatin1Char(')');
        return;
    case Op::IntDiv: helper("jet_intdiv"); return;
    case Op::Mod: helper("jet_mod"); return;
    case Op::Pow: helper("jet_pow"); return;
    case Op::Concat:
        m_out += QLatin1String("jet_concat(");
        // Only the type known here tells a date from any other text, so it is marked for its own
        // conversion before jet_concat() sees it.
        if (lt == JetType::Date) {
            m_out += QLatin1String("jet_concat_date(");
            value(l);
            m_out += QLatin1Char(')');
        } else {
            value(l);
        }
        m_out += QLatin1String(", ");
        if (rt == JetType::Date) {
            m_out += QLatin1String("jet_concat_date(");
            value(r);
            m_out += QLatin1Char(')');
        } else {
            value(r);
        }
        m_out += QLatin1Char(')');
        return;
    default: return;
    }
}

void Generator::call(const Expr &e)
{
    // Falls back to a lookup by name when the tree carries no built-in; the name must be a known
    // one, because b is read straight away.
    const Builtin *b = e.builtin ? e.builtin : findBuiltin(e.text);
    const QLatin1String name(b->name);
    // Writes the closing bracket too, so callers write only the opening one.
    auto args = [&]() {
        for (size_t i = 0; i < e.args.size(); ++i) {
            if (i > 0)
                m_out += QLatin1String(", ");
            value(*e.args[i]);
        }
        m_out += QLatin1Char(')');
    };
    if (b->aggregate) {
        const JetType argType = e.args.empty() ? JetType::Unknown : e.args[0]->type;
        if (name == QLatin1String("sum")) {
            m_out += argType == JetType::Currency ? QLatin1String("jet_sum_cur(")
                                                  : QLatin1String("SUM(");
        } else if (name == QLatin1String("avg")) {
            if (argType == JetType::Currency) {
                // Two brackets are open here: args() closes that of AVG and the line after it that
                // of jet_cur.
                m_out += QLatin1String("jet_cur(AVG(");
                args();
                m_out += QLatin1Char(')');
                return;
            }
            m_out += QLatin1String("AVG(");
        } else if (name == QLatin1String("count")) {
            if (e.star) {
                m_out += QLatin1String("COUNT(*)");
                return;
            }
            m_out += QLatin1String("COUNT(");
        } else if (name == QLatin1String("min") || name == QLatin1String("max")) {
            m_out += name == QLatin1String("min") ? QLatin1String("MIN(") : QLatin1String("MAX(");
            value(*e.args[0]);
            // The collation stands inside the brackets because it decides which text wins: of 'a'
            // and 'B', MIN gives 'B' by bytes but 'a' when case is ignored.
            if (needsNocase(*e.args[0]))
                m_out += QLatin1String(" COLLATE NOCASE");
            m_out += QLatin1Char(')');
            return;
        } else {
            m_out += QLatin1String("jet_");
            m_out += name;
            m_out += QLatin1Char('(');
        }
        args();
        return;
    }
    m_out += QLatin1String("jet_");
    m_out += name;
    m_out += QLatin1Char('(');
    args();
}

// Writes a literal as a numbered parameter and notes it in m_lifted, or returns false so that
// raw() writes it in. Without m_lifted, inside a pinned term or for a literal without an index,
// nothing is lifted.
bool Generator::lift(const Expr &e)
{
    if (!m_lifted || m_pinned > 0 || e.literal < 0)
        return false;
    // A whole number too large for 64 bits is read by SQLite in its own way.
    if (e.kind == Expr::Kind::Number && numberClass(e.text) == NumberClass::Huge)
        return false;
    m_lifted->add(e.literal);
    m_out += QLatin1Char('?');
    // Indexes count from 0 and SQLite's parameters from 1, so literal 0 is ?1. As the number is
    // written out, a literal that appears several times, such as a Like pattern, stays one
    // parameter.
    m_out += QString::number(e.literal + 1);
    return true;
}

// Writes an expression with SQLite's own 1 and 0 for truth values; value() adds the minus where
// Jet's -1 is wanted. Compound forms bring their own brackets, so they can stand inside any other
// expression.
void Generator::raw(const Expr &e)
{
    switch (e.kind) {
    case Expr::Kind::Number:
    case Expr::Kind::String:
    case Expr::Kind::Date:
    case Expr::Kind::Bool:
        if (lift(e))
            return;
        break;
    default: break;
    }
    switch (e.kind) {
    case Expr::Kind::Null: m_out += QLatin1String("NULL"); return;
    case Expr::Kind::Number: m_out += e.text; return;
    case Expr::Kind::String:
    case Expr::Kind::Date: literal(e.text); return;
    case Expr::Kind::Bool: m_out += e.boolValue ? QLatin1String("-1") : QLatin1String("0"); return;
    case Expr::Kind::Column: column(e); return;
    case Expr::Kind::Star: m_out += QLatin1Char('*'); return;
    case Expr::Kind::Unary:
        switch (e.op) {
        case Op::Neg:
            m_out += QLatin1String("(-");
            value(*e.args[0]);
            m_out += QLatin1Char(')');
            return;
        case Op::Not:
            m_out += QLatin1String("(NOT ");
            condition(*e.args[0]);
            m_out += QLatin1Char(')');
            return;
        default: value(*e.args[0]); return;
        }
    case Expr::Kind::Binary:
        switch (e.op) {
        case Op::And:
        case Op::Or:
            m_out += QLatin1Char('(');
            condition(*e.args[0]);
            m_out += e.op == Op::And ? QLatin1String(" AND ") : QLatin1String(" OR ");
            condition(*e.args[1]);
            m_out += QLatin1Char(')');
            return;
        case Op::Xor:
        case Op::Eqv:
            // Each side is first brought to 1 or 0 by <> 0, as different numbers can both be true:
            // 5 Xor -1 becomes 1 <> 1, which is 0. Null stays Null.
            m_out += QLatin1String("(((");
            condition(*e.args[0]);
            m_out += QLatin1String(") <> 0)");
            m_out += e.op == Op::Xor ? QLatin1String(" <> ") : QLatin1String(" = ");
            m_out += QLatin1String("((");
            condition(*e.args[1]);
            m_out += QLatin1String(") <> 0))");
            return;
        case Op::Imp:
            // a Imp b is written as (NOT a) OR b, which is false only for a true and b false; a
            // true b gives true even when a is Null.
            m_out += QLatin1String("((NOT ");
            condition(*e.args[0]);
            m_out += QLatin1String(") OR ");
            condition(*e.args[1]);
            m_out += QLatin1Char(')');
            return;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: comparison(e); return;
        case Op::Like:
            // Not for a negated Like, whose answer lies largely outside the range. The pattern
            // must be a literal, so that the range is the same for every row.
            if (!e.negated && caseFolded(*e.args[0]) && e.args[1]->kind == Expr::Kind::String) {
                // A text column against a written pattern: also the range of texts the
                // pattern's opening text allows, which the column's index serves (a pattern
                // without wildcards, or with them only at its end, is found through it).
                // The range holds every match, so the result is Like's own.
                m_out += QLatin1String("(jet_like(");
                value(*e.args[0]);
                m_out += QLatin1String(", ");
                value(*e.args[1]);
                m_out += QLatin1String(") AND ");
                value(*e.args[0]);
                m_out += QLatin1String(" >= jet_like_low(");
                value(*e.args[1]);
                m_out += QLatin1String(") AND ");
                value(*e.args[0]);
                m_out += QLatin1String(" < jet_like_high(");
                value(*e.args[1]);
                m_out += QLatin1String("))");
                return;
            }
            m_out += e.negated ? QLatin1String("(NOT jet_like(") : QLatin1String("(jet_like(");
            value(*e.args[0]);
            m_out += QLatin1String(", ");
            value(*e.args[1]);
            m_out += QLatin1String("))");
            return;
        default: arithmetic(e); return;
        }
    case Expr::Kind::Between: {
        // Jet takes the bounds in either order: the value lies between the lesser and the
        // greater. min() and max() of two values give Null when either is Null, as the
        // comparison itself would; bounds that do not depend on the row are worked out once
        // for the statement, and an index on the value still serves the range.
        const Expr &v = *e.args[0];
        const Expr &low = *e.args[1];
        const Expr &high = *e.args[2];
        // The value is cast only when both bounds are numbers, while each bound is cast on its own
        // if the value is a number.
        const bool cast = castsToNumber(v, low) && castsToNumber(v, high);
        const bool castLow = castsToNumber(low, v);
        const bool castHigh = castsToNumber(high, v);
        // Text bounds are put in order as the value is compared with them: ignoring case.
        const bool nocaseBounds =
            !castLow && !castHigh && (isTextType(low.type) || isTextType(high.type));
        // Called for both min( and max(, so each bound is written twice: Between 10 And 1 becomes
        // BETWEEN min(10, 1) AND max(10, 1), that is 1 to 10. The collation after the first
        // argument governs the whole of min() or max().
        const auto bounds = [&](QLatin1String pick) {
            m_out += pick;
            operand(low, castLow);
            if (nocaseBounds)
                m_out += QLatin1String(" COLLATE NOCASE");
            m_out += QLatin1String(", ");
            operand(high, castHigh);
            m_out += QLatin1Char(')');
        };
        m_out += QLatin1Char('(');
        operand(v, cast);
        if (!cast && needsNocase(v))
            m_out += QLatin1String(" COLLATE NOCASE");
        m_out += e.negated ? QLatin1String(" NOT BETWEEN ") : QLatin1String(" BETWEEN ");
        bounds(QLatin1String("min("));
        m_out += QLatin1String(" AND ");
        bounds(QLatin1String("max("));
        m_out += QLatin1Char(')');
        return;
    }
    case Expr::Kind::InList:
    case Expr::Kind::InQuery: {
        const Expr &v = *e.args[0];
        m_out += QLatin1Char('(');
        value(v);
        // The left side's collation governs IN, so the list's items need none of their own.
        if (needsNocase(v))
            m_out += QLatin1String(" COLLATE NOCASE");
        m_out += e.negated ? QLatin1String(" NOT IN (") : QLatin1String(" IN (");
        if (e.kind == Expr::Kind::InQuery) {
            query(*e.query, false);
        } else {
            // args[0] is the value looked for; the list begins at 1.
            for (size_t i = 1; i < e.args.size(); ++i) {
                if (i > 1)
                    m_out += QLatin1String(", ");
                value(*e.args[i]);
            }
        }
        m_out += QLatin1String("))");
        return;
    }
    case Expr::Kind::IsNull:
        m_out += QLatin1Char('(');
        value(*e.args[0]);
        m_out += e.negated ? QLatin1String(" IS NOT NULL)") : QLatin1String(" IS NULL)");
        return;
    case Expr::Kind::Exists:
        m_out += QLatin1String("EXISTS (");
        query(*e.query, false);
        m_out += QLatin1Char(')');
        return;
    case Expr::Kind::Subquery:
        m_out += QLatin1Char('(');
        // Nothing refers to a subquery's columns by name here, so no AS names are asked for.
        query(*e.query, false);
        m_out += QLatin1Char(')');
        return;
    case Expr::Kind::Call: call(e); return;
    }
}

} // namespace jet::sql
