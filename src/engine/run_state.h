// Run state: the values that live for the length of one run.
//
// Every integer is a signed 16-bit value. `listMode` and `quietBlock` only
// ever hold 0 or 1, and `quietBlock` can become 1 only when `listMode` is 1.
#pragma once

#include <array>
#include <cstdint>

#include "config/configuration.h"
#include "text.h"

namespace nodebell {

inline constexpr int kCommandLineSlots = 15;

// The command-line words: 15 slots numbered from 1 (index 0 is never used)
// and the number of words stored.
struct CommandLine {
  using Words = std::array<Text, kCommandLineSlots + 1>;
  Words words;
  std::int16_t count = 0;
};

// The one action a run with a command line takes once the configuration is
// read. The tests are made in this order, the first that holds deciding.
enum class RunAction { kListMode, kSwitchMode, kQuietHoursStop };

inline RunAction ChooseAction(std::int16_t listMode, std::int16_t quietBlock) {
  if (listMode == 1 && quietBlock != 1) return RunAction::kListMode;
  if (listMode != 1 && quietBlock == 0) return RunAction::kSwitchMode;
  return RunAction::kQuietHoursStop;
}

struct RunState {
  CommandLine commandLine;
  std::int16_t maxWords = 0;
  Text configPath;
  Text switchWord;
  std::int16_t listMode = 0;
  Configuration configuration;
};

}  // namespace nodebell
