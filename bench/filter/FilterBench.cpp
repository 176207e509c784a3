// Noise removal on a 10000 x 10000 sheet: the fast filter against the step-by-step scan and
// against one bare pass that finds the sheet's points.
//
// The bare pass is the floor: no filter can do less than find every point once, and it finds
// them the fastest way we know, the vector scan of CollectPoints where the processor has it,
// one row at a time into a list of columns, with nothing done per point but counting.
//
//   filter_bench [--benchmark_filter=...]
//
// After the runs it prints a summary: for every case the fast filter's wall time as a
// multiple of the bare pass (goal on the sparse sheet: at most 2) and its speed-up over the
// step-by-step scan (goal on the dense sheet: at least 5 strict, 4 tolerant), each from the best of
// its repetitions. The step-by-step scan takes seconds per run on this sheet, so it runs one
// iteration per repetition.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "core/PointScan.h"
#include "core/Sheet.h"
#include "filter/Filter.h"

namespace corview {
namespace {

constexpr std::int32_t kSide = 10000;
constexpr std::uint32_t kSeed = 20261215;

struct Density {
  const char* name;
  double fill;  // share of pixels that hold a point
};
constexpr Density kDensities[] = {{"sparse", 0.01}, {"dense", 0.20}};
constexpr const char* kLengths[] = {"5", "30"};

// Seven points in ten on rising runs of 10 to 200 pixels that stray by a pixel now and then,
// the rest noise, all in one colour; a few runs in a second colour.
Sheet MakeSheet(double fill) {
  Sheet sheet;
  sheet.SetSize(kSide, kSide);
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<std::int32_t> position(0, kSide - 1);
  std::uniform_int_distribution<std::int32_t> length(10, 200);
  std::uniform_int_distribution<std::int32_t> percent(0, 99);
  const auto points = static_cast<std::int64_t>(fill * kSide * kSide);
  std::int64_t placed = 0;
  while (placed < points * 7 / 10) {
    std::int32_t c = position(rng);
    std::int32_t r = position(rng);
    const Colour colour = percent(rng) < 10 ? 0xFF0000 : kRed;
    for (std::int32_t i = length(rng); i > 0; --i, ++placed) {
      sheet.SetPixel(c, r, colour);
      ++c;
      --r;
      if (percent(rng) < 5) (percent(rng) < 50 ? c : r) += percent(rng) < 50 ? 1 : -1;
    }
  }
  for (; placed < points; ++placed) sheet.SetPixel(position(rng), position(rng), kRed);
  return sheet;
}

const Sheet& Prepared(const Density& density) {
  static std::map<std::string, std::unique_ptr<Sheet>> sheets;
  auto& sheet = sheets[density.name];
  if (!sheet) sheet = std::make_unique<Sheet>(MakeSheet(density.fill));
  return *sheet;
}

// The sheet each run works on, allocated and touched once so that page faults stay out of
// the timings; every iteration copies the prepared sheet into it untimed.
Sheet& Work() {
  static Sheet work = [] {
    Sheet sheet;
    sheet.SetSize(kSide, kSide);
    return sheet;
  }();
  return work;
}

std::vector<std::int32_t>& Columns() {
  static std::vector<std::int32_t> columns(kSide + kCollectSlack);
  return columns;
}

std::size_t SheetBytes() { return Work().RowBytes() * static_cast<std::size_t>(kSide); }

void BarePass(benchmark::State& state, const Density& density) {
  std::memcpy(Work().Data(), Prepared(density).Data(), SheetBytes());
  const Sheet& sheet = Work();
  for (auto _ : state) {
    std::size_t points = 0;
    for (std::int32_t r = 0; r < sheet.Height(); ++r) {
      points += CollectPoints(sheet.Row(r), 0, sheet.Width(), Columns().data());
    }
    benchmark::DoNotOptimize(points);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SheetBytes()));
}

void Filter(benchmark::State& state, const Density& density, const char* n, bool tolerant,
            bool reference) {
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(Work().Data(), Prepared(density).Data(), SheetBytes());
    state.ResumeTiming();
    const FilterMode mode = tolerant ? FilterMode::kTolerant : FilterMode::kStrict;
    if (reference) {
      FilterSheetReference(Work(), mode, StrToInt(n));
    } else {
      FilterSheet(Work(), mode, StrToInt(n));
    }
    benchmark::ClobberMemory();
  }
}

std::string CaseName(const Density& density, const char* n, bool tolerant) {
  return std::string(density.name) + "/N" + n + (tolerant ? "/tolerant" : "/strict");
}

// Keeps every case's best wall time and best CPU time (all threads) per iteration, in
// milliseconds, by name: the machine may be shared, and others only ever slow a run down.
class Collector : public benchmark::ConsoleReporter {
 public:
  struct Best {
    double wall = 0;
    double cpu = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const Best now{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      const auto [it, fresh] = best.emplace(run.run_name.function_name, now);
      if (!fresh)
        it->second = {std::min(it->second.wall, now.wall), std::min(it->second.cpu, now.cpu)};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Best> best;
};

void PrintSummary(const std::map<std::string, Collector::Best>& best) {
  std::printf("\nBest of the repetitions, wall time; cpu = CPU time of all threads.\n");
  std::printf("%-20s %9s %9s %10s %9s %10s %10s\n", "case", "fast ms", "fast cpu", "reference",
              "bare pass", "fast/bare", "speed-up");
  for (const Density& density : kDensities) {
    for (const char* n : kLengths) {
      for (const bool tolerant : {false, true}) {
        const std::string name = CaseName(density, n, tolerant);
        const auto fast = best.find("fast/" + name);
        const auto reference = best.find("reference/" + name);
        const auto bare = best.find(std::string("bare_pass/") + density.name);
        if (fast == best.end() || reference == best.end() || bare == best.end()) continue;
        std::printf("%-20s %9.1f %9.1f %10.1f %9.1f %10.2f %10.1f\n", name.c_str(),
                    fast->second.wall, fast->second.cpu, reference->second.wall, bare->second.wall,
                    fast->second.wall / bare->second.wall,
                    reference->second.wall / fast->second.wall);
      }
    }
  }
}

void Register() {
  for (const Density& density : kDensities) {
    benchmark::RegisterBenchmark((std::string("bare_pass/") + density.name).c_str(), BarePass,
                                 density)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5)
        ->Repetitions(3);
    for (const char* n : kLengths) {
      for (const bool tolerant : {false, true}) {
        const std::string name = CaseName(density, n, tolerant);
        benchmark::RegisterBenchmark(("fast/" + name).c_str(), Filter, density, n, tolerant, false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(3)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        // Seconds a run on this sheet: one iteration, twice.
        benchmark::RegisterBenchmark(("reference/" + name).c_str(), Filter, density, n, tolerant,
                                     true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(2)
            ->UseRealTime();
      }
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
