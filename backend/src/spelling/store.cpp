/*
 * Builds the spelling state from its folder and writes the settings back. Loading reads the two
 * sets from the settings file first, because they decide which pairs are opened and which words
 * each checker is given. The folder listing is the one source for what is installed; both the
 * loaded list and the status are derived from it. The state carries its folder, so saving and
 * reloading need nothing else.
 */
#include "spelling/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>

#include "base/log.h"
#include "base/unicode.h"
#include "json/writer.h"
#include "spelling/files.h"
#include "spelling/records.h"

namespace tsl::spelling {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSettingsFile = "spelling.json";

// Follows symbolic links; an error while looking counts as no.
bool is_regular_dic(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// One member of the pretty form: a non-empty array puts each string on its own line.
void append_member(std::string_view key, const std::set<std::string>& values, std::string& out) {
  out += "  ";
  json::append_string(key, out);
  out += ": ";
  if (values.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  bool first = true;
  for (const std::string& value : values) {
    if (!first) out += ",\n";
    first = false;
    out += "    ";
    json::append_string(value, out);
  }
  out += "\n  ]";
}

// The sets are sorted, so equal states give the same text. The two keys must match the names in
// the record of Stored, or the saved lists would not be read back.
std::string settings_text(const SpellingState& state) {
  std::string out = "{\n";
  append_member("inactive", state.inactive, out);
  out += ",\n";
  append_member("personal", state.personal, out);
  out += "\n}";
  return out;
}

Result<std::string> read_utf8_text(const fs::path& path) {
  std::error_code error;
  std::optional<std::string> bytes = read_whole_file(path, error);
  if (!bytes) return fail(error.message());
  if (!is_valid_utf8(*bytes)) return fail("{} is not UTF-8 text", path.string());
  return std::move(*bytes);
}

// Hunspell opens the files by path itself. The .aff text is read here only to check that it is
// UTF-8; the .dic text also serves the word count check in Checker::load.
Result<Checker> load_pair(const fs::path& dictionaries, const std::string& name) {
  const fs::path aff = dictionaries / (name + ".aff");
  const fs::path dic = dictionaries / (name + ".dic");
  Result<std::string> aff_text = read_utf8_text(aff);
  if (!aff_text) return aff_text.failure();
  Result<std::string> dic_text = read_utf8_text(dic);
  if (!dic_text) return dic_text.failure();
  return Checker::load(aff, dic, *dic_text);
}

}  // namespace

fs::path dictionaries_folder(const fs::path& folder) { return folder / "dictionaries"; }

std::vector<std::string> list_dictionaries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(dictionaries_folder(folder), error);
  if (error) return names;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const fs::path& path = entries->path();
    // The comparison is exact, so a name ending in ".AFF" is passed over.
    if (path.extension() != ".aff") continue;
    if (!is_regular_dic(fs::path(path).replace_extension("dic"))) continue;
    names.push_back(lossy_utf8(path.stem().native()));
  }
  // A directory is listed in no particular order; sorting here fixes the order in which
  // dictionaries are loaded and reported.
  std::ranges::sort(names);
  return names;
}

Result<SpellingState> load_spelling(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(dictionaries_folder(folder), error);
  if (error) return fail("Could not create {}: {}", folder.string(), error.message());

  SpellingState state;
  state.folder = folder;
  std::optional<std::string> bytes = read_whole_file(folder / kSettingsFile, error);
  if (bytes) {
    Result<Stored> stored =
        spelling_settings_from_json(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!stored) return fail("spelling.json is corrupt: {}", stored.error());
    state.inactive = std::move(stored->inactive);
    state.personal = std::move(stored->personal);
  } else if (error != std::errc::no_such_file_or_directory) {
    return fail(error.message());
  }
  load_dictionaries(state);
  return state;
}

void load_dictionaries(SpellingState& state) {
  state.dictionaries.clear();
  const fs::path dictionaries = dictionaries_folder(state.folder);
  for (std::string& name : list_dictionaries(state.folder)) {
    // Tested before load_pair, so a switched-off dictionary costs no reading or parsing.
    if (state.inactive.contains(name)) continue;
    Result<Checker> checker = load_pair(dictionaries, name);
    if (!checker) {
      log::warn(kLogTarget, "spelling: {} left out: {}", name, checker.error());
      continue;
    }
    // A word this checker refuses stays out of this checker only.
    for (const std::string& word : state.personal) (void)checker->add(word);
    state.dictionaries.push_back({std::move(name), std::move(*checker)});
  }
}

Result<void> save_spelling(const SpellingState& state) {
  return replace_file(state.folder / kSettingsFile, settings_text(state));
}

// Goes by the folder, not by state.dictionaries, so a pair that failed to load is still listed,
// and as active unless it was switched off.
SpellingStatus spelling_status(const SpellingState& state) {
  SpellingStatus status;
  for (std::string& name : list_dictionaries(state.folder)) {
    const bool active = !state.inactive.contains(name);
    status.dictionaries.push_back({std::move(name), active});
  }
  status.personal.assign(state.personal.begin(), state.personal.end());
  return status;
}

}  // namespace tsl::spelling
