/*
 * Answers a --check request with one line on standard error and the usage-error status, without
 * using the host's clock or files, and supplies the closing note of --help.
 */
#include "run/check_option.h"
#include "run/exit_status.h"

namespace nodebell {

const std::string_view kCheckOptionNote =
    "\n"
    "This DOS edition has no --check: run the Linux or Windows program's\n"
    "nodebell --check on the same folder.\n";

int CheckCommandLine(Host& host, const std::string&) {
  host.process.WriteStandardError(
      "nodebell: --check is not in the DOS edition: run the Linux or Windows program's "
      "nodebell --check on the same folder\n");
  return kUsageErrorStatus;
}

}  // namespace nodebell
