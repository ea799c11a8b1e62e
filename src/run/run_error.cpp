/*
 * Throws a RunError carrying its number and a compact address, file-name hash and line, of the
 * raising place.
 */
#include "run_error.h"

#include <string_view>

namespace nodebell {

CodeAddress CodeAddress::Of(const SourceLocation& where) {
  std::string_view file = where.file_name();
  // Dropping the directories keeps the hash independent of where the sources lie.
  if (const std::size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a over the base name
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The line keeps its low 16 bits: 65537 becomes 1.
  return CodeAddress{static_cast<std::uint16_t>(hash ^ (hash >> 16)),
                     static_cast<std::uint16_t>(where.line())};
}

void RaiseError(int number, SourceLocation where) {
  throw RunError(number, CodeAddress::Of(where));
}

}  // namespace nodebell
