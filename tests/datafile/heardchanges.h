#pragma once

#include "core/bookingchanges.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>

namespace ovix::test {

// Lets the event loop take one turn, as it does after a button's handler returns: the
// booking changes told meanwhile reach the windows.
inline void NextTurn()
{
    QCoreApplication::processEvents();
}

// What the open windows hear of booking changes (core::BookingChanges) while it
// exists: what waited before it was made is forgotten, and what waits when it goes
// is forgotten too, so that nothing reaches the next test. Asked what was heard, it
// first delivers what waits, unless made to wait for the event loop's turns.
class HeardChanges
{
public:
    enum class Delivery { WhenAsked, OnTurns };
    explicit HeardChanges(Delivery delivery = Delivery::WhenAsked)
        : m_delivery(delivery)
    {
        core::BookingChanges::forget();
        auto &changes = core::BookingChanges::instance();
        QObject::connect(&changes, &core::BookingChanges::classChanged, &m_context,
                         [this](qint32 id) { m_classes << id; });
        QObject::connect(&changes, &core::BookingChanges::studentChanged, &m_context,
                         [this](qint32 id) { m_students << id; });
    }
    ~HeardChanges() { core::BookingChanges::forget(); }
    HeardChanges(const HeardChanges &) = delete;
    HeardChanges &operator=(const HeardChanges &) = delete;

    // The classes and students delivered so far, in the order heard.
    QList<qint32> classes()
    {
        deliverWhenAsked();
        return m_classes;
    }
    QList<qint32> students()
    {
        deliverWhenAsked();
        return m_students;
    }
    // Forgets what was heard (delivering what waits first, when asked to).
    void clear()
    {
        deliverWhenAsked();
        m_classes.clear();
        m_students.clear();
    }

private:
    void deliverWhenAsked()
    {
        if (m_delivery == Delivery::WhenAsked)
            core::BookingChanges::deliver();
    }

    Delivery m_delivery;
    QObject m_context;
    QList<qint32> m_classes;
    QList<qint32> m_students;
};

} // namespace ovix::test
