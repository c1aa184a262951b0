#include "connection.h"

#include "backup.h"
#include "busywait.h"
#include "filegate.h"
#include "lockwaits.h"
#include "sqliteerror.h"
#include "statement.h"

#include "platform/jet/sql/error.h"
#include "platform/jet/sql/functions.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace jet {

namespace {

int &busyTimeoutMs()
{
    static int milliseconds = 5000;
    return milliseconds;
}

// The failure of every statement run in a transaction that SQLite has abandoned.
Error abandonedTransaction()
{
    return Error(err::Unspecified,
                 QStringLiteral("The transaction was cancelled by an earlier failure; none of "
                                "its changes were saved."),
                 {}, SQLITE_ABORT);
}

bool isDefinition(sql::Translation::Kind kind)
{
    using K = sql::Translation::Kind;
    return kind == K::CreateTable || kind == K::DropTable || kind == K::AlterTable ||
           kind == K::CreateIndex || kind == K::DropIndex;
}

bool changesRows(sql::Translation::Kind kind)
{
    using K = sql::Translation::Kind;
    return kind == K::Insert || kind == K::Update || kind == K::Delete;
}

// Runs a statement of our own (no rows); failures throw.
void runSql(sqlite3 *db, const QString &sql)
{
    detail::Statement::cached(db, sql).run();
}

} // namespace

namespace {
void (*statementWatcher)(const QString &jetSql) = nullptr;

// A value of a connection string as the OLE DB dialect writes it: as it is when nothing in
// it would be read otherwise, else in double quotes with each double quote doubled.
QString quoteConnectionValue(const QString &value)
{
    const bool plain = !value.isEmpty() && !value.contains(QLatin1Char(';')) &&
                       !value.front().isSpace() && !value.back().isSpace() &&
                       value.front() != QLatin1Char('"') && value.front() != QLatin1Char('\'');
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString connectionStringFor(const QString &path)
{
    return QStringLiteral("Data Source=") + quoteConnectionValue(path);
}

QString connectionStringValue(const QString &connectionString, const QString &keyword)
{
    const auto malformed = [&connectionString] {
        return Error(err::Unspecified,
                     QStringLiteral("The connection string '%1' is not well formed.")
                         .arg(connectionString));
    };
    const QString &s = connectionString;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // The keyword, up to its "=" ("==" is an "=" of the keyword).
        QString key;
        while (i < n) {
            if (s[i] == QLatin1Char('=')) {
                if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {
                    key += QLatin1Char('=');
                    i += 2;
                    continue;
                }
                break;
            }
            if (s[i] == QLatin1Char(';'))
                break;
            key += s[i++];
        }
        if (i >= n || s[i] == QLatin1Char(';')) {
            // A pair without "=": nothing but blanks is an empty pair, else malformed.
            if (!key.trimmed().isEmpty())
                throw malformed();
            ++i;
            continue;
        }
        ++i; // the "="
        while (i < n && s[i].isSpace())
            ++i;
        QString value;
        if (i < n && (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\''))) {
            // Quoted: everything up to the closing quote as it is, a doubled quote one.
            const QChar quote = s[i++];
            for (;;) {
                if (i >= n)
                    throw malformed();
                if (s[i] == quote) {
                    if (i + 1 < n && s[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            while (i < n && s[i].isSpace())
                ++i;
            if (i < n && s[i] != QLatin1Char(';'))
                throw malformed();
        } else {
            while (i < n && s[i] != QLatin1Char(';'))
                value += s[i++];
            value = value.trimmed();
        }
        ++i; // the ";"
        if (key.trimmed().compare(keyword, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void setStatementWatcher(void (*watcher)(const QString &jetSql))
{
    statementWatcher = watcher;
}

void setBusyTimeout(int milliseconds)
{
    busyTimeoutMs() = milliseconds;
}

int busyTimeout()
{
    return busyTimeoutMs();
}

Connection::Connection(const QString &connectionString)
    : m_connectionString(connectionString)
{}

Connection::~Connection()
{
    close();
}

void Connection::setConnectionString(const QString &connectionString)
{
    if (isOpen())
        throw Error(err::OpenObject,
                    QStringLiteral("Operation is not allowed when the object is open."));
    m_connectionString = connectionString;
}

QString Connection::dataSource() const
{
    return connectionStringValue(m_connectionString, QStringLiteral("Data Source"));
}

void Connection::open(const QString &connectionString)
{
    setConnectionString(connectionString);
    open();
}

void Connection::open()
{
    if (isOpen())
        throw Error(err::OpenObject,
                    QStringLiteral("Operation is not allowed when the object is open."));
    const QString path = dataSource();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        throw Error(err::Unspecified, QStringLiteral("Could not find file '%1'.").arg(path));
    // Asked from a wait behind a workstation that stopped, which lets the program answer: its
    // reads would wait behind that workstation again, with nobody answering.
    if (detail::answeringInAnyWait())
        throw detail::sqliteError(SQLITE_BUSY, QStringLiteral("database is locked"));

    // SQLite opens its files past the gate that keeps the rest of the process from them.
    detail::keepSqliteBelowGate();
    // Only a file that begins with SQLite's header is a data file of this kind; SQLite
    // itself would take an empty file for a new database. Read through a descriptor that
    // stays open: closing one would let go of the locks of the program's other connections.
    const int fd = detail::takeFileDescriptor(path);
    if (fd < 0)
        throw Error(err::Unspecified,
                    QStringLiteral("The database engine cannot open the file '%1'. You need "
                                   "permission to view its data.")
                        .arg(path));
    static const QByteArray header("SQLite format 3\0", 16);
    QByteArray start(header.size(), '\0');
    const ssize_t got = ::pread(fd, start.data(), size_t(start.size()), 0);
    detail::giveBackFileDescriptor(fd);
    if (got != header.size() || start != header)
        throw Error(err::Unspecified, detail::unrecognisedFormat(path));

    sqlite3 *db = nullptr;
    // A connection belongs to one thread, so SQLite need not lock it on every call.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             detail::heldJournalVfs());
    if (rc != SQLITE_OK) {
        Error e = detail::sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(db)), {}, path);
        sqlite3_close_v2(db);
        throw e;
    }
    try {
        detail::gateDataFile(db, path);
        sqlite3_extended_result_codes(db, 1);
        detail::installBusyWait(db, path, busyTimeoutMs());
        // The rollback journal: a file on a network share cannot use a write-ahead log. A
        // commit empties the journal rather than deleting it: on a share, the close and
        // deletion of the journal are requests that the other workstations wait out while
        // this one holds the file. The emptying is synced before the commit returns (FULL):
        // an emptying the disk has not kept brings the journal back at a power cut, and the
        // next open plays it back over a save said done, or, with the next commit's journal
        // written over part of it, pages of two versions into the file. A journal that a
        // kill or a full disk leaves behind is played back at the next open as before; an
        // emptied one is not (SQLite takes an empty journal for none).
        const auto setJournal = [db] {
            try {
                runSql(db, QStringLiteral("PRAGMA journal_mode = TRUNCATE"));
                return true;
            } catch (const Error &) {
                // Another connection holds the file in its journal mode (or a write-ahead
                // log, left only outside a transaction).
                return false;
            }
        };
        bool journalSet = false;
        bool syncedFull = false;
        // Reads the schema now, so that a damaged file fails at open. Over a slow link (or
        // one not timed yet) the structure's pages come side by side under one read lock,
        // and the tables' columns, the file's user version and its journal's mode are read
        // and set under it too (each would read the structure first, a page a request, and
        // take a lock of its own).
        m_catalog.setDatabase(db);
        m_userVersionAtOpen.reset();
        detail::readStructureAhead(
            db,
            [&] {
                runSql(db, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
                journalSet = setJournal();
                {
                    detail::Statement synchronous(db, QStringLiteral("PRAGMA synchronous"));
                    syncedFull = synchronous.step() && synchronous.columnInt(0) == 2;
                }
                if (!detail::readsMayCrossASlowLink(db))
                    return;
                m_catalog.readUnderLock();
                detail::Statement version(db, QStringLiteral("PRAGMA user_version"));
                if (version.step())
                    m_userVersionAtOpen = version.columnInt(0);
            },
            true);
        if (!journalSet)
            setJournal();
        // (Set outside a transaction, where its statement takes a lock of its own: only when
        // SQLite's own setting is not FULL already.)
        if (!syncedFull)
            runSql(db, QStringLiteral("PRAGMA synchronous = FULL"));
        sql::registerFunctions(db);
    } catch (const Error &e) {
        m_catalog.setDatabase(nullptr);
        m_userVersionAtOpen.reset();
        detail::forgetCachedStatements(db);
        detail::removeBusyWait(db);
        sqlite3_close_v2(db);
        detail::ungateDataFile(db);
        if (e.number() == err::Unspecified &&
            e.description().startsWith(QLatin1String("Unrecognized")))
            throw Error(err::Unspecified, detail::unrecognisedFormat(path));
        throw;
    }
    m_db = db;
    m_transactionLevel = 0;
}

void Connection::close()
{
    if (!m_db)
        return;
    if (m_transactionLevel > 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_transactionLevel = 0;
    m_catalog.setDatabase(nullptr);
    detail::forgetCachedStatements(m_db);
    // The emptied journal goes, as SQLite deletes it on this change of mode: under the write
    // lock, and only when the lock is there for the taking at once (a journal another
    // workstation writes stays, and that workstation empties it). Over a slow link not while
    // another connection of the program has the file open (the verification's own, closing
    // beside the program's): that one writes its journal there again and deletes it as it
    // closes, and the deletion is a lock, its looks and a deletion, a round trip each. Nor
    // while another shows a long hold: that write lock, taken beside the turns, would make a
    // backup's last pass let it go first and read the whole file again, every workstation
    // waiting.
    if ((!detail::readsMayCrossASlowLink(m_db) || detail::connectionsOfProcess(m_db) <= 1) &&
        !detail::longHoldShown(m_db))
        sqlite3_exec(m_db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    detail::removeBusyWait(m_db);
    sqlite3_close_v2(m_db);
    detail::ungateDataFile(m_db);
    m_db = nullptr;
}

int Connection::otherConnections() const
{
    return m_db ? detail::othersOpen(m_db) : 0;
}

int Connection::connectionsTo(const QString &path)
{
    return detail::connectionsOpen(path);
}

namespace {

std::function<bool(const QString &)> &presenceHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

} // namespace

bool Connection::presenceKnown(const QString &path)
{
    if (const auto &hook = presenceHook())
        return hook(path);
    struct statfs fs;
    const QString folder = QFileInfo(path).absolutePath();
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
        return false;
    default:
        return true;
    }
}

void Connection::setPresenceKnown(std::function<bool(const QString &)> known)
{
    presenceHook() = std::move(known);
}

sqlite3 *Connection::openHandle() const
{
    sqlite3 *db = usableHandle();
    // A statement of its own is no part of the reads held together before it.
    detail::endReadHeldTogether(db);
    return db;
}

sqlite3 *Connection::usableHandle() const
{
    if (!m_db)
        throw Error(err::ClosedObject,
                    QStringLiteral("Operation is not allowed when the object is closed."));
    // A statement run now would be written on its own, apart from the transaction the
    // caller believes it is in.
    if (transactionLost())
        throw abandonedTransaction();
    // Run from a wait behind a workstation that stopped, or from a request over a slow link,
    // which let the program answer: a connection is in the middle of a statement, and another
    // one's would wait behind that workstation again, with nobody answering.
    if (detail::answeringInAnyWait() || detail::answeringDuringRequest())
        throw detail::sqliteError(SQLITE_BUSY, QStringLiteral("database is locked"));
    return m_db;
}

bool Connection::transactionLost() const
{
    return m_db && m_transactionLevel > 0 && sqlite3_get_autocommit(m_db) != 0;
}

void Connection::forgetTransaction()
{
    if (m_transactionLevel > 0 && m_transactionHeld.isValid())
        m_lastTransactionMs = m_transactionHeld.elapsed();
    m_transactionLevel = 0;
    m_catalog.setWriteLocked(false);
    m_catalog.invalidate();
}

const FileCatalog &Connection::catalog()
{
    openHandle();
    m_catalog.sync();
    return m_catalog;
}

sql::Translation Connection::translate(const QString &jetSql)
{
    const FileCatalog &c = catalog();
    try {
        return sql::translate(jetSql, c);
    } catch (const Error &e) {
        if (!e.statement().isEmpty())
            throw;
        throw Error(e.number(), e.description(), jetSql);
    }
}

std::optional<Error> Connection::refusedAsChecked(const QString &jetSql)
{
    usableHandle();
    const QString text = jetSql.trimmed();
    const bool definition = text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
                            text.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive) ||
                            text.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive);
    if (!definition || !m_catalog.holdsEveryTable())
        return std::nullopt;
    try {
        (void)sql::translateUncached(jetSql, m_catalog);
    } catch (const Error &e) {
        if (!e.statement().isEmpty())
            return e;
        return Error(e.number(), e.description(), jetSql);
    }
    return std::nullopt;
}

sql::Translation Connection::translateShaped(const QString &jetSql)
{
    if (statementWatcher)
        statementWatcher(jetSql);
    const FileCatalog &c = catalog();
    try {
        return sql::translateShaped(jetSql, c);
    } catch (const Error &e) {
        if (!e.statement().isEmpty())
            throw;
        throw Error(e.number(), e.description(), jetSql);
    }
}

void Connection::runTranslated(const sql::Translation &t, const QString &jetSql, qint64 *affected,
                               bool turnTaken)
{
    sqlite3 *db = openHandle();
    // A statement written as several SQLite statements succeeds or fails as one.
    std::optional<detail::WriteSavepoint> write;
    try {
        if (t.statements.size() > 1)
            write.emplace(db, QStringLiteral("jet_statement"));
        else if (!turnTaken && sqlite3_get_autocommit(db) &&
                 (changesRows(t.kind) || isDefinition(t.kind)))
            detail::takeTurn(db); // a change written on its own waits in line too
        for (const QString &sql : t.statements) {
            detail::Statement statement = detail::Statement::cached(db, sql, jetSql);
            statement.bind(t.parameters);
            statement.run();
            if (affected && changesRows(t.kind) && !statement.readOnly())
                *affected += sqlite3_changes64(db);
        }
        if (write)
            write->end();
    } catch (...) {
        write.reset();
        if (sqlite3_get_autocommit(db))
            detail::leaveLine(db);
        if (isDefinition(t.kind))
            m_catalog.invalidate();
        throw;
    }
    if (isDefinition(t.kind))
        m_catalog.invalidate();
}

bool Connection::changeBesideItsTurn(const QString &jetSql)
{
    sqlite3 *db = openHandle();
    if (!sqlite3_get_autocommit(db) || !m_catalog.holdsEveryTable())
        return false;
    const QString text = jetSql.trimmed();
    const bool change = text.startsWith(QLatin1String("UPDATE "), Qt::CaseInsensitive) ||
                        text.startsWith(QLatin1String("INSERT "), Qt::CaseInsensitive) ||
                        text.startsWith(QLatin1String("DELETE "), Qt::CaseInsensitive);
    if (!change)
        return false;
    // A change written on its own looks at the structure's version with its turn's first look at
    // the line (over a slow link beside it, not in a round trip of its own before it): its
    // translation comes once both are answered, with the catalog as that version has it.
    qint64 version = -1;
    try {
        detail::takeTurn(db, [this, &version] { version = m_catalog.versionOnFile(); });
    } catch (...) {
        detail::leaveLine(db);
        throw;
    }
    m_catalog.checkedAtTurn(version);
    return true;
}

qint64 Connection::execute(const QString &jetSql)
{
    const bool turnTaken = changeBesideItsTurn(jetSql);
    sql::Translation t;
    try {
        t = translateShaped(jetSql);
    } catch (...) {
        m_catalog.forgetCheckedAtTurn();
        if (turnTaken && m_db && sqlite3_get_autocommit(m_db))
            detail::leaveLine(m_db);
        throw;
    }
    m_catalog.forgetCheckedAtTurn();
    // A statement of several SQLite statements, or none that changes rows, takes its turn as
    // its kind has it.
    const bool asTaken = turnTaken && t.statements.size() == 1 && changesRows(t.kind);
    if (turnTaken && !asTaken)
        detail::leaveLine(m_db);
    qint64 affected = 0;
    runTranslated(t, jetSql, &affected, asTaken);
    // A change written on its own is a transaction too: the next one waits its turn.
    if (m_transactionLevel == 0 && (changesRows(t.kind) || isDefinition(t.kind)))
        detail::yieldAfterCommit(m_db);
    return affected;
}

bool Connection::wouldChange(const QString &jetSql)
{
    const sql::Translation t = translateShaped(jetSql);
    sqlite3 *db = openHandle();
    if (t.kind == sql::Translation::Kind::Select || t.statements.empty())
        return false;
    if (!t.probe.isEmpty()) {
        detail::Statement probe = detail::Statement::cached(db, t.probe, jetSql);
        probe.bind(t.parameters);
        const bool changes = probe.step();
        probe.reset();
        return changes;
    }
    // A structure statement's own failure shows when it is prepared.
    if (isDefinition(t.kind))
        detail::Statement(db, t.statements.front(), jetSql);
    return true;
}

void Connection::letWritersGoFirst(qint64 waitedMs, qint64 maxMs)
{
    // A read held together and young goes on (the writers wait for it a short while).
    if (m_db && !detail::keepReadHeldTogether(m_db))
        detail::letWritersGoFirst(m_db, waitedMs, maxMs);
}

int Connection::readAhead(const std::vector<std::pair<QString, QString>> &keys, qint64 from,
                          qint64 to, int mostPages, const std::function<void()> &read)
{
    std::vector<std::pair<QByteArray, QByteArray>> trees;
    if (m_db) {
        for (const auto &[table, column] : keys)
            trees.emplace_back(table.toUtf8(), column.toUtf8());
    }
    return detail::readAheadKeys(usableHandle(), trees, from, to, mostPages, read);
}

int Connection::readAhead(const std::vector<KeysAhead> &keys, int mostPages,
                          const std::function<void()> &read)
{
    std::vector<detail::TreeKeys> trees;
    if (m_db) {
        for (const KeysAhead &k : keys) {
            trees.push_back(
                {k.table.toUtf8(), k.column.toUtf8(), k.ranges, k.firstOfEach, {}, k.noCase});
            trees.back().ends = k.ends;
            trees.back().forSave = k.forSave;
            for (const auto &[from, to] : k.textRanges)
                trees.back().textRanges.emplace_back(from.toUtf8(), to.toUtf8());
        }
    }
    return detail::readAheadKeys(usableHandle(), std::move(trees), mostPages, read);
}

int Connection::userVersionAtOpen()
{
    if (!m_userVersionAtOpen) {
        detail::Statement version(openHandle(), QStringLiteral("PRAGMA user_version"));
        m_userVersionAtOpen = version.step() ? version.columnInt(0) : 0;
    }
    return *m_userVersionAtOpen;
}

void Connection::readStructureAhead(const std::function<void()> &read)
{
    detail::readStructureAhead(usableHandle(), read);
}

Connection::ReadsTogether::ReadsTogether(Connection &db)
    : m_db(db)
{
    detail::holdReadsTogether(m_db.handle(), true);
}

Connection::ReadsTogether::~ReadsTogether()
{
    detail::holdReadsTogether(m_db.handle(), false);
}

Connection::GroupsGiveWay::GroupsGiveWay(const Connection &db)
    : m_db(db.handle())
{
    if (m_db)
        detail::giveWay(m_db, true);
}

Connection::GroupsGiveWay::~GroupsGiveWay()
{
    // A connection closed meanwhile took its waits with it.
    if (m_db)
        detail::giveWay(m_db, false);
}

void Connection::letHeldReadGo()
{
    if (m_db)
        detail::endReadHeldTogether(m_db);
}

bool Connection::hasTableAsCreated(const QString &createTableJetSql)
{
    // The statement as it is written for a file without the table.
    struct NoTables : Catalog
    {
        std::optional<std::vector<Column>> columns(const QString &) const override { return {}; }
    };
    const sql::Translation t = sql::translateUncached(createTableJetSql, NoTables());
    if (t.kind != sql::Translation::Kind::CreateTable || t.statements.empty())
        return false;
    detail::Statement stored(openHandle(),
                             QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' "
                                            "AND name = ?1 COLLATE NOCASE"));
    stored.bind(1, t.table);
    return stored.step() && stored.column(0).toString() == t.statements.front();
}

int Connection::beginTrans()
{
    sqlite3 *db = openHandle();
    const int level = m_transactionLevel + 1;
    // The first level takes the write lock at once, so that two workstations that both
    // change the file wait for each other instead of failing half way.
    QElapsedTimer turn;
    if (level == 1) {
        turn.start();
        // It waits in line behind the writers that wait already, the file free or not.
        detail::takeTurn(db);
        try {
            runSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            detail::leaveLine(db);
            throw;
        }
    } else {
        runSql(db, QStringLiteral("SAVEPOINT jet_level_%1").arg(level));
    }
    if (level == 1) {
        m_catalog.setWriteLocked(true);
        m_lastTurnMs = turn.elapsed();
        m_transactionHeld.start();
    }
    m_transactionLevel = level;
    return level;
}

void Connection::commitTrans()
{
    if (m_transactionLevel == 0) {
        openHandle(); // a closed connection fails as closed
        throw Error(err::NoTransaction, QStringLiteral("No transaction is active."));
    }
    if (transactionLost()) {
        forgetTransaction();
        throw abandonedTransaction();
    }
    sqlite3 *db = m_db;
    if (m_transactionLevel == 1) {
        try {
            // A refused COMMIT rolls the transaction back (see endWrite).
            detail::endWrite(db, {}, true);
        } catch (...) {
            forgetTransaction();
            throw;
        }
        m_catalog.setWriteLocked(false);
        m_lastTransactionMs = m_transactionHeld.elapsed();
        // Another workstation waiting for the file gets it before this one's next change.
        detail::yieldAfterCommit(db);
    } else {
        try {
            detail::endWrite(db, QStringLiteral("jet_level_%1").arg(m_transactionLevel), false);
        } catch (...) {
            --m_transactionLevel;
            m_catalog.invalidate();
            throw;
        }
    }
    --m_transactionLevel;
}

void Connection::rollbackTrans()
{
    if (m_transactionLevel == 0) {
        openHandle(); // a closed connection fails as closed
        throw Error(err::NoTransaction, QStringLiteral("No transaction is active."));
    }
    if (transactionLost()) {
        // SQLite has rolled the whole transaction back already; only the level goes.
        if (--m_transactionLevel == 0)
            m_catalog.setWriteLocked(false);
        m_catalog.invalidate();
        return;
    }
    sqlite3 *db = m_db;
    if (m_transactionLevel == 1) {
        m_catalog.setWriteLocked(false);
        m_lastTransactionMs = m_transactionHeld.elapsed();
        try {
            runSql(db, QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The transaction ends all the same, as a refused commit's does: what SQLite still
            // holds of it is rolled back, and the connection is out of it.
            detail::undoWrite(db, {}, true);
            forgetTransaction();
            throw;
        }
    } else {
        runSql(db, QStringLiteral("ROLLBACK TO jet_level_%1").arg(m_transactionLevel));
        runSql(db, QStringLiteral("RELEASE jet_level_%1").arg(m_transactionLevel));
    }
    --m_transactionLevel;
    m_catalog.invalidate();
}

void Connection::backupTo(const QString &path, const std::function<void(const QString &)> &check)
{
    detail::backupDatabase(openHandle(), path, check);
}

void Connection::restoreFrom(const QString &source)
{
    sqlite3 *db = openHandle();
    if (m_transactionLevel > 0)
        throw Error(err::Unspecified,
                    QStringLiteral("A data file cannot be restored inside a transaction."));
    try {
        detail::restoreDatabase(db, source);
    } catch (...) {
        m_catalog.invalidate();
        throw;
    }
    m_catalog.invalidate();
}

QStringList Connection::tables()
{
    return catalog().tables();
}

std::vector<Column> Connection::columns(const QString &table)
{
    auto result = catalog().columns(table);
    if (!result)
        throw detail::sqliteError(SQLITE_ERROR, QStringLiteral("no such table: ") + table);
    return *result;
}

bool Connection::tableExists(const QString &table)
{
    return catalog().tableName(table).has_value();
}

bool Connection::columnExists(const QString &table, const QString &column)
{
    const auto columns = catalog().columns(table);
    if (!columns)
        return false;
    for (const Column &c : *columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int Connection::columnCount(const QString &jetSql)
{
    const sql::Translation t = translateShaped(jetSql);
    if (t.statements.empty())
        return 0;
    return detail::Statement(openHandle(), t.statements.back(), jetSql).columnCount();
}

void Connection::renameColumn(const QString &table, const QString &oldName, const QString &newName)
{
    const QString statement = QStringLiteral("rename %1.%2 to %3").arg(table, oldName, newName);
    if (!tableExists(table))
        throw detail::sqliteError(SQLITE_ERROR, QStringLiteral("no such table: ") + table,
                                  statement);
    if (!columnExists(table, oldName))
        throw Error(err::ItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal."),
                    statement);
    if (oldName.compare(newName, Qt::CaseInsensitive) != 0 && columnExists(table, newName))
        throw Error(err::ColumnExists,
                    QStringLiteral("Field '%1' already exists in table '%2'.").arg(newName, table),
                    statement);
    try {
        runSql(openHandle(), QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                                 .arg(detail::quoteName(table), detail::quoteName(oldName),
                                      detail::quoteName(newName)));
    } catch (const Error &e) {
        m_catalog.invalidate();
        throw Error(e.number(), e.description(), statement);
    }
    m_catalog.invalidate();
}

} // namespace jet
