#pragma once
// The one state of the application: two plain paths and the slots that commands share, each
// behind its own named lock.
//
// The lock order. A thread may hold several slots only when it took them in ascending rank;
// taking a lower or equal rank while holding a higher one aborts in checked builds. The pairs the
// application holds together, all ascending:
//   "DB path" -> "lock-state"                    switching vaults
//   "DB path" -> "passphrase"                    saving a vault under a new name
//   "DB path" -> "vault" -> "sync-reconciling"   switching to the current path: is its vault
//                                                 open or lent to a sync, or must it be opened
//   "vault" -> "sync-reconciling" -> "lock-state" the answer of a command that finds no vault
//   "vault" -> "lock-state" -> "boot open error"  the first status call of the page: it takes
//                                                 "vault" first (and reads the same three values),
//                                                 so it agrees with the line above
//   "vault" -> "automatic-checkpoint"            saving a note's text
//   "vault" -> "passphrase"                      re-encrypting the open vault
//   "import-session" -> "vault" -> "import-progress"
//                                                 previewing and committing an import: the
//                                                 session is held while the run holds the vault
//                                                 and reports its progress
// Pairing takes "vault", "DB path" and "pending-join" one at a time, never nested; "pending-join"
// and "pairing hosts" are each held alone, only to put a value in or take it out.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <memory>
#include <string_view>

#include "base/secure.h"
#include "state/event_sink.h"
#include "state/named_lock.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl {

namespace lock_rank {
inline constexpr int kDbPath = 10;
inline constexpr int kImportSession = 15;
inline constexpr int kVault = 20;
inline constexpr int kSyncReconciling = 30;
inline constexpr int kLockState = 40;
inline constexpr int kBootOpenError = 50;
inline constexpr int kPassphrase = 60;
inline constexpr int kAutoCheckpoints = 70;
inline constexpr int kSupersededOriginal = 80;
inline constexpr int kImportProgress = 90;
// Held alone for a whole spelling command, never together with another slot.
inline constexpr int kSpelling = 100;
// Held alone, only to copy the sink out.
inline constexpr int kEventSink = 110;
// Held alone, only to put a waiting join in or take it out.
inline constexpr int kPendingJoin = 120;
// Held alone, only to note a pairing host that starts or ends, or to end them all at closing.
inline constexpr int kPairingHosts = 130;
}  // namespace lock_rank

// The vault file a re-encryption into a new file left behind, while it may still be removed.
struct SupersededOriginal {
  std::filesystem::path path;
  bool was_encrypted = false;
};

// The progress of the running import, polled by the page; idle is "" with both counts 0.
struct ImportProgress {
  std::string phase;
  std::uint64_t done = 0;
  std::uint64_t total = 0;

  bool operator==(const ImportProgress&) const = default;
};
const json::Record& json_record(const ImportProgress*);

// What "import-session" holds from a pick until a successful commit or a cancel; import defines
// its content (the scan, the source and the profile).
struct ImportSessionSlot {
  virtual ~ImportSessionSlot() = default;
};

// The last secret written to the clipboard, kept to compare at the next clear. Its mutex is taken
// directly, never through lock_named, and never together with another slot.
struct SecureClipboardState {
  std::mutex mutex;
  std::optional<SecureString> text;
};

// A feature's own part of the state, declared by that feature above this layer; the slot that
// holds it owns it through this base.
struct FeatureState {
  virtual ~FeatureState() = default;
};

// What the "spelling" slot holds: the spelling folder, set by start-up (no file is touched until
// first use), and the spelling feature's state once a spelling command has loaded it.
struct SpellingSlot {
  std::filesystem::path folder;
  std::unique_ptr<FeatureState> state;  // none until a command loads it
};

struct AppState;

// What pairing needs of the sync listener, which fills these in at start-up: the port it listens
// on now (none while it does not), and that port remembered for a vault a join just opened.
// Until then no listener runs. Pairing asks for the port while it holds "vault", so a slot the
// listener takes for it ranks above "vault".
struct SyncListenerHooks {
  std::function<std::optional<std::uint16_t>(AppState&)> listening_port =
      [](AppState&) -> std::optional<std::uint16_t> { return std::nullopt; };
  std::function<Result<void>(AppState&)> remember_port_after_join = [](AppState&) -> Result<void> { return {}; };
};

// The work of later subsystems that vault file operations call. Start-up fills them in; until
// then each does nothing and succeeds.
struct VaultFileHooks {
  // Writes the "Vault Details" note into a newly created vault; `date` is YYYY-MM-DD.
  std::function<Result<void>(vault::Vault&, std::string_view date)> seed_vault_details_note =
      [](vault::Vault&, std::string_view) -> Result<void> { return {}; };
  // Deletes the blobs nothing refers to; answers how many went.
  std::function<Result<std::size_t>(vault::Vault&)> sweep_orphaned_blobs =
      [](vault::Vault&) -> Result<std::size_t> { return std::size_t{0}; };
  // Starts today's copy of the vault file now current, when the configuration has backups on.
  std::function<void(const std::filesystem::path& config_path, const std::filesystem::path& vault_path)>
      start_daily_backup = [](const std::filesystem::path&, const std::filesystem::path&) {};
  // Stops the sync listener before the current vault changes.
  std::function<Result<void>(AppState&)> stop_sync_listener = [](AppState&) -> Result<void> { return {}; };
  // Gives a re-encrypted copy this device's sync key of the original, whose entry in the device
  // keys file the copy's new id and key no longer find; `in_place` when the copy replaces it.
  std::function<Result<void>(AppState&, const vault::Vault& original, const vault::Vault& copy, bool in_place)>
      carry_device_key = [](AppState&, const vault::Vault&, const vault::Vault&, bool) -> Result<void> { return {}; };
};

struct AppState {
  AppState(std::filesystem::path default_vault_path, std::filesystem::path config_path)
      : db_path("DB path", lock_rank::kDbPath, default_vault_path),
        default_vault_path(std::move(default_vault_path)),
        config_path(std::move(config_path)) {}

  NamedLock<std::optional<vault::Vault>> vault{"vault", lock_rank::kVault};
  NamedLock<std::filesystem::path> db_path;
  const std::filesystem::path default_vault_path;
  const std::filesystem::path config_path;
  NamedLock<std::optional<SecureString>> passphrase{"passphrase", lock_rank::kPassphrase};
  // Note ids, lower case, that had their automatic checkpoint since the vault was installed.
  NamedLock<std::set<std::string>> auto_checkpoints{"automatic-checkpoint", lock_rank::kAutoCheckpoints};
  NamedLock<std::optional<SupersededOriginal>> superseded_original{"superseded original",
                                                                   lock_rank::kSupersededOriginal};
  NamedLock<std::optional<std::string>> boot_open_error{"boot open error", lock_rank::kBootOpenError};
  NamedLock<std::unique_ptr<ImportSessionSlot>> import_session{"import-session", lock_rank::kImportSession};
  NamedLock<ImportProgress> import_progress{"import-progress", lock_rank::kImportProgress};
  // The spelling folder, and the spelling state once a spelling command has loaded it.
  NamedLock<SpellingSlot> spelling{"spelling", lock_rank::kSpelling};
  NamedLock<bool> sync_reconciling{"sync-reconciling", lock_rank::kSyncReconciling, false};
  // True while the vault named by "DB path" is encrypted and waits for its passphrase.
  NamedLock<bool> lock_state{"lock-state", lock_rank::kLockState, false};
  SecureClipboardState secure_clipboard;
  // Where events to the page go; empty until start-up stores the window's sink.
  NamedLock<EventSink> event_sink{"event sink", lock_rank::kEventSink};
  VaultFileHooks hooks;
  // A join of an encrypted vault waiting for this device's passphrase; pairing defines it.
  NamedLock<std::unique_ptr<FeatureState>> pending_join{"pending-join", lock_rank::kPendingJoin};
  // The pairing hosts that run, so that the closing application can end them; pairing defines it.
  NamedLock<std::unique_ptr<FeatureState>> pairing_hosts{"pairing hosts", lock_rank::kPairingHosts};
  SyncListenerHooks sync_listener;
};

inline Result<LockGuard<std::optional<SecureString>>> lock_passphrase(AppState& state) {
  return lock_named(state.passphrase);
}
inline Result<LockGuard<std::optional<SupersededOriginal>>> lock_superseded_original(AppState& state) {
  return lock_named(state.superseded_original);
}
inline Result<LockGuard<std::optional<std::string>>> lock_boot_open_error(AppState& state) {
  return lock_named(state.boot_open_error);
}
inline Result<LockGuard<std::set<std::string>>> lock_auto_checkpoints(AppState& state) {
  return lock_named(state.auto_checkpoints);
}

}  // namespace tsl
