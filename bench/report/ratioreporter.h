#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchreport {

// Prints the console report, then the ratio of the real times (the median when
// repeated) of each pair of benchmarks. Without pairs: every "X/engine" over its
// twin "X/sqlite". Where the twin has the counter "stmts ratio" (benchdata::CompareStatements)
// it is printed beside: the statements' own ratio. Where both have the counter "median ms"
// (the median of rounds timed in the same state: benchdata::ShowClock and
// TimeStatementsAsShown), the ratio of those medians is the figure, marked "same state";
// beside it, where the twin has "back to back ms", the page's median over that ("back to
// back"), where the page has "back to back ms" too (benchdata::TimePagesBackToBack) the
// one over the other ("both back to back"), and where the page has "page KB", its size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using Pair = std::pair<std::string, std::string>;
    explicit RatioReporter(std::vector<Pair> pairs = {});

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
    // A twin's "stmts ratio" counter: the engine's time for the statements over SQLite's.
    std::map<std::string, double> m_statementRatios;
    // A benchmark's "median ms" counter.
    std::map<std::string, double> m_medians;
    // A twin's or a page's "back to back ms", a page's "page KB".
    std::map<std::string, double> m_backToBack;
    std::map<std::string, double> m_pageKB;
};

} // namespace benchreport
