// A device in a process of its own, for the test that kills one with SIGKILL in the middle of an
// exchange: it opens a vault file, listens on a free loopback port (printed as "port N"), accepts
// one connection from the one device it is paired with, answers its reconcile exchange and prints
// "ok" or the exchange's error text.
//
//   fault_peer_tool VAULT_FILE OWN_SECRET_HEX INITIATOR_PUBLIC_HEX VAULT_ID_HEX
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "fault_sides.h"
#include "sync/devices/device_id.h"

namespace tsl::sync::testing {
namespace {

asio::awaitable<std::string> serve(asio::ip::tcp::acceptor& acceptor, vault::Vault& vault, const SecretKey& own,
                                   PublicKey initiator, VaultId id) {
  auto socket = co_await acceptor.async_accept(asio::use_awaitable);
  auto side = co_await accepting_side(std::move(socket), vault, own, initiator, id, peer_id_of_key(initiator));
  co_return side ? std::string("ok") : error_text(side.error());
}

int run(const char* file, const char* own_hex, const char* initiator_hex, const char* vault_hex) {
  auto vault = vault::open_vault(file, std::nullopt);
  auto own = parse_device_key_hex(own_hex);
  auto initiator = parse_device_key_hex(initiator_hex);
  auto id = parse_item_id(vault_hex);
  if (!vault || !own || !initiator || !id) {
    std::fprintf(stderr, "cannot start: bad vault file, key or vault id\n");
    return 2;
  }
  VaultId vault_id;
  vault_id.bytes = id->bytes;
  const SecretKey secret(*own);
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  std::printf("port %u\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);
  std::string ending;
  asio::co_spawn(io, serve(acceptor, *vault, secret, *initiator, vault_id),
                 [&](std::exception_ptr thrown, std::string text) {
                   if (thrown) std::rethrow_exception(thrown);
                   ending = std::move(text);
                 });
  io.run();
  std::printf("%s\n", ending.c_str());
  return 0;
}

}  // namespace
}  // namespace tsl::sync::testing

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s VAULT_FILE OWN_SECRET_HEX INITIATOR_PUBLIC_HEX VAULT_ID_HEX\n", argv[0]);
    return 2;
  }
  return tsl::sync::testing::run(argv[1], argv[2], argv[3], argv[4]);
}
