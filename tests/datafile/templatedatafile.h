#pragma once

#include "support/restore.h"

#include <QString>
#include <QVariant>

namespace ovix::test {

// Keeps the program's globals that tests set, to be put back when `restore` goes: the
// date format and the runtime's short date, the default locale, the adapter, user and
// data file names, the data folder and the application's names.
void KeepProgramGlobals(Restore &restore);

// The same as a fixture's member: kept when the fixture is made, put back when it goes.
class KeptProgramGlobals
{
public:
    KeptProgramGlobals() { KeepProgramGlobals(m_restore); }

private:
    Restore m_restore;
};

// Makes "default.mdb" in the folder from the template, opens it on
// Global::DbConnection() as the program's data file (adapter "Jet", the centre's
// settings loaded, the application named "Ovixian", short name "Ovix") and gives
// its path.
QString OpenTemplateDataFile(const QString &folder);
// Closes it again and puts back the program's globals as they were before the first
// OpenTemplateDataFile since the last close (KeepProgramGlobals), whatever the test set
// meanwhile.
void CloseTemplateDataFile();

// Shortens the wait for a locked file to `milliseconds` and opens the program's data file
// again on a connection that waits so, as a test of another workstation's lock needs; the
// wait is put back when `restore` goes.
void ShortenLockWait(Restore &restore, const QString &dataFile, int milliseconds = 50);

// Writes into the data file open on Global::DbConnection(), empty, what an older version of
// the program left: the base tables with their base columns, a few columns that later
// versions dropped, and some rows (a centre, a user, two programs and classes, six
// students, a booking with its payment and a payment of no booking).
void FillOldDataFile();

// Runs a statement on the open data file / the first column of the first row of
// a query (an invalid QVariant when there is none).
void Exec(const QString &sql);
QVariant FirstValue(const QString &sql);

} // namespace ovix::test
