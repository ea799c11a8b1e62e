// Micro-benchmarks of the hot paths of a run: reading a caller list line by
// line, matching it, converting window texts to numbers, and painting and
// presenting the status screen.
//
// The caller list is generated in memory (64 MiB of CR LF lines, the caller
// on the last one) and read through an in-memory file, so the figures show
// the reader and the matcher without the operating system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/presenter.h"
#include "console/screen.h"
#include "console/status_screen.h"
#include "host/host.h"
#include "node/caller_list.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

constexpr std::size_t kListBytes = 64 * 1024 * 1024;

// One name a line, CR LF: first name, surname and a number, about 20 bytes;
// the caller, in other letter case and with blanks round it, last.
const std::vector<std::uint8_t>& CallerList() {
  static const std::vector<std::uint8_t> list = [] {
    static const char* const kFirst[] = {"Mary",    "James",   "Linda",   "Robert", "Patricia",
                                         "Michael", "Barbara", "William", "Susan",  "David"};
    static const char* const kSurname[] = {"Smith",  "Johnson", "Williams", "Brown",    "Jones",
                                           "Garcia", "Miller",  "Davis",    "Rodriguez"};
    std::string text;
    text.reserve(kListBytes + 64);
    const std::string last = "  JOHN q public \r\n";
    for (std::size_t i = 1; text.size() + 40 + last.size() < kListBytes; ++i) {
      text += kFirst[i % 10];
      text += ' ';
      text += kSurname[(i / 10) % 9];
      text += ' ';
      text += std::to_string(i);
      text += "\r\n";
    }
    text += last;
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }();
  return list;
}

// A read-only file over bytes held elsewhere.
class MemoryFile : public HostFile {
 public:
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  IoResult Read(std::span<std::uint8_t> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return {count, FileError::kNone};
  }
  IoResult ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return {}; }
  IoResult WriteAt(std::uint64_t, std::span<const std::uint8_t>) override {
    return {0, FileError::kAccessDenied};
  }
  FileError Close() override { return FileError::kNone; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

class MemoryFiles : public FileSystem {
 public:
  void Add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    files_.insert_or_assign(name, &bytes);
  }
  OpenResult Open(std::string_view name, FileAccess) override {
    OpenResult result;
    const auto found = files_.find(std::string(name));
    if (found == files_.end()) {
      result.error = FileError::kFileNotFound;
    } else {
      result.file = std::make_unique<MemoryFile>(*found->second);
    }
    return result;
  }
  FileError Create(std::string_view) override { return FileError::kAccessDenied; }
  PathProbe Probe(std::string_view name) override { return PathProbe{std::string(name)}; }

 private:
  std::map<std::string, const std::vector<std::uint8_t>*> files_;
};

class FixedClock : public Clock {
 public:
  ClockReading Read() override { return {1994, 3, 7, 14, 5, 9, 0}; }
};

// Every line of the list through ReadTextLineInto and the end-of-file test,
// as the drop file and the configuration file are read.
void BM_ReadTextLine(benchmark::State& state) {
  MemoryFiles files;
  files.Add("ringlist.txt", CallerList());
  std::int64_t lines = 0;
  for (auto _ : state) {
    FileChannels channels(files);
    OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
    Text line;
    do {
      ReadTextLineInto(channels, kCallerListChannel, line);
      benchmark::DoNotOptimize(line.data());
      ++lines;
    } while (!AtEndOfFile(channels, kCallerListChannel));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CallerList().size()));
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadTextLine)->Unit(benchmark::kMillisecond);

// The same lines as views into the block, as the caller list is read.
void BM_ReadTextLineView(benchmark::State& state) {
  MemoryFiles files;
  files.Add("ringlist.txt", CallerList());
  std::int64_t lines = 0;
  for (auto _ : state) {
    FileChannels channels(files);
    OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
    Text spill;
    do {
      benchmark::DoNotOptimize(ReadTextLineView(channels, kCallerListChannel, spill).data());
      ++lines;
    } while (!AtEndOfFile(channels, kCallerListChannel));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CallerList().size()));
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadTextLineView)->Unit(benchmark::kMillisecond);

// The whole scan of list mode: the caller is found on the last line.
void BM_MatchCallerList(benchmark::State& state) {
  MemoryFiles files;
  files.Add("ringlist.txt", CallerList());
  const CallerNames names{"John Q Public", "JQP"};
  for (auto _ : state) {
    FileChannels channels(files);
    OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
    if (MatchCallerList(channels, names) != 1) state.SkipWithError("the caller was not found");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CallerList().size()));
}
BENCHMARK(BM_MatchCallerList)->Unit(benchmark::kMillisecond);

// The texts that quiet-hours windows and integer items hand over.
void BM_TextToNumber(benchmark::State& state) {
  static const std::string_view kTexts[] = {
      "2200", "0700", "0800", "2359", "0000", "1400",   " 900", "1 2",   "08:0", "2E2",
      "-100", "12.5", "",     "800-", "8-17", "&HFFFF", "&O17", "1.5D3", "45",   "100"};
  double sum = 0;
  for (auto _ : state) {
    for (const std::string_view text : kTexts) sum += TextToNumber(text);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(kTexts)));
}
BENCHMARK(BM_TextToNumber);

// The status screen painted afresh and presented as one terminal frame.
void BM_PaintStatusScreen(benchmark::State& state) {
  FixedClock clock;
  std::size_t bytes = 0;
  for (auto _ : state) {
    Screen screen;
    PaintStatusScreen(screen, clock);
    const std::string frame = PresentScreen(screen, screen.TakeBells(), true);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PaintStatusScreen);

// The final screen as plain text, as it goes to standard output with no
// terminal.
void BM_PlainTextScreen(benchmark::State& state) {
  FixedClock clock;
  Screen screen;
  PaintStatusScreen(screen, clock);
  for (auto _ : state) benchmark::DoNotOptimize(PlainTextScreen(screen).data());
}
BENCHMARK(BM_PlainTextScreen);

}  // namespace
}  // namespace nodebell

BENCHMARK_MAIN();
