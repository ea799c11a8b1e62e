// The command line: its text, and the splitter that cuts it into words.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/run_state.h"
#include "text.h"

namespace nodebell {

// The command-line text from the text after the program name: leading spaces
// skipped (a tab is not), cut before the first CR or NUL, a-z folded to upper
// case; trailing spaces stay.
Text CommandText(std::string_view raw);

// Appends the words of `commandText`, separated by spaces and tabs, to the
// slots of `words` from slot 1 on, and sets `count` to the number stored. At
// most `maxWords` (0 to 15) are stored: the first byte of word maxWords + 1
// ends the split. A word is never empty and never holds a separator.
void SplitCommandLine(std::string_view commandText, std::int16_t& count, CommandLine::Words& words,
                      const std::int16_t& maxWords);

// The run's reading of the argument text: false when the command text is
// empty (the usage text); otherwise true, with at most 10 words split into
// `state` and the configuration name, the switch word and the list-mode flag
// taken from them. The dry run prepares its command line with this too.
bool PrepareCommandLine(std::string_view argumentText, RunState& state);

}  // namespace nodebell
