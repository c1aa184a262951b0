#pragma once

#include "moneyfixture.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

// Texts in a failure's message as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A ledger row of the fixture and the program of its booking (NoProgram: no booking).
struct FixtureEntry
{
    LedgerRow row;
    qint32 program;
};

// A family contact (Ann Lee) with rows of her own, two members (Zoe, Ben), an
// individual (Cy Ho) and a second family whose member waits only; two programs and
// program 0; a charge, a discount with tax, a payment, a row with a charge and a
// payment, a joining fee without booking, a booking in credit of 12.50, rows before,
// on and after the statement period 2 to 9 March 2026.
class StatementTest : public LedgerTest
{
protected:
    static constexpr qint32 NoProgram = -1;

    void SetUp() override;

    qint32 person(const QString &first, const QString &last, const QString &parents,
                  const QString &address);
    void ledger(qint32 program, const LedgerRow &row);

    // The rows the holder's table lists for the entries taken, in the table's order:
    // date, description, student, tax and amount cells as the page writes them.
    QList<QStringList> expectedRows(qint32 holder,
                                    const std::function<bool(const FixtureEntry &)> &take) const;
    // The net owing of the holder's and the family's entries taken (charges less
    // payments, discounts and discount tax), and the tax still owing on them.
    vb::Currency net(qint32 holder, const std::function<bool(const FixtureEntry &)> &take) const;
    vb::Currency taxOwing(qint32 holder,
                          const std::function<bool(const FixtureEntry &)> &take) const;
    // What the table's rows add to the running balance: charges less discounts and
    // payments (the discount's tax is not taken off).
    vb::Currency tableSum(qint32 holder,
                          const std::function<bool(const FixtureEntry &)> &take) const;

    // "$139.00", "-$12.50".
    static QString dollars(vb::Currency amount);
    // A page's text without its byte-order mark.
    static QString readPage(const QString &path);
    // The cells of each row of the table that starts with the text.
    static QList<QStringList> tableRows(const QString &html, const QString &tableStart);

    const QDate periodStart{2026, 3, 2};
    const QDate periodEnd{2026, 3, 9};
    qint32 term1 = 0, term2 = 0;
    qint32 contact = 0, zoe = 0, ben = 0, cy = 0, otherContact = 0, otherMember = 0;
    qint32 classMonday = 0, classTuesday = 0, classTerm2 = 0, classOneOff = 0;
    qint32 zoeMonday = 0, zoeTuesday = 0, benTuesday = 0, benTerm2 = 0, annTuesday = 0,
           benWaiting = 0, cyMonday = 0, zoeOneOff = 0;
    QList<FixtureEntry> entries;
    QMap<qint32, qint32> familyOf;
    QMap<qint32, QString> nameOf;
};
