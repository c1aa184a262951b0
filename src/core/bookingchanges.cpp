#include "bookingchanges.h"

#include "dbtransaction.h"
#include "longholdnotice.h"

#include <QList>
#include <algorithm>

namespace core {

namespace {

QList<qint32> sortedTaken(QSet<qint32> &ids)
{
    QList<qint32> out(ids.cbegin(), ids.cend());
    ids.clear();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

BookingChanges &BookingChanges::instance()
{
    static BookingChanges notifier;
    return notifier;
}

void BookingChanges::tell(qint32 classId, qint32 studentId)
{
    BookingChanges &n = instance();
    if (classId > 0)
        n.m_classes.insert(classId);
    if (studentId > 0)
        n.m_students.insert(studentId);
    if (!n.m_classes.isEmpty() || !n.m_students.isEmpty())
        n.schedule();
}

void BookingChanges::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [] { deliver(); }, Qt::QueuedConnection);
}

void BookingChanges::deliver()
{
    BookingChanges &n = instance();
    n.m_scheduled = false;
    // Delivered again once the last transaction has ended.
    if (Global::DbTransaction::isOpen())
        return;
    // The program answers from inside a statement (over a slow link): the windows' reloads
    // would be refused as locked, and a window's own reading under way would be pulled from
    // under it. Delivered at a later turn, once no statement is under way.
    if (AnsweringInsideTheEngine()) {
        n.schedule();
        return;
    }
    // Taken first: a window's reload that tells again is delivered on a later turn.
    const QList<qint32> classes = sortedTaken(n.m_classes);
    const QList<qint32> students = sortedTaken(n.m_students);
    for (const qint32 id : classes)
        emit n.classChanged(id);
    for (const qint32 id : students)
        emit n.studentChanged(id);
    if (!students.isEmpty())
        emit n.studentsChanged(students);
}

void BookingChanges::forget()
{
    BookingChanges &n = instance();
    n.m_classes.clear();
    n.m_students.clear();
}

void BookingChanges::transactionsEnded()
{
    BookingChanges &n = instance();
    if (!n.m_classes.isEmpty() || !n.m_students.isEmpty())
        n.schedule();
}

} // namespace core
