// Pairing's rows. Every one is asynchronous: the host and the join wait on the network, and a
// finished join derives keys from a passphrase.
#include "sync/pairing/pairing_rows.h"

#include <optional>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "sync/pairing/pairing_host.h"
#include "sync/pairing/pairing_join.h"

namespace tsl::sync {

// Appends the pairing commands to the dispatch table, each pairing a name and its argument
// descriptions with a lambda that forwards to the host or join code. The descriptions stand in the
// order of the lambda's parameters after the state.
void add_pairing_rows(std::vector<dispatch::Command>& table) {
  using dispatch::async_row;
  using dispatch::arg::Optional;
  using dispatch::arg::Required;
  using dispatch::arg::Secret;
  using Text = Required<std::string>;
  using Joined = asio::awaitable<Result<JoinResult>>;

  table.push_back(async_row(
      "sync_start_pairing",
      [](AppState& state, std::string device_name) { return start_pairing(state, std::move(device_name)); },
      Text{"deviceName"}));
  // Reading a link waits on nothing, so a coroutine wraps the plain result. It takes the link by
  // value, which keeps the text alive in its frame while it is read.
  table.push_back(async_row(
      "sync_read_link",
      [](AppState&, std::string link) -> asio::awaitable<Result<PairingLinkAnswer>> {
        co_return read_pairing_link(link);
      },
      Text{"link"}));
  table.push_back(async_row(
      "sync_join",
      [](AppState& state, std::string address, SecureString code, std::string device_name) {
        return sync_join(state, std::move(address), std::move(code), std::move(device_name));
      },
      Text{"address"}, Secret{"code"}, Text{"deviceName"}));
  table.push_back(async_row(
      "sync_finish_join",
      [](AppState& state, SecureString passphrase, std::optional<bool> anyway) -> Joined {
        // An absent "anyway" counts as false, so a passphrase that does not match is reported
        // unless the caller asks to go on.
        co_return finish_join(state, passphrase, anyway.value_or(false));
      },
      Secret{"passphrase"}, Optional<bool>{"anyway"}));
  table.push_back(async_row(
      "sync_cancel_join", [](AppState& state) -> asio::awaitable<Result<bool>> { co_return cancel_join(state); }));
}

}  // namespace tsl::sync
