#pragma once

#include "platform/jet/sql/error.h"

#include <QString>

struct sqlite3;

namespace jet::detail {

// The engine's error for a failed SQLite call: SQLite's result code and message are
// mapped to the Jet/ADO number the program tests for. `statement` is the Jet text
// that failed; `file` names the data file in the descriptions that mention it.
Error sqliteError(int resultCode, const QString &message, const QString &statement = {},
                  const QString &file = {});
// The same, reading the message of the connection's last failure; a wait that ended on
// another's long hold that stopped answering says so.
Error sqliteError(sqlite3 *db, int resultCode, const QString &statement = {});

// SQLite reports a write refused for the file-size limit, or a full disk found only when
// the file is synced, as an I/O error: given the system's error (errno) of the failure,
// such a result is SQLITE_FULL; any other is kept.
int resultOfSystemError(int resultCode, int systemError);
// The same with the system's error of the connection's last failure, or of its file's.
int resultOfSystemError(sqlite3 *db, int resultCode);

// Descriptions shared by several places.
QString unrecognisedFormat(const QString &file);
// A wait ended because a backup's long hold on the file stopped answering (locked()).
QString longHoldStoppedMessage();

} // namespace jet::detail
