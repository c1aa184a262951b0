#include "watertestfactory.h"

#include "core/csupercollection.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/datetime.h"
#include "watertest.h"

#include <QSharedPointer>

#include <functional>
#include <set>

namespace {

std::unique_ptr<CSuperCollection> newResult()
{
    auto result = std::make_unique<CSuperCollection>();
    result->setAllowItemAsignments(true);
    result->setBaseIndex(0);
    return result;
}

// The ranges of test keys the list of months is read in: the first of a few hundred keys,
// then sized by their time.
constexpr int MonthsFirstRange = 200;
constexpr qint64 MonthsRangeMs = 100;
constexpr int MonthsMostPagesAhead = 256; // 1 MB of pages of 4 KB

} // namespace

std::unique_ptr<CSuperCollection> WaterTestFactory::LoadTestsFromSql(const QString &sql)
{
    auto result = newResult();
    auto rs = irecObjectCode::OpenRecordset(sql);
    for (; !rs->eof(); rs->moveNext()) {
        auto test = QSharedPointer<QObject>(new WaterTest);
        auto *record = static_cast<WaterTest *>(test.data());
        record->InitFromRecord(*rs);
        result->Add(QVariant::fromValue(test), QString::number(record->TestID()));
    }
    rs->close();
    return result;
}

std::unique_ptr<CSuperCollection> WaterTestFactory::LoadAllTests()
{
    return LoadTestsFromSql(QStringLiteral("SELECT * FROM WaterTesting ORDER BY TestID;"));
}

std::unique_ptr<CSuperCollection> WaterTestFactory::LoadAllTestsInPoolArea(qint32 areaId)
{
    return LoadTestsFromSql(QStringLiteral("SELECT * FROM WaterTesting WHERE PoolArea = ") +
                            Global::SqlNumber(areaId) + QStringLiteral(" ORDER BY TestID;"));
}

std::unique_ptr<CSuperCollection>
WaterTestFactory::LoadAllTestsInPoolAreaAndDateRange(qint32 areaId, qint16 month, qint16 year)
{
    // The month as a range of dates, so that the (PoolArea, Date) index finds it:
    // the same rows as comparing Month(Date) and Year(Date), late times included.
    const QDate first(year, month, 1);
    if (month < 1 || month > 12 || !first.isValid())
        return newResult();
    return LoadTestsFromSql(QStringLiteral("SELECT * FROM WaterTesting WHERE PoolArea = ") +
                            Global::SqlNumber(areaId) + QStringLiteral(" AND [Date] >= ") +
                            Global::SqlDate(first) + QStringLiteral(" AND [Date] < ") +
                            Global::SqlDate(first.addMonths(1)) +
                            QStringLiteral(" ORDER BY TestID;"));
}

std::unique_ptr<CSuperCollection> WaterTestFactory::GetListOfMonths()
{
    // The months are worked out here, not with Year() and Month() in the statement: a date
    // column may hold a text that is no date (a file touched by another program), which
    // reads as no date and belongs to no month, while the months of the other tests stay.
    // The tests of every year are read, in short ranges of their keys, each a read of its
    // own: over a slow link no read holds the file for long.
    std::set<QDate, std::greater<QDate>> months;
    jet::Connection &db = Global::DbConnection();
    core::ReadKeysInRanges(
        db, QStringLiteral("WaterTesting"), QStringLiteral("TestID"), {}, {}, MonthsFirstRange,
        MonthsRangeMs,
        [&](qint64 from, qint64 to) {
            int rows = 0;
            db.readAhead({jet::Connection::KeysAhead{QStringLiteral("WaterTesting"),
                                                     QStringLiteral("TestID"),
                                                     {{from, to}}}},
                         MonthsMostPagesAhead, [&] {
                             auto rs = irecObjectCode::OpenRecordset(
                                 QStringLiteral("SELECT [Date] FROM WaterTesting WHERE TestID "
                                                "BETWEEN %1 AND %2;")
                                     .arg(from)
                                     .arg(to));
                             for (; !rs->eof(); rs->moveNext(), ++rows) {
                                 const QVariant date = rs->value(0);
                                 if (date.typeId() == QMetaType::QDateTime) {
                                     const QDate day = date.toDateTime().date();
                                     months.insert(QDate(day.year(), day.month(), 1));
                                 }
                             }
                         });
            return rows;
        },
        false);
    auto result = newResult();
    for (const QDate &month : months)
        result->Add(vb::DateSerial(month.year(), month.month(), 1));
    return result;
}

std::shared_ptr<WaterTest> WaterTestFactory::LoadTestById(qint32 testId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM WaterTesting WHERE "
                                                           "TestID = ") +
                                            Global::SqlNumber(testId) + QLatin1Char(';'));
    std::shared_ptr<WaterTest> test;
    if (rs->recordCount() == 1) {
        test = std::make_shared<WaterTest>();
        test->InitFromRecord(*rs);
    }
    rs->close();
    return test;
}

WaterTest *WaterTestFactory::TestAt(const CSuperCollection &tests, int index)
{
    return qobject_cast<WaterTest *>(CSuperCollection::objectOf(tests.Item(index)));
}

namespace Global {

WaterTestFactory &WaterTests()
{
    static WaterTestFactory *factory = new WaterTestFactory;
    return *factory;
}

} // namespace Global
