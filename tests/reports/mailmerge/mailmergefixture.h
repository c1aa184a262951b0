#pragma once

#include "timetable/fixture/timetablefixture.h"

#include "support/desktop.h"

#include <QList>

// Catches what the program hands the desktop to open: `given` holds each path.
using OpenedFiles = ovix::test::Desktop;

// The fixture's centre: programs "Term 1" (a class on Monday at 9:05) and "Term "Q""
// (a quote in its name), an inactive program, three people and their ledger, the
// mail-merge windows registered.
class MailMergeTest : public TimetableTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A ledger row of a booking (0 for none) and a person, amounts in cents.
    struct Entry
    {
        qint32 booking, sid;
        QDate date;
        qint64 charge = 0, chargeGst = 0, paid = 0, paidGst = 0, discount = 0, discountGst = 0;
    };
    void post(const Entry &e);
    static QString money(qint64 cents); // "$1,234.50", "-$20.00"
    QByteArray read(const QString &path);
    QString letterTemplate(const QString &name); // one merge field a column of the mailout

    qint32 term1 = 0, termQ = 0, class1 = 0, classQ = 0;
    qint32 ann = 0, bob = 0, cy = 0;
    qint32 ann1 = 0, bob1 = 0, annQ = 0, bobQ = 0;
    QList<Entry> ledger;
};
