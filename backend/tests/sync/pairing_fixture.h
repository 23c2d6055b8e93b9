#pragma once
// Running applications for the pairing tests: each an application state over a data folder of
// its own, with a vault open and a sink that keeps the events it sent.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/items.h"
#include "support/temp_dir.h"

#include "state/app_state.h"
#include "state/event_sink.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/peers.h"
#include "sync/pairing/pairing_host.h"
#include "vault_files/files.h"

namespace tsl::sync::testing {

using namespace std::chrono_literals;
using tsl::testing::id_of;
using tsl::testing::put_item;
using tsl::testing::TempDir;

inline constexpr std::string_view kPassphrase = "correct horse";

// One running application: its data folder, its state with a vault open, and the events it sent.
class Instance {
 public:
  explicit Instance(std::optional<std::string_view> passphrase = std::nullopt, int notes = 0)
      : state_(dir_ / "notes.vault", dir_ / "config.json") {
    auto vault = vault_files::open_or_create_vault(vault_path(), passphrase, std::nullopt);
    EXPECT_TRUE(vault) << vault.error();
    for (int n = 0; n < notes; ++n) put_item(*vault, id_of(static_cast<std::uint8_t>(n + 1)), ItemKind::Note, "m", "b");
    auto installed = vault_files::install_vault(state_, std::move(*vault), vault_path(), passphrase);
    EXPECT_TRUE(installed) << installed.error();
    set_event_sink(state_, [this](std::string_view event, std::string payload) {
      std::lock_guard lock(mutex_);
      events_.push_back(fmt::format("{} {}", event, payload));
    });
  }

  AppState& state() { return state_; }
  std::filesystem::path vault_path() const { return dir_ / "notes.vault"; }
  std::filesystem::path at(std::string_view name) const { return dir_ / name; }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The open vault's id and what `look` makes of the vault.
  template <class Look>
  auto with_vault(Look look) {
    auto slot = lock_named(state_.vault);
    EXPECT_TRUE(slot && (**slot).has_value());
    return look(*(**slot));
  }
  VaultId vault_id() {
    return with_vault([](vault::Vault& vault) { return vault.vault_id(); });
  }
  // This device's id in the open vault.
  PeerId device_id() {
    return with_vault([&](vault::Vault& vault) {
      auto key = device_secret_for_vault(DeviceKeyStore{dir_ / "device.keys", vault});
      EXPECT_TRUE(key && key->has_value());
      return peer_id_of_key((*key)->public_key());
    });
  }
  std::optional<sync_store::PeerRecord> peer(const PeerId& id) {
    return with_vault([&](vault::Vault& vault) { return load_peer(vault, id).value(); });
  }
  std::size_t peer_count() {
    return with_vault([](vault::Vault& vault) { return paired_static_keys(vault).value().size(); });
  }
  // The sync listener as pairing sees it.
  void listen_on(std::uint16_t port) {
    state_.sync_listener.listening_port = [port](AppState&) { return std::optional<std::uint16_t>(port); };
  }

 private:
  TempDir dir_;
  AppState state_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

inline HostClock quick_host() {
  HostClock clock;
  clock.lifetime = 2s;
  clock.read_deadline = 1000ms;
  return clock;
}

inline std::string loopback_address(std::uint16_t port) { return fmt::format("127.0.0.1:{}", port); }

}  // namespace tsl::sync::testing
