// The processor levels of the bulk reading (src/textfile/scan_level.h), side
// by side on one caller list.
//
// Each round scans the list as list mode does (MatchCallerList, the list
// read through the POSIX host in blocks of the default size) once at each
// level this processor runs, in a new random order each round, so that every
// level is timed beside the others in the same state of the machine. Prints,
// for each level, the median, min and max time of a scan in milliseconds,
// and the median, min and max of its ratio within each round to the
// reference level (SSE2 by default: the widest level without a block scan).
//
// Usage: nodebell_scan_levels [-n ROUNDS] [-r LEVEL] DIRECTORY
// where DIRECTORY holds ringlist.txt with John Q Public (or JQP) on it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/posix_host.h"
#include "node/caller_list.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/scan_level.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

struct Spread {
  double median, min, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

// One scan of the list at `level`, in milliseconds.
double ScanOnce(FileSystem& files, const ScanLevel& level) {
  const CallerNames names{"John Q Public", "JQP"};
  const auto start = std::chrono::steady_clock::now();
  FileChannels channels(files, kDefaultBlockSize, level);
  OpenTextFile(channels, kCallerListName, kCallerListChannel);
  const std::int16_t found = MatchCallerList(channels, names);
  channels.CloseAllFiles();
  const auto end = std::chrono::steady_clock::now();
  if (found != 1) {
    std::fprintf(stderr, "the caller is not on the list at %.*s\n",
                 static_cast<int>(level.name.size()), level.name.data());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

constexpr char kUsage[] = "usage: nodebell_scan_levels [-n ROUNDS] [-r LEVEL] DIRECTORY\n";

int Main(int argc, char** argv) {
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  int rounds = 30;
  std::string reference = "SSE2";
  int option;
  // A wrong option ends the loop at once: getopt called again past the
  // arguments went on for ever.
  while ((option = getopt(argc, argv, "n:r:")) != -1) {
    switch (option) {
      case 'n': rounds = std::atoi(optarg); break;
      case 'r': reference = optarg; break;
      default: std::fputs(kUsage, stderr); return 2;
    }
  }
  if (optind + 1 != argc || rounds < 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (chdir(argv[optind]) != 0) {
    std::perror(argv[optind]);
    return 2;
  }
  std::vector<const ScanLevel*> levels;
  for (const ScanLevel& level : ScanLevels()) {
    if (level.runsHere()) levels.push_back(&level);
  }
  const auto named = std::find_if(levels.begin(), levels.end(),
                                  [&](const ScanLevel* level) { return level->name == reference; });
  const ScanLevel* const base = named == levels.end() ? levels.front() : *named;

  PosixFileSystem files;
  std::map<const ScanLevel*, std::vector<double>> times;
  std::map<const ScanLevel*, std::vector<double>> ratios;
  std::mt19937 random(1224);
  try {
    for (const ScanLevel* level : levels) ScanOnce(files, *level);  // the list into the cache
    for (int round = 0; round < rounds; ++round) {
      std::shuffle(levels.begin(), levels.end(), random);
      std::map<const ScanLevel*, double> took;
      for (const ScanLevel* level : levels) took[level] = ScanOnce(files, *level);
      for (const ScanLevel* level : levels) {
        times[level].push_back(took[level]);
        ratios[level].push_back(took[level] / took[base]);
      }
    }
  } catch (const RunError& error) {
    std::fprintf(stderr, "run-time error %d reading the list\n", error.number());
    return 1;
  }

  std::printf("%-10s %10s %10s %10s   %-8s %8s %8s %8s\n", "level", "median", "min", "max",
              "ratio to", "median", "min", "max");
  for (const ScanLevel& level : ScanLevels()) {
    if (!times.count(&level)) {
      std::printf("%-10.*s not on this processor\n", static_cast<int>(level.name.size()),
                  level.name.data());
      continue;
    }
    const Spread time = SpreadOf(times[&level]);
    const Spread ratio = SpreadOf(ratios[&level]);
    std::printf("%-10.*s %10.3f %10.3f %10.3f   %-8.*s %8.2f %8.2f %8.2f\n",
                static_cast<int>(level.name.size()), level.name.data(), time.median, time.min,
                time.max, static_cast<int>(base->name.size()), base->name.data(), ratio.median,
                ratio.min, ratio.max);
  }
  return 0;
}

}  // namespace
}  // namespace nodebell

int main(int argc, char** argv) { return nodebell::Main(argc, argv); }
