// Channel numbers: the handles by which files are known while they are open.
//
// Text files and the node file share one table of open channels; a channel is
// in use while any file is open on it. The program uses channel 1 (the
// configuration file, then the drop file, then the node file) and channel 4
// (the caller list).
#pragma once

#include <cstdint>

namespace nodebell {

using ChannelNumber = std::int16_t;

inline constexpr ChannelNumber kFirstChannel = 1;
inline constexpr ChannelNumber kLastChannel = 255;

inline constexpr ChannelNumber kMainChannel = 1;
inline constexpr ChannelNumber kCallerListChannel = 4;

}  // namespace nodebell
