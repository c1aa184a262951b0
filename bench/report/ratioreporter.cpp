/*
 * Gathers times and counters by benchmark name as runs are reported, and prints one line of ratios
 * for each pair at the end. ReportRuns only fills the maps; Finalize joins them by name, so the
 * two halves of a pair may be reported in either order.
 */
#include "ratioreporter.h"

#include <cstdio>

namespace benchreport {

RatioReporter::RatioReporter(std::vector<Pair> pairs)
    : m_pairs(std::move(pairs))
{}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
            // The run name carries no aggregate suffix, so the median, reported after the
            // repetitions, replaces their times. The time is in the run's own unit, so both halves
            // of a pair must use the same one.
            m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            if (const auto it = run.counters.find("stmts ratio"); it != run.counters.end())
                m_statementRatios[run.run_name.str()] = it->second.value;
            if (const auto it = run.counters.find("median ms"); it != run.counters.end())
                m_medians[run.run_name.str()] = it->second.value;
            if (const auto it = run.counters.find("back to back ms"); it != run.counters.end())
                m_backToBack[run.run_name.str()] = it->second.value;
            if (const auto it = run.counters.find("page KB"); it != run.counters.end())
                m_pageKB[run.run_name.str()] = it->second.value;
        }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::vector<Pair> pairs = m_pairs;
    if (pairs.empty()) {
        for (const auto &entry : m_times) {
            const auto at = entry.first.find("/engine");
            if (at == std::string::npos)
                continue;
            std::string twin = entry.first;
            // Both words have seven characters, and anything after them is kept: "X/engine/8" is
            // paired with "X/sqlite/8".
            twin.replace(at, 7, "/sqlite");
            pairs.emplace_back(entry.first, twin);
        }
    }
    std::printf("\nratios (real time; beside it, where measured, the engine's own time for the "
                "statements over SQLite's):\n");
    for (const auto &[a, b] : pairs) {
        const auto ia = m_times.find(a), ib = m_times.find(b);
        // A pair is left out when either half did not run, as under a name filter, or when the
        // divisor is zero.
        if (ia == m_times.end() || ib == m_times.end() || ib->second <= 0)
            continue;
        const auto ma = m_medians.find(a), mb = m_medians.find(b);
        // Medians are used only when both halves have one: 12 ms over 8 ms prints 1.500.
        if (ma != m_medians.end() && mb != m_medians.end() && mb->second > 0) {
            std::printf("  %-32s / %-28s %8.3f same state", a.c_str(), b.c_str(),
                        ma->second / mb->second);
            if (const auto bb = m_backToBack.find(b); bb != m_backToBack.end() && bb->second > 0) {
                std::printf("  %6.3f back to back", ma->second / bb->second);
                if (const auto pb = m_backToBack.find(a); pb != m_backToBack.end())
                    std::printf("  %6.3f both back to back", pb->second / bb->second);
            }
            if (const auto kb = m_pageKB.find(a); kb != m_pageKB.end())
                std::printf("  page %.1f MB", kb->second / 1024.0);
        } else
            std::printf("  %-32s / %-28s %8.3f", a.c_str(), b.c_str(), ia->second / ib->second);
        if (const auto is = m_statementRatios.find(b); is != m_statementRatios.end())
            std::printf("   statements %6.3f", is->second);
        std::printf("\n");
    }
}

} // namespace benchreport
