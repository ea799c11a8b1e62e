// The after-write mode: the run that the systemd service makes each time the
// BBS has written the node's drop file (`nodebell --after-write CFG`).
//
// The path unit starts the service when the drop file is closed after a
// write, but also when it is created empty, deleted at logoff, opened by a
// door and closed unchanged, touched, or moved into place. This mode sorts
// these out, so that each completed write of the drop file is followed by
// exactly one run of list mode on the whole file:
//
//   1. It waits until the file has settled: unchanged over half a second.
//      A file that is still changing after ten seconds is not read; that is
//      one line on standard output, status 0, and the next write starts
//      the service again.
//   2. A file that is then missing or empty is no caller: one line, status 0.
//   3. A file that has not changed since the run that last read it (the
//      record says so) is no new caller: one line, status 0, so that a bell
//      the sysop switched by hand meanwhile stays.
//   4. Otherwise list mode runs on CFG, exactly as `nodebell CFG`. Should
//      the drop file change while the run goes on (the path unit does not
//      watch then), it settles again and runs again: the bell follows the
//      last write. The record is kept of the file as the last run read it.
//
// The status is the last run's. Started without a trigger, the mode runs
// list mode once. The DOS edition takes the sibling
// after_write_absent.cpp: it has no service to run it.
#pragma once

#include <string>

#include "host/host.h"

namespace nodebell {

// How long the drop file must stay unchanged before it is read, and how
// long the mode waits for that at most.
inline constexpr int kSettleMilliseconds = 500;
inline constexpr int kSettleBoundMilliseconds = 10000;

// The record of a drop file as a run read it: its name and stamp.
std::string RecordOf(std::string_view path, const FileStamp& stamp);

// Carries out the mode for the configuration file `config` and returns the
// exit status.
int AfterWrite(Host& host, ServiceHost& service, const std::string& config);

}  // namespace nodebell
