// Our pairing host against an independent joiner: pairing_joiner.py on Debian's python3-spake2,
// python3-nacl and python3-dissononce pairs, opens the header, then opens a secure channel to
// our responder with the key it announced, which the holder must have stored as paired.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sync/loopback.h"
#include "sync/pairing_fixture.h"

#include "base/hex.h"
#include "sync/channel/channel.h"
#include "sync/channel/framing.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::Instance;
using testing::quick_host;

// The full path keeps PATH from choosing another interpreter, which may lack the distribution's
// packages.
constexpr const char* kPython = "/usr/bin/python3";

// One command imports all three modules, so a missing interpreter or any missing module gives a
// non-zero status and the test is skipped.
bool python_peers_available() {
  return std::system((std::string(kPython) + " -c 'import spake2, nacl, dissononce' >/dev/null 2>&1").c_str()) == 0;
}

// This blocks until the child closes its output. The io_context must therefore be running on
// another thread, or the joiner would wait for the holder forever.
std::string read_all(FILE* pipe) {
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  return out;
}

// The holder's listener for one connection: it waits until the pairing is stored, then lets in
// only the devices the vault has paired with, and echoes one message after Begin and Ready.
asio::awaitable<std::string> serve(asio::ip::tcp::acceptor& acceptor, Instance& holder) {
  auto socket = co_await acceptor.async_accept(asio::use_awaitable);
  asio::steady_timer pause(acceptor.get_executor());
  // The joiner may connect as soon as it has the Welcome, before the holder has stored it. The
  // wait takes up to 500 turns of 10 ms, about five seconds, and then goes on even if no event has
  // come.
  for (int turn = 0; holder.events().empty() && turn < 500; ++turn) {
    pause.expires_after(std::chrono::milliseconds(10));
    co_await pause.async_wait(asio::use_awaitable);
  }
  // The paired keys are copied out of the vault at this moment, so reading them before the wait
  // could miss the joiner.
  auto [secret, keys, vault] = holder.with_vault([&](vault::Vault& open) {
    auto stored = device_secret_for_vault(DeviceKeyStore{holder.at("device.keys"), open});
    return std::tuple(std::move(**stored), paired_static_keys(open).value(), open.vault_id());
  });
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(socket)), secret, vault, std::move(keys)));
  // Failures come back as text: ASSERT uses a plain return, which a coroutine doesn't allow, and
  // the test compares the text after the thread has ended.
  if (!channel) co_return error_text(channel.error());
  auto begin = co_await recv_message(*channel);
  if (!begin || *begin != Message(message::Begin{})) co_return "no Begin";
  if (!co_await send_message(*channel, message::Ready{})) co_return "Ready not sent";
  // The first Ready answers Begin; this second one is the message that the joiner has to send
  // back.
  if (!co_await send_message(*channel, message::Ready{})) co_return "message not sent";
  auto echo = co_await recv_message(*channel);
  if (!echo) co_return error_text(echo.error());
  co_return *echo == Message(message::Ready{}) ? "echoed" : "echo differs";
}

TEST(PairingInterop, AnIndependentJoinerPairsAndThenOpensASecureChannel) {
  if (!python_peers_available()) GTEST_SKIP() << kPython << " with python3-spake2, -nacl and -dissononce is needed";
  Instance holder(std::nullopt, 1);
  asio::io_context io;
  asio::ip::tcp::acceptor sync_listener(io, testing::loopback());
  holder.listen_on(sync_listener.local_endpoint().port());

  // The offer is made on the io_context's thread, and the promise carries it to the test's thread,
  // which needs the port and code to start the joiner.
  std::promise<Result<PairingOffer>> offered;
  std::string ours;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        offered.set_value(co_await start_pairing(holder.state(), "Desktop", quick_host()));
        // The sync listener is served only after start_pairing has returned its offer. Its socket
        // is already listening, so an early connection waits in the backlog.
        ours = co_await serve(sync_listener, holder);
      },
      asio::detached);
  std::thread runtime([&] { io.run(); });

  auto offer = offered.get_future().get();
  ASSERT_TRUE(offer) << offer.error();
  // With -B, Python writes no bytecode cache into the tests' folder.
  const std::string command = fmt::format("{} -B {}/sync/pairing_joiner.py {} {} {}", kPython, TSL_TESTS_DIR,
                                          offer->port, offer->code, sync_listener.local_endpoint().port());
  std::unique_ptr<FILE, int (*)(FILE*)> joiner(::popen(command.c_str(), "r"), &::pclose);
  ASSERT_NE(joiner, nullptr);
  const std::string theirs = read_all(joiner.get());
  // The thread ends when the io_context has no work left. Joining it first makes it sound to read
  // the result that serve left in the captured string.
  runtime.join();

  const std::string vault = holder.with_vault([](vault::Vault& open) { return hex_string(open.vault_id().bytes); });
  // The whole output is compared, so a missing or additional line also fails the test. The vault
  // id in it ties the header the joiner opened to this holder's vault.
  EXPECT_EQ(theirs, fmt::format("header {} 32 false\nholder Desktop\nok\n", vault));
  EXPECT_EQ(ours, "echoed");
  EXPECT_EQ(holder.events(), std::vector<std::string>{R"(sync://paired {"paired":"Python"})"});
}

}  // namespace
}  // namespace tsl::sync
