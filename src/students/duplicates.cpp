#include "duplicates.h"

#include "core/sqlquote.h"
#include "fieldvalues.h"
#include "imodstudents.h"
#include "listdocument.h"
#include "platform/jet/recordset.h"

#include <QHash>
#include <algorithm>
#include <tuple>
#include <vector>

namespace imodStudents {

using detail::number;
using detail::text;

namespace {

// A name as the file's text columns compare it (NOCASE: ASCII capitals made small, then the
// UTF-8 bytes), for both the partners and the order.
QByteArray noCaseKey(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    for (char &c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

} // namespace

QList<QPair<QString, qint32>> ListDuplicates()
{
    // Every person's two names, read in ranges of StudentIDs, each a short read of its own
    // (ReadStudentsInRanges), not the whole table twice over under one read lock. A partner
    // is another row of the same two names as "=" finds it; a Null never equals anything.
    struct Person
    {
        qint32 id;
        QString last, first;
        QByteArray lastKey, firstKey;
    };
    std::vector<Person> students;
    QHash<QPair<QByteArray, QByteArray>, int> named; // how many rows carry each name
    ReadStudentsInRanges(
        QStringLiteral("SELECT Students.StudentID, Students.[Last Name], Students.[First Name], "
                       "Students.Student FROM Students WHERE Students.[Last Name] Is Not Null "
                       "AND Students.[First Name] Is Not Null AND"),
        [&](jet::Recordset &rs) {
            Person person{number(rs.value(0)), text(rs.value(1)), text(rs.value(2)), {}, {}};
            person.lastKey = noCaseKey(person.last);
            person.firstKey = noCaseKey(person.first);
            ++named[qMakePair(person.lastKey, person.firstKey)];
            if (noCaseKey(text(rs.value(3))) == "y")
                students.push_back(std::move(person));
        });
    std::erase_if(students, [&](const Person &p) {
        return named.value(qMakePair(p.lastKey, p.firstKey)) < 2;
    });
    // By last and first name; one name's rows by their keys.
    std::sort(students.begin(), students.end(), [](const Person &a, const Person &b) {
        return std::tie(a.lastKey, a.firstKey, a.id) < std::tie(b.lastKey, b.firstKey, b.id);
    });
    QList<QPair<QString, qint32>> items;
    items.reserve(qsizetype(students.size()));
    for (const Person &p : students)
        items.append({p.last + QStringLiteral(", ") + p.first + QStringLiteral(" (SID#") +
                          QString::number(p.id) + QLatin1Char(')'),
                      p.id});
    return items;
}

DuplicatePerson FindDuplicatePerson(qint32 id)
{
    DuplicatePerson person;
    if (id == 0)
        return person;
    auto rs = detail::open(QStringLiteral("SELECT Students.StudentID, Students.Employee, "
                                          "Students.Vendor, Instructors.InstructorID FROM Students "
                                          "LEFT JOIN Instructors ON Students.StudentID = "
                                          "Instructors.StudentID WHERE Students.StudentID=") +
                           Global::SqlNumber(id) + QLatin1Char(';'));
    if (rs->eof())
        return person;
    person.studentId = id;
    person.instructorId = number(rs->value(3));
    if (text(rs->value(1)) == QLatin1String("Y"))
        person.window = person.instructorId != 0 ? DuplicatePerson::Employee
                                                 : DuplicatePerson::Student;
    else if (text(rs->value(2)) == QLatin1String("Y"))
        person.window = DuplicatePerson::Family;
    else
        person.window = DuplicatePerson::Student;
    return person;
}

QStringList DuplicateDocumentLines(const QStringList &items, const QString &dateText,
                                   const QString &applicationName, const QDateTime &printedAt)
{
    QStringList body{QStringLiteral("<b>As At ") + dateText.toHtmlEscaped() + QStringLiteral("</b>"),
                     QStringLiteral("<br><br><br>")};
    QString previous;
    for (const QString &item : items) {
        const QString namePart = item.left(item.lastIndexOf(QStringLiteral(" (SID#")));
        if (namePart != previous)
            body << item.toHtmlEscaped() + QStringLiteral("<br>");
        previous = namePart;
    }
    body << QStringLiteral("<br>");
    return ListDocumentLines(QStringLiteral("Duplicate Names"), QStringLiteral("Duplicate Names"),
                             body, applicationName, printedAt);
}

} // namespace imodStudents
