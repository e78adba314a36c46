// The core's own entry for OpenMP parallel regions (which libimagequant binds
// to): a region that gets one thread runs straight on the caller, any other
// still gets libgomp's team, so other OpenMP code in the process keeps its
// threads. This file is compiled with -fopenmp, so its regions enter through
// the same symbol.
#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <thread>

namespace {

struct Region {
    int bodies;   // how many threads ran the body
    int teamSize; // omp_get_num_threads() inside
};

Region RunRegion(int numThreadsClause) {
    std::atomic<int> bodies{0}, teamSize{0};
    if (numThreadsClause > 0) {
#pragma omp parallel num_threads(numThreadsClause)
        {
            ++bodies;
            teamSize = omp_get_num_threads();
        }
    } else {
#pragma omp parallel
        {
            ++bodies;
            teamSize = omp_get_num_threads();
        }
    }
    return {bodies.load(), teamSize.load()};
}

} // namespace

TEST(SerialOpenMpRegion, OneThreadRunsOnTheCallerAndLargerTeamsStayParallel) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    const int saved = omp_get_max_threads();
    const struct {
        int maxThreads, clause;
        Region expected;
    } cases[] = {
        {1, 0, {1, 1}}, // as fitting runs libimagequant
        {4, 1, {1, 1}}, // an if clause that is false, or num_threads(1)
        {2, 0, {2, 2}}, // the default team
        {1, 2, {2, 2}}, // an explicit clause above the default
    };
    for (const auto& c : cases) {
        omp_set_num_threads(c.maxThreads);
        const Region r = RunRegion(c.clause);
        EXPECT_EQ(r.bodies, c.expected.bodies) << c.maxThreads << " " << c.clause;
        EXPECT_EQ(r.teamSize, c.expected.teamSize) << c.maxThreads << " " << c.clause;
    }
    omp_set_num_threads(saved);
}
