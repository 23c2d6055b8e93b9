#include "json/record.h"
#include "vault_files/files.h"
#include "vault_files/held_slot.h"
#include "vault_files/paths.h"

namespace tsl::json {

// A path is written as its text; read back as the path of that text.
template <>
struct Codec<std::filesystem::path> {
  template <class Source>
  static bool read(Source& source, std::filesystem::path& out) {
    std::string text;
    if (!source.read(text)) return false;
    out = text;
    return true;
  }
  static void write(Writer& out, const std::filesystem::path& value) { out.string(vault_files::path_text(value)); }
};

}  // namespace tsl::json

namespace tsl {

const json::Record& json_record(const SupersededOriginal*) {
  static const json::Record record("struct SupersededOriginal", json::required("path", &SupersededOriginal::path),
                                   json::required("was_encrypted", &SupersededOriginal::was_encrypted));
  return record;
}

}  // namespace tsl

namespace tsl::vault_files {

Result<std::optional<SupersededOriginal>> superseded_original_info(AppState& state) {
  auto superseded = lock_superseded_original(state);
  if (!superseded) return superseded.failure();
  return **superseded;
}

Result<void> remove_superseded_original(AppState& state) {
  auto serialized = serialize_file_commands();
  std::optional<SupersededOriginal> recorded;
  {
    auto superseded = lock_superseded_original(state);
    if (!superseded) return superseded.failure();
    recorded = std::exchange(**superseded, std::nullopt);
  }
  if (!recorded) return {};
  {
    auto db_path = lock_named(state.db_path);
    if (!db_path) return db_path.failure();
    // A hard link or another spelling of the current file counts as the current file.
    if (same_path(recorded->path, **db_path) || same_file(recorded->path, **db_path)) {
      return fail("That file is the open vault now, so it was not removed");
    }
  }
  return shred_and_remove(recorded->path);
}

}  // namespace tsl::vault_files
