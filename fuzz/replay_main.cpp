/// @file replay_main.cpp Runs one fuzz target over its seeds, every
/// truncation of each seed, byte flips of each seed and seeded random inputs,
/// so that the sanitizer build of the tests exercises every decoder on bad
/// input without needing libFuzzer.
///
/// "--for SECONDS" before the corpus folder goes on after those runs,
/// mutating the seeds until the time is up, with a random source seeded from
/// the clock; the seed is printed, and "--seed N" runs that soak again.
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target may build seed inputs itself (with the fixture writers).
extern "C" __attribute__((weak)) void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds);

namespace {

void run(const std::vector<std::uint8_t>& input) {
  // A copy of exactly the input's size, so that a read past its end is seen.
  std::vector<std::uint8_t> copy(input);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

/// The seed with one to eight of its bytes changed at random.
std::vector<std::uint8_t> mutated(const std::vector<std::uint8_t>& seed, std::mt19937& random) {
  auto changed = seed;
  const int flips = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < flips; ++i) changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
  return changed;
}

}  // namespace

int main(int argc, char** argv) {
  double soak_seconds = 0;
  auto soak_seed = static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
  while (argc > 2 && (std::string_view(argv[1]) == "--for" || std::string_view(argv[1]) == "--seed")) {
    if (std::string_view(argv[1]) == "--for") {
      soak_seconds = std::atof(argv[2]);
    } else {
      soak_seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    }
    argc -= 2;
    argv += 2;
  }
  std::vector<std::vector<std::uint8_t>> seeds;
  if (pvr_fuzz_seeds != nullptr) pvr_fuzz_seeds(seeds);
  // "--write-seeds DIR" hands the built seeds to a libFuzzer run instead.
  if (argc > 2 && std::string_view(argv[1]) == "--write-seeds") {
    std::filesystem::create_directories(argv[2]);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream out(std::filesystem::path(argv[2]) / ("seed-" + std::to_string(i)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
  }
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }

  std::mt19937 random(12345);
  std::size_t runs = 0;
  run({});
  for (const auto& seed : seeds) {
    run(seed);
    // Every cut of a short seed; a spread of cuts of a long one.
    const std::size_t step = seed.size() > 4096 ? seed.size() / 4096 : 1;
    for (std::size_t cut = 0; cut < seed.size(); cut += step) {
      run(std::vector<std::uint8_t>(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut)));
      ++runs;
    }
    for (int round = 0; round < 300 && !seed.empty(); ++round) {
      run(mutated(seed, random));
      ++runs;
    }
  }
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> input(random() % 2048);
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    run(input);
    ++runs;
  }
  if (soak_seconds > 0 && !seeds.empty()) {
    std::printf("soak with --seed %u\n", soak_seed);
    std::fflush(stdout);
    std::mt19937 soak(soak_seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(soak_seconds);
    while (std::chrono::steady_clock::now() < end) {
      const auto& seed = seeds[soak() % seeds.size()];
      if (seed.empty()) continue;
      run(mutated(seed, soak));
      ++runs;
    }
  }
  std::printf("%zu seeds, %zu inputs run\n", seeds.size(), runs);
  return 0;
}
