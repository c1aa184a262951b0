#include "searchlists.h"

#include "classsearchquery.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/readinranges.h"
#include "core/globaldata.h"
#include "core/modregistryapis.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "timetable/programs.h"

#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace classsearch {

namespace {

// The list's box: its first sentence, the error being handled, its last sentence.
void showListError(const ListErrorTexts &texts)
{
    const core::ErrorInfo e = core::currentError();
    Global::DbConnection().letHeldReadGo();
    ui::Dialogs::msgBox(texts.first + QStringLiteral("\r\nErr#") + QString::number(e.number) +
                            QStringLiteral(" - ") + e.description + QStringLiteral(".\r\n") +
                            texts.last,
                        ui::vbExclamation, texts.title);
}

template <typename Step>
void listStep(const ListErrorTexts &texts, Step step)
{
    try {
        step();
    } catch (...) {
        showListError(texts);
    }
}

const QString WindowPos = QStringLiteral("WindowPos");

// The item data that marks a list's "(All)": the names from the file carry none (0), and
// a sorted list puts a name that sorts before it (an instructor without a first name
// begins with a blank) ahead of it, so it is found by this mark, never by its place.
constexpr qint32 AllMark = -1;

void addAll(QComboBox *list)
{
    core::listAddItem(list, All, AllMark);
}

void selectAll(QComboBox *list)
{
    for (int i = 0, n = core::listCount(list); i < n; ++i) {
        if (core::listItemData(list, i) == AllMark) {
            imodGlobalSubs::SetComboIndex(list, i);
            return;
        }
    }
    // "(All)" could not be added: the first name stands in.
    imodGlobalSubs::SetComboIndex(list, 0);
}

QVariant stored(const char *name, int fallback)
{
    return modRegistryAPIs::GetRegValue(QStringLiteral("HKCU"), QStringLiteral("Ovix"),
                                        QStringLiteral("Ovix"), WindowPos,
                                        QString::fromLatin1(name), fallback);
}

// The most pages a table read whole brings ahead (the lists' tables hold a page or a few).
constexpr int MostWholePages = 64;

// A table's own rows, every one, by their row ids.
jet::Connection::KeysAhead wholeTable(const QString &table)
{
    return {table,
            QString(),
            {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}}};
}

} // namespace

LoadReads::LoadReads()
    : m_together(Global::DbConnection())
{
    // A failure is told by the list that reads the table.
    try {
        std::vector<jet::Connection::KeysAhead> tables;
        for (const char *table : {"PoolAreas", "Activities", "Days", "ClassGroups", "Programs"})
            tables.push_back(wholeTable(QString::fromLatin1(table)));
        Global::DbConnection().readAhead(tables, int(tables.size()) * MostWholePages, {});
    } catch (const std::exception &) {
    }
}

void ReadWhole(const QStringList &tables, const std::function<void()> &read)
{
    jet::Connection &db = Global::DbConnection();
    // No file open: the read tells its own failure as it did.
    if (!db.handle()) {
        read();
        return;
    }
    std::vector<jet::Connection::KeysAhead> keys;
    for (const QString &table : tables)
        keys.push_back(wholeTable(table));
    db.readAhead(keys, int(keys.size()) * MostWholePages, read);
}

QStringList WholeTableTexts(const QString &table, const QString &sql)
{
    QStringList texts;
    ReadWhole({table}, [&] { texts = irecObjectCode::ListTextsFromSql(sql); });
    return texts;
}

QStringList TimeModes()
{
    return {QStringLiteral("(All)"),        QStringLiteral("AM Only"),
            QStringLiteral("PM Only"),      QStringLiteral("All Weekends"),
            QStringLiteral("All Weekdays"), QStringLiteral("AM + Weekdays"),
            QStringLiteral("PM + Weekends")};
}

void FillFilterList(QComboBox *list, const QString &sql, const ListErrorTexts &texts)
{
    FillFilterList(list, [&] { return irecObjectCode::ListTextsFromSql(sql); }, texts);
}

void FillFilterList(QComboBox *list, const std::function<QStringList()> &read,
                    const ListErrorTexts &texts)
{
    listStep(texts, [&] { core::listClear(list); });
    listStep(texts, [&] { addAll(list); });
    // Added together, so that a sorted list of thousands is sorted once.
    listStep(texts, [&] { core::listAddItems(list, read()); });
    selectAll(list);
}

QStringList InstructorListTexts()
{
    // Each instructor's student, by instructor: the keys of the rows each range reads.
    constexpr int MostPagesAhead = 256;
    jet::Connection &db = Global::DbConnection();
    // Over a slow link the keys' read ahead and the ranges' after it share a read lock while
    // it is young, not one each.
    const jet::Connection::ReadsTogether together(db);
    std::map<qint64, qint64> studentOf;
    const auto whole = [](const QString &table, const QString &column) {
        return jet::Connection::KeysAhead{table, column,
                                          {{std::numeric_limits<qint64>::min(),
                                            std::numeric_limits<qint64>::max()}}};
    };
    db.readAhead({whole(QStringLiteral("Instructors"), QStringLiteral("InstructorID"))},
                 MostPagesAhead, [&] {
                     auto keys = irecObjectCode::OpenRecordset(
                         QStringLiteral("SELECT InstructorID, StudentID FROM Instructors;"));
                     for (; !keys->eof(); keys->moveNext()) {
                         if (!keys->value(0).isNull())
                             studentOf[keys->value(0).toLongLong()] =
                                 keys->value(1).isNull() ? -1 : keys->value(1).toLongLong();
                     }
                     keys->close();
                 });
    if (studentOf.empty())
        return {};
    const QString sql = InstructorListSql.chopped(1);
    QStringList texts;
    core::ReadInRanges(
        db, studentOf.begin()->first, studentOf.rbegin()->first, 4, 100,
        [&](qint64 from, qint64 to) -> qint64 {
            // Over a slow link the range's instructors, the first link of each and their
            // students' rows come side by side, not one request a page.
            jet::Connection::KeysAhead links{QStringLiteral("InstructorLink"),
                                             QStringLiteral("InstructorID"), {}, true};
            jet::Connection::KeysAhead students{QStringLiteral("Students"),
                                                QStringLiteral("StudentID"), {}};
            for (auto i = studentOf.lower_bound(from); i != studentOf.end() && i->first <= to;
                 ++i) {
                links.ranges.emplace_back(i->first, i->first);
                students.ranges.emplace_back(i->second, i->second);
            }
            db.readAhead({{QStringLiteral("Instructors"), QStringLiteral("InstructorID"),
                           {{from, to}}},
                          links, students},
                         MostPagesAhead, [&] {
                             texts << irecObjectCode::ListTextsFromSql(
                                 sql + QStringLiteral(" AND Instructors.InstructorID BETWEEN "
                                                      "%1 AND %2;")
                                           .arg(from)
                                           .arg(to));
                         });
            return -1;
        });
    return texts;
}

void FillLevelLists(const QList<QComboBox *> &lists)
{
    const ListErrorTexts texts{QStringLiteral("Error loading class group list"),
                               QStringLiteral("There was an error when loading the level list."),
                               QStringLiteral("The class groups may not display correctly.")};
    listStep(texts, [&] {
        for (QComboBox *c : lists) {
            core::listClear(c);
            addAll(c);
        }
    });
    listStep(texts, [&] {
        // The groups' descriptions first, then over a slow link the entries of each in the
        // classes' descriptions' index side by side (one look each, by its NOCASE text), the
        // list read under that read lock.
        jet::Connection::KeysAhead used{QStringLiteral("Classes"), QStringLiteral("Description"),
                                        {}, false, {}, true};
        ReadWhole({QStringLiteral("ClassGroups")}, [&] {
            if (!jet::detail::readsCrossASlowLink(Global::DbConnection().handle()))
                return;
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT DISTINCT Description FROM ClassGroups WHERE (Inactive = 0) "
                               "AND (Description <> '');"));
            for (; !rs->eof(); rs->moveNext()) {
                const QString d = rs->value(0).toString();
                used.textRanges.emplace_back(d, d + QChar(1));
            }
            rs->close();
        });
        QStringList levels;
        const auto read = [&] { levels = irecObjectCode::ListTextsFromSql(LevelListSql); };
        if (used.textRanges.empty())
            read();
        else
            Global::DbConnection().readAhead({used}, 8 + 2 * int(used.textRanges.size()), read);
        for (QComboBox *c : lists)
            core::listAddItems(c, levels);
    });
    for (QComboBox *c : lists)
        selectAll(c);
}

void FillProgramList(QComboBox *programs)
{
    const ListErrorTexts texts{QStringLiteral("Error loading program list"),
                               QStringLiteral("There was an error when loading the program list."),
                               QStringLiteral("The list of programs may not display correctly.")};
    listStep(texts, [&] {
        int err = 0;
        ReadWhole({QStringLiteral("Programs")},
                  [&] { err = imodPrograms::FillProgramCombo(programs, false); });
        if (err != 0)
            throw vb::Error(err);
    });
    if (core::listCount(programs) > 0)
        imodGlobalSubs::SetComboIndex(programs, 0);
    listStep(texts, [&] {
        const QVariant wanted =
            Global::CentreSettings().Settings(int(CentreSettingIds::DefaultProgramName));
        if (wanted.isNull())
            throw vb::Error(94); // Invalid use of Null
        const QString name = wanted.toString();
        const int at = programs->findText(name, Qt::MatchFixedString);
        if (at >= 0) {
            programs->setCurrentIndex(at);
            return;
        }
        // Not among the active programs: the first one stands in for this session.
        Global::DbConnection().letHeldReadGo();
        imodGlobalSubs::SetComboIndex(programs, 0);
        const QString stand = programs->currentText();
        ui::Dialogs::msgBox(
            QStringLiteral("The default program selected in Global Settings (") + name +
                QStringLiteral(") could not be found in the list of active programs.\r\n"
                               "This program has either been marked as inactive, renamed or "
                               "deleted.\r\n\r\nTo resolve this issue, please select a new "
                               "default program in Global Settings.\r\n") +
                Global::CentreSettings().ShortAppName() +
                QStringLiteral(" will temporarily use ") + stand +
                QStringLiteral(" as the default program for this session, as it appears first "
                               "in the list."),
            ui::vbInformation, QStringLiteral("Default Program Unavailable"));
        Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName), stand);
    });
}

QPoint DefaultPlace(QSize area, QSize design)
{
    // Halves go to the even whole twip.
    return {std::max(0, int(std::nearbyint((area.width() - design.width()) / 2.0))),
            std::max(0, int(std::nearbyint((area.height() - design.height()) / 2.0 - 500)))};
}

QRect StoredPlace(QPoint place, QSize design)
{
    const int left = int(stored("WindowLeft", place.x()).toFloat());
    const int top = int(stored("WindowTop", place.y()).toFloat());
    const int height = int(stored("WindowHeight", design.height()).toFloat());
    const int width = int(stored("WindowWidth", design.width()).toFloat());
    return {left, top, std::max(width, design.width()), std::max(height, design.height())};
}

void SavePlace(const QRect &frame)
{
    const auto save = [](const char *name, int twips) {
        modRegistryAPIs::SaveRegValue(QStringLiteral("HKCU"), QStringLiteral("Ovix"),
                                      QStringLiteral("Ovix"), WindowPos, QString::fromLatin1(name),
                                      QString::number(twips));
    };
    save("WindowTop", frame.y());
    save("WindowLeft", frame.x());
    save("WindowHeight", frame.height());
    save("WindowWidth", frame.width());
}

} // namespace classsearch
