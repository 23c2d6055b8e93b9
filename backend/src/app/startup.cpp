#include "app/startup.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/hooks.h"
#include "backup/daily_backup.h"
#include "base/clock.h"
#include "base/failure_markers.h"
#include "base/log.h"
#include "base/unicode.h"
#include "blobs/blobs.h"
#include "config/app_config.h"
#include "config/data_dir.h"
#include "notes/vault_details.h"
#include "vault_files/files.h"

namespace tsl::app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "tessaline_lib";

using DataDir = std::function<Result<fs::path>()>;

// What opening the chosen vault left behind: the open vault, or the application locked on its
// file, or the text the page shows on its first call.
struct OpenOutcome {
  std::optional<vault::Vault> vault;
  bool locked = false;
  std::optional<std::string> boot_open_error;
};

bool metadata_readable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A missing file or one without bytes becomes a new vault and gets the first note. A file that
// can no longer be looked at on the second look counts as not new, so nothing is seeded into it.
bool new_or_empty(const fs::path& path) {
  if (!metadata_readable(path)) return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size == 0;
}

// Neither step is worth failing the start for: the vault stays open whatever they answer.
void prepare_opened(vault::Vault& vault, bool fresh) {
  if (fresh) {
    const std::string date = now_utc().substr(0, 10);
    if (auto seeded = notes::seed_vault_details_note(vault, date); !seeded) {
      log::warn(kLogTarget, "Could not seed the Vault Details note (non-fatal): {}", seeded.error());
    }
  }
  if (auto swept = blobs::sweep_orphaned_blobs(vault); !swept) {
    log::warn(kLogTarget, "Startup blob sweep failed (non-fatal): {}", swept.error());
  }
}

OpenOutcome open_chosen(const fs::path& chosen, const fs::path& config_path) {
  const bool fresh = new_or_empty(chosen);
  OpenOutcome outcome;
  auto opened = vault_files::open_or_create_vault(chosen, std::nullopt, std::nullopt);
  if (!opened) {
    // A vault waiting for its passphrase is the normal start of an encrypted vault, not a fault.
    if (opened.error() == kEncryptedMarker) {
      outcome.locked = true;
      return outcome;
    }
    log::error(kLogTarget, "Could not open {}: {}", lossy_utf8(chosen.native()), opened.error());
    outcome.boot_open_error = opened.error();
    return outcome;
  }
  prepare_opened(*opened, fresh);
  backup::spawn_daily_backup(config_path, chosen);
  outcome.vault.emplace(std::move(*opened));
  return outcome;
}

template <class T, class V>
Result<void> put(NamedLock<T>& slot, V&& value) {
  auto held = lock_named(slot);
  if (!held) return held.failure();
  **held = std::forward<V>(value);
  return {};
}

Result<void> fill_slots(AppState& state, OpenOutcome outcome, const fs::path& chosen, const fs::path& spelling_base) {
  if (auto done = put(state.vault, std::move(outcome.vault)); !done) return done;
  // The chosen file also when it is missing or failed to open: the page shows which file it was.
  if (auto done = put(state.db_path, chosen); !done) return done;
  if (auto done = put(state.boot_open_error, std::move(outcome.boot_open_error)); !done) return done;
  {
    auto spelling = lock_named(state.spelling);
    if (!spelling) return spelling.failure();
    (*spelling)->folder = spelling_base / "spelling";
  }
  return put(state.lock_state, outcome.locked);
}

Result<std::unique_ptr<AppState>> prepare(const DataDir& data_dir) {
  auto vault_folder = data_dir();
  if (!vault_folder) return vault_folder.failure();
  const fs::path default_vault_path = *vault_folder / "tessaline.vault";
  // Asked again for the configuration, which so finds its folder even if it went meanwhile.
  auto config_folder = data_dir();
  if (!config_folder) return config_folder.failure();
  const fs::path config_path = *config_folder / "config.json";
  const fs::path spelling_base = config_path.parent_path();

  auto config = config::load_app_config(config_path);
  if (!config) return config.failure();
  const bool configured = config->db_path.has_value();
  const fs::path chosen = configured ? fs::path(*config->db_path) : default_vault_path;
  // A configured file that is gone is not replaced by the default vault: the page tells the user
  // and lets them choose, rather than quietly starting on another vault.
  OpenOutcome outcome;
  if (!configured || metadata_readable(chosen)) outcome = open_chosen(chosen, config_path);

  auto state = std::make_unique<AppState>(default_vault_path, config_path);
  install_hooks(*state);
  if (auto filled = fill_slots(*state, std::move(outcome), chosen, spelling_base); !filled) return filled.failure();
  return state;
}

}  // namespace

Result<std::unique_ptr<AppState>> prepare_app_state() { return prepare(config::app_data_dir); }

Result<std::unique_ptr<AppState>> prepare_app_state(const std::filesystem::path& data_dir) {
  return prepare([&data_dir]() -> Result<fs::path> {
    if (auto made = config::create_private_folders(data_dir); !made) return made.failure();
    return data_dir;
  });
}

}  // namespace tsl::app
