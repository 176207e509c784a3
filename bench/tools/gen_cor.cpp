// Writes a coordinate file for benchmarks: `count` points on a width x height grid, a share of
// them on rising diagonal runs (5 to 60 points long), the rest scattered, all in random order.
//
//   gen_cor WIDTH HEIGHT COUNT RUN_SHARE SEED OUT.cor
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: gen_cor WIDTH HEIGHT COUNT RUN_SHARE SEED OUT.cor\n");
    return 2;
  }
  const std::int32_t width = std::atoi(argv[1]);
  const std::int32_t height = std::atoi(argv[2]);
  const std::int64_t count = std::atoll(argv[3]);
  const double run_share = std::atof(argv[4]);
  std::mt19937_64 rng(std::strtoull(argv[5], nullptr, 10));
  if (width < 1 || height < 1 || count < 0) return 2;

  std::vector<std::pair<std::int32_t, std::int32_t>> points;
  points.reserve(static_cast<std::size_t>(count));
  std::uniform_int_distribution<std::int32_t> any_x(1, width), any_y(1, height), run_length(5, 60);
  const auto on_runs = static_cast<std::int64_t>(static_cast<double>(count) * run_share);
  while (static_cast<std::int64_t>(points.size()) < on_runs) {
    std::int32_t x = any_x(rng), y = any_y(rng);
    for (std::int32_t k = run_length(rng);
         k > 0 && x <= width && y <= height && static_cast<std::int64_t>(points.size()) < on_runs;
         --k, ++x, ++y) {
      points.emplace_back(x, y);
    }
  }
  while (static_cast<std::int64_t>(points.size()) < count)
    points.emplace_back(any_x(rng), any_y(rng));
  std::shuffle(points.begin(), points.end(), rng);

  std::FILE* out = std::fopen(argv[6], "wb");
  if (out == nullptr) {
    std::perror(argv[6]);
    return 1;
  }
  std::fprintf(out, "%d\r\n%d\r\n", width, height);
  for (const auto& [x, y] : points) std::fprintf(out, "%d,%d\r\n", x, y);
  if (std::fclose(out) != 0) {
    std::perror(argv[6]);
    return 1;
  }
  return 0;
}
