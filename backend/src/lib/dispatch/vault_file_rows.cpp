// The current vault file, copies of it, the daily-backup switch and the feature switches. The
// bodies take the locks they need themselves.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/settings.h"
#include "lib/dispatch/table.h"
#include "lib/shared/unicode.h"
#include "vault/files/files.h"
#include "vault/files/verify.h"

namespace tsl::dispatch {

namespace {

namespace fs = std::filesystem;

// Treat the result as a view into the passphrase, not a copy: the argument must outlive the call
// that uses it. In the rows it is the handler's own by-value parameter, which lives until the
// handler returns. An absent passphrase stays absent and does not become an empty text.
vault::OptionalText view_of(const std::optional<SecureString>& passphrase) {
  if (!passphrase) return std::nullopt;
  return passphrase->view();
}

// The same rule for plain texts such as the tier or a suggested name: absent stays absent, and a
// text that is present stays present even when it is empty.
vault::OptionalText view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return *text;
}

// The path owns its characters, unlike the views above, so the result does not depend on the
// argument's lifetime.
std::optional<fs::path> path_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return fs::path(*text);
}

}  // namespace

// Each row pairs a command name with a handler and the descriptors of its arguments. The
// descriptors stand in the order of the handler's parameters after the state, and their names need
// not match: "kdfTier" fills `tier`. Adding or moving a parameter means changing both lists
// together.
void add_vault_file_rows(std::vector<Command>& table) {
  using arg::Optional;
  using arg::Required;
  using Text = Required<std::string>;
  using OptionalText = Optional<std::string>;
  using Passphrase = std::optional<SecureString>;

  table.push_back(sync_row(
      "create_new_vault",
      [](AppState& state, std::string name, std::optional<std::string> path, Passphrase passphrase,
         std::optional<std::string> tier) {
        // The name is required and passes on as it is; the three optional values are converted so
        // that an omitted one arrives as none.
        return vault::create_new_vault(state, name, path_of(path), view_of(passphrase), view_of(tier));
      },
      Text{"name"}, OptionalText{"path"}, arg::OptionalSecret{"passphrase"}, OptionalText{"kdfTier"}));
  table.push_back(sync_row("export_vault_bytes", [](AppState& state) { return vault::export_vault_bytes(state); }));
  // Needs nothing from the state; the plain value is wrapped in a Result, the form in which the
  // other rows answer too.
  table.push_back(sync_row("get_app_features",
                           [](AppState&) { return Result<vault::AppFeatures>(vault::app_features()); }));
  table.push_back(sync_row("get_backup_settings", [](AppState& state) { return backup::get_backup_settings(state); }));
  table.push_back(sync_row("get_current_database_path",
                           [](AppState& state) { return vault::get_current_database_path(state); }));
  // A plain value fixed at start-up, so no lock.
  table.push_back(sync_row("get_default_database_path", [](AppState& state) {
    // A native path on Linux is bytes that need not be valid UTF-8, while the answer is text,
    // hence the conversion.
    return Result<std::string>(lossy_utf8(state.default_vault_path.native()));
  }));
  table.push_back(sync_row(
      "import_vault_bytes",
      [](AppState& state, std::string bytes, std::optional<std::string> name) {
        return vault::import_vault_bytes(state, bytes, view_of(name));
      },
      Text{"bytesBase64"}, OptionalText{"suggestedName"}));
  table.push_back(sync_row("init_database", [](AppState& state) { return vault::init_database(state); }));
  // False also while a sync run has the vault out of its slot: nothing open is encrypted.
  table.push_back(sync_row("is_current_database_encrypted", [](AppState& state) -> Result<bool> {
    // The guard lives to the end of the handler, so the slot cannot change hands between the two
    // tests below.
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    // The presence test must come first: an empty slot answers false and has no vault to ask.
    return (*slot)->has_value() && (**slot)->encrypted();
  }));
  table.push_back(sync_row(
      "reencrypt_database",
      [](AppState& state, std::optional<std::string> path, Passphrase passphrase, std::optional<std::string> tier) {
        // Here even the path is optional, so a call without arguments is valid and hands on three
        // nones.
        return vault::reencrypt_database(state, path_of(path), view_of(passphrase), view_of(tier));
      },
      OptionalText{"newPath"}, arg::OptionalSecret{"passphrase"}, OptionalText{"kdfTier"}));
  table.push_back(sync_row("remove_superseded_original",
                           [](AppState& state) { return vault::remove_superseded_original(state); }));
  table.push_back(sync_row(
      "save_database_as", [](AppState& state, std::string path) { return vault::save_database_as(state, path); },
      Text{"newPath"}));
  table.push_back(sync_row(
      "set_daily_backups", [](AppState& state, bool enabled) { return backup::set_daily_backups(state, enabled); },
      Required<bool>{"enabled"}));
  table.push_back(sync_row("superseded_original_info",
                           [](AppState& state) { return vault::superseded_original_info(state); }));
  table.push_back(sync_row(
      "switch_database",
      [](AppState& state, std::string path, Passphrase passphrase) {
        return vault::switch_database(state, path, view_of(passphrase));
      },
      Text{"newPath"}, arg::OptionalSecret{"passphrase"}));
  // Takes the same arguments as switch_database; the rows differ only in the vault function they
  // call.
  table.push_back(sync_row(
      "try_switch_database",
      [](AppState& state, std::string path, Passphrase passphrase) {
        return vault::try_switch_database(state, path, view_of(passphrase));
      },
      Text{"newPath"}, arg::OptionalSecret{"passphrase"}));
  table.push_back(sync_row(
      "vault_exists", [](AppState&, std::string path) { return Result<bool>(vault::vault_exists(path)); },
      Text{"path"}));
  table.push_back(sync_row("verify_vault_now", [](AppState& state) { return vault::verify_vault_now(state); }));
}

}  // namespace tsl::dispatch
