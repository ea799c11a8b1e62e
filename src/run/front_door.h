// The front door: the options a Linux or Windows user expects, looked at
// before the run, on the arguments exactly as given (not upper-cased).
//
//   -h, --help        the usage text on standard output; status 0
//   -V, --version     "nodebell VERSION" on standard output; status 0
//   --check [CFG [WORD]]
//                     the dry run of `nodebell CFG [WORD]`: its report on
//                     standard output; status 0 clean, 1 a warning or an error
//   --after-write CFG the systemd service's list mode (run/after_write.h)
//   --anything else   a usage error: one line on standard error; status 2
//
// A word beginning with "--", or exactly -h or -V, is an option wherever it
// stands: the first of them means what it means as the first argument
// (`nodebell node1.cfg --check` is `nodebell --check node1.cfg`), and one
// that is none of the above anywhere makes the command line a usage error,
// with nothing read or written. Such a word is never ignored and never a
// switch word. These forms paint no screen. Every other command line, a
// first word such as node1.cfg, -x or none at all, a switch word such as
// -on, is the run, exactly as before.
#pragma once

#include <string_view>

#include "check/dry_run.h"
#include "host/host.h"

namespace nodebell {

// The text of --help.
std::string_view HelpText();

// The exit status of --check: kCheckFindings when the run would end with an
// error or a warning was given, else kCheckClean.
int CheckStatus(const CheckResult& result);

// Chooses the form of the command line and carries it out; returns the exit
// status. `service` is the host's service part, where it has one.
int EnterNodebell(Host& host, ServiceHost* service = nullptr);

}  // namespace nodebell
