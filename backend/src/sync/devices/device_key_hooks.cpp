// The application's device keys file behind AppState.
#include "sync/devices/device_key_hooks.h"

#include "sync/devices/device_key_store.h"

namespace tsl::sync {

Result<StaticKeyPair> load_or_create_static_key(AppState& state, const vault::Vault& vault) {
  // The store is a temporary that borrows the vault just for this call.
  return get_or_create_static_key(DeviceKeyStore{device_keys_file(state.config_path), vault});
}

void install_device_key_hooks(AppState& state) {
  // The path comes from the AppState passed at each call, so the hook captures nothing and keeps
  // no reference to the state it was installed in.
  state.hooks.carry_device_key = [](AppState& app, const vault::Vault& original,
                                    const vault::Vault& copy, bool in_place) {
    return carry_device_key(device_keys_file(app.config_path), original, copy, in_place);
  };
}

}  // namespace tsl::sync
