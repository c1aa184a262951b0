/*
 * Fills pick lists of people and levels, counts due cancellations and charges, and gives small
 * helpers for controls, files, text and memberships. Student and family lists share one path: a
 * query giving id, first name and last name is read in ranges of StudentID, turned into labelled
 * entries and put into the list together, after which the earlier selection is looked for again.
 * Failures are handled differently from function to function: the people lists skip the failed
 * step, the charge count and the picker date show a message box, and the level list and
 * cancellation count let the exception reach the caller.
 */
#include "listfillers.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/fieldvalues.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/error.h"
#include "platform/os/capslock.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <limits>
#include <memory>
#include <optional>

namespace imodGlobalSubs {

namespace {

using core::detail::text;

// Runs one step of a list filler; a failure only ends that step.
template <class Step> void tryStep(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

// The ranges of a list of people: the first of a few hundred keys, then sized by their time.
constexpr int PeopleFirstRange = 200;
constexpr qint64 PeopleRangeMs = 100;
constexpr int PeopleMostPagesAhead = 256;

// The steps run one after another and share only the remembered selection, so a failed read still
// leaves a count shown and a selection tried. The marker brings its own opening bracket while the
// closing one is added here; core::NumberAfterMarker needs that closing bracket to find the number
// again.
void fillPeopleList(QWidget *list, bool firstNameFirst, QLabel *countLabel, const QString &sql,
                    const QString &marker, const QString &suffix)
{
    QString rememberedText;
    int rememberedIndex = -1;
    // Has to come before the clearing, which takes the items and the selection away.
    tryStep([&] {
        rememberedText = core::listText(list);
        rememberedIndex = core::listIndex(list);
    });
    tryStep([&] { core::listClear(list); });
    tryStep([&] {
        // The items go in together, so that a sorted list sorts them once; the rows
        // read before a failure still go in.
        QList<QPair<QString, qint32>> items;
        try {
            // In ranges of StudentIDs, each a short read of its own (the others' waiting
            // saves go between them), not the whole table under one read lock.
            QString piece = sql.trimmed();
            // The range condition is appended to the text, so a closing semicolon must go first or
            // it would end the statement too early.
            if (piece.endsWith(QLatin1Char(';')))
                piece.chop(1);
            // A query with a WHERE gets a further AND, one without gets its first WHERE. As the
            // condition lands at the very end, a query handed in must not close with an ORDER BY
            // or GROUP BY, must name the Students table, and needs brackets around a top-level OR,
            // since AND binds more tightly.
            piece += piece.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)
                         ? QStringLiteral(" AND Students.StudentID BETWEEN ")
                         : QStringLiteral(" WHERE Students.StudentID BETWEEN ");
            jet::Connection &db = Global::DbConnection();
            core::ReadKeysInRanges(
                db, QStringLiteral("Students"), QStringLiteral("StudentID"), {}, {},
                PeopleFirstRange, PeopleRangeMs,
                [&](qint64 from, qint64 to) {
                    // The list of entries grows across the ranges, so the size at the start is
                    // kept to work out what this range alone added.
                    const qsizetype before = items.size();
                    db.readAhead({jet::Connection::KeysAhead{QStringLiteral("Students"),
                                                             QStringLiteral("StudentID"),
                                                             {{from, to}}}},
                                 PeopleMostPagesAhead, [&] {
                        // The numbers are filled into the short literal before it is joined on, so
                        // a percent sign in the query itself is left alone. For the range 201 to
                        // 400 the text ends in "BETWEEN 201 AND 400;".
                        auto rs = irecObjectCode::OpenRecordset(
                            piece + QStringLiteral("%1 AND %2;").arg(from).arg(to), false);
                        for (; !rs->eof(); rs->moveNext()) {
                            // Columns are taken by position: id, first name, last name. A query
                            // with another order would put the wrong parts into the entry.
                            const QString id = text(rs->value(0));
                            const QString first = text(rs->value(1));
                            const QString last = text(rs->value(2));
                            const QString name = firstNameFirst
                                                     ? first + QLatin1Char(' ') + last
                                                     : last + QStringLiteral(", ") + first;
                            // The entry keeps its StudentID: the person is found by it.
                            items.append({name + marker + id + QLatin1Char(')'), id.toInt()});
                        }
                    });
                    return int(items.size() - before);
                },
                false);
        } catch (...) {
            core::listAddItems(list, items);
            // Passed on only to end this step; the enclosing tryStep swallows it, and the count
            // and selection steps still run.
            throw;
        }
        core::listAddItems(list, items);
    });
    // Counts what the list really holds, so after a broken read the label shows the entries that
    // went in, not the number of people in the table.
    tryStep([&] { countLabel->setText(QString::number(core::listCount(list)) + suffix); });
    tryStep([&] {
        core::setListText(list, rememberedText);
        // The index is only a fallback for a text that found no item. With 5 remembered, a
        // refilled list of 6 items selects its last one, while a list of 5 items stays without a
        // selection.
        if (core::listIndex(list) < 0 && rememberedIndex > 0 &&
            rememberedIndex < core::listCount(list))
            core::setListIndex(list, rememberedIndex);
    });
}

// CountDueCharges runs this when the table is missing. The names Date, Run and ChargeDateID must
// stay in step with its query and its read-ahead.
const QString chargeDateTable =
    QStringLiteral("CREATE TABLE ChargeDate ([ChargeDateID] COUNTER, [ProgramID] INT, "
                   "[Date] DATE, [Amount] CURRENCY, [Run] INT)");

void reportChargeError(const core::ErrorInfo &error)
{
    const QString app = Global::CentreSettings().ShortAppName();
    ui::Dialogs::msgBox(app +
                            QStringLiteral(" has encountered an error when searching for charges. "
                                           "(Err#") +
                            QString::number(error.number) + QStringLiteral(" - ") +
                            error.description +
                            QStringLiteral("). If the problem persists, please contact ") + app +
                            QStringLiteral(" support."),
                        ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

void FillStudentList(QWidget *list, bool firstNameFirst, QLabel *countLabel, const QString &sql)
{
    QString query = sql;
    if (query.isEmpty()) {
        tryStep([&] {
            query = Global::AdaptSql(
                QStringLiteral("SELECT Students.StudentID, Students.[First Name], "
                               "Students.[Last Name] FROM Students WHERE ((Student = 'Y') AND "
                               "(NOT (Special = 'Y')) AND (Inactive = 0));"));
        });
    }
    fillPeopleList(list, firstNameFirst, countLabel, query, QStringLiteral(" (SID#"),
                   QStringLiteral(" students on file"));
}

// Unlike the default student query, this one does not test Inactive, so inactive families are
// listed too.
void FillFamilyList(QWidget *list, bool firstNameFirst, QLabel *countLabel)
{
    QString query;
    tryStep([&] {
        query = Global::AdaptSql(QStringLiteral(
            "SELECT Students.StudentID, Students.[First Name], Students.[Last Name] FROM Students "
            "WHERE (Vendor = 'Y') AND (NOT (Special = 'Y'));"));
    });
    fillPeopleList(list, firstNameFirst, countLabel, query, QStringLiteral(" (ID#"),
                   QStringLiteral(" families on file"));
}

void FillLevelList(QWidget *list)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Levels.* FROM Levels WHERE Inactive=0;"));
    // The name is the second column of Levels.*, taken by position, so the order of the table's
    // columns matters here.
    for (; !rs->eof(); rs->moveNext())
        core::listAddItem(list, vb::CStr(rs->value(1)));
}

// The comparison with today is strict: a booking whose cancellation date is today is not counted
// yet, whereas CountDueCharges includes today.
int CountDueCancellations()
{
    // Counted by the engine from the index of the bookings that have a cancellation date,
    // by status then date (imodStructure::DueCancellationsIndex): a range of statuses on
    // each side of those that are no longer due, so that the bookings cancelled long ago
    // are passed over, not read. The dates the file keeps as numbers come before every
    // date.
    const QString due = QStringLiteral("SELECT Count(*) FROM Bookings WHERE (CancelDate < ") +
                        Global::SqlDate(vb::Date().date()) + QStringLiteral(") AND ");
    qint64 found = 0;
    // Over a slow link the index's pages of the three ranges come side by side first, and
    // the counts are read from them under that read lock.
    jet::Connection::KeysAhead statusRanges{QStringLiteral("Bookings"),
                                            QStringLiteral("Status"),
                                            {},
                                            false,
                                            {{QString(), QStringLiteral("Cancelled")},
                                             {QStringLiteral("Cancelled\x01"),
                                              QStringLiteral("Moved")},
                                             {QStringLiteral("Moved\x01"), QString()}},
                                            true};
    constexpr int MostPages = 64;
    Global::DbConnection().readAhead({statusRanges}, MostPages, [&] {
        // The three conditions do not overlap, so adding their counts takes no booking twice. They
        // mirror the ranges in statusRanges, where the added \x01 starts a range just after the
        // status itself; a status added to one place must be added to the other.
        for (const char *statuses :
             {"(Status < 'Cancelled')", "(Status > 'Cancelled') AND (Status < 'Moved')",
              "(Status > 'Moved')"}) {
            auto rs =
                irecObjectCode::OpenRecordset(due + QLatin1String(statuses) + QLatin1Char(';'));
            found += rs->eof() ? 0 : rs->value(0).toLongLong();
        }
    });
    return int(found);
}

std::optional<int> CountDueCharges()
{
    const QString sql = QStringLiteral("SELECT Count(*) FROM ChargeDate WHERE ([Date] <= ") +
                        Global::SqlDate(vb::Date().date()) + QStringLiteral(") AND Run = 0;");
    // Goes round at most twice. A missing table on the first pass is created and the count tried
    // again; with created set, a second failure of whatever kind is reported instead of looping.
    for (bool created = false;; created = true) {
        try {
            // Over a slow link the table's pages come side by side first (a few), and the
            // count reads them under that read lock.
            int count = 0;
            // The key range spans the whole of qint64, so it covers the entire table whatever its
            // ids are.
            Global::DbConnection().readAhead(
                {{QStringLiteral("ChargeDate"),
                  QStringLiteral("ChargeDateID"),
                  {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}}},
                32, [&] {
                    auto rs = irecObjectCode::OpenRecordset(sql);
                    count = rs->eof() ? 0 : rs->value(0).toInt();
                });
            return count;
        } catch (...) {
            const core::ErrorInfo error = core::currentError();
            if (error.number != jet::err::NoSuchTable || created) {
                reportChargeError(error);
                return std::nullopt;
            }
        }
        // Created straight on the connection: neither adapted nor logged. A failure
        // here reaches the caller.
        Global::DbConnection().execute(chargeDateTable);
    }
}

QString GetStatusColour(const QString &status)
{
    // The bytes run blue, green, red: "Cancelled" is 0x8080FF, thus full red with half green and
    // blue, and comes back as "8421631".
    static const struct
    {
        const char *status;
        long colour;
    } colours[] = {
        {"Confirmed", 0xFFFFFF}, {"Moved", 0x80FF80},   {"Cancelled", 0x8080FF},
        {"No Show", 0xC000C0},   {"Waiting", 0x00FFFF}, {"Tentative", 0xFFFF80},
    };
    for (const auto &c : colours) {
        if (status == QLatin1String(c.status))
            return QString::number(c.colour);
    }
    return QString::number(0x0000C0);
}

// Only the comparison uses the upper-case copy, so an unmatched word keeps its own case. Blanks
// are not trimmed: "Achieved" gives "Pass", but "Achieved " comes back as it is.
QString NormaliseResultWord(const QString &word)
{
    const QString upper = word.toUpper();
    if (upper == QLatin1String("COMPETENT"))
        return QStringLiteral("C");
    if (upper == QLatin1String("ACHIEVED"))
        return QStringLiteral("Pass");
    if (upper == QLatin1String("NOT YET COMPETENT"))
        return QStringLiteral("NYC");
    return word;
}

QString ShiftString(const QString &text, bool down, int key)
{
    // With key 3, "AB" raised becomes "DE" (65 and 66 to 68 and 69), and "DE" lowered is "AB"
    // again. The key must be the same both ways.
    const int shift = down ? -key : key;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        result += vb::Chr(vb::Asc(text.mid(i, 1)) + shift);
    return result;
}

int SetListIndex(QWidget *list, int index)
{
    try {
        core::setListIndex(list, index);
        return 0;
    } catch (...) {
        // The exception becomes a return value here, so a caller that ignores the result will not
        // notice that nothing was selected.
        return int(core::currentError().number);
    }
}

int SetComboIndex(QWidget *combo, int index)
{
    return SetListIndex(combo, index);
}

int CheckFileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? 0 : -1;
}

bool IsCapsLockOn()
{
    return os::isCapsLockOn();
}

QDateTime GetPickerDate(ui::DatePicker *picker)
{
    try {
        // Both checks throw inside the try on purpose, so a missing picker and an empty one end in
        // the same message box as a failed conversion.
        if (!picker)
            throw vb::Error(vb::err::ObjectVariableNotSet);
        const QVariant value = picker->value();
        if (value.isNull())
            throw vb::Error(vb::err::InvalidUseOfNull); // an empty picker
        const QDate date = vb::CDate(value).date();
        return vb::DateSerial(date.year(), date.month(), date.day());
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occured in DTDate.\r\n") + error.description +
                                QStringLiteral(" (Err#") + QString::number(error.number) +
                                QStringLiteral(")."),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Date Error"));
        // No exception leaves this function, so callers must test for the zero date to notice a
        // failure.
        return vb::zeroDate();
    }
}

} // namespace imodGlobalSubs

namespace Global {

int UnloadFormsByName(const QString &formName)
{
    return ui::Forms::unloadByName(formName);
}

bool IsChecked(const QCheckBox *checkBox)
{
    return checkBox->checkState() == Qt::Checked;
}

int ColumnNumberForLetter(const QString &letter, int offset)
{
    const QString upper = letter.toUpper();
    // The length is tested first, which keeps upper[0] from being read on an empty text, and after
    // upper-casing, which can lengthen a text. With offset 0 the letter "A" also gives 0, so
    // callers that must tell it from invalid text need another offset.
    if (upper.size() != 1 || upper[0] < QLatin1Char('A') || upper[0] > QLatin1Char('Z'))
        return 0;
    return offset + (upper[0].unicode() - 'A');
}

QString GetMembershipStatusText(qint32 memType, const QDateTime &startDate, int duration,
                                int visitsUsed)
{
    // The meaning of duration depends on the type: a number of visits for type 0, days for type 1.
    // Ten visits with three used gives "7 visits left."; more used than bought gives a negative
    // number.
    switch (memType) {
    case 0: return QString::number(duration - visitsUsed) + QStringLiteral(" visits left.");
    case 1:
        return vb::Format(vb::DateAdd(QStringLiteral("d"), duration, startDate),
                          QStringLiteral("Short Date"));
    case 2: return QStringLiteral("No Expiry Date");
    default: return QStringLiteral("Expiry Unknown");
    }
}

} // namespace Global
