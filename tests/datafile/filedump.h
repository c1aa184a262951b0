#pragma once

#include <QString>
#include <string>

namespace ovix::test {

// The whole of a closed data file as SQLite holds it, as text: every table, index and
// column (the schema's text) and every row, the key counters included; the rows of a
// table in the order of their text, so that two files compare by what they hold, not by
// where it was put.
QString DumpDataFile(const QString &path);

// Where two dumps part: the first line that differs in each, or "" when they agree
// (for EXPECT_EQ, which prints it readably).
std::string FirstDifference(const QString &have, const QString &want);

// PRAGMA integrity_check of a closed data file: "ok" when every page is sound.
QString IntegrityCheck(const QString &path);

} // namespace ovix::test
