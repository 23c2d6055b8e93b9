#pragma once
// The two sides of one sync connection as the fault tests run them: the handshake under its
// deadline, then the exchange. Each side owns its connection, so that it closes when the side
// ends, as a real device's does, and the other side sees that.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "base/ids.h"
#include "sync/channel/channel.h"
#include "sync/exchange/exchange.h"
#include "vault/vault.h"

namespace tsl::sync::testing {

using SideOutcome = Result<ReconcileCounts, SyncError>;

// The device that dials: it knows the other's key.
inline asio::awaitable<SideOutcome> dialling_side(asio::ip::tcp::socket socket, vault::Vault& vault,
                                                  const SecretKey& own, PublicKey other_key, VaultId id, PeerId other,
                                                  Deadlines deadlines = {}) {
  auto channel = co_await within_handshake_deadline(
      open_secure_channel(FramedStream(std::move(socket), deadlines.read), own, other_key, id), deadlines.handshake);
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  const ProgressReporter report = [](const TransferProgress&) {};
  co_return co_await run_reconcile(vault, *channel, other, std::nullopt, true, report);
}

// The device that accepts: the other's key is its one paired key.
inline asio::awaitable<SideOutcome> accepting_side(asio::ip::tcp::socket socket, vault::Vault& vault,
                                                   const SecretKey& own, PublicKey other_key, VaultId id, PeerId other,
                                                   Deadlines deadlines = {}) {
  std::vector<PublicKey> paired{other_key};
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(socket), deadlines.read), own, id, std::move(paired)),
      deadlines.handshake);
  if (!channel) co_return sync_error::Link{std::move(channel).error()};
  const ProgressReporter report = [](const TransferProgress&) {};
  co_return co_await run_reconcile(vault, *channel, other, std::nullopt, false, report);
}

// The text a side ended with; empty when it succeeded.
inline std::string ending_of(const SideOutcome& side) { return side ? std::string() : error_text(side.error()); }

}  // namespace tsl::sync::testing
