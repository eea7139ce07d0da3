/// @file replay_main.cpp Runs one fuzz target over the seeds it builds,
/// every truncation of each, byte changes of each and seeded random inputs,
/// then over every file of the folders it is given (the target's minimised
/// corpus and the inputs that once failed) as they stand, so that the
/// sanitizer build of the tests exercises every decoder on bad input without
/// a fuzzer. Coverage-guided campaigns run under afl-fuzz (scripts/fuzz.sh).
///
/// "--write-seeds DIR" writes the built seeds to DIR instead, for a campaign.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
  std::vector<std::vector<std::uint8_t>> seeds;
  if (pvr_fuzz_seeds != nullptr) pvr_fuzz_seeds(seeds);
  if (argc > 2 && std::string_view(argv[1]) == "--write-seeds") {
    std::filesystem::create_directories(argv[2]);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      std::ofstream out(std::filesystem::path(argv[2]) / ("seed-" + std::to_string(i)), std::ios::binary);
      out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
  }

  std::mt19937 random(12345);
  std::size_t runs = 1;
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
  // The folders' files, in name order so that a failure repeats alike.
  std::size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::filesystem::is_directory(argv[i])) continue;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      // Named first, so that the last name shown is the one that failed.
      std::printf("%s\n", path.c_str());
      std::fflush(stdout);
      std::ifstream in(path, std::ios::binary);
      run(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      ++files;
      ++runs;
    }
  }
  std::printf("%zu seeds, %zu files, %zu inputs run\n", seeds.size(), files, runs);
  return 0;
}
