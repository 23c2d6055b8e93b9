#pragma once
// Devices of the sync run tests: each an AppState of its own with a data folder, one copy of the
// same vault open in its slot (as a join leaves it), this device's key in its device keys file and
// its identity in the vault; paired with each other through the stored records; listening on
// 127.0.0.1 through the real command; and a runtime of four threads to drive the commands on.
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <thread>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "state/app_state.h"
#include "support/temp_dir.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_hooks.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "sync/service/app_sync.h"
#include "sync/service/listening.h"
#include "vault/vault.h"

namespace tsl::sync::testing {

// The commands' runtime: a pool like the dispatcher's. `run` waits for one command's answer.
class Runtime {
 public:
  ~Runtime() { pool_.join(); }

  template <class T>
  T run(asio::awaitable<T> work) {
    std::vector<asio::awaitable<T>> one;
    one.push_back(std::move(work));
    return std::move(run_together(std::move(one)).front());
  }
  // Several commands at the same moment; their answers in order.
  template <class T>
  std::vector<T> run_together(std::vector<asio::awaitable<T>> work) {
    std::vector<std::future<std::optional<T>>> futures;
    for (auto& one : work) {
      auto answer = std::make_shared<std::promise<std::optional<T>>>();
      futures.push_back(answer->get_future());
      // Each on a strand of its own, as the command rows run a sync: an operation and its deadline
      // never complete on two threads at once.
      asio::co_spawn(asio::make_strand(pool_), wrap(std::move(one)), [answer](std::exception_ptr thrown, std::optional<T> value) {
        if (thrown) {
          answer->set_exception(thrown);
        } else {
          answer->set_value(std::move(value));
        }
      });
    }
    std::vector<T> answers;
    for (auto& future : futures) answers.push_back(std::move(*future.get()));
    return answers;
  }
  asio::thread_pool& pool() { return pool_; }

 private:
  template <class T>
  static asio::awaitable<std::optional<T>> wrap(asio::awaitable<T> work) {
    co_return co_await std::move(work);
  }
  asio::thread_pool pool_{4};
};

class AppDevice {
 public:
  bool vault_in_slot() {
    auto slot = lock_named(state_->vault);
    return slot && (*slot)->has_value();
  }
  // `work(vault)` under the "vault" lock, once the vault is in its slot: the responder of an
  // exchange gives its lease back just after the initiator's run has answered.
  template <class Work>
  auto on_vault(Work&& work) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!vault_in_slot() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto slot = lock_named(state_->vault);
    EXPECT_TRUE(slot && (*slot)->has_value()) << "the vault is not in its slot";
    return std::forward<Work>(work)(***slot);
  }

  // `vault_file` is copied into this device's folder and opened there.
  AppDevice(const tsl::testing::TempDir& dir, std::string name, const std::filesystem::path& vault_file)
      : name_(std::move(name)),
        folder_(dir / name_),
        state_(std::make_unique<AppState>(folder_ / "own.vault", folder_ / "config.json")) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(vault_file, folder_ / "own.vault");
    auto opened = vault::open_vault(folder_ / "own.vault", std::nullopt);
    EXPECT_TRUE(opened) << opened.error();
    {
      auto slot = lock_named(state_->vault);
      (*slot)->emplace(std::move(*opened));
    }
    install_run_hooks(*state_);
    sync_slots(*state_).listen_address = asio::ip::make_address("127.0.0.1");
    on_vault([&](vault::Vault& vault) {
      auto keys = load_or_create_static_key(*state_, vault);
      EXPECT_TRUE(keys) << keys.error();
      public_key_ = keys->public_key;
      auto saved = save_identity_record(vault, public_key_);
      EXPECT_TRUE(saved) << saved.error();
    });
  }

  AppState& state() { return *state_; }
  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }
  PeerId id() const { return peer_id_of_key(public_key_); }
  const PublicKey& public_key() const { return public_key_; }
  std::string id_hex() const;
  DeviceIdentity identity() {
    return on_vault([&](vault::Vault& vault) { return own_device_identity(vault, public_key_, name_, std::nullopt).value(); });
  }

  bool reconciling() {
    auto flag = lock_named(state_->sync_reconciling);
    return flag && **flag;
  }

  std::uint16_t listen(Runtime& runtime) {
    auto port = runtime.run(sync_set_listening(*state_, true));
    EXPECT_TRUE(port) << port.error();
    EXPECT_TRUE(port && *port);
    port_ = port && *port ? **port : 0;
    return port_;
  }
  std::uint16_t port() const { return port_; }

  // A note of this device's own, made as the page makes one (so that changes leave merge bases).
  ItemId add_note(std::string_view title, std::string_view text) {
    return on_vault([&](vault::Vault& vault) {
      auto id = notes::create_note_item(vault, title, std::nullopt, false);
      EXPECT_TRUE(id) << id.error();
      const ItemId note = parse_item_id(*id).value();
      auto written = notes::write_note_text(vault, note, title, text);
      EXPECT_TRUE(written) << written.error();
      return note;
    });
  }
  void edit_note(const ItemId& note, std::string_view title, std::string_view text) {
    on_vault([&](vault::Vault& vault) {
      auto written = notes::write_note_text(vault, note, title, text);
      EXPECT_TRUE(written) << written.error();
    });
  }
  // Every note's id and text, in id order.
  std::vector<std::pair<ItemId, std::string>> notes();

 private:
  std::string name_;
  std::filesystem::path folder_;
  std::unique_ptr<AppState> state_;
  PublicKey public_key_{};
  std::uint16_t port_ = 0;
};

// Stops the devices' listeners when it goes, so that the runtime declared before it can end.
struct StopListening {
  std::vector<AppDevice*> devices;
  ~StopListening() {
    for (AppDevice* device : devices) EXPECT_TRUE(stop_sync_listener(device->state()));
  }
};

// Each device stores the other as paired; `dialler` also knows where `listener` listens.
void pair(AppDevice& a, AppDevice& b);
void remember_address(AppDevice& dialler, const AppDevice& listener);
void remember_address(AppDevice& dialler, const PeerId& peer, std::uint16_t port);

// A fresh vault file to copy into devices: they then share its id and key, as paired devices do.
std::filesystem::path new_vault_file(const tsl::testing::TempDir& dir, std::string_view name);

// Two paired devices that listen and know each other's address, and the runtime. The listeners
// stop and the runtime ends before the states go.
class ListeningPair : public ::testing::Test {
 protected:
  ListeningPair();
  ~ListeningPair() override;

  tsl::testing::TempDir dir_;
  std::filesystem::path vault_file_;
  AppDevice laptop_;
  AppDevice desktop_;
  Runtime runtime_;
};

}  // namespace tsl::sync::testing
