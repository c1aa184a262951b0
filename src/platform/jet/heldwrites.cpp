// Writes held back: a journal's, whatever the link, and over a slow link the data file's, kept
// until the file's next sync (or any request that needs them) and then sent as few requests,
// side by side.
//
// Keeps: durability as SQLite has it: it counts no write as made before the next sync, and
// the file's pages are written only after the journal's sync; a journal whose records did not
// all go fails its commit. The emptied journal's close after a write goes beside the file let
// go (closeBeside).
//
// Proved by ConnectionTest's AWritesJournalRecordsGoAtItsSyncOverAQuickShareToo,
// ASlowWritesMarksGoBesideTheFileLetGo,
// ASlowSavesJournalOpensBesideItsNextRequest, ASlowCommitsFirstPageRecordGoesBesideItsLock,
// ASlowCommitWhoseJournalRecordsAreLostFails, ALargeTransactionOverASlowLinkCommitsWhole and
// ACommitAsksTheShareForFewRequests.

#include "watchedfile.h"
#include "lockwaits.h"

#include "answering.h"

#include <QByteArray>
#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace watch;

namespace watch {

bool HeldWrites::hold(const void *buffer, int amount, qint64 offset)
{
    if (bytes + amount > MostHeldBytes)
        return false;
    for (const Run &run : runs) {
        if (offset < run.offset + run.bytes.size() && run.offset < offset + amount)
            return false;
    }
    bytes += amount;
    if (!runs.empty() && runs.back().offset + runs.back().bytes.size() == offset)
        runs.back().bytes.append(static_cast<const char *>(buffer), amount);
    else
        runs.push_back({offset, QByteArray(static_cast<const char *>(buffer), amount)});
    return true;
}

bool HeldWrites::allBefore(qint64 offset) const
{
    for (const Run &run : runs) {
        if (run.offset + run.bytes.size() > offset)
            return false;
    }
    return true;
}

int HeldWrites::send(sqlite3_file *f, const sqlite3_io_methods *below,
         const std::function<int()> &beside, bool sideBySide)
{
    if (runs.empty())
        return beside ? beside() : SQLITE_OK;
    std::vector<Run> sending;
    sending.swap(runs);
    bytes = 0;
    // In pieces no longer than SQLite's own file writes whole at once.
    struct Piece
    {
        qint64 offset;
        const char *data;
        int size;
    };
    std::vector<Piece> pieces;
    for (const Run &run : sending) {
        for (qint64 at = 0; at < run.bytes.size(); at += LongestWrite)
            pieces.push_back({run.offset + at, run.bytes.constData() + at,
                              int(std::min<qint64>(LongestWrite, run.bytes.size() - at))});
    }
    std::atomic<int> failed{SQLITE_OK};
    std::atomic<int> besideRc{SQLITE_OK};
    if (!sideBySide) {
        for (const Piece &piece : pieces) {
            if (const int rc = below->xWrite(f, piece.data, piece.size, piece.offset);
                rc != SQLITE_OK)
                return rc;
        }
        return beside ? beside() : SQLITE_OK;
    }
    allAtOnce(pieces.size() + (beside ? 1 : 0), [&](size_t i) {
        if (i == pieces.size()) {
            besideRc = beside();
            return;
        }
        const int rc = below->xWrite(f, pieces[i].data, pieces[i].size, pieces[i].offset);
        if (rc != SQLITE_OK) {
            int none = SQLITE_OK;
            failed.compare_exchange_strong(none, rc);
        }
    });
    return failed != SQLITE_OK ? int(failed) : int(besideRc);
}

HeldJournal *HeldJournal::of(sqlite3_file *f)
{
    return reinterpret_cast<HeldJournal *>(const_cast<sqlite3_io_methods *>(f->pMethods));
}

int HeldJournal::send(sqlite3_file *f)
{
    if (of(f)->held.runs.empty() && !of(f)->below)
        return SQLITE_OK;
    if (const int rc = opened(f); rc != SQLITE_OK)
        return rc;
    return of(f)->held.send(f, of(f)->below, {}, of(f)->sideBySide());
}

int HeldJournal::opened(sqlite3_file *f)
{
    HeldJournal *j = of(f);
    if (j->below)
        return SQLITE_OK;
    if (j->opening.rc != SQLITE_OK)
        return j->opening.rc;
    int out = 0;
    int rc = j->opening.vfs->xOpen(j->opening.vfs, j->opening.name, f, j->opening.flags, &out);
    if (rc == SQLITE_OK && !f->pMethods)
        rc = SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
        // What the open left of the file below is not ours to close.
        f->pMethods = &j->methods;
        j->opening.rc = rc;
        return rc;
    }
    j->adopt(f);
    return SQLITE_OK;
}

bool HeldJournal::isHeld(const sqlite3_file *f)
{
    return f && f->pMethods && f->pMethods->xWrite == &HeldJournal::write;
}

bool HeldJournal::toOpen(sqlite3_file *f)
{
    return isHeld(f) && !of(f)->below && of(f)->opening.rc == SQLITE_OK;
}

bool HeldJournal::writtenAlready(const void *buffer, int amount, qint64 offset)
{
    const qint64 from = writtenAhead.offset;
    if (from < 0 || offset + amount <= from || offset >= from + writtenAhead.bytes.size())
        return false;
    if (offset >= from && offset + amount <= from + writtenAhead.bytes.size() &&
        std::memcmp(writtenAhead.bytes.constData() + (offset - from), buffer, size_t(amount)) == 0)
        return true;
    writtenAhead = {};
    return false;
}

std::optional<HeldJournal::Records> HeldJournal::records() const
{
    const HeldWrites::Run *first = held.runs.empty() ? nullptr : &held.runs.front();
    if (!first || first->offset != 0 || first->bytes.size() < 28 || held.runs.size() != 1 ||
        first->bytes.size() != end)
        return std::nullopt;
    const char *bytes = first->bytes.constData();
    const qint64 sector = qFromBigEndian<quint32>(bytes + 20);
    const qint64 page = qFromBigEndian<quint32>(bytes + 24);
    if (sector < 32 || sector > 65536 || page < 512 || page > 65536 || end < sector)
        return std::nullopt;
    bool firstPage = false;
    for (qint64 at = sector; at + 4 <= end; at += page + 8)
        firstPage = firstPage || qFromBigEndian<quint32>(bytes + at) == 1;
    return Records{sector, page, firstPage, qFromBigEndian<quint32>(bytes + 12),
                   qFromBigEndian<quint32>(bytes + 16)};
}

bool HeldJournal::firstPageToCome() const
{
    const std::optional<Records> r = records();
    return r && !r->firstPage;
}

qint64 HeldJournal::lookPastAt() const
{
    const std::optional<Records> r = records();
    if (!r)
        return -1;
    const qint64 past = r->firstPage ? end : end + r->page + 8;
    return ((past - 1) / r->sector + 1) * r->sector;
}

QByteArray HeldJournal::firstPageRecord(const QByteArray &firstPage) const
{
    const std::optional<Records> r = records();
    if (!r || r->firstPage || r->pagesBefore < 1 || firstPage.size() != r->page)
        return {};
    quint32 checksum = r->checksumStart;
    for (qint64 i = r->page - 200; i > 0; i -= 200)
        checksum += quint8(firstPage[i]);
    QByteArray record(4, Qt::Uninitialized);
    qToBigEndian<quint32>(1, record.data());
    record.append(firstPage);
    record.append(4, '\0');
    qToBigEndian<quint32>(checksum, record.data() + 4 + r->page);
    return record;
}

int HeldJournal::sendWithLookPast(sqlite3_file *f, const QByteArray &firstPage)
{
    HeldJournal *j = of(f);
    j->forgetLookPast();
    j->writtenAhead = {};
    const qint64 at = j->lookPastAt();
    if (at < 0)
        return send(f);
    if (const int rc = opened(f); rc != SQLITE_OK)
        return rc;
    WrittenAhead ahead{j->end, j->firstPageRecord(firstPage)};
    if (!ahead.bytes.isEmpty() && !j->held.hold(ahead.bytes.constData(),
                                                int(ahead.bytes.size()), ahead.offset))
        ahead = {};
    LookPast look;
    look.offset = at;
    const int rc = j->held.send(f, j->below, [&] {
        look.rc = j->below->xRead(f, look.bytes, int(sizeof look.bytes), at);
        look.valid = look.rc == SQLITE_OK || look.rc == SQLITE_IOERR_SHORT_READ;
        return SQLITE_OK;
    }, j->sideBySide());
    if (rc == SQLITE_OK) {
        j->lookPast = look;
        if (!ahead.bytes.isEmpty())
            j->writtenAhead = std::move(ahead);
    }
    return rc;
}

int HeldJournal::write(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    HeldJournal *j = of(f);
    if (j->lostRecords != SQLITE_OK)
        return j->lostRecords;
    // A write that reaches the place looked at changes its bytes, or where the file ends.
    if (offset + amount > j->lookPast.offset)
        j->forgetLookPast();
    j->end = std::max<qint64>(j->end, offset + amount);
    if (j->writtenAlready(buffer, amount, offset))
        return SQLITE_OK;
    if (of(f)->held.hold(buffer, amount, offset))
        return SQLITE_OK;
    int rc = send(f);
    if (rc == SQLITE_OK)
        rc = opened(f);
    if (rc != SQLITE_OK)
        return rc;
    return of(f)->held.hold(buffer, amount, offset)
               ? SQLITE_OK
               : of(f)->below->xWrite(f, buffer, amount, offset);
}

int HeldJournal::read(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    HeldJournal *j = of(f);
    if (j->lostRecords != SQLITE_OK)
        return j->lostRecords;
    if (const int rc = opened(f); rc != SQLITE_OK)
        return rc;
    // SQLite's look past the records, read beside them: the records held back since
    // lie before it (they go at the sync), and nothing else wrote there.
    if (std::exchange(j->lookPast.valid, false) && offset == j->lookPast.offset &&
        amount == int(sizeof j->lookPast.bytes) && j->held.allBefore(offset)) {
        std::memcpy(buffer, j->lookPast.bytes, sizeof j->lookPast.bytes);
        return j->lookPast.rc;
    }
    // A read past the writes held back (SQLite's look past the journal's end before its
    // sync) goes with them, side by side.
    if (j->held.allBefore(offset))
        return j->held.send(
            f, j->below, [&] { return j->below->xRead(f, buffer, amount, offset); },
            j->sideBySide());
    const int rc = send(f);
    return rc != SQLITE_OK ? rc : j->below->xRead(f, buffer, amount, offset);
}

int HeldJournal::truncate(sqlite3_file *f, sqlite3_int64 size)
{
    of(f)->forgetLookPast();
    of(f)->writtenAhead = {};
    if (size == 0)
        of(f)->lostRecords = SQLITE_OK;
    of(f)->end = std::min<qint64>(of(f)->end, size);
    int rc = send(f);
    if (rc == SQLITE_OK)
        rc = opened(f);
    return rc != SQLITE_OK ? rc : of(f)->below->xTruncate(f, size);
}

int HeldJournal::sync(sqlite3_file *f, int flags)
{
    if (of(f)->lostRecords != SQLITE_OK)
        return of(f)->lostRecords;
    int rc = send(f);
    if (rc == SQLITE_OK)
        rc = opened(f);
    return rc != SQLITE_OK ? rc : of(f)->below->xSync(f, flags);
}

int HeldJournal::fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    HeldJournal *j = of(f);
    if (j->lostRecords != SQLITE_OK)
        return j->lostRecords;
    int rc = send(f);
    if (rc == SQLITE_OK)
        rc = opened(f);
    // A record written ahead that SQLite has not written (it gave up the commit, and a
    // rollback counts the records by the journal's size): the journal is cut back to
    // SQLite's own end first, so that every record it finds there is its own.
    if (rc == SQLITE_OK && j->writtenAhead.offset >= 0 &&
        j->end < j->writtenAhead.offset + j->writtenAhead.bytes.size()) {
        j->writtenAhead = {};
        rc = j->below->xTruncate(f, j->end);
    }
    return rc != SQLITE_OK ? rc : j->below->xFileSize(f, size);
}

int HeldJournal::fileControl(sqlite3_file *f, int op, void *arg)
{
    int rc = send(f);
    if (rc == SQLITE_OK)
        rc = opened(f);
    return rc != SQLITE_OK ? rc : of(f)->below->xFileControl(f, op, arg);
}

int HeldJournal::close(sqlite3_file *f)
{
    HeldJournal *j = of(f);
    const int sent = send(f);
    if (sent == SQLITE_OK && j->below && closeBeside.journal == f && !closeBeside.putOff &&
        j->lostRecords == SQLITE_OK) {
        // SQLite takes the file as closed (it ignores the answer of a close as it lets go of
        // the file); the file below keeps its state in this memory until closePutOff.
        closeBeside.putOff = true;
        closeBeside.held = j;
        return SQLITE_OK;
    }
    // A journal never opened (nothing asked of it), or whose open failed: nothing below.
    const int rc = j->below ? j->below->xClose(f) : SQLITE_OK;
    f->pMethods = nullptr;
    delete j;
    return sent != SQLITE_OK ? sent : rc;
}

void HeldJournal::closePutOff()
{
    closePutOff(std::exchange(closeBeside, {}));
}

void HeldJournal::closePutOff(const ClosingBeside &closing)
{
    if (!closing.putOff)
        return;
    auto *j = static_cast<HeldJournal *>(closing.held);
    (void)j->below->xClose(closing.journal);
    closing.journal->pMethods = nullptr;
    delete j;
}

int HeldJournal::sectorSizeOpened(sqlite3_file *f)
{
    return opened(f) != SQLITE_OK ? 512 : of(f)->below->xSectorSize(f);
}

int HeldJournal::deviceOpened(sqlite3_file *f)
{
    return opened(f) != SQLITE_OK ? 0 : of(f)->below->xDeviceCharacteristics(f);
}

void HeldJournal::putOff(sqlite3_file *f, sqlite3_vfs *vfs, const char *name, int flags)
{
    auto *j = new HeldJournal;
    j->putOffSlow = true;
    j->opening = {vfs, name, flags, SQLITE_OK};
    j->below = nullptr;
    j->methods = {};
    j->methods.iVersion = 1;
    j->methods.xClose = &HeldJournal::close;
    j->methods.xRead = &HeldJournal::read;
    j->methods.xWrite = &HeldJournal::write;
    j->methods.xTruncate = &HeldJournal::truncate;
    j->methods.xSync = &HeldJournal::sync;
    j->methods.xFileSize = &HeldJournal::fileSize;
    j->methods.xLock = &openedFirst<&sqlite3_io_methods::xLock, int>;
    j->methods.xUnlock = &openedFirst<&sqlite3_io_methods::xUnlock, int>;
    j->methods.xCheckReservedLock = &openedFirst<&sqlite3_io_methods::xCheckReservedLock, int *>;
    j->methods.xFileControl = &HeldJournal::fileControl;
    j->methods.xSectorSize = &HeldJournal::sectorSizeOpened;
    j->methods.xDeviceCharacteristics = &HeldJournal::deviceOpened;
    f->pMethods = &j->methods;
}

void HeldJournal::wrap(sqlite3_file *f)
{
    if (!f || !f->pMethods || f->pMethods->xWrite == &HeldJournal::write)
        return;
    auto *j = new HeldJournal;
    j->adopt(f);
}

void HeldJournal::adopt(sqlite3_file *f)
{
    HeldJournal *j = this;
    j->link = linkTimeOf(f);
    j->methods = *f->pMethods;
    j->below = f->pMethods;
    j->methods.xWrite = &HeldJournal::write;
    j->methods.xRead = &HeldJournal::read;
    j->methods.xTruncate = &HeldJournal::truncate;
    j->methods.xSync = &HeldJournal::sync;
    j->methods.xFileSize = &HeldJournal::fileSize;
    j->methods.xFileControl = &HeldJournal::fileControl;
    j->methods.xClose = &HeldJournal::close;
    f->pMethods = &j->methods;
}

int HeldJournalVfs::open(sqlite3_vfs *v, const char *name, sqlite3_file *f, int flags, int *out)
{
    HeldJournal::closePutOff();
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name && slowJournalUnderWriteLock == name) {
        HeldJournal::putOff(f, under(v), name, flags);
        if (out)
            *out = flags;
        return SQLITE_OK;
    }
    const int rc = under(v)->xOpen(under(v), name, f, flags, out);
    if (rc == SQLITE_OK && f->pMethods && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
        HeldJournal::wrap(f);
    }
    return rc;
}

int HeldJournalVfs::remove(sqlite3_vfs *v, const char *name, int syncDir)
{
    HeldJournal::closePutOff();
    return under(v)->xDelete(under(v), name, syncDir);
}

int HeldJournalVfs::access(sqlite3_vfs *v, const char *name, int flags, int *out)
{
    HeldJournal::closePutOff();
    if (flags == SQLITE_ACCESS_EXISTS && name) {
        for (auto it = looksAhead.begin(); it != looksAhead.end(); ++it) {
            if (it->name == name) {
                const int rc = it->rc;
                *out = it->found;
                looksAhead.erase(it);
                return rc;
            }
        }
    }
    return under(v)->xAccess(under(v), name, flags, out);
}

} // namespace watch

const char *heldJournalVfs()
{
    static std::mutex lock;
    static auto *made = new std::map<sqlite3_vfs *, HeldJournalVfs *>;
    const std::lock_guard<std::mutex> guard(lock);
    // Every request to the file through a layer that lets the program answer while one
    // crosses a slow link.
    sqlite3_vfs *below = answeringVfs(sqlite3_vfs_find(nullptr));
    if (!below)
        return nullptr;
    HeldJournalVfs *&shim = (*made)[below];
    if (!shim) {
        shim = new HeldJournalVfs;
        passEverythingBelow(shim->over, below,
                            "ovixian-journal-" + std::to_string(reinterpret_cast<quintptr>(below)));
        sqlite3_vfs &v = shim->over.vfs;
        v.xOpen = &HeldJournalVfs::open;
        v.xAccess = &HeldJournalVfs::access;
        v.xDelete = &HeldJournalVfs::remove;
        sqlite3_vfs_register(&v, 0);
    }
    return shim->over.name.c_str();
}

} // namespace jet::detail

