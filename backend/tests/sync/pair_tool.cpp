// Two data folders of the application prepared as two paired devices of one vault, for the window
// test of a sync run: the same vault file as each folder's default vault, each device's key in
// its device keys file and its identity in the vault, each stored as paired on the other; the
// first remembers PORT as its listening port, and the second dials it there on 127.0.0.1.
//
//   sync_pair_tool FIRST_DATA_DIR SECOND_DATA_DIR PORT
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/data_dir.h"
#include "state/app_state.h"
#include "sync/devices/device_id.h"
#include "sync/devices/device_key_hooks.h"
#include "sync/devices/device_key_store.h"
#include "sync/devices/identity.h"
#include "sync/devices/peers.h"
#include "vault/vault.h"

namespace tsl::sync {
namespace {

namespace fs = std::filesystem;

struct Prepared {
  vault::Vault vault;
  DeviceIdentity identity;
  fs::path config;
};

Result<Prepared> prepare(const fs::path& folder, const fs::path& vault_file, std::string name) {
  auto opened = vault::open_vault(vault_file, std::nullopt);
  if (!opened) return opened.failure();
  AppState state(vault_file, folder / "config.json");
  auto keys = load_or_create_static_key(state, *opened);
  if (!keys) return keys.failure();
  if (auto saved = save_identity_record(*opened, keys->public_key); !saved) return saved.failure();
  auto identity = own_device_identity(*opened, keys->public_key, std::move(name), std::nullopt);
  if (!identity) return identity.failure();
  return Prepared{std::move(*opened), std::move(*identity), folder / "config.json"};
}

Result<void> run(const fs::path& first, const fs::path& second, std::uint16_t port) {
  for (const fs::path& folder : {first, second}) {
    if (auto made = config::create_private_folders(folder); !made) return made;
  }
  const fs::path first_file = first / "tessaline.vault";
  const fs::path second_file = second / "tessaline.vault";
  {
    auto created = vault::create_vault(first_file, std::nullopt, std::nullopt);
    if (!created) return created.failure();
  }
  fs::copy_file(first_file, second_file);
  auto listening = prepare(first, first_file, "listening device");
  if (!listening) return listening.failure();
  auto dialling = prepare(second, second_file, "dialling device");
  if (!dialling) return dialling.failure();
  if (auto added = add_paired_peer(listening->vault, dialling->identity); !added) return added.failure();
  if (auto added = add_paired_peer(dialling->vault, listening->identity); !added) return added.failure();
  const asio::ip::tcp::endpoint where(asio::ip::make_address("127.0.0.1"), port);
  if (auto set = set_peer_address(dialling->vault, PeerId{listening->identity.device_id}, where); !set) return set;
  return remember_listening_port(DeviceKeyStore{device_keys_file(listening->config), listening->vault}, port);
}

}  // namespace
}  // namespace tsl::sync

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sync_pair_tool FIRST_DATA_DIR SECOND_DATA_DIR PORT\n");
    return 2;
  }
  auto done = tsl::sync::run(argv[1], argv[2], static_cast<std::uint16_t>(std::stoi(argv[3])));
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
