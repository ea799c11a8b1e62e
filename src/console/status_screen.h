// The status screen and every message written into it.
//
// Each operation sets its own position and colour and writes by the output
// rules of the console model; nothing is cleared before a message writes, so
// each text overwrites exactly the cells it covers.
#pragma once

#include <string_view>

#include "host/host.h"
#include "text.h"

namespace nodebell {

class Screen;

// The build sets the version (the project's in CMakeLists.txt).
inline constexpr std::string_view kVersionText = NODEBELL_VERSION;

// HH:MM:SS with the seconds rounded by the hundredths; the hour is not
// wrapped, so the last half second of a day reads 24:00:00.
Text TimeText(const ClockReading& reading);

// Clears the screen and paints the frame, the version line, the date line,
// the banner and the time line, reading the clock once for the date and once
// for the time. Leaves colour 11 on 0 in force.
void PaintStatusScreen(Screen& screen, Clock& clock);

void ShowUsageBlock(Screen& screen);
void ShowReadingLine(Screen& screen, std::string_view configPath);
void ShowQuietHoursLine(Screen& screen);
void ShowFoundLine(Screen& screen, std::string_view callerName);
void ShowNotFoundLine(Screen& screen, std::string_view callerName);
void ShowBellOnLine(Screen& screen);
void ShowBellOffLine(Screen& screen);
void ShowSwitchLine(Screen& screen, std::string_view word, std::string_view nodePath);
void SetStopPosition(Screen& screen);

}  // namespace nodebell
