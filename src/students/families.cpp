/*
 * Reads and writes the Students rows that stand for families and their members, and copies contact
 * details between them. Reads turn a recordset into plain values, with 0 standing for no family.
 * Writes that span several rows or checks open a DbTransaction first and commit last, so an early
 * return leaves before the commit. Contact details are addressed by column position, 4 to 12, and
 * both ways of copying them end in copyContact, which puts each detail to core::shownValueWritable
 * before writing it. Saving a family hands that copying to core::whenShownSettled ahead of its own
 * commit.
 */
#include "families.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/readinwaves.h"
#include "core/shownrecord.h"
#include "core/sqlquote.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "students/barcodes.h"
#include "students/fieldvalues.h"

#include <QFile>

namespace imodStudents {

namespace {

using detail::noCurrentRecord;
using detail::number;
using detail::open;
using detail::text;

QString id(qint32 value)
{
    return Global::SqlNumber(value);
}

// The order must follow the Students positions: the index is the position less FirstContactColumn,
// so position 9 gives index 5, [Home Phone]. The brackets are needed in SQL for names holding a
// space.
const char *const contactColumns[] = {"[Parents Name]", "Address",        "City",
                                      "State",          "Postcode",       "[Home Phone]",
                                      "[Work Phone]",   "[Mobile Phone]", "[Email Address]"};

// The contact details of each member of the family (and, `withFamily`, of the family's
// own row) as stored: StudentID, the name, then positions 4 to 12.
std::unique_ptr<jet::Recordset> openMembersContact(qint32 familyId, bool withFamily)
{
    QStringList columns;
    for (const char *column : contactColumns)
        columns << QString::fromLatin1(column);
    // StudentID and the two names take columns 0 to 2, so the contact details start at column 3
    // here, not at 4 as in a SELECT of the whole row.
    return open(QStringLiteral("SELECT StudentID, [First Name], [Last Name], ") +
                columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Students WHERE Family = ") +
                id(familyId) +
                (withFamily ? QStringLiteral(" OR StudentID = ") + id(familyId) : QString()) +
                QStringLiteral(" ORDER BY StudentID;"));
}

// Contact details (`values`, by position 4 to 12) copied into each member of the family
// (and, `withFamily`, the family's row), but for the person `except` whose details they
// are. A row's own detail changed on another workstation since it was shown (`shown`, by
// StudentID; a row not there was not shown) is asked about, not written over.
void copyContact(qint32 familyId, const QMap<int, QString> &values,
                 const QHash<qint32, QStringList> &shown, bool withFamily, qint32 except = 0)
{
    // The writes are gathered here by StudentID and position and run after the block below has
    // released its recordset, so no row is updated while the members are still being stepped
    // through.
    QHash<qint32, QMap<int, QString>> writes;
    {
        auto rs = openMembersContact(familyId, withFamily);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 person = number(rs->value(0));
            if (person == except)
                continue;
            const QString name = text(rs->value(1)) + QLatin1Char(' ') + text(rs->value(2));
            for (auto v = values.cbegin(); v != values.cend(); ++v) {
                const int position = v.key();
                if (position < FirstContactColumn || position > LastContactColumn)
                    continue;
                // Turns a table position into a column of this query: position 9 is read from 3 +
                // 9 - 4 = 8.
                const QString now = text(rs->value(3 + position - FirstContactColumn));
                // For a row that was not shown, the old value is taken to be the present one, so
                // no change by others can appear and the family's detail may go in. For a shown
                // row the list starts at position 4, hence the subtraction.
                const QString was = shown.contains(person)
                                        ? shown.value(person).value(position - FirstContactColumn)
                                        : now;
                // The bare column name is for the text the user may see, such as "Home Phone of
                // Ann Lee".
                const QString column =
                    QString::fromLatin1(contactColumns[position - FirstContactColumn])
                        .remove(QLatin1Char('['))
                        .remove(QLatin1Char(']'));
                // The first argument names this one detail of this one person, for example
                // "contact 12 9", so that details of different rows or columns are kept apart.
                if (core::shownValueWritable(
                        QStringLiteral("contact %1 %2").arg(person).arg(position),
                        column + QStringLiteral(" of ") + name, was, now, v.value()))
                    writes[person].insert(position, v.value());
            }
        }
    }
    // One UPDATE for each person, with just the columns that were let through. A person enters the
    // map only together with a first value, so the SET list is never empty.
    for (auto it = writes.cbegin(); it != writes.cend(); ++it) {
        QStringList sets;
        for (auto c = it->cbegin(); c != it->cend(); ++c)
            sets << QString::fromLatin1(contactColumns[c.key() - FirstContactColumn]) +
                        QStringLiteral(" = ") + Global::SqlText(c.value());
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("UPDATE Students SET ") + sets.join(QStringLiteral(", ")) +
            QStringLiteral(" WHERE StudentID = ") + id(it.key()) + QLatin1Char(';')));
    }
}

} // namespace

QHash<qint32, QStringList> ReadMembersContact(qint32 familyId, bool withFamily)
{
    QHash<qint32, QStringList> members;
    // Family 0 marks individuals; without this return the query would gather all rows whose Family
    // is 0 as if they were one family.
    if (familyId == 0)
        return members;
    auto rs = openMembersContact(familyId, withFamily);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList contact;
        for (int position = FirstContactColumn; position <= LastContactColumn; ++position)
            contact << text(rs->value(3 + position - FirstContactColumn));
        // The list runs from position 4 at index 0 to position 12 at index 8, the layout
        // copyContact expects of its `shown` argument.
        members.insert(number(rs->value(0)), contact);
    }
    return members;
}

std::optional<QString> FamilyNumberText(const QString &familyText)
{
    const qsizetype at = familyText.indexOf(QLatin1String(" (ID#"));
    if (at < 0)
        return QStringLiteral("0");
    // The marker is five characters long. In "Lee, Ann (ID#42)" it is found at 8, so the number
    // starts at 13, and 16 - 13 - 1 = 2 characters give "42", without the closing bracket. A text
    // that ends right after the marker gives -1 and so nothing, while "(ID#)" gives 0 and an empty
    // text.
    const qsizetype start = at + 5;
    const qsizetype length = familyText.size() - start - 1;
    if (length < 0)
        return std::nullopt;
    return familyText.mid(start, length);
}

QString PersonListText(qint32 studentId, const QString &first, const QString &last,
                       bool firstNameFirst)
{
    const QString name = firstNameFirst ? first + QLatin1Char(' ') + last
                                        : last + QStringLiteral(", ") + first;
    return name + QStringLiteral(" (SID#") + QString::number(studentId) + QLatin1Char(')');
}

qint32 CreateFamily(const QString &first, const QString &last, const QString &contactName)
{
    Global::DbTransaction transaction;
    // The recordset is opened for its columns; the row itself comes from addNew.
    auto rs = open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID = 0;"));
    rs->addNew();
    rs->setValue(1, first);
    rs->setValue(2, last);
    rs->setValue(4, contactName);
    rs->setValue(QStringLiteral("Student"), QStringLiteral("N"));
    rs->setValue(QStringLiteral("Employee"), QStringLiteral("N"));
    rs->setValue(QStringLiteral("Vendor"), QStringLiteral("Y"));
    rs->setValue(QStringLiteral("Special"), QStringLiteral("N"));
    // A family's own row belongs to no family, otherwise it would be listed as a member of
    // another.
    rs->setValue(QStringLiteral("Family"), 0);
    rs->setValue(QStringLiteral("Issued"), 0);
    rs->setValue(QStringLiteral("Inactive"), 0);
    rs->update();
    // The new StudentID is taken from the recordset after update and before close, as the row was
    // added without one being set.
    const qint32 familyId = number(rs->value(0));
    rs->close();
    transaction.commit();
    return familyId;
}

std::optional<QStringList> ReadContactDetails(qint32 studentId)
{
    auto rs = open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=") +
                   id(studentId) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    QStringList contact;
    // The whole row is selected here, so the position is the column index itself, without the
    // shift copyContact needs.
    for (int position = FirstContactColumn; position <= LastContactColumn; ++position)
        contact << text(rs->value(position));
    return contact;
}

void CopyContactToFamily(qint32 studentId, const QList<int> &positions,
                         const QHash<qint32, QStringList> &shown)
{
    Global::DbTransaction transaction;
    // Filled inside the block below, so the person's recordset is released before copyContact
    // opens its own and writes.
    QMap<int, QString> contact;
    qint32 familyId = 0;
    {
        auto rs = open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID = ") +
                       id(studentId) + QLatin1Char(';'));
        if (rs->eof())
            return;
        familyId = number(rs->value(QStringLiteral("Family")));
        for (int position = FirstContactColumn; position <= LastContactColumn; ++position)
            if (positions.contains(position))
                contact.insert(position, text(rs->value(position)));
    }
    // Family 0 is tested first, so no query is made for it. A number whose family row is gone also
    // ends here, before any member is touched.
    if (familyId == 0 || open(QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = ") +
                              id(familyId) + QLatin1Char(';'))
                             ->eof())
        return;
    // The person is a member too and is left out by `except`, being the source of the values; the
    // family's own row is included.
    copyContact(familyId, contact, shown, true, studentId);
    transaction.commit();
}

std::optional<FamilyRow> ReadFamilyRow(qint32 familyId)
{
    auto rs = open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID=") +
                   id(familyId) + QLatin1Char(';'));
    if (rs->eof())
        return std::nullopt;
    FamilyRow row;
    row.familyId = familyId;
    // Position 3 is a date and is read apart below, because text would lose its type; position 13
    // is not carried in the row at all.
    for (int position = 0; position <= 14; ++position) {
        if (position == 3 || position == 13)
            continue;
        row.texts.insert(position, text(rs->value(position)));
    }
    // A Null leaves dateOfBirth invalid, which SaveFamily in turn takes as leaving the stored date
    // alone.
    const QVariant born = rs->value(3);
    if (!born.isNull())
        row.dateOfBirth = vb::CDate(born).date();
    row.student = text(rs->value(17)) == QLatin1String("Y");
    row.employee = text(rs->value(18)) == QLatin1String("Y");
    row.barcode = text(rs->value(QStringLiteral("Barcode")));
    return row;
}

void ReadFamilyRecord(qint32 familyId, const std::function<void()> &read)
{
    if (familyId == 0) {
        read();
        return;
    }
    core::ReadInWaves(
        256 /* 1 MB of pages of 4 KB */,
        [&](core::PagesAhead &pages) {
            // The family's row and its members' entries in the index of families; then their rows.
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"),
                      {{familyId, familyId}});
            pages.add(QStringLiteral("Students"), QStringLiteral("Family"), {{familyId, familyId}});
            core::KeyRuns members;
            // The members' keys are known only once this query has run, so the last add must stay
            // after the wave that fills `members`.
            pages.wave([&] {
                members =
                    core::RunsOf(QStringLiteral("SELECT StudentID FROM Students WHERE Family = ") +
                                 id(familyId) + QLatin1Char(';'));
            });
            pages.add(QStringLiteral("Students"), QStringLiteral("StudentID"), members);
        },
        read);
}

// Family 0 is not treated apart here: it would list the rows whose Family is 0, which are not one
// family.
QList<FamilyMember> ReadFamilyMembers(qint32 familyId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, [First Name], [Last Name] FROM Students "
                                  "WHERE Family=") +
                   id(familyId) + QLatin1Char(';'));
    QList<FamilyMember> members;
    for (; !rs->eof(); rs->moveNext())
        members.append({number(rs->value(0)), text(rs->value(1)), text(rs->value(2))});
    return members;
}

// Writes the number without comparing the present family or looking for the new one;
// AddPersonToFamily is the way that checks both.
bool SetFamilyOfPerson(qint32 studentId, qint32 familyId)
{
    auto rs = open(QStringLiteral("SELECT StudentID, Family FROM Students WHERE StudentID = ") +
                   id(studentId) + QLatin1Char(';'));
    if (rs->eof())
        return false;
    rs->setValue(1, familyId);
    rs->update();
    return true;
}

FamilyJoin AddPersonToFamily(qint32 studentId, qint32 familyId, qint32 decidedFamily)
{
    Global::DbTransaction transaction;
    if (open(QStringLiteral("SELECT StudentID FROM Students WHERE StudentID = ") + id(familyId) +
             QLatin1Char(';'))
            ->eof())
        return FamilyJoin::FamilyGone;
    auto rs = open(QStringLiteral("SELECT StudentID, Family FROM Students WHERE StudentID = ") +
                   id(studentId) + QLatin1Char(';'));
    if (rs->eof())
        return FamilyJoin::Missing;
    const qint32 current = number(rs->value(1));
    // Tested before the decided family, so a person whom someone else has meanwhile put into this
    // same family counts as a member, not as changed. With decidedFamily 0 and target 9, a stored
    // 9 gives AlreadyMember and a stored 7 gives Changed.
    if (current == familyId)
        return FamilyJoin::AlreadyMember;
    if (current != decidedFamily)
        return FamilyJoin::Changed;
    rs->setValue(1, familyId);
    rs->update();
    rs->close();
    transaction.commit();
    return FamilyJoin::Added;
}

qint32 SaveFamily(qint32 familyId, const FamilyEdits &edits, const QList<int> &copied,
                  const QDate &today)
{
    const QDate day = today.isValid() ? today : vb::Date().date();
    Global::DbTransaction transaction;
    auto rs = open(QStringLiteral("SELECT Students.* FROM Students WHERE StudentID = ") +
                   id(familyId) + QLatin1Char(';'));
    // Comes inside the transaction and ahead of the first value set, so a refused barcode stops
    // the save before the row is touched.
    RequireBarcodeFree(familyId, edits.barcode, edits.barcodeShown);
    if (familyId == 0)
        rs->addNew();
    else if (rs->eof())
        noCurrentRecord();
    // Positions 3 and 14 are set apart below. A position missing from edits.texts is written as an
    // empty text, so the caller must fill in all of these, not just the changed ones.
    for (int position : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        rs->setValue(position, edits.texts.value(position));
    if (edits.dateOfBirth.isValid())
        rs->setValue(3, vb::makeDateTime(edits.dateOfBirth.year(), edits.dateOfBirth.month(),
                                         edits.dateOfBirth.day()));
    rs->setValue(14, edits.texts.value(14));
    rs->setValue(QStringLiteral("Barcode"), edits.barcode);
    rs->setValue(16, vb::makeDateTime(day.year(), day.month(), day.day()));
    rs->setValue(QStringLiteral("Student"), edits.student ? QStringLiteral("Y") : QStringLiteral("N"));
    rs->setValue(QStringLiteral("Employee"),
                 edits.employee ? QStringLiteral("Y") : QStringLiteral("N"));
    // These fixed values are what make the row a family: whatever it held before, a save leaves it
    // Vendor "Y", not special, active and in no family itself.
    rs->setValue(QStringLiteral("Vendor"), QStringLiteral("Y"));
    rs->setValue(QStringLiteral("Special"), QStringLiteral("N"));
    rs->setValue(QStringLiteral("Inactive"), 0);
    rs->setValue(QStringLiteral("Family"), 0);
    rs->update();
    const qint32 saved = number(rs->value(0));
    rs->close();
    if (!copied.isEmpty()) {
        // To the members, as the family's row holds them once its save is settled: a
        // detail another workstation changed and this one did not is the row's.
        const QHash<qint32, QStringList> shown = edits.membersShown;
        // The lambda holds copies, since it may run when the locals of this method are gone. It
        // reads the row again instead of using `edits`, so the members get what was really stored.
        // The family's row is the source and is therefore left out of the copying.
        core::whenShownSettled([saved, copied, shown] {
            const std::optional<FamilyRow> row = ReadFamilyRow(saved);
            if (!row)
                return;
            QMap<int, QString> values;
            for (int position : copied)
                values.insert(position, row->texts.value(position));
            copyContact(saved, values, shown, false);
        });
    }
    transaction.commit();
    return saved;
}

bool DeleteFamily(qint32 familyId, const QString &photoFile, qint32 bookingsTold)
{
    {
        Global::DbTransaction transaction;
        // Bookings made since the user was told how many go would go unannounced.
        if (imodEnrolments::CountStudentBookings(familyId) != bookingsTold)
            return false;
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("DELETE * FROM Bookings WHERE StudentID = ") + id(familyId) +
            QLatin1Char(';')));
        auto &db = Global::DbConnection();
        // The members are released before the family's row goes, so at no step does a member point
        // to a row that is not there.
        db.execute(QStringLiteral("UPDATE Students SET Family='0' WHERE Family=") + id(familyId) +
                   QLatin1Char(';'));
        db.execute(QStringLiteral("DELETE FROM Students WHERE StudentID = ") + id(familyId) +
                   QLatin1Char(';'));
        transaction.commit();
    }
    // The file is removed after the commit because a rollback could not bring it back. The result
    // of the removal is not looked at: the family counts as deleted either way.
    if (!photoFile.isEmpty() && QFile::exists(photoFile))
        QFile::remove(photoFile);
    return true;
}

} // namespace imodStudents
