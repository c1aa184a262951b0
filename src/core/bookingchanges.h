#pragma once

#include <QList>
#include <QObject>
#include <QSet>

// What the open windows hear of changes to students' bookings. A write that changed
// a student's bookings, charges, payments or attendance tells it once, after its
// transaction has committed; the student records and class views connect to the
// signals when they load and reload what they show of it.
//
// What is told during one turn of the event loop is delivered once, at the start of
// a later turn: each class and each student once, classes first. Nothing is
// delivered while a transaction is open (it waits for the last one to end), so that
// a window never reads while the file's write lock is held, nor while the program
// answers from inside a statement (over a slow link): it waits for a turn outside.
// Dropping the data file's connection forgets what is still waiting.
namespace core {

class BookingChanges : public QObject
{
    Q_OBJECT
public:
    static BookingChanges &instance();

    // The student's bookings, charges, payments or attendance changed, in a booking of
    // the class. A class of 0 is none (a joining fee, a student's own row); a student
    // of 0 is none (a class's lists only).
    static void tell(qint32 classId, qint32 studentId);

    // Delivers what waits now, unless a transaction is open.
    static void deliver();
    // Forgets what waits (its data file is closed).
    static void forget();
    // Called by Global::DbTransaction when the last open transaction has ended.
    static void transactionsEnded();

signals:
    void classChanged(qint32 classId);
    void studentChanged(qint32 studentId);
    // Then the same students together, once (for a window that reads what it shows of
    // several of them at once rather than once per student).
    void studentsChanged(const QList<qint32> &studentIds);

private:
    BookingChanges() = default;
    void schedule();

    QSet<qint32> m_classes;
    QSet<qint32> m_students;
    bool m_scheduled = false;
};

} // namespace core
