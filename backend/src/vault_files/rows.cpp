// The current vault file, copies of it and the feature switches. The bodies take the locks they
// need themselves.
#include "vault_files/rows.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "vault_files/files.h"
#include "vault_files/paths.h"
#include "vault_files/verify.h"

namespace tsl::vault_files {

namespace {

namespace fs = std::filesystem;

// An absent passphrase stays absent and does not become an empty one: the install stores the two
// differently. The handlers own their arguments, so the string outlives the call that is given the
// view.
OptionalText view_of(const std::optional<SecureString>& passphrase) {
  if (!passphrase) return std::nullopt;
  return passphrase->view();
}

OptionalText view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return *text;
}

// Has three outcomes: a failure for a path that is refused, success holding nothing when no path
// was sent, and success holding the path. Callers test the result first and pass the inner
// optional on.
Result<std::optional<fs::path>> path_of(const std::optional<std::string>& text) {
  if (!text) return std::optional<fs::path>();
  auto path = path_argument(*text);
  if (!path) return path.failure();
  return std::optional<fs::path>(std::move(*path));
}

}  // namespace

// Appends one row per command, each a name, a handler and the specs of its arguments. The specs
// stand in the order of the handler's parameters after the state, so a new parameter needs its
// spec at the same position. Inside this function `OptionalText` is such a spec and hides the type
// of that name which `view_of` returns.
void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::sync_row;
  using dispatch::arg::Optional;
  using dispatch::arg::Required;
  using Text = Required<std::string>;
  using OptionalText = Optional<std::string>;
  using Passphrase = std::optional<SecureString>;

  table.push_back(sync_row(
      "create_new_vault",
      [](AppState& state, std::string name, std::optional<std::string> path, Passphrase passphrase,
         std::optional<std::string> tier) {
        auto target = path_of(path);
        // Wrapped by hand because the lambda declares no return type, and both returns must deduce
        // the same one.
        if (!target) return Result<std::string>(target.failure());
        return create_new_vault(state, name, *target, view_of(passphrase), view_of(tier));
      },
      Text{"name"}, OptionalText{"path"}, dispatch::arg::OptionalSecret{"passphrase"}, OptionalText{"kdfTier"}));
  table.push_back(sync_row("export_vault_bytes", [](AppState& state) { return export_vault_bytes(state); }));
  // Needs neither the state nor a lock; the plain value is wrapped only to give the row a result.
  table.push_back(sync_row("get_app_features", [](AppState&) { return Result<AppFeatures>(app_features()); }));
  table.push_back(
      sync_row("get_current_database_path", [](AppState& state) { return get_current_database_path(state); }));
  // A plain value fixed at start-up, so no lock.
  table.push_back(sync_row("get_default_database_path", [](AppState& state) {
    return Result<std::string>(lossy_utf8(state.default_vault_path.native()));
  }));
  // The bytes go on as the text that arrived, still undecoded, and the suggested name goes on
  // unchecked.
  table.push_back(sync_row(
      "import_vault_bytes",
      [](AppState& state, std::string bytes, std::optional<std::string> name) {
        return import_vault_bytes(state, bytes, view_of(name));
      },
      Text{"bytesBase64"}, OptionalText{"suggestedName"}));
  table.push_back(sync_row("init_database", [](AppState& state) { return init_database(state); }));
  // False also while a sync run has the vault out of its slot: nothing open is encrypted.
  table.push_back(sync_row("is_current_database_encrypted", [](AppState& state) -> Result<bool> {
    auto slot = lock_named(state.vault);
    if (!slot) return slot.failure();
    // `has_value` has to be tested first, as there is no vault to ask when the slot is empty. One
    // lock covers both reads, so the vault cannot leave in between.
    return (*slot)->has_value() && (**slot)->encrypted();
  }));
  // Without "newPath" the current file is replaced by its re-encrypted copy; with it the copy goes
  // to that path and becomes current, while the original stays on disk.
  table.push_back(sync_row(
      "reencrypt_database",
      [](AppState& state, std::optional<std::string> path, Passphrase passphrase, std::optional<std::string> tier) {
        auto target = path_of(path);
        if (!target) return Result<std::string>(target.failure());
        return reencrypt_database(state, *target, view_of(passphrase), view_of(tier));
      },
      OptionalText{"newPath"}, dispatch::arg::OptionalSecret{"passphrase"}, OptionalText{"kdfTier"}));
  // Takes no path from the page: the file to remove is the one that a re-encryption into a new
  // file recorded in the state.
  table.push_back(
      sync_row("remove_superseded_original", [](AppState& state) { return remove_superseded_original(state); }));
  table.push_back(sync_row(
      "save_database_as",
      [](AppState& state, std::string path) -> Result<std::string> {
        auto target = path_argument(path);
        if (!target) return target.failure();
        return save_database_as(state, *target);
      },
      Text{"newPath"}));
  table.push_back(
      sync_row("superseded_original_info", [](AppState& state) { return superseded_original_info(state); }));
  // A file that turns out to need a passphrase becomes the current path with the application
  // locked on it. `try_switch_database` below answers with the failure and leaves the current
  // vault in place.
  table.push_back(sync_row(
      "switch_database",
      [](AppState& state, std::string path, Passphrase passphrase) -> Result<std::string> {
        auto target = path_argument(path);
        if (!target) return target.failure();
        return switch_database(state, *target, view_of(passphrase));
      },
      Text{"newPath"}, dispatch::arg::OptionalSecret{"passphrase"}));
  table.push_back(sync_row(
      "try_switch_database",
      [](AppState& state, std::string path, Passphrase passphrase) -> Result<std::string> {
        auto target = path_argument(path);
        if (!target) return target.failure();
        return try_switch_database(state, *target, view_of(passphrase));
      },
      Text{"newPath"}, dispatch::arg::OptionalSecret{"passphrase"}));
  table.push_back(sync_row(
      "vault_exists",
      [](AppState&, std::string path) -> Result<bool> {
        // A relative path is answered with a failure, not with false.
        auto target = path_argument(path);
        if (!target) return target.failure();
        return vault_exists(*target);
      },
      Text{"path"}));
  table.push_back(sync_row("verify_vault_now", [](AppState& state) { return verify_vault_now(state); }));
}

}  // namespace tsl::vault_files
