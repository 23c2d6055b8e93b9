// The devices of the sync run tests.
#include "app_devices.h"

#include "base/hex.h"
#include "vault/codecs.h"

namespace tsl::sync::testing {

std::string AppDevice::id_hex() const { return hex_string(id().bytes); }

// Listing and loading happen in one on_vault call, so the vault lock is held throughout. A note
// without a stored body comes back with an empty text.
std::vector<std::pair<ItemId, std::string>> AppDevice::notes() {
  return on_vault([](vault::Vault& vault) {
    std::vector<std::pair<ItemId, std::string>> all;
    auto listed = vault::list_notes(vault, ItemKind::Note);
    EXPECT_TRUE(listed) << listed.error();
    for (const auto& [id, meta] : *listed) {
      auto body = vault::load_note_body(vault, id);
      EXPECT_TRUE(body) << body.error();
      all.emplace_back(id, body->value_or(std::string()));
    }
    // Pairs compare by id first, so the lists of two devices can be compared directly whatever
    // order the vault listed them in.
    std::sort(all.begin(), all.end());
    return all;
  });
}

void pair(AppDevice& a, AppDevice& b) {
  // identity() takes its device's vault lock through on_vault, so both are read before either
  // vault is opened for writing and the two locks are never nested.
  const DeviceIdentity of_a = a.identity();
  const DeviceIdentity of_b = b.identity();
  a.on_vault([&](vault::Vault& vault) {
    auto added = add_paired_peer(vault, of_b);
    EXPECT_TRUE(added) << added.error();
  });
  b.on_vault([&](vault::Vault& vault) {
    auto added = add_paired_peer(vault, of_a);
    EXPECT_TRUE(added) << added.error();
  });
}

// The listener must already be listening: until then its port() is 0.
void remember_address(AppDevice& dialler, const AppDevice& listener) {
  remember_address(dialler, listener.id(), listener.port());
}

void remember_address(AppDevice& dialler, const PeerId& peer, std::uint16_t port) {
  const asio::ip::tcp::endpoint address(asio::ip::make_address("127.0.0.1"), port);
  dialler.on_vault([&](vault::Vault& vault) {
    auto set = set_peer_address(vault, peer, address);
    EXPECT_TRUE(set) << set.error();
  });
}

std::filesystem::path new_vault_file(const tsl::testing::TempDir& dir, std::string_view name) {
  const std::filesystem::path path = dir / (std::string(name) + ".vault");
  auto created = vault::create_vault(path, std::nullopt, std::nullopt);
  EXPECT_TRUE(created) << created.error();
  return path;
}

ListeningPair::ListeningPair()
    : vault_file_(new_vault_file(dir_, "shared")),
      laptop_(dir_, "laptop", vault_file_),
      desktop_(dir_, "desktop", vault_file_) {
  // Both devices listen before the addresses are exchanged, because each address carries the port
  // that listen() stored.
  pair(laptop_, desktop_);
  laptop_.listen(runtime_);
  desktop_.listen(runtime_);
  remember_address(laptop_, desktop_);
  remember_address(desktop_, laptop_);
}

ListeningPair::~ListeningPair() {
  // runtime_ is declared last and so destroyed first, and its destructor joins the pool. The
  // listeners have to stop here, before that join waits for their work.
  EXPECT_TRUE(stop_sync_listener(laptop_.state()));
  EXPECT_TRUE(stop_sync_listener(desktop_.state()));
}

}  // namespace tsl::sync::testing
