#pragma once
// Dictionaries come in the character set their .aff file declares; installed copies are always
// UTF-8, so a pair is converted once when it is added.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl::spelling {

// The name on the first "SET " line, in capitals; "UTF-8" when no line declares one.
std::string aff_declared_encoding(std::string_view aff_bytes);
// One file of a pair as UTF-8 text with LF line ends, or why it cannot be taken.
Result<std::string> convert_dic_encoding(std::string_view bytes, std::string_view encoding,
                                         const std::filesystem::path& path);
// The converted .aff text with its first SET line (or a new first line) reading "SET UTF-8".
std::string rewrite_aff_set_utf8(std::string_view text);

}  // namespace tsl::spelling
