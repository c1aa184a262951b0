#pragma once

#include "../../../money/receipts/receiptsfixture.h"

#include <QStringList>

// The shared data file with the report run's windows and the student value pages
// registered, dates written "dd/mm/yyyy" and the clock at 10:00 on 15 March 2026.
class StudentValueTest : public ReceiptsTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the title as the report run does, the dates checked as the run checks them,
    // and gives the lines between the size-5 heading and the "Printed by" footer; fails
    // the test when the run shows a message.
    QStringList body(const QString &title, const QString &from = QString(),
                     const QString &to = QString());
    // The heading line of the last page run, and its whole text.
    QString heading;
    QString lastPage;

    // Empties the tables the pages read.
    void clear();
    qint32 program(const QString &name, const QDate &start, int sessions = 10);
    qint32 person(const QString &first, const QString &last);
    // A ledger row of a booking, or of a student alone (booking 0).
    void ledger(qint32 booking, qint32 student, double revenue, double charge = 0,
                double chargeTax = 0, double discount = 0, double amount = 0);
};
