#pragma once

#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/jet/slowlink/slowlink.h"

#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace ovix::test {

// While it lives, the program's connection (Global::DbConnection()) reaches the data file
// over `link`, its delays set as the test goes: closed and opened again over the link; then,
// however the test ends, closed (whatever the test opened on it meanwhile) and opened on the
// data file directly again before the link may go. For the executables that link the
// slow-link model (ovix_jet_slowlink).
class ProgramOverSlowLink
{
public:
    ProgramOverSlowLink(jet::SlowLink &link, const QString &dataFile)
        : m_link(link)
        , m_dataFile(dataFile)
    {
        Global::DropDbConnection();
        m_link.use(true);
        Global::DbConnection().open(jet::connectionStringFor(m_dataFile));
    }
    ~ProgramOverSlowLink()
    {
        Global::DropDbConnection();
        m_link.use(false);
        Global::DbConnection().open(jet::connectionStringFor(m_dataFile));
    }
    ProgramOverSlowLink(const ProgramOverSlowLink &) = delete;
    ProgramOverSlowLink &operator=(const ProgramOverSlowLink &) = delete;

    // Runs `work` as another workstation on a quick link: the connections it opens reach the
    // file directly.
    void elsewhere(const std::function<void()> &work)
    {
        m_link.use(false);
        const auto back = qScopeGuard([this] { m_link.use(true); });
        work();
    }

private:
    jet::SlowLink &m_link;
    QString m_dataFile;
};

// The round trips of each hold of the file `read` takes over `link`, in their order.
inline std::vector<int> HoldRoundsOf(jet::SlowLink &link, const std::function<void()> &read)
{
    link.takeHoldRounds();
    read();
    return link.takeHoldRounds();
}

// A long read in short ranges over `rows` rows of its table: more than three holds (not one
// statement's one hold), each of `longest` round trips at most, and no more than two for each
// row and a few besides: a range that finds no row goes on from the next key there is, so a
// gap of keys, however wide, costs one look and is never walked a range at a time. The ranges
// are sized by the time they hold the file, which a busy machine makes small: the bound counts
// what the rows allow, not what a quiet machine's timing makes. Gives the longest hold's.
inline int ExpectShortHolds(const std::vector<int> &holds, qint64 rows, int longest)
{
    EXPECT_GT(holds.size(), 3u);
    EXPECT_LE(qint64(holds.size()), 2 * rows + 8);
    const int found = holds.empty() ? 0 : *std::max_element(holds.begin(), holds.end());
    EXPECT_LE(found, longest);
    return found;
}

// The read round trips a window's reads take over a slow link of 6 ms a read, each time
// after another workstation's commit (`othersCommit`, run on a quick link, so that nothing
// read before is still known): statement after statement (`alone`), and inside `inWaves`,
// the window's reader that fetches their pages first. Both times `reads` must give `quick`,
// what it gave on a quick link.
struct ReadRounds
{
    int alone, inWaves;
};
inline ReadRounds
ReadRoundsAfterOthersCommit(const QString &dataFile, const std::function<void()> &othersCommit,
                            const QStringList &quick, const std::function<QStringList()> &reads,
                            const std::function<void(const std::function<void()> &)> &inWaves)
{
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ProgramOverSlowLink over(link, dataFile);
    const auto commitElsewhere = [&] {
        over.elsewhere(othersCommit);
        link.takeCounts();
    };
    commitElsewhere();
    EXPECT_EQ(reads(), quick);
    const int alone = link.takeCounts().readRounds;
    commitElsewhere();
    QStringList together;
    inWaves([&] { together = reads(); });
    EXPECT_EQ(together, quick);
    return {alone, link.takeCounts().readRounds};
}

} // namespace ovix::test
