// The dry run behind the front door's --check, in two sibling sources of
// which a build takes one: the dry run itself (check_option.cpp), and its
// absence from the DOS edition (check_option_absent.cpp), whose code
// segment does not hold it; the host programs check the same folder.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace nodebell {

// The last lines of --help: empty where --check is there, else a note that
// it is not and where to find it.
extern const std::string_view kCheckOptionNote;

// The dry run of the run whose command-line text is `text`: writes its
// report and returns the exit status of --check.
int CheckCommandLine(Host& host, const std::string& text);

}  // namespace nodebell
