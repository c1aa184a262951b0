/*
 * Turns the texts typed for a water test into a WaterTesting row and back. The table from
 * EntryBoxes drives it: each entry pairs a box index, by which the texts are addressed, with a
 * column and a numeric mark. LoadEntry or BlankEntry gives the starting texts, CheckEntry names
 * the first problem found, and SaveEntry writes the row. Checking and saving use the same
 * conversions, so a text that passes the check also converts on saving. SaveEntry does not run
 * CheckEntry itself.
 */
#include "testentry.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"

#include <QRegularExpression>

#include <cmath>

namespace watertests {

namespace {

// A reading of 0 is not empty: only Null and the empty text count.
bool isEmptyValue(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Only the first three letters are compared, so "Sept" and "September" both give 9. The 0 for an
// unknown word makes the date invalid in readPatternDate.
int monthOfName(const QString &word)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (QString::fromLatin1(names[m]) == w.left(3))
            return m + 1;
    return 0;
}

// A date typed in the parts of the pattern (d, m, y in any order, any separators but
// the time separator: "14:05:10" is a time of day, not the 14th of May 2010).
std::optional<QDate> readPatternDate(const QString &text, const QString &pattern)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9A-Za-z]+"));
    if (text.contains(QLatin1Char(':')))
        return std::nullopt;
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    const QStringList order = pattern.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 3 || order.size() != 3)
        return std::nullopt;
    // These starting values are refused as a date, so a pattern that lacks a day, month or year
    // part gives no date.
    int day = 0, month = 0, year = -1;
    for (int i = 0; i < 3; ++i) {
        // The first letter of each pattern part says what the typed part in the same place is.
        // With "dd/mm/yyyy", "5 Mar 24" gives day 5, month 3 and, as 24 is below 30, year 2024;
        // "99" would give 1999.
        const QChar kind = order.at(i).at(0).toLower();
        bool number = false;
        const int value = parts.at(i).toInt(&number);
        if (kind == QLatin1Char('d') && number)
            day = value;
        else if (kind == QLatin1Char('m'))
            month = number ? value : monthOfName(parts.at(i));
        else if (kind == QLatin1Char('y') && number && (parts.at(i).size() == 2 ||
                                                         parts.at(i).size() == 4))
            year = parts.at(i).size() == 2 ? (value < 30 ? 2000 + value : 1900 + value) : value;
        else
            return std::nullopt;
    }
    // QDate refuses days such as 31 April; the year test also turns down four digits like "0024".
    const QDate date(year, month, day);
    if (!date.isValid() || year < 100)
        return std::nullopt;
    return date;
}

QString notValid(const char *name)
{
    return QStringLiteral("The %1 you entered is not valid. Please correct this.")
        .arg(QLatin1String(name));
}

QString notNumeric(const char *name)
{
    return QStringLiteral("The %1 value you entered is not numeric. Please check this and try "
                          "again.")
        .arg(QLatin1String(name));
}

// Looks for the box's index, not its place in the table: Temperature stands third there but has
// index 16.
const EntryBox &box(int index)
{
    for (const EntryBox &b : EntryBoxes())
        if (b.index == index)
            return b;
    return EntryBoxes().front();
}

// The value a checked box writes into its column.
QVariant storedValue(const EntryBox &b, const QString &text)
{
    // The date and time boxes. A text that does not read raises a vb::Error, the type that
    // storable catches and turns into false.
    if (b.index == 1 || b.index == 2) {
        const auto when = ReadUserDate(text, Global::DateFormat);
        if (!when)
            throw vb::Error(vb::err::TypeMismatch);
        return *when;
    }
    // Temperature is stored as a whole number, the other numeric boxes as doubles.
    if (b.index == 16)
        return vb::CLng(text);
    if (b.numeric)
        return vb::CDbl(text);
    return text;
}

// Whether a box's text can be written into its column: a date or time that reads, a
// number that the column's type holds (1e400 is numeric text but no double), or any
// text.
bool storable(const EntryBox &b, const QString &text)
{
    try {
        storedValue(b, text);
        return true;
    } catch (const vb::Error &) {
        return false;
    }
}

} // namespace

const std::array<EntryBox, 16> &EntryBoxes()
{
    static const std::array<EntryBox, 16> boxes = {{
        {1, "Date:", "Date", "Date", false},
        {2, "Time:", "Time", "Time", false},
        {16, "Temperature:", "Temperature", "Temperature", true},
        {3, "pH:", "pH", "pH", true},
        {4, "Free Chlorine:", "Free Chlorine", "Free", true},
        {5, "Total Chlorine:", "Total Chlorine", "Total", true},
        {6, "Chlorine Diff:", "Chlorine Diff", "Comb", true},
        {7, "Alkalinity:", "Alkalinity", "Alkalinity", true},
        {8, "Hardness:", "Hardness", "Hardness", true},
        {12, "Chlorine Added:", "Chlorine Added", "SodiumHypo", true},
        {11, "Salt Cell Change:", "Salt Cell Change", "SaltCellChange", true},
        {10, "Acid Added:", "Acid Added", "AcidIn", true},
        {13, "Bicarb Added:", "Bicarb Added", "CalciumChloride", true},
        {9, "Backwashed:", "", "Backwash", false},
        {14, "Testing Officer:", "", "Name", false},
        {15, "Notes:", "", "Notes", false},
    }};
    return boxes;
}

EntryTexts BlankEntry(const QDateTime &now)
{
    EntryTexts texts;
    texts[1] = vb::Format(now, Global::DateFormat);
    texts[2] = vb::Format(now, QStringLiteral("hh:mm AMPM"));
    return texts;
}

EntryTexts LoadEntry(qint32 testId)
{
    EntryTexts texts;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT WaterTesting.* FROM WaterTesting WHERE TestID = ") +
        Global::SqlNumber(testId) + QLatin1Char(';'));
    if (rs->eof())
        return texts;
    for (const EntryBox &b : EntryBoxes()) {
        const QVariant v = rs->value(QString::fromLatin1(b.column));
        if (isEmptyValue(v))
            continue;
        // The date is written in the pattern that ReadUserDate tries first, so that a loaded date
        // is read back with the same order of day and month.
        texts[b.index] = b.index == 1 ? vb::Format(v, Global::DateFormat) : vb::CStr(v);
    }
    rs->close();
    return texts;
}

QString OfferedDifference(const QString &freeText, const QString &totalText)
{
    // Only numbers a double holds are offered a difference; "1e400" is not one.
    const EntryBox &number = box(4);
    // The storable tests must come before the CDbl calls below, which raise an error on a number
    // that is out of range.
    if (!vb::IsNumeric(freeText) || !vb::IsNumeric(totalText) || !storable(number, freeText) ||
        !storable(number, totalText))
        return QString();
    const double difference = vb::CDbl(totalText) - vb::CDbl(freeText);
    // Two valid doubles can still overflow: 1e308 less -1e308 is infinite.
    if (!std::isfinite(difference))
        return QString();
    return vb::Format(difference, QStringLiteral("#0.0"));
}

std::optional<QDateTime> ReadUserDate(const QString &text, const QString &pattern)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The pattern goes first so that its order of day and month wins over the general reading at
    // the end.
    if (const auto date = readPatternDate(t, pattern))
        return QDateTime(*date, QTime(0, 0), Qt::UTC);
    // A date followed by a time of day.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    // For "5/3/2024 14:05" the whole text was refused because of its colon; the part before the
    // first blank gives the date, the rest the time.
    if (blank > 0) {
        const auto date = readPatternDate(t.left(blank), pattern);
        const QString rest = t.mid(blank + 1);
        if (date && vb::IsDate(rest)) {
            const QDateTime time = vb::CDate(rest);
            // A time without a date of its own sits on the zero date. Another date means that the
            // rest was more than a time, and the whole text is left to the general reading.
            if (time.date() == vb::zeroDate().date())
                return QDateTime(*date, time.time(), Qt::UTC);
        }
    }
    if (vb::IsDate(t))
        return vb::CDate(t);
    return std::nullopt;
}

QString CheckEntry(const EntryTexts &texts)
{
    for (int index : {1, 2})
        if (!ReadUserDate(texts[index], Global::DateFormat))
            return notValid(box(index).name);
    // An empty box is a measurement not taken: it stays empty, never 0.
    for (int index : {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 16}) {
        if (texts[index].isEmpty())
            continue;
        if (!vb::IsNumeric(texts[index]) || !storable(box(index), texts[index]))
            return notNumeric(box(index).name);
    }
    // Starts at 3 because BlankEntry already fills in date and time, so those two do not show that
    // something was entered; blanks alone count as nothing.
    for (int index = 3; index <= 16; ++index)
        if (!texts[index].trimmed().isEmpty())
            return QString();
    return QStringLiteral("There is nothing in this water test to save. Please enter at least "
                          "one reading or a note.");
}

SaveOutcome SaveEntry(qint32 testId, qint16 poolArea, const EntryTexts &texts)
{
    std::unique_ptr<jet::Recordset> rs;
    try {
        // An ID of 0 stands for a test not saved yet, which gets a new row; another ID opens its
        // own row to be changed.
        if (testId != 0) {
            rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT WaterTesting.* FROM WaterTesting WHERE WaterTesting.TestID "
                               "= ") +
                Global::SqlNumber(testId) + QLatin1Char(';'));
        } else {
            rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT WaterTesting.* FROM WaterTesting;"));
            rs->addNew();
        }
        for (const EntryBox &b : EntryBoxes()) {
            const QString column = QString::fromLatin1(b.column);
            // Notes are written even when empty, so clearing the box clears the column.
            if (b.index == 15)
                rs->setValue(column, texts[15]);
            else if (!texts[b.index].isEmpty())
                rs->setValue(column, storedValue(b, texts[b.index]));
            else if (b.numeric)
                rs->setValue(column, QVariant()); // no measurement: Null
        }
        rs->setValue(QStringLiteral("PoolArea"), int(poolArea));
        // The write's own error, whatever its size: the database's numbers do not fit
        // the saving helper's 16-bit result codes.
        core::ErrorInfo failure;
        bool written = true;
        try {
            const ui::Hourglass busy;
            rs->update();
        } catch (...) {
            // Kept before cancelUpdate runs, so that a second error from the cancel is dropped and
            // the write's own is reported.
            failure = core::currentError();
            written = false;
        }
        if (!written) {
            try {
                rs->cancelUpdate();
            } catch (...) {
            }
            if (failure.number > 0)
                return {false,
                        QStringLiteral("An error occurred when saving the water test. (Err#%1)")
                            .arg(failure.number)};
            return {false,
                    QStringLiteral("An unexpected error occurred (%1) when saving the water test.")
                        .arg(failure.number)};
        }
        rs->close();
        return {true, QString()};
    } catch (...) {
        // Reached when opening, converting or closing fails, for example on a date that
        // storedValue refuses; rs is still null when the opening itself failed.
        const core::ErrorInfo e = core::currentError();
        if (rs) {
            try {
                rs->cancelUpdate();
            } catch (...) {
            }
        }
        return {false,
                QStringLiteral("An unexpected error occurred (%1) when saving the water test.")
                    .arg(e.number)};
    }
}

} // namespace watertests
