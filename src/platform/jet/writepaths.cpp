/*
 * Turns the text of a write statement into a table name and literal values, and uses them to pick
 * a way down SQLite b-tree pages handed in as raw bytes. writeTargetOf drives a forward cursor
 * over the text and passes each value's text to literalValue. tableChildFor or indexChildFor then
 * names the next page, one call per level, with 0 where the way ends. At an index leaf,
 * entryOverflowsLeaf estimates whether the entry fits, and splitNeighbours names the pages beside
 * it in the parent. Nothing is kept between calls, and input that cannot be followed yields an
 * empty result, 0 or false.
 */
#include "writepaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace jet::detail {

namespace {

// A reader of a statement's text: names, keywords, literals and the balanced runs between.
class StatementWords
{
public:
    explicit StatementWords(const QByteArray &sql)
        : m_sql(sql)
    {
    }

    bool atEnd()
    {
        // A semicolon counts as the end, and text after it is not looked at.
        skipBlanks();
        return m_at >= m_sql.size() || m_sql[m_at] == ';';
    }

    // The keyword (any case), taken when it comes next.
    bool take(const char *keyword)
    {
        // A failed take moves past blanks at most, so callers can try one keyword after another
        // from the same word.
        skipBlanks();
        const qsizetype length = qsizetype(std::strlen(keyword));
        if (m_at + length > m_sql.size() ||
            qstrnicmp(m_sql.constData() + m_at, keyword, length) != 0)
            return false;
        // The keyword must not run on into a longer word: take("OR") refuses "ORDERS".
        if (m_at + length < m_sql.size() && isWordChar(m_sql[m_at + length]))
            return false;
        m_at += length;
        return true;
    }

    bool takeChar(char c)
    {
        skipBlanks();
        if (m_at >= m_sql.size() || m_sql[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    // A name, quoted ("", [], ``) or bare, in lower case; of a qualified name its last part.
    QByteArray name()
    {
        QByteArray part = onePart();
        // A qualifier is read and dropped: main.[My Table] gives "my table". A dot with nothing
        // after it gives an empty name, which callers take as failure.
        while (!part.isEmpty() && takeChar('.'))
            part = onePart();
        return part.toLower();
    }

    // The text of one value, up to the next comma or closing bracket at its own level (or a
    // condition, or a query's tables, that follows it).
    QByteArray value()
    {
        // The character that ends the value is left in place, so the caller must take the comma or
        // bracket itself. Depth keeps inner ones within the value: in "max(1, 2), 3" the first
        // comma lies at depth 1 and the value is "max(1, 2)".
        skipBlanks();
        const qsizetype from = m_at;
        int depth = 0;
        while (m_at < m_sql.size()) {
            const char c = m_sql[m_at];
            // Quoted text is passed over whole, so a comma, bracket or keyword inside it does not
            // end the value.
            if (c == '\'' || c == '"') {
                skipQuoted(c);
                continue;
            }
            if (depth == 0 && (c == ',' || c == ')'))
                break;
            // An assignment's value ends where the statement's condition begins, a query's
            // last column where its tables do.
            const auto keywordHere = [&](const char *keyword, qsizetype length) {
                // The keyword has to stand as a word of its own after the value's first character,
                // so a column called nowhere is not cut. Being tested at depth 0, it also leaves a
                // bracketed subquery with its own FROM in one piece.
                return m_at > from && !isWordChar(m_sql[m_at - 1]) &&
                       qstrnicmp(m_sql.constData() + m_at, keyword, length) == 0 &&
                       (m_at + length >= m_sql.size() || !isWordChar(m_sql[m_at + length]));
            };
            if (depth == 0 && (c == 'W' || c == 'w') && keywordHere("WHERE", 5))
                break;
            if (depth == 0 && (c == 'F' || c == 'f') && keywordHere("FROM", 4))
                break;
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            ++m_at;
        }
        return m_sql.mid(from, m_at - from).trimmed();
    }

private:
    static bool isWordChar(char c)
    {
        // Bytes from 0x80 up count as letters, which keeps UTF-8 names whole.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || (static_cast<uchar>(c) & 0x80) != 0;
    }

    void skipBlanks()
    {
        while (m_at < m_sql.size() && (m_sql[m_at] == ' ' || m_sql[m_at] == '\t' ||
                                       m_sql[m_at] == '\n' || m_sql[m_at] == '\r'))
            ++m_at;
    }

    void skipQuoted(char quote)
    {
        // Starts past the opening quote and stops just after the closing one. A doubled quote is
        // content, so the scan goes on; text without a closing quote runs to the end.
        for (++m_at; m_at < m_sql.size(); ++m_at) {
            if (m_sql[m_at] != quote)
                continue;
            if (m_at + 1 < m_sql.size() && m_sql[m_at + 1] == quote) {
                ++m_at;
                continue;
            }
            ++m_at;
            return;
        }
    }

    QByteArray onePart()
    {
        skipBlanks();
        if (m_at >= m_sql.size())
            return {};
        const char open = m_sql[m_at];
        const char close = open == '[' ? ']' : open;
        if (open == '"' || open == '`' || open == '[') {
            QByteArray out;
            for (++m_at; m_at < m_sql.size(); ++m_at) {
                if (m_sql[m_at] == close) {
                    // A doubled closing quote stands for one: "a""b" gives a"b. Square brackets
                    // have no such escape, so the first ] ends the name.
                    if (close != ']' && m_at + 1 < m_sql.size() && m_sql[m_at + 1] == close) {
                        out += close;
                        ++m_at;
                        continue;
                    }
                    ++m_at;
                    return out;
                }
                out += m_sql[m_at];
            }
            return {};
        }
        // When no word character comes next, for example at a bracket, the result is empty and the
        // cursor stays where it is.
        const qsizetype from = m_at;
        while (m_at < m_sql.size() && isWordChar(m_sql[m_at]))
            ++m_at;
        return m_sql.mid(from, m_at - from);
    }

    // Held by reference: the text has to outlive the reader, so it must not be built from a
    // temporary.
    const QByteArray &m_sql;
    qsizetype m_at = 0;
};

// The row key of `WHERE <column> = <integer>`, the statement's first condition.
bool rowOfKey(StatementWords &words, WriteTarget &target)
{
    if (!words.take("WHERE"))
        return false;
    const QByteArray column = words.name();
    if (column.isEmpty() || !words.takeChar('='))
        return false;
    const QByteArray value = words.value();
    // value() does not stop at AND, so for "id = 5 AND x = 1" it returns "5 AND x = 1"; cutting at
    // the first blank leaves the "5" to be read as a number.
    const qsizetype blank = value.indexOf(' ');
    const KeyValue key = literalValue(blank < 0 ? value : value.left(blank));
    if (key.kind != KeyValue::Kind::Number)
        return false;
    target.values.emplace_back(column, key);
    return true;
}

// The start of a record's column: its serial type and its bytes; false past `end`.
struct EntryColumn
{
    quint64 type = 0;
    // Points into the page's bytes and owns nothing, so it must not outlive the page.
    const uchar *bytes = nullptr;
    qint64 size = 0;
};

qint64 serialBytes(quint64 type)
{
    // Types 8 and 9 are the constants 0 and 1 and take no bytes. From 12 up, even types are blobs
    // and odd ones texts, and the integer division serves both: 16 and 17 each give 2 bytes.
    static constexpr qint64 Fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    return type < 12 ? Fixed[type] : qint64((type - 12) / 2);
}

int kindRank(KeyValue::Kind kind)
{
    // Rank 3 is left free for blobs, which have no Kind of their own; Unknown at 4 therefore sorts
    // above them too.
    switch (kind) {
    case KeyValue::Kind::Null: return 0;
    case KeyValue::Kind::Number: return 1;
    case KeyValue::Kind::Text: return 2;
    case KeyValue::Kind::Unknown: return 4;
    }
    return 4;
}

// A column of a record as a KeyValue (a blob comes after every text: Unknown's rank less
// one).
KeyValue entryValue(const EntryColumn &c, int &rankOut)
{
    KeyValue v;
    if (c.type == 0) {
        v.kind = KeyValue::Kind::Null;
    } else if (c.type == 8 || c.type == 9) {
        v.kind = KeyValue::Kind::Number;
        v.number = double(c.type - 8);
    } else if (c.type <= 7) {
        // Reads c.size bytes unchecked; the caller has already made sure that they lie before the
        // end of the entry's local part.
        quint64 raw = 0;
        for (qint64 i = 0; i < c.size; ++i)
            raw = (raw << 8) | c.bytes[i];
        v.kind = KeyValue::Kind::Number;
        if (c.type == 7) {
            // The loop has already turned the big-endian bytes into a host integer, so its bits
            // can be copied straight into the double.
            std::memcpy(&v.number, &raw, sizeof v.number);
        } else {
            // Extends the sign of a short integer by shifting it to the top and back: the single
            // byte 0xFF is shifted by 56 each way and becomes -1, not 255.
            const int unused = int(64 - 8 * c.size);
            v.number = double(qint64(raw << unused) >> unused);
        }
    } else if (c.type >= 13 && c.type % 2 == 1) {
        v.kind = KeyValue::Kind::Text;
        v.text = QByteArray(reinterpret_cast<const char *>(c.bytes), c.size);
    } else {
        // The kind stays Unknown here, so the rank alone tells a blob from a value that is not
        // known.
        rankOut = 3; // a blob
        return v;
    }
    rankOut = kindRank(v.kind);
    return v;
}

int compareTexts(const QByteArray &a, const QByteArray &b, bool noCase)
{
    // Bytes compare unsigned, and noCase folds just A to Z, as SQLite's NOCASE does. When one text
    // begins the other, the shorter comes first: "ab" before "abc".
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        uchar x = uchar(a[i]), y = uchar(b[i]);
        if (noCase) {
            if (x >= 'A' && x <= 'Z')
                x = uchar(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = uchar(y + 32);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// How the statement's value compares with an entry's column; 1 for a value not known.
int compareEntry(const KeyValue &value, const EntryColumn &column, bool noCase)
{
    int entryRank = 0;
    const KeyValue entry = entryValue(column, entryRank);
    const int valueRank = kindRank(value.kind);
    // Different kinds are settled by rank: a number against a text is 1 against 2, so -1. An
    // Unknown value outranks whatever an entry can hold and gets its 1 here, and a blob entry
    // never reaches the switch, since no value has rank 3.
    if (valueRank != entryRank)
        return valueRank < entryRank ? -1 : 1;
    switch (value.kind) {
    case KeyValue::Kind::Null: return 0;
    case KeyValue::Kind::Number:
        return value.number < entry.number ? -1 : value.number > entry.number ? 1 : 0;
    case KeyValue::Kind::Text: return compareTexts(value.text, entry.text, noCase);
    case KeyValue::Kind::Unknown: return 1;
    }
    return 1;
}

// The interior page's cells: (child, the cell's bytes from past its child pointer).
template <typename Each>
bool forEachInteriorCell(const QByteArray &page, int headerAt, uchar wantedType, Each each)
{
    // The callback returns true to stop. The result says something else: true for a page of the
    // wanted type whose cells were walked or stopped at, false for another type or a place outside
    // the page. Callers rely on that false to recognise a leaf.
    const auto *d = reinterpret_cast<const uchar *>(page.constData());
    // An interior header is 12 bytes, a leaf's 8; the extra four, at offset 8, hold the right-most
    // child, which has no cell and is not passed to the callback.
    if (page.size() < headerAt + 12 || d[headerAt] != wantedType)
        return false;
    const int cells = int(bigEndianAt(d + headerAt + 3, 2));
    for (int i = 0; i < cells; ++i) {
        const qsizetype at = headerAt + 12 + 2 * i;
        if (at + 2 > page.size())
            return false;
        const qsizetype cell = bigEndianAt(d + at, 2);
        // Four bytes of child pointer and at least one of the varint after it must be on the page;
        // the callback bounds the rest itself.
        if (cell + 5 > page.size())
            return false;
        if (each(bigEndianAt(d + cell, 4), d + cell + 4))
            return true;
    }
    return true;
}

} // namespace

KeyValue literalValue(const QByteArray &sql)
{
    const QByteArray text = sql.trimmed();
    KeyValue v;
    if (text.isEmpty())
        return v;
    // A text column's value checked against its size: the value itself (a longer one
    // fails the statement).
    {
        StatementWords words(text);
        if (words.take("jet_fit") && words.takeChar('(')) {
            // value() stops before the comma, so jet_fit('ab', 10) reads 'ab' here and 10 below,
            // and gives the text ab. With || 'x' after it, atEnd() fails and the value stays
            // Unknown.
            const KeyValue fitted = literalValue(words.value());
            // The whole value is the call: jet_fit(value, size).
            if (!words.takeChar(',') || literalValue(words.value()).kind != KeyValue::Kind::Number ||
                !words.takeChar(')') || !words.atEnd())
                return v;
            return fitted;
        }
    }
    if (text.compare("NULL", Qt::CaseInsensitive) == 0) {
        v.kind = KeyValue::Kind::Null;
        return v;
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        QByteArray inner = text.mid(1, text.size() - 2);
        // One quoted text, not two with something between ('a' || 'b').
        if (QByteArray(inner).replace("''", "").contains('\''))
            return v;
        inner.replace("''", "'");
        v.kind = KeyValue::Kind::Text;
        v.text = inner;
        return v;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && (text.front() == '-' || text.front() == '+' || text.front() == '.' ||
               (text.front() >= '0' && text.front() <= '9'))) {
        v.kind = KeyValue::Kind::Number;
        v.number = number;
    }
    return v;
}

// The kind is set just before a successful return, and each failure returns a fresh target, so a
// half-read statement comes out as None, without a table.
WriteTarget writeTargetOf(const QByteArray &sql)
{
    WriteTarget target;
    StatementWords words(sql);
    if (words.take("INSERT") || words.take("REPLACE")) {
        if (words.take("OR"))
            words.name();
        if (!words.take("INTO"))
            return {};
        target.table = words.name();
        if (target.table.isEmpty())
            return {};
        if (words.take("AS"))
            words.name();
        if (words.take("DEFAULT")) {
            // A row of defaults has no values listed; a caller finds none for any column and has
            // to use the column's default.
            if (!words.take("VALUES"))
                return {};
            target.kind = WriteTarget::Kind::Insert;
            return target;
        }
        std::vector<QByteArray> columns;
        if (words.takeChar('(')) {
            do {
                columns.push_back(words.name());
            } while (words.takeChar(','));
            if (!words.takeChar(')'))
                return {};
        }
        // Without a column list the values cannot be matched to columns by the text alone, so the
        // statement is given up.
        if (columns.empty())
            return {};
        if (words.take("SELECT")) {
            // The word has to be taken here, or it would become part of the first column's value
            // and make a literal Unknown.
            if (!words.take("ALL"))
                words.take("DISTINCT");
            target.fromQuery = true;
        } else if (!words.take("VALUES") || !words.takeChar('(')) {
            return {};
        }
        // Pairs columns and values by position: (a, b) VALUES (1, lower('x')) gives a the number 1
        // and b Unknown. Reading ends with the first row, so further rows of a VALUES list do not
        // count.
        for (const QByteArray &column : columns) {
            target.values.emplace_back(column, literalValue(words.value()));
            if (!words.takeChar(','))
                break;
        }
        target.kind = WriteTarget::Kind::Insert;
        return target;
    }
    if (words.take("UPDATE")) {
        if (words.take("OR"))
            words.name();
        target.table = words.name();
        if (target.table.isEmpty() || !words.take("SET"))
            return {};
        // The assignments, up to the condition.
        do {
            // Assignments are read just to get past them; neither their columns nor their values
            // are kept in the target.
            words.name();
            if (!words.takeChar('='))
                return {};
            words.value();
        } while (words.takeChar(','));
    } else if (words.take("DELETE")) {
        if (!words.take("FROM"))
            return {};
        target.table = words.name();
        if (target.table.isEmpty())
            return {};
    } else {
        return {};
    }
    // Success means that one numeric pair was added, so a RowByKey target has a first value;
    // fetchWritePaths takes values.front() on the strength of this.
    if (!rowOfKey(words, target))
        return {};
    target.kind = WriteTarget::Kind::RowByKey;
    return target;
}

// An empty list and nullopt differ: no WHERE gives an empty list, "WHERE a NOTNULL AND (b IS NOT
// NULL)" gives a and b, and "WHERE a > 0" gives nullopt.
std::optional<std::vector<QByteArray>> indexNeedsNotNull(const QByteArray &createIndexSql)
{
    StatementWords words(createIndexSql);
    if (!words.take("CREATE"))
        return std::nullopt;
    words.take("UNIQUE");
    if (!words.take("INDEX"))
        return std::nullopt;
    if (words.take("IF") && !(words.take("NOT") && words.take("EXISTS")))
        return std::nullopt;
    if (words.name().isEmpty() || !words.take("ON") || words.name().isEmpty() ||
        !words.takeChar('('))
        return std::nullopt;
    do {
        // Takes an indexed column with its COLLATE and DESC words as one value; its content is not
        // needed, but an empty one means the text was not understood.
        if (words.value().isEmpty())
            return std::nullopt;
    } while (words.takeChar(','));
    if (!words.takeChar(')'))
        return std::nullopt;
    std::vector<QByteArray> notNull;
    if (words.atEnd())
        return notNull;
    if (!words.take("WHERE"))
        return std::nullopt;
    do {
        const bool bracketed = words.takeChar('(');
        const QByteArray column = words.name();
        if (column.isEmpty())
            return std::nullopt;
        if (!words.take("NOTNULL") && !(words.take("IS") && words.take("NOT") && words.take("NULL")))
            return std::nullopt;
        if (bracketed && !words.takeChar(')'))
            return std::nullopt;
        notNull.push_back(column);
    } while (words.take("AND"));
    // Anything left over, such as an OR, refuses the whole condition; the columns read so far
    // would not describe it.
    if (!words.atEnd())
        return std::nullopt;
    return notNull;
}

// A cell's child holds keys up to and including the cell's own. With cells 10 to page 3 and 20 to
// page 4, and page 5 right-most, key 15 passes 10 and takes page 4, while 25 passes both and takes
// page 5.
quint32 tableChildFor(const QByteArray &page, int headerAt, qint64 rowKey, bool last)
{
    quint32 found = 0;
    const bool interior = forEachInteriorCell(page, headerAt, 5, [&](quint32 child, const uchar *rest) {
        // Passing over each cell leaves found at 0, which leads to the right-most child below.
        // Page numbers start at 1, so 0 is free to mean none.
        if (last)
            return false;
        int length = 0;
        const qint64 key = qint64(varintAt(rest, reinterpret_cast<const uchar *>(
                                                       page.constData() + page.size()),
                                             length));
        if (length == 0 || rowKey > key)
            return false;
        found = child; // the child holds the keys up to the cell's
        return true;
    });
    if (!interior)
        return 0;
    if (found == 0)
        found = bigEndianAt(reinterpret_cast<const uchar *>(page.constData()) + headerAt + 8, 4);
    return found;
}

quint32 indexChildFor(const QByteArray &page, int headerAt, const std::vector<KeyValue> &values,
                      const std::vector<IndexColumn> &columns)
{
    const auto *pageEnd = reinterpret_cast<const uchar *>(page.constData() + page.size());
    // What of an entry lies on the page itself (the rest of a long one is on pages of its
    // own): SQLite's rule for index pages.
    const qint64 usable = page.size();
    // For a page of 4096 bytes these are 1002 and 489. A payload of 5000 keeps 489 + 4511 % 4092 =
    // 908 bytes here; one of 2000 would come to 2000, above 1002, and keeps 489.
    const qint64 mostLocal = (usable - 12) * 64 / 255 - 23;
    const qint64 leastLocal = (usable - 12) * 32 / 255 - 23;
    quint32 found = 0;
    bool unreadable = false;
    const bool interior = forEachInteriorCell(page, headerAt, 2, [&](quint32 child, const uchar *rest) {
        int length = 0;
        const qint64 payload = qint64(varintAt(rest, pageEnd, length));
        if (length == 0) {
            unreadable = true;
            return true;
        }
        qint64 local = payload;
        if (payload > mostLocal) {
            local = leastLocal + (payload - leastLocal) % (usable - 4);
            if (local > mostLocal)
                local = leastLocal;
        }
        const uchar *record = rest + length;
        // Bounded by the local part as well as the page, so bytes that belong to the next cell are
        // not read as this entry's. A column needed for the comparison that runs past this makes
        // the page count as unreadable.
        const uchar *end = std::min(record + local, pageEnd);
        int headerLength = 0;
        // A record begins with the size of its header, which counts itself, then one serial type
        // per column, then the columns' bytes. type and body step through the two parts together.
        const qint64 headerSize = qint64(varintAt(record, end, headerLength));
        const uchar *type = record + headerLength;
        const uchar *body = record + headerSize;
        // The new entry against this one, column by column: the first entry above it
        // bounds its child.
        int order = 1;
        // Order starts at 1, so an entry equal in each compared column is passed. New ('x', 5)
        // against ('x', 7) gives 0, then -1, and that cell's child is taken. The row key at the
        // entry's end is not compared.
        for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
            int typeLength = 0;
            const quint64 serial = type < record + headerSize ? varintAt(type, end, typeLength) : 0;
            if (typeLength == 0 || body + serialBytes(serial) > end) {
                unreadable = true;
                return true;
            }
            type += typeLength;
            const EntryColumn column{serial, body, serialBytes(serial)};
            body += column.size;
            int c = compareEntry(values[i], column, columns[i].noCase);
            // A descending column turns the result round, but an Unknown value keeps its place
            // after the entries in either direction.
            if (columns[i].descending && values[i].kind != KeyValue::Kind::Unknown)
                c = -c;
            if (c != 0) {
                order = c;
                break;
            }
        }
        if (order > 0)
            return false;
        found = child;
        return true;
    });
    // The caller cannot tell an unreadable page from a leaf by this 0; entryOverflowsLeaf checks
    // the page type again before it takes the page for a leaf.
    if (!interior || unreadable)
        return 0;
    if (found == 0)
        found = bigEndianAt(reinterpret_cast<const uchar *>(page.constData()) + headerAt + 8, 4);
    return found;
}

// Putting the right-most child first matters to callers: walk cuts a long list short and so keeps
// the growing end, and splitNeighbours rotates the list on this assumption.
std::vector<quint32> allChildren(const QByteArray &page, int headerAt)
{
    std::vector<quint32> children;
    const auto *d = reinterpret_cast<const uchar *>(page.constData());
    if (page.size() < headerAt + 12 || (d[headerAt] != 2 && d[headerAt] != 5))
        return children;
    children.push_back(bigEndianAt(d + headerAt + 8, 4));
    // Returning false keeps the walk going. If a cell lies outside the page, the children found
    // before it are still returned.
    forEachInteriorCell(page, headerAt, d[headerAt], [&](quint32 child, const uchar *) {
        children.push_back(child);
        return false;
    });
    return children;
}

namespace {

// The free bytes of a b-tree page (its header at `headerAt`): the gap between its list of
// cells and their content, its fragments and its free blocks.
qint64 freeBytesOf(const uchar *d, qint64 size, int headerAt)
{
    const qint64 cells = bigEndianAt(d + headerAt + 3, 2);
    qint64 contentAt = bigEndianAt(d + headerAt + 5, 2);
    // The field has two bytes and cannot hold 65536, so the format writes 0 for it.
    if (contentAt == 0)
        contentAt = 65536;
    // With the header at 0, 10 cells, content from 500 and 3 fragment bytes, this is 500 - 28 + 3
    // = 475. The 8 is a leaf's header size, so the function suits leaves.
    qint64 free = contentAt - (headerAt + 8 + 2 * cells) + d[headerAt + 7];
    // The free blocks among the cells, in the order of their places.
    qint64 block = bigEndianAt(d + headerAt + 1, 2);
    // Free blocks are linked in rising order. Stopping at a link that does not rise, or at a block
    // outside the page, keeps a damaged chain from looping or reading beyond the bytes.
    for (int i = 0; block != 0 && block + 4 <= size && i < 1000; ++i) {
        free += bigEndianAt(d + block + 2, 2);
        const qint64 next = bigEndianAt(d + block, 2);
        if (next != 0 && next <= block)
            break;
        block = next;
    }
    return free;
}

} // namespace

bool likeEntryOverflowsLeaf(const QByteArray &leaf, int headerAt)
{
    const auto *d = reinterpret_cast<const uchar *>(leaf.constData());
    const qint64 size = leaf.size();
    if (size < headerAt + 8 || d[headerAt] != 10)
        return false;
    const qint64 cells = bigEndianAt(d + headerAt + 3, 2);
    // An empty leaf has no entry to measure by, and a cell list longer than the page could not be
    // read.
    if (cells == 0 || headerAt + 8 + 2 * cells > size)
        return false;
    // The most of an entry's record a leaf holds on itself (SQLite's maxLocal of an index);
    // a longer one keeps that part and the number of its first overflow page.
    const qint64 mostLocal = (size - 12) * 64 / 255 - 23;
    qint64 largest = 0;
    for (qint64 i = 0; i < cells; ++i) {
        const qint64 cell = bigEndianAt(d + headerAt + 8 + 2 * i, 2);
        if (cell <= 0 || cell >= size)
            return false;
        int length = 0;
        const qint64 record = qint64(varintAt(d + cell, d + size, length));
        if (length == 0)
            return false;
        // A cell is its size varint plus the record: a record of 30 bytes makes 31, and with the 2
        // bytes of its place in the list the leaf needs 33 free.
        largest = std::max(largest, length + (record <= mostLocal ? record : mostLocal + 4));
    }
    return freeBytesOf(d, size, headerAt) < largest + 2;
}

// The size is added up from the values without building the record. For 300 and 'abc', types are 3
// bytes and body 4 + 2 + 3 = 9, so the record is 13 with its header size byte, and 16 bytes are
// needed with the cell's size and place.
bool entryOverflowsLeaf(const QByteArray &leaf, int headerAt, const std::vector<KeyValue> &values)
{
    const auto *d = reinterpret_cast<const uchar *>(leaf.constData());
    const qint64 size = leaf.size();
    if (size < headerAt + 8 || d[headerAt] != 10)
        return false;
    // The entry's record: a serial type for each value and the row key, then their bytes.
    qint64 body = 4; // the row key (this system's keys are 32-bit)
    qint64 types = 1;
    for (const KeyValue &value : values) {
        switch (value.kind) {
        case KeyValue::Kind::Null:
            break;
        case KeyValue::Kind::Number: {
            const double n = value.number;
            // Fractions and very large numbers are counted as 8-byte floats. 0 and 1 add nothing,
            // since their serial type alone holds them; others take the smallest integer width, so
            // 300 adds 2.
            if (n != std::floor(n) || std::abs(n) >= 9.0e15)
                body += 8;
            else if (n != 0 && n != 1)
                body += std::abs(n) < 128 ? 1 : std::abs(n) < 32768 ? 2 : std::abs(n) < 8388608 ? 3
                      : std::abs(n) < 2147483648.0 ? 4 : 6;
            break;
        }
        case KeyValue::Kind::Text:
            body += value.text.size();
            types += value.text.size() >= 57 ? 1 : 0;
            break;
        case KeyValue::Kind::Unknown:
            return false;
        }
        types += 1;
    }
    const qint64 record = 1 + types + body;
    // Its cell (the record's size first) and the cell's place in the page's list.
    const qint64 needed = (record < 128 ? 1 : 2) + record + 2;
    return freeBytesOf(d, size, headerAt) < needed;
}

std::vector<quint32> splitNeighbours(const QByteArray &parent, int headerAt, quint32 child)
{
    // The children in their order: the cells' left children, then the right-most.
    std::vector<quint32> children = allChildren(parent, headerAt);
    if (children.empty())
        return {};
    // Moves the right-most child from the front to its place at the end: r, a, b becomes a, b, r.
    // The check for an empty list has to come first, as begin() + 1 needs an element.
    std::rotate(children.begin(), children.begin() + 1, children.end());
    const auto at = std::find(children.begin(), children.end(), child);
    if (at == children.end())
        return {};
    // SQLite balances the child with a neighbour on each side where it has them, else the
    // two on its one side (all of them under a parent of fewer than three).
    const qint64 last = qint64(children.size()) - 1;
    const qint64 i = at - children.begin();
    // The window is three children wide. Of five, the first gets 1 and 2 as neighbours, the one at
    // 2 gets 1 and 3, and the last gets 2 and 3. Of two, each gets the other, and an only child
    // gets none.
    const qint64 first = last < 2 ? 0 : i == 0 ? 0 : i == last ? last - 2 : i - 1;
    std::vector<quint32> neighbours;
    for (qint64 j = first; j <= std::min(last, first + 2); ++j) {
        if (j != i)
            neighbours.push_back(children[size_t(j)]);
    }
    return neighbours;
}

// Each byte gives seven bits and its top bit says that more follow: 0x81 0x01 is 129. A ninth byte
// gives all eight of its bits, which fills 64.
quint64 varintAt(const uchar *p, const uchar *end, int &length)
{
    quint64 value = 0;
    for (length = 1; length <= 9 && p < end; ++length, ++p) {
        if (length == 9)
            return (value << 8) | *p;
        value = (value << 7) | (*p & 0x7f);
        if (!(*p & 0x80))
            return value;
    }
    // The partial value is returned too, so callers must look at length before they use it.
    length = 0;
    return value;
}

// Checks no bounds: the caller must know that the bytes are there, and at most 4 fit the result.
quint32 bigEndianAt(const uchar *p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

} // namespace jet::detail
