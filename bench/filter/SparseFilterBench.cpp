// Noise removal over a sheet's points: 10^7 points on a 10000 x 10000 grid, beside the filter
// over the same sheet in one buffer, 10^8 points on a 1,000,000 x 1,000,000 grid, which no
// buffer can hold, and 10^7 points on a 100000 x 100000 grid, as sparse as that one (100 points
// a column) and quick to measure. Both modes, N = 5.
//
//   sparse_filter_bench [--benchmark_filter=...]     (--benchmark_filter=/10000/ skips 10^8,
//                                                    --benchmark_filter=/100000/ the middle one)
//
// The points are made in memory, column by column, already in the order the filter takes them
// (see MakePoints), never written to disk. After the runs it prints a summary: for every case
// the best wall and CPU time of its repetitions, wall nanoseconds per point, the filter over
// the points as a multiple of the one over the buffer (the CPU time counts every thread), and
// memory: the points themselves (12 bytes each) and the peak resident memory that the filter
// adds on top of them (VmHWM reset before each run).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Colour.h"
#include "core/Sheet.h"
#include "core/SparsePoints.h"
#include "filter/Filter.h"
#include "filter/SparseFilter.h"

namespace corview {
namespace {

constexpr std::uint64_t kSeed = 20261215;
constexpr std::int32_t kMinLength = 5;

struct Grid {
  const char* name;
  std::int32_t side;
  std::int64_t points;
};
constexpr Grid kSmall = {"10000", 10000, 10000000};
// As sparse as the large grid (100 points a column), at a tenth of its points: quick to measure.
constexpr Grid kMiddle = {"100000", 100000, 10000000};
constexpr Grid kLarge = {"1000000", 1000000, 100000000};

// Points as bench/tools/gen_cor draws them: seven in ten on rising runs of 5 to 60 points from
// a uniform start, cut off at the top and right edges, the rest uniform noise; all in red, a
// pixel drawn twice holding the sum. Made column by column, so the points come out sorted and
// 10^8 of them need no sort and no memory beyond their own; runs and noise per column are
// Poisson counts, so the total is `count` on average (somewhat less, as runs are cut off).
std::vector<SparsePoint> MakePoints(const Grid& grid) {
  std::mt19937_64 rng(kSeed);
  const double runs_per_column = 0.7 * static_cast<double>(grid.points) / 32.5 / grid.side;
  const double noise_per_column = 0.3 * static_cast<double>(grid.points) / grid.side;
  std::poisson_distribution<std::int32_t> runs_here(runs_per_column);
  std::poisson_distribution<std::int32_t> noise_here(noise_per_column);
  std::uniform_int_distribution<std::int32_t> any_row(0, grid.side - 1);
  std::uniform_int_distribution<std::int32_t> run_length(5, 60);

  std::vector<SparsePoint> points;
  points.reserve(static_cast<std::size_t>(grid.points + grid.points / 16));
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;  // row in this column, points left
  std::vector<std::int32_t> rows;
  for (std::int32_t column = 0; column < grid.side; ++column) {
    rows.clear();
    for (std::int32_t i = runs_here(rng); i > 0; --i)
      runs.emplace_back(any_row(rng), run_length(rng));
    for (std::int32_t i = noise_here(rng); i > 0; --i) rows.push_back(any_row(rng));
    for (std::size_t i = 0; i < runs.size();) {
      auto& [row, left] = runs[i];
      rows.push_back(row);
      if (--left == 0 || --row < 0) {
        runs[i] = runs.back();
        runs.pop_back();
      } else {
        ++i;
      }
    }
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t same = i + 1;
      while (same < rows.size() && rows[same] == rows[i]) ++same;
      points.push_back({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(rows[i]),
                        kRed * static_cast<Colour>(same - i)});
      i = same;
    }
  }
  return points;
}

const std::vector<SparsePoint>& Prepared(const Grid& grid) {
  static std::map<std::int32_t, std::vector<SparsePoint>> made;
  auto& points = made[grid.side];
  if (points.empty()) points = MakePoints(grid);
  return points;
}

const Sheet& PreparedSheet() {
  static const Sheet sheet = [] {
    Sheet made;
    made.SetSize(kSmall.side, kSmall.side);
    for (const SparsePoint& p : Prepared(kSmall)) {
      made.SetPixel(static_cast<std::int32_t>(p.column), static_cast<std::int32_t>(p.row),
                    p.colour);
    }
    return made;
  }();
  return sheet;
}

// Resident memory as the kernel counts it, in KiB; the peak can be reset to the present.
std::int64_t StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stoll(line.substr(length));
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

FilterMode ModeOf(bool tolerant) { return tolerant ? FilterMode::kTolerant : FilterMode::kStrict; }

void Sparse(benchmark::State& state, const Grid& grid, bool tolerant) {
  std::vector<SparsePoint> work;
  std::int64_t extra_kib = 0;
  std::int64_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work = Prepared(grid);
    const std::int64_t before = StatusKiB("VmRSS:");
    ResetPeak();
    state.ResumeTiming();
    FilterSparsePoints(work, grid.side, grid.side, ModeOf(tolerant), kMinLength);
    benchmark::ClobberMemory();
    state.PauseTiming();
    extra_kib = std::max(extra_kib, StatusKiB("VmHWM:") - before);
    kept = std::count_if(work.begin(), work.end(),
                         [](const SparsePoint& p) { return p.colour != kWhite; });
    state.ResumeTiming();
  }
  state.counters["points"] = static_cast<double>(work.size());
  state.counters["kept"] = static_cast<double>(kept);
  state.counters["extra_MiB"] = static_cast<double>(extra_kib) / 1024.0;
}

void Dense(benchmark::State& state, bool tolerant) {
  static Sheet work = PreparedSheet();
  const std::size_t bytes = work.RowBytes() * static_cast<std::size_t>(work.Height());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.Data(), PreparedSheet().Data(), bytes);
    state.ResumeTiming();
    FilterSheet(work, ModeOf(tolerant), kMinLength);
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(Prepared(kSmall).size());
}

// Keeps every case's best wall time (ms) and its counters, by name.
class Collector : public benchmark::ConsoleReporter {
 public:
  struct Best {
    double wall = 0;
    double cpu = 0;  // all threads
    double points = 0;
    double kept = 0;
    double extra_mib = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto counter = [&](const char* name) {
        const auto it = run.counters.find(name);
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      const Best now{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), counter("points"),
                     counter("kept"), counter("extra_MiB")};
      const auto [it, fresh] = best.emplace(run.run_name.function_name, now);
      if (!fresh) {
        it->second.wall = std::min(it->second.wall, now.wall);
        it->second.cpu = std::min(it->second.cpu, now.cpu);
        it->second.extra_mib = std::max(it->second.extra_mib, now.extra_mib);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Best> best;
};

void PrintSummary(const std::map<std::string, Collector::Best>& best) {
  std::printf("\nBest of the repetitions; cpu = CPU time of all threads; N = %d.\n", kMinLength);
  std::printf("%-24s %10s %9s %8s %8s %9s %10s %10s %11s\n", "case", "points", "kept", "ms",
              "cpu ms", "ns/point", "vs buffer", "points MiB", "+filter MiB");
  for (const Grid* grid : {&kSmall, &kMiddle, &kLarge}) {
    for (const bool tolerant : {false, true}) {
      const std::string mode = tolerant ? "tolerant" : "strict";
      for (const char* form : {"buffer", "points"}) {
        const auto it = best.find(std::string(form) + "/" + grid->name + "/" + mode);
        if (it == best.end()) continue;
        const Collector::Best& b = it->second;
        const double ns = b.wall * 1e6 / b.points;
        std::printf("%-24s %10.0f %9s %8.1f %8.1f %9.2f", it->first.c_str(), b.points,
                    b.kept > 0 ? std::to_string(static_cast<std::int64_t>(b.kept)).c_str() : "-",
                    b.wall, b.cpu, ns);
        const auto dense = best.find(std::string("buffer/") + grid->name + "/" + mode);
        if (std::string(form) == "points" && dense != best.end()) {
          std::printf(" %10.2f", b.wall / dense->second.wall);
        } else {
          std::printf(" %10s", "-");
        }
        if (std::string(form) == "points") {
          std::printf(" %10.1f %11.1f\n", b.points * sizeof(SparsePoint) / 1048576.0, b.extra_mib);
        } else {
          std::printf(" %10s %11s\n", "-", "-");
        }
      }
    }
  }
}

// Every row is the best of three repetitions, in wall and process time.
void Timed(benchmark::internal::Benchmark* row, int iterations) {
  row->Unit(benchmark::kMillisecond)
      ->Iterations(iterations)
      ->Repetitions(3)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

void Register() {
  for (const bool tolerant : {false, true}) {
    const std::string mode = tolerant ? "tolerant" : "strict";
    Timed(benchmark::RegisterBenchmark(("buffer/10000/" + mode).c_str(), Dense, tolerant), 3);
    Timed(benchmark::RegisterBenchmark(("points/10000/" + mode).c_str(), Sparse, kSmall, tolerant),
          3);
  }
  for (const Grid* grid : {&kMiddle, &kLarge}) {
    for (const bool tolerant : {false, true}) {
      const std::string name =
          std::string("points/") + grid->name + (tolerant ? "/tolerant" : "/strict");
      Timed(benchmark::RegisterBenchmark(name.c_str(), Sparse, *grid, tolerant),
            grid == &kLarge ? 1 : 3);
    }
  }
}

}  // namespace
}  // namespace corview

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  corview::Register();
  corview::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  corview::PrintSummary(collector.best);
  benchmark::Shutdown();
  return 0;
}
