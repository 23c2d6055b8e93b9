// Installing, removing and switching dictionaries.
#include <algorithm>
#include <cstdint>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "base/unicode.h"
#include "spelling/encoding.h"
#include "spelling/files.h"
#include "spelling/slot.h"
#include "spelling/spelling.h"
#include "spelling/store.h"
#include "state/app_state.h"

namespace tsl::spelling {
namespace {

namespace fs = std::filesystem;

// Hunspell parses what the user picks, so nothing larger than any real dictionary is read.
constexpr std::uint64_t kMaxSourceBytes = 64ull << 20;

// Decodes whole scalars, not bytes, so that a letter of several bytes is judged as one. "de_DE"
// and "de.v2" pass; a space or a slash fails.
bool is_valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t pos = 0; pos < name.size();) {
    const char32_t c = next_scalar(name, pos);
    if (!(is_alphabetic(c) || is_numeric(c) || c == U'-' || c == U'_' || c == U'.')) return false;
  }
  return true;
}

// Lists the folder on every call and ignores state.dictionaries, so a pair that is switched off or
// failed to load still counts as installed.
bool is_installed(const fs::path& folder, std::string_view name) {
  const std::vector<std::string> names = list_dictionaries(folder);
  return std::ranges::find(names, name) != names.end();
}

// Runs before the file is read, so an oversized one is refused without being taken into memory.
// Shifting by 20 gives MiB rounded down: 70,000,000 bytes exceed the limit of 67,108,864 and are
// reported as 66 MiB.
Result<void> check_source(const fs::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    return fail("{} is missing: a dictionary is a .aff and a .dic with the same name, side by side", path.string());
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > kMaxSourceBytes) {
    return fail("{} is too large ({} MiB); the limit is {} MiB", path.string(), size >> 20, kMaxSourceBytes >> 20);
  }
  return {};
}

Result<std::string> read_source(const fs::path& path) {
  std::error_code error;
  std::optional<std::string> bytes = read_whole_file(path, error);
  if (!bytes) return fail(error.message());
  return std::move(*bytes);
}

// Proves that Hunspell can read the converted pair before anything is installed.
Result<void> try_load(std::string_view name, const std::string& aff_text, const std::string& dic_text) {
  // Declared before the checker so that it outlives it; its destructor removes both trial files on
  // each later return.
  Result<ScratchFolder> scratch = ScratchFolder::create();
  if (!scratch) return scratch.failure();
  const fs::path aff = scratch->path() / "check.aff";
  const fs::path dic = scratch->path() / "check.dic";
  if (Result<void> written = write_whole_file(aff, aff_text); !written) return written;
  if (Result<void> written = write_whole_file(dic, dic_text); !written) return written;
  if (Result<Checker> checker = Checker::load(aff, dic, dic_text); !checker) {
    return fail("The spell checker cannot read {}: {}", name, checker.error());
  }
  return {};
}

// Saves, rebuilds the list and answers the status: the end of every change.
Result<SpellingStatus> save_and_reload(SpellingState& state) {
  // A failed save ends here, before the loaded dictionaries are rebuilt.
  if (Result<void> saved = save_spelling(state); !saved) return saved.failure();
  load_dictionaries(state);
  return spelling_status(state);
}

// Needs the lock held. Checks, conversion and the trial load all finish before the first write
// into the dictionaries folder, so a pair refused on the way leaves nothing there. Either half may
// be picked: "de_DE.dic" gives the name "de_DE" and both source paths.
Result<SpellingStatus> install(SpellingState& state, const fs::path& picked) {
  const std::string extension = to_lower(lossy_utf8(picked.extension().native()));
  if (extension != ".aff" && extension != ".dic") return fail("Pick a Hunspell dictionary: its .dic or .aff file");
  const std::string name = lossy_utf8(picked.stem().native());
  if (!is_valid_name(name)) return fail("\"{}\" can't be a dictionary's name: use letters, digits, - _ or .", name);
  if (is_installed(state.folder, name)) return fail("{} is installed already: remove it first to replace it", name);

  // Only the last extension is swapped, so a dotted name survives: "de.v2.dic" leads to
  // "de.v2.aff".
  const fs::path aff_source = fs::path(picked).replace_extension("aff");
  const fs::path dic_source = fs::path(picked).replace_extension("dic");
  if (Result<void> checked = check_source(aff_source); !checked) return checked.failure();
  if (Result<void> checked = check_source(dic_source); !checked) return checked.failure();

  Result<std::string> aff_bytes = read_source(aff_source);
  if (!aff_bytes) return aff_bytes.failure();
  // The .aff declares the character set for both files, so it has to be read before the .dic can
  // be converted.
  const std::string encoding = aff_declared_encoding(*aff_bytes);
  Result<std::string> aff_text = convert_dic_encoding(*aff_bytes, encoding, aff_source);
  if (!aff_text) return aff_text.failure();
  Result<std::string> dic_bytes = read_source(dic_source);
  if (!dic_bytes) return dic_bytes.failure();
  Result<std::string> dic_text = convert_dic_encoding(*dic_bytes, encoding, dic_source);
  if (!dic_text) return dic_text.failure();
  // The text is UTF-8 by now; under its old SET line Hunspell would still take it for the former
  // character set.
  const std::string aff_copy = rewrite_aff_set_utf8(*aff_text);

  if (Result<void> loads = try_load(name, aff_copy, *dic_text); !loads) return loads.failure();

  // The .dic goes first: without its .aff a copy is no installed dictionary yet.
  const fs::path dictionaries = dictionaries_folder(state.folder);
  if (Result<void> written = write_whole_file(dictionaries / (name + ".dic"), *dic_text); !written) {
    return written.failure();
  }
  if (Result<void> written = write_whole_file(dictionaries / (name + ".aff"), aff_copy); !written) {
    return written.failure();
  }
  // A stale entry from an earlier pair of that name would switch the new one off.
  state.inactive.erase(name);
  return save_and_reload(state);
}

}  // namespace

// The picker has three outcomes: a failure, no path when the dialog was closed, or the picked
// path. Whether the name is taken is checked in install, under the lock, because the folder may
// change while the dialog is open.
Result<SpellingStatus> spell_add_dictionary(AppState& app, const DictionaryPicker& pick) {
  static const FileFilter kFilter{"Hunspell dictionary", {"dic", "aff"}};
  // The dialog is waited on without the lock, so other spelling commands run meanwhile.
  Result<std::optional<fs::path>> picked = pick(kFilter);
  if (!picked) return picked.failure();
  if (!*picked) return fail(std::string(kCancelled));
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  return install(loaded_state(**slot), **picked);
}

// The name must equal one from the folder listing before it becomes part of a path, so "../x" ends
// in the error and reaches no unlink.
Result<SpellingStatus> spell_remove_dictionary(AppState& app, std::string_view name) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  SpellingState& state = loaded_state(**slot);
  if (!is_installed(state.folder, name)) return fail("No dictionary named {}", name);
  const fs::path dictionaries = dictionaries_folder(state.folder);
  // The .aff goes first, the reverse of install: the listing goes by .aff files, so the name stops
  // being installed once that one is gone.
  for (const char* extension : {".aff", ".dic"}) {
    if (::unlink((dictionaries / (std::string(name) + extension)).c_str()) != 0) {
      return fail(std::error_code(errno, std::generic_category()).message());
    }
  }
  state.inactive.erase(std::string(name));
  return save_and_reload(state);
}

Result<SpellingStatus> spell_set_dictionary_active(AppState& app, std::string_view name, bool active) {
  Result<LockGuard<SpellingSlot>> slot = lock_loaded(app);
  if (!slot) return slot.failure();
  SpellingState& state = loaded_state(**slot);
  if (!is_installed(state.folder, name)) return fail("No dictionary named {}", name);
  // erase returns 1 only if the name was switched off, and second is true only if it was not.
  // Activating a name that is not in the set erases 0 entries, so nothing is saved or loaded
  // again.
  const bool changed = active ? state.inactive.erase(std::string(name)) == 1
                              : state.inactive.emplace(name).second;
  if (!changed) return spelling_status(state);
  return save_and_reload(state);
}

}  // namespace tsl::spelling
