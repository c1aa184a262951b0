// A copy of the file under way (a backup's, in steps): marked on the file; meanwhile every
// commit records, before it lets go of SQLite's exclusive lock, where its writes changed the
// file and the change counter it wrote, so that the copy's last look reads those parts again
// rather than the whole file.
//
// Keeps: the copy is the file as its last pass found it, whatever the commits meanwhile; a
// commit not recorded makes the last pass read the whole file.
//
// Proved by ConnectionTest's ABackupsLastPassReadsWhatTheCommitsSinceItsFirstStepChanged,
// ABackupsCopyIsTheFileAsItsLastPassFoundItWhateverTheCommitsMeanwhile,
// ASaveOverASlowLinkRecordsItsChangesForACopyBesideItsOwnRequests and
// ABackupsLastPassReadsTheFileInFewRequests.

#include "waitmarks.h"
#include "busywait.h"

#include "lockwaits.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <functional>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace jet::detail {

using namespace line;

namespace line {

namespace {

// Looks for a copy marked on the file (CopyByte) across `link`; none found, the records that
// the connection's commits keep for an earlier copy go, with one request.
void lookForCopy(int fd, LinkRequests link, bool recordsHeld, std::atomic<int> &marked)
{
    const LinkRequests was = std::exchange(currentLink, link);
    const bool found = markedByAnother(fd, CopyByte, 1) >= 0;
    if (!found && recordsHeld)
        clearMarks(fd, CommitBase, ChangedBase + ChangedUnits - CommitBase);
    marked = found ? 1 : 2;
    currentLink = was;
}

} // namespace

// The look for a copy and the records sent beside a write have ended.
void recordsDone(Wait *wait)
{
    if (wait->copyLooking.joinable())
        wait->copyLooking.join();
    if (wait->recording.joinable())
        wait->recording.join();
}

// SQLite took the exclusive lock: its writes of the file come next. Over a slow link the
// look for a copy goes beside its requests (the journal's records and syncs come before the
// file's pages); on a quick one at once.
void exclusiveTaken(void *arg, bool slow, bool counterRead, quint32 counter)
{
    auto *wait = static_cast<Wait *>(arg);
    if (wait->fd < 0 || wait->copyLooked)
        return;
    recordsDone(wait);
    wait->copyLooked = true;
    wait->copyMarked = 0;
    wait->changedUnits.clear();
    wait->counterBefore = counterRead ? std::optional<quint32>(counter) : std::nullopt;
    wait->counterWritten.reset();
    wait->counterRecorded = false;
    wait->truncated = false;
    wait->slowRecord = slow;
    wait->recordFailed = false;
    if (slow)
        wait->copyLooking = std::thread([fd = wait->fd, link = wait->link, held = wait->recordsHeld,
                                         &marked = wait->copyMarked] {
            sentBeside = true;
            lookForCopy(fd, link, held, marked);
        });
    else
        lookForCopy(wait->fd, wait->link, wait->recordsHeld, wait->copyMarked);
}

void changesMade(void *arg, const void *bytes, int amount, qint64 offset)
{
    auto *wait = static_cast<Wait *>(arg);
    if (!wait->copyLooked)
        return;
    if (!bytes) {
        wait->truncated = true;
        return;
    }
    if (amount <= 0 || offset < 0)
        return;
    for (qint64 unit = offset / ChangedUnit; unit <= (offset + amount - 1) / ChangedUnit; ++unit)
        wait->changedUnits.push_back(unit);
    constexpr qint64 CounterAt = 24;
    if (offset <= CounterAt && offset + amount >= CounterAt + 4)
        wait->counterWritten =
            qFromBigEndian<quint32>(static_cast<const char *>(bytes) + (CounterAt - offset));
}

// The changes recorded when a copy is marked: the units side by side, then, when they all
// went, the counter of a commit (a write that wrote a new counter and did not truncate the
// file: a truncation is not recorded, and the copy then reads the whole file). Over a slow
// link beside the file's own writes; all before the exclusive lock is let go.
void changesGoing(void *arg, bool last)
{
    auto *wait = static_cast<Wait *>(arg);
    if (!wait->copyLooked)
        return;
    if (wait->copyLooking.joinable())
        wait->copyLooking.join();
    const auto finish = [wait, last] {
        if (!last)
            return;
        if (wait->recording.joinable())
            wait->recording.join();
        if (wait->recordFailed && wait->counterRecorded) {
            OverLink link(wait, false);
            clearMarks(wait->fd, CommitBase + off_t(*wait->counterWritten), 1);
        }
        wait->copyLooked = false;
        wait->changedUnits.clear();
    };
    if (wait->copyMarked != 1) {
        if (wait->copyMarked == 2)
            wait->recordsHeld = false;
        wait->changedUnits.clear();
        finish();
        return;
    }
    if (wait->recording.joinable())
        wait->recording.join();
    std::vector<qint64> &units = wait->changedUnits;
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    std::vector<std::pair<off_t, off_t>> runs;
    for (const qint64 unit : units) {
        if (unit >= ChangedUnits) {
            wait->recordFailed = true;
            break;
        }
        if (!runs.empty() && runs.back().first + runs.back().second == unit)
            ++runs.back().second;
        else
            runs.emplace_back(off_t(unit), 1);
    }
    units.clear();
    std::optional<quint32> counter;
    if (!wait->counterRecorded && !wait->truncated && wait->counterBefore &&
        wait->counterWritten && *wait->counterWritten != *wait->counterBefore) {
        counter = wait->counterWritten;
        wait->counterRecorded = true;
    }
    if (runs.empty() && !counter) {
        finish();
        return;
    }
    wait->recordsHeld = true;
    auto send = [fd = wait->fd, link = wait->link, runs = std::move(runs), counter,
                 &failed = wait->recordFailed] {
        const LinkRequests was = std::exchange(currentLink, link);
        std::atomic<bool> went{true};
        // Sent beside the connection's own requests whichever thread sends each.
        sideBySide(runs.size(), [&, beside = sentBeside](size_t i) {
            sentBeside = beside;
            if (!setMarks(fd, ChangedBase + runs[i].first, runs[i].second, F_RDLCK))
                went = false;
        });
        if (!went)
            failed = true;
        if (counter && !failed && !setMark(fd, CommitBase + off_t(*counter), F_RDLCK))
            failed = true;
        currentLink = was;
    };
    if (wait->slowRecord && !last)
        wait->recording = std::thread([send = std::move(send)] {
            sentBeside = true;
            send();
        });
    else
        send();
    finish();
}

namespace {

// The link the copy's requests for marks cross: the source connection's, when it is a
// modelled one.
class SourceLink
{
public:
    explicit SourceLink(sqlite3 *source)
    {
        LinkRequests link;
        if (sqlite3_file_control(source, "main", LinkRequestsFileControl, &link) == SQLITE_OK)
            m_was = std::exchange(currentLink, link);
        else
            m_was = currentLink;
    }
    ~SourceLink() { currentLink = m_was; }
    SourceLink(const SourceLink &) = delete;
    SourceLink &operator=(const SourceLink &) = delete;

private:
    LinkRequests m_was;
};

// The parts of [from, end) that another descriptor than fd marks, added to `found` in order:
// a look gives one mark of the range, whole; the parts on either side are looked at in turn.
void marksIn(int fd, off_t from, off_t end, std::vector<std::pair<off_t, off_t>> &found)
{
    // The part after each mark found in turn, the part before it looked at first (the
    // marks of the descriptors that marked before, as the system answers).
    while (from < end) {
        const std::optional<struct flock> lock = markIn(fd, from, end - from);
        if (!lock)
            return;
        const off_t begin = std::max<off_t>(lock->l_start, from);
        const off_t stop =
            lock->l_len == 0 ? end : std::min<off_t>(lock->l_start + lock->l_len, end);
        marksIn(fd, from, begin, found);
        if (!found.empty() && found.back().second >= begin)
            found.back().second = std::max(found.back().second, stop);
        else
            found.emplace_back(begin, stop);
        from = stop;
    }
}

} // namespace
} // namespace line

CopyUnderWay::CopyUnderWay(sqlite3 *source)
    : m_source(source),
      m_fd(takeFileDescriptor(QString::fromUtf8(sqlite3_db_filename(source, "main"))))
{
}

CopyUnderWay::~CopyUnderWay()
{
    // Giving the descriptor back lets go of the mark.
    giveBackFileDescriptor(m_fd);
}

bool CopyUnderWay::mark()
{
    if (m_fd < 0)
        return false;
    const SourceLink link(m_source);
    m_marked = setMark(m_fd, CopyByte, F_RDLCK);
    return m_marked;
}

std::optional<std::vector<std::pair<qint64, qint64>>> CopyUnderWay::changedSince(quint32 from,
                                                                                 quint32 to) const
{
    if (!m_marked || to < from)
        return std::nullopt;
    const SourceLink link(m_source);
    // Every commit since the mark, each counter in (from, to], recorded: a look at each
    // counter not yet found gives the whole mark that holds it (one connection's commits
    // one after another are one mark).
    for (off_t counter = off_t(from) + 1; counter <= off_t(to);) {
        const std::optional<struct flock> lock = markIn(m_fd, CommitBase + counter, 1);
        if (!lock)
            return std::nullopt;
        counter = lock->l_len == 0
                      ? off_t(to) + 1
                      : std::max(counter + 1, lock->l_start + lock->l_len - CommitBase);
    }
    std::vector<std::pair<off_t, off_t>> units;
    marksIn(m_fd, ChangedBase, ChangedBase + ChangedUnits, units);
    std::vector<std::pair<qint64, qint64>> parts;
    parts.reserve(units.size());
    for (const auto &[begin, end] : units)
        parts.emplace_back(qint64(begin - ChangedBase) * ChangedUnit,
                           qint64(end - ChangedBase) * ChangedUnit);
    return parts;
}

} // namespace jet::detail

