#pragma once

#include "platform/jet/catalog.h"
#include "platform/jet/sql/error.h"
#include "platform/jet/sql/translator.h"
#include "platform/jet/sql/types.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace jet {

// ADO's object states.
enum class ObjectState { Closed = 0, Open = 1 };

// How long a statement waits for another connection (or workstation) to let go of the
// file before it fails as locked: 5000 ms unless set. Connections opened afterwards use
// the new wait; tests shorten it so that a lock outlasts it at once. The wait tries the
// file every millisecond or two, and a connection that commits lets a waiting one in
// before its next transaction (see busywait.h).
void setBusyTimeout(int milliseconds);
int busyTimeout();

// Called with the Jet text of every statement any connection runs or opens, before it is
// translated, while set (nullptr: none); for measuring, such as the benchmarks' replay.
void setStatementWatcher(void (*watcher)(const QString &jetSql));

// The connection string of the data file at `path`: "Data Source=" and the path, quoted
// as the OLE DB dialect quotes a value when it holds a ";", begins or ends with a blank,
// begins with a quote or is empty (in double quotes, each double quote doubled), so that
// the engine opens that path whatever its name holds. Every caller names a file this way.
QString connectionStringFor(const QString &path);
// The value of `keyword` (without regard to case) in a connection string: unquoted values
// trimmed, quoted ones as written between their quotes (a doubled quote one quote); empty
// when the keyword is not there. A string that does not read as keyword=value pairs (a
// quote left open, text after a closing quote) fails with err::Unspecified.
QString connectionStringValue(const QString &connectionString, const QString &keyword);

// A connection to one data file, in the shape of ADO's: a connection string whose
// "Data Source" names the file (see connectionStringFor; the rest is ignored), open and
// close, statements that return no rows, transactions, an online backup and the
// structure of the file. Every statement is Jet SQL, translated before it runs. Failures
// throw jet::Error. Several connections, in one process or several, may use one file at
// once (rollback journal; a statement waits up to a few seconds for another connection's
// lock). A connection and its recordsets belong to the thread that opened it.
class Connection
{
public:
    Connection() = default;
    explicit Connection(const QString &connectionString);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString &connectionString);
    // The file named by "Data Source".
    QString dataSource() const;

    // Opens the file of the connection string. A missing or unreadable file, or one that
    // is not a data file of this kind, fails with err::Unspecified ("Unrecognized
    // database format ..." for a file of the wrong kind).
    void open();
    void open(const QString &connectionString);
    // Closes the connection; open recordsets keep what they have read.
    void close();
    ObjectState state() const { return m_db ? ObjectState::Open : ObjectState::Closed; }
    bool isOpen() const { return m_db != nullptr; }
    // An open connection marks its file as open until it closes or its process ends (a
    // lock of its own past SQLite's lock bytes, whatever the file's rows say). How many
    // other connections, of this process or another workstation, have this one's file open
    // (0 when closed); and how many have the file at `path` open (0 when there is none).
    int otherConnections() const;
    static int connectionsTo(const QString &path);
    // Whether connectionsTo sees the connections of other workstations to the file at
    // `path`: false when it lies on a network share (NFS, SMB, a FUSE file system), whose
    // byte locks may stay with the workstation that took them. A test decides it with
    // setPresenceKnown (an empty function puts the file system's answer back).
    static bool presenceKnown(const QString &path);
    static void setPresenceKnown(std::function<bool(const QString &path)> known);

    // Runs a statement that returns no rows; the rows it inserted, changed or deleted.
    qint64 execute(const QString &jetSql);
    // Whether running the statement would change the file, found by reading only (short
    // statements of their own, no write lock): an UPDATE that would give no row another
    // value, a structure statement that changes nothing in SQLite, a counter reseeded to
    // the key it has, give false. Throws the failure execute() would give before changing
    // anything (a table or column there already or missing). A statement whose effect
    // cannot be told beforehand (an INSERT, a DELETE, an UPDATE through an outer join)
    // gives true.
    bool wouldChange(const QString &jetSql);
    // Before a long read outside a transaction (the next piece of a page read in pieces):
    // the read takes its turn in the line of writes as one that has waited `waitedMs`. The
    // write of another connection or workstation under way, and those that have waited
    // longer, go through first; those that come after it wait for it. It pauses for up to
    // `maxMs`; when none of them is there, it goes after a look of a few milliseconds (a
    // waiter lets go of its mark for a moment at each try). Inside a transaction it goes
    // at once.
    void letWritersGoFirst(qint64 waitedMs, qint64 maxMs);
    // Runs `read`, a read of the rows of each (table, column) given whose column lies in
    // [from, to] (by the table's row key, or through its indexes that begin with the
    // column): over a slow link, the pages that hold them are fetched first, several
    // requests under way together, rather than one request a page as the read comes to them,
    // and the read runs under the same read lock (no commit of another comes in between),
    // reading only; inside a transaction, under its write lock, in the transaction (the
    // pages stay the file's until it writes them). At most `mostPages`. On a quick link
    // `read` just runs. The pages fetched.
    int readAhead(const std::vector<std::pair<QString, QString>> &keys, qint64 from, qint64 to,
                  int mostPages, const std::function<void()> &read);
    // The same with keys of its own for each (table, column): the rows or entries in each of
    // its ranges, or where `firstOfEach` the first entry of each range alone (what a look
    // whether a key is there reads through an index). An empty column: the table's own rows
    // by their row ids (a table without a whole-number key of its own).
    struct KeysAhead
    {
        QString table;
        QString column;
        std::vector<std::pair<qint64, qint64>> ranges;
        bool firstOfEach = false;
        // Through an index whose first column holds texts (dates, statuses): the entries
        // whose text lies in each [from, to) (an empty `to`: past every text), compared as
        // SQLite's binary order does, or its NOCASE order where `noCase`.
        std::vector<std::pair<QString, QString>> textRanges;
        bool noCase = false;
        // Every tree of the table (`column` not used), its right-most pages alone, where the
        // rows a save adds go: the save after the read finds them among the pages its reads
        // went through.
        bool ends = false;
        // The pages on the way to these keys are kept for the save after the read, as the
        // trees' ends are, whether or not the read goes through them (an index the save's new
        // entry goes down, where the read has no use for it).
        bool forSave = false;
    };
    int readAhead(const std::vector<KeysAhead> &keys, int mostPages,
                  const std::function<void()> &read);
    // Runs `read`, statements on the file's structure (sqlite_schema): over a slow link,
    // outside a transaction, the structure's pages are fetched first, side by side, and the
    // read runs under the same read lock, rather than one request a page; else it just runs.
    void readStructureAhead(const std::function<void()> &read);
    // The file's user version (PRAGMA user_version) as the open read it: over a slow link
    // under the open's read lock, beside the structure; elsewhere read at the first call.
    // Not read again: a caller that must see a later change reads the pragma itself.
    int userVersionAtOpen();
    // While it lives, the connection's read aheads over a slow link are held together: a
    // run of them reads under one read lock while that lock is young (under half a second),
    // rather than a lock each; any other statement of the connection ends it first
    // (detail::holdReadsTogether).
    class ReadsTogether
    {
    public:
        explicit ReadsTogether(Connection &db);
        ~ReadsTogether();
        ReadsTogether(const ReadsTogether &) = delete;
        ReadsTogether &operator=(const ReadsTogether &) = delete;

    private:
        Connection &m_db;
    };
    // While it lives, the connection runs a long action's writes in groups (each group a
    // transaction of its own, one after another): each of its waits lets the saves of the
    // others that wait go first, even those that began waiting a while after it, within a
    // bound (detail::giveWay); the later ones wait behind it. Nested scopes count once.
    class GroupsGiveWay
    {
    public:
        explicit GroupsGiveWay(const Connection &db);
        ~GroupsGiveWay();
        GroupsGiveWay(const GroupsGiveWay &) = delete;
        GroupsGiveWay &operator=(const GroupsGiveWay &) = delete;

    private:
        sqlite3 *m_db;
    };
    // Ends the read lock that a read ahead in a scope of reads held together left open for
    // the next (the scope goes on; the next read takes a lock of its own): before anything
    // that may wait for the user, such as a message box.
    void letHeldReadGo();
    // Whether the file holds the table a CREATE TABLE statement makes, defined as that
    // statement defines it now, word for word.
    bool hasTableAsCreated(const QString &createTableJetSql);

    // Transactions nest; each level is committed or rolled back on its own. BeginTrans
    // gives the new level. A commit that fails (another connection's read lock outlasts
    // the wait) rolls its level back before the failure is thrown: afterwards the level
    // is gone either way. When SQLite itself abandons the transaction (a lock, a full
    // disk or an I/O failure inside it), the connection refuses every statement until
    // the transaction is ended: nothing run after the failure is written on its own,
    // and the commit fails as well. A first-level rollback that fails ends the
    // transaction all the same before the failure is thrown.
    int beginTrans();
    void commitTrans();
    void rollbackTrans();
    int transactionLevel() const { return m_transactionLevel; }
    // How long the last first-level transaction held the file, from the moment it had the
    // write lock to its commit or rollback, in ms; -1 before the first.
    qint64 lastTransactionMs() const { return m_lastTransactionMs; }
    // How long the last first-level transaction waited for its turn and the write lock
    // (the others' writes ahead of it in the line), in ms; -1 before the first.
    qint64 lastTurnMs() const { return m_lastTurnMs; }
    // True while a transaction of this connection has been abandoned by SQLite and not
    // yet ended by commitTrans or rollbackTrans.
    bool transactionLost() const;

    // Copies the open file to `path` (SQLite's online backup, never a raw copy); an
    // existing file there is replaced only by a complete copy, which has the open
    // file's permissions. `check`, when given, is run on the finished copy (its path)
    // before it replaces anything; what it throws removes the copy and reaches the
    // caller. Copies that a killed backup or restore left in that folder go first. A
    // `path` that names the open file itself or its journal (any name of it: same device
    // and inode), or the program's data file in use (os::isOpenDataFile), is refused
    // before anything is written, and so is one that another connection has open. The copy
    // and its folder are on the disk when it returns (detail::syncFileAndFolder).
    void backupTo(const QString &path, const std::function<void(const QString &copy)> &check = {});
    // Replaces the whole content of the open file by that of the data file at `source`,
    // through SQLite's backup into this connection's file under its write lock: another
    // connection's lock fails it as locked (after the wait) with nothing changed, a
    // killed restore is rolled back by the file's own journal, and the file keeps its
    // permissions. Not inside a transaction. Copies that a killed backup or restore left
    // in the file's folder go first. A file that another connection has open is refused,
    // nothing written; the restored file and its folder are on the disk when it returns.
    void restoreFrom(const QString &source);

    // The structure of the file.
    QStringList tables();
    // The columns of a table in their order; err::NoSuchTable when there is none.
    std::vector<Column> columns(const QString &table);
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    // The number of columns a query gives (also when it gives no rows).
    int columnCount(const QString &jetSql);
    // Renames a column in place: err::NoSuchTable, err::ItemNotFound for a column that
    // is not there, err::ColumnExists when the new name is taken.
    void renameColumn(const QString &table, const QString &oldName, const QString &newName);

    // The catalogue the translator reads (kept current with the file's structure).
    const FileCatalog &catalog();
    // The same as it was when last checked for changes (by catalog() or translate()).
    const FileCatalog &catalogAsChecked() const { return m_catalog; }
    // The failure with which the structure as last checked (catalogAsChecked, not looked at
    // again) refuses a structure statement (CREATE, DROP or ALTER: a table or column there
    // already, or not there); nothing when it would let the statement run, for any other
    // statement, or when the catalogue does not hold the whole structure. A refusal so found
    // holds while nobody drops or adds back what it found: for steps whose tables and
    // columns, once made (or dropped), stay so.
    std::optional<Error> refusedAsChecked(const QString &jetSql);
    // The statement translated for this file, its values written in.
    sql::Translation translate(const QString &jetSql);
    // The same as its shape and values (sql::translateShaped): what the connection runs.
    sql::Translation translateShaped(const QString &jetSql);

    sqlite3 *handle() const { return m_db; }
    // Throws err::ClosedObject when the connection is not open, and the failure of an
    // abandoned transaction (see commitTrans) until it is ended.
    sqlite3 *openHandle() const;

private:
    // openHandle's checks, a read held together left as it is (a read ahead's).
    sqlite3 *usableHandle() const;
    void runTranslated(const sql::Translation &t, const QString &jetSql, qint64 *affected,
                       bool turnTaken = false);
    // A change written on its own takes its turn in the line before its translation, the
    // structure's version looked at with the turn's first look (beside it over a slow link);
    // true when it did (its translation then takes that version as checked).
    bool changeBesideItsTurn(const QString &jetSql);
    // Forgets every level of a transaction that is no longer open in SQLite.
    void forgetTransaction();

    QString m_connectionString;
    sqlite3 *m_db = nullptr;
    FileCatalog m_catalog;
    std::optional<int> m_userVersionAtOpen;
    int m_transactionLevel = 0;
    QElapsedTimer m_transactionHeld;
    qint64 m_lastTransactionMs = -1;
    qint64 m_lastTurnMs = -1;
};

} // namespace jet
