/*
 * Turns water tests into what a list shows: month entries whose number can be read back, rows of
 * text cells, and a message naming measurements that do not read. One table of measurements drives
 * the row, the raw values and the message, so all three keep the same columns in the same order.
 * UnreadableTest runs the same number conversion as ListRowCells, and so finds the tests whose row
 * would throw on a measurement. Deletion goes to the table by key and does not touch WaterTest
 * objects already loaded.
 */
#include "testlist.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/csupercollection.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "watertest.h"

namespace watertests {

namespace {
// Both blank forms count, because a WaterTest keeps a Null after LoadTestFromDb but holds an empty
// text after InitFromRecord.
QString dateCell(const QVariant &value, const QString &pattern)
{
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QString();
    return vb::Format(value, pattern);
}

// Throws when the value does not convert to a number. UnreadableTest depends on that throw;
// returning a blank here instead would hide such measurements from it.
QString numberCell(const QVariant &value)
{
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QString();
    return vb::CStr(vb::CDbl(value));
}

// The numeric columns of a test in the list's order, with their list headings.
const struct
{
    const char *column;
    const char *heading;
} Measurements[] = {{"Temperature", "Temp"}, {"pH", "pH"},     {"Free", "Free"},
                    {"Total", "Total"},      {"Comb", "Diff"}, {"Alkalinity", "Alk"},
                    {"Hardness", "Hard"}};
} // namespace

QDateTime Now()
{
    return core::Now();
}

// This sets the clock in core itself, so other code that reads core::Now() sees the change too.
void SetClock(std::function<QDateTime()> c)
{
    core::SetClock(std::move(c));
}

QList<MonthItem> MonthListItems(const CSuperCollection &months, const QDateTime &today)
{
    // The leading 1 keeps the month's zero through toInt(): February 2026 gives 1022026, where
    // "022026" alone would shrink to 22026.
    const auto item = [](const QVariant &date) {
        return MonthItem{vb::Format(date, QStringLiteral("mmmm yyyy")),
                         (QStringLiteral("1") + vb::Format(date, QStringLiteral("mmyyyy"))).toInt()};
    };
    QList<MonthItem> items;
    const QString current = vb::Format(today, QStringLiteral("mmmm yyyy"));
    bool found = false;
    for (int i = 0; i < months.Count(); ++i) {
        items << item(months.Item(months.BaseIndex() + i));
        // The formatted texts are compared, so the day and time within today do not matter.
        found = found || items.last().text == current;
    }
    if (!found)
        items.prepend(item(today));
    return items;
}

bool ReadMonthItem(int itemData, int &month, int &year)
{
    // Dropping the leading 1 turns 1022026 into "022026", so month 2 and year 2026. Any other
    // length returns false and leaves month and year untouched.
    const QString digits = QString::number(itemData).mid(1);
    if (digits.size() != 6)
        return false;
    month = digits.left(2).toInt();
    year = digits.right(4).toInt();
    return true;
}

QStringList ListRowCells(const WaterTest &test)
{
    QStringList cells;
    cells << QString::number(test.TestID())
          << dateCell(test.Fields(QStringLiteral("Date")), Global::DateFormat)
          << dateCell(test.Fields(QStringLiteral("Time")), QStringLiteral("h:mm AMPM"));
    for (const auto &m : Measurements)
        cells << numberCell(test.Fields(QString::fromLatin1(m.column)));
    cells << test.Notes();
    return cells;
}

QList<QPair<QString, QVariant>> ListedValues(const WaterTest &test)
{
    QList<QPair<QString, QVariant>> values;
    for (const char *column : {"Date", "Time"})
        values.append({QString::fromLatin1(column), test.Fields(QString::fromLatin1(column))});
    for (const auto &m : Measurements)
        values.append({QString::fromLatin1(m.column), test.Fields(QString::fromLatin1(m.column))});
    values.append({QStringLiteral("Notes"), test.Fields(QStringLiteral("Notes"))});
    return values;
}

QString UnreadableTest(const WaterTest &test)
{
    QStringList unreadable;
    for (const auto &m : Measurements) {
        const QVariant value = test.Fields(QString::fromLatin1(m.column));
        try {
            // Called only for its throw; the text it returns is not needed.
            numberCell(value);
        } catch (...) {
            unreadable << QString::fromLatin1(m.heading) + QStringLiteral(" \"") +
                              value.toString() + QLatin1Char('"');
        }
    }
    if (unreadable.isEmpty())
        return QString();
    // All four texts go into one arg() call, so a stored text that contains "%1" is not taken for
    // a placeholder.
    return QStringLiteral("%1 %2 (Test ID %3): %4")
        .arg(dateCell(test.Fields(QStringLiteral("Date")), Global::DateFormat),
             dateCell(test.Fields(QStringLiteral("Time")), QStringLiteral("h:mm AMPM")),
             QString::number(test.TestID()), unreadable.join(QStringLiteral(", ")));
}

bool DeleteWaterTest(qint32 testId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM WaterTesting WHERE "
                                                           "TestID = ") +
                                            Global::SqlNumber(testId) + QLatin1Char(';'));
    if (rs->eof())
        return false;
    rs->deleteRecord();
    rs->close();
    return true;
}

} // namespace watertests
