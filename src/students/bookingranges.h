#pragma once

#include <QList>
#include <QString>
#include <functional>

// The bookings of a set of classes read in short ranges of their keys, for the utilities
// that list a program's students.
namespace imodStudents::detail {

// "Bookings.ClassID IN (...)" of the classes; empty for none.
QString ClassesCondition(const QList<qint64> &classes);

// Walks the bookings that meet `condition` (Jet SQL on Bookings, its columns named
// "Bookings.<column>": at least ClassesCondition's) in short ranges of their keys
// (core::ReadKeysInRanges), each a read of its own with the other workstations' waiting
// saves let in before it. `range` runs the range's statements, given the range's condition
// ("Bookings.BookingID BETWEEN <from> AND <to> AND (<condition>)"), and returns the rows it
// read. Over a slow link the pages of the range's bookings are fetched side by side first,
// and, where `students`, then those of their students' rows: a few waves a range, not a
// round trip a page. `classes` are the classes the condition names (their entries in the
// bookings' index of classes are where the range's ends are looked up).
void ReadBookingsInRanges(const QList<qint64> &classes, const QString &condition, bool students,
                          const std::function<int(const QString &where)> &range);

} // namespace imodStudents::detail
