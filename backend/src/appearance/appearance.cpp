/*
 * Saves and loads the appearance settings as a JSON document at a path the user picks. Both
 * directions ask the picker first and stop with its failure or the cancelled marker. The content
 * itself is not parsed here: import checks only its size and that it is UTF-8.
 */
#include "appearance/appearance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/failure_markers.h"
#include "base/fd.h"
#include "base/unicode.h"

namespace tsl::appearance {

namespace {

const FileFilter& appearance_filter() {
  static const FileFilter filter{"Appearance", {"json"}};
  return filter;
}

// Folds three outcomes into two: a picker failure passes through, an empty choice becomes the
// cancelled marker, and only a real path lets the caller go on.
Result<std::filesystem::path> chosen(Result<std::optional<std::filesystem::path>> choice) {
  if (!choice) return choice.failure();
  if (!*choice) return fail(std::string(kCancelledMarker));
  return std::move(**choice);
}

Result<std::string> read_text(const std::filesystem::path& path) {
  std::error_code error;
  std::optional<std::string> bytes = read_whole_file(path, error);
  if (!bytes) return fail(error.message());
  if (!is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return std::move(*bytes);
}

}  // namespace

Result<void> export_appearance_settings(const SaveFilePicker& pick, std::string_view content) {
  auto path = chosen(pick(appearance_filter(), "appearance.json"));
  // The answer here is an error, so a true value means the write failed, the reverse of the Result
  // checks around it.
  if (!path) return path.failure();
  // An ordinary document of the user's, so it gets the usual permissions, not a private file's.
  if (auto wrote = write_document_file(*path, bytes_of(content)); wrote) return fail(wrote.message());
  return {};
}

Result<std::string> import_appearance_settings(const OpenFilePicker& pick) {
  auto path = chosen(pick(appearance_filter()));
  if (!path) return path.failure();
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0) return fail(errno_text(errno));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Checked before reading, so an oversized file is refused without being loaded; one of exactly
  // the limit passes. The sizes in the message round down to whole KiB.
  if (size > kMaxImportBytes) {
    return fail("Appearance file is too large ({} KiB); the limit is {} KiB", size / 1024, kMaxImportBytes / 1024);
  }
  return read_text(*path);
}

}  // namespace tsl::appearance
