// The channel against an independent Noise implementation: Debian's python3-dissononce, run by
// noise_peer.py as the initiator against our responder and as the responder to our initiator,
// building the prologue, frames and pieces from their description.
#include <gtest/gtest.h>

#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdlib>
#include <string>

#include "base/hex.h"
#include "sync/channels.h"
#include "sync/child_process.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::ChildProcess;
using testing::KeyedDevice;
using testing::new_keyed_device;
using testing::run_one;
using testing::vault_id;
using namespace std::chrono_literals;

// Plays each channel role in this process against a Python peer in a child process, over loopback
// TCP. Each test passes keys and vault bytes to the peer as hex arguments, runs one coroutine,
// serve or dial, to its end on the fixture's io_context, and compares two strings: the coroutine's
// outcome and the line the peer prints. The coroutines return failures as text too, so a mismatch
// names the step that stopped. The listening side has to exist first: the acceptor is open before
// an initiator peer starts, and a responder peer announces its port before we dial.
constexpr const char* kPython = "/usr/bin/python3";

bool dissononce_available() {
  // Probed once per process, since each probe starts an interpreter. A missing interpreter and a
  // missing module both give a nonzero status, hence false.
  static const bool available =
      std::system((std::string(kPython) + " -c 'import dissononce' >/dev/null 2>&1").c_str()) == 0;
  return available;
}

// The independent peer, run by noise_peer.py with the given role and arguments.
ChildProcess python_peer(std::vector<std::string> arguments) {
  // Inserted at the front because Python takes its own options only before the script path; the
  // role then becomes the script's first argument. -B keeps Python from writing bytecode files
  // beside the script.
  arguments.insert(arguments.begin(), {"-B", TSL_TESTS_DIR "/sync/noise_peer.py"});
  return ChildProcess(kPython, std::move(arguments));
}

std::string hex_of(std::span<const std::uint8_t> bytes) { return hex_string(bytes); }

asio::awaitable<Result<asio::ip::tcp::socket, LinkError>> accept_one(asio::ip::tcp::acceptor& acceptor) {
  // Bounds the wait: a peer that dies before connecting would otherwise leave the accept pending
  // and the test hanging.
  asio::steady_timer timer(acceptor.get_executor(), 20s);
  auto [order, error, socket, timer_error] =
      co_await asio::experimental::make_parallel_group(
          acceptor.async_accept(asio::experimental::deferred), timer.async_wait(asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // order lists the operations as they completed, accept being 0 and the timer 1. The timer case
  // goes first because the accept is cancelled then, and its error would be reported as Io instead
  // of Silent.
  if (order[0] == 1) co_return link_error::Silent{};
  if (error) co_return link_error::Io{error};
  co_return std::move(socket);
}

// A message of several pieces, for the peer to echo.
Message large_message() {
  // 150000 bytes of content do not fit in two frames of at most 65535 bytes. The title adds a
  // non-ASCII character that has to come back byte for byte.
  NoteBody note;
  note.id = std::string(32, 'c');
  note.title = "Reisepläne";
  note.content = std::string(150000, 'p');
  note.created = note.updated = "2024-05-01T08:00:00Z";
  return message::Send{1, {note}, {}, {}, {}, false};
}

// The listening side's exchange: Begin in, Ready out, then a large message out and back.
asio::awaitable<std::string> serve(asio::ip::tcp::acceptor& acceptor, const KeyedDevice& us,
                                   VaultId vault, std::vector<PublicKey> paired) {
  auto socket = co_await accept_one(acceptor);
  if (!socket) co_return error_text(socket.error());
  auto channel = co_await within_handshake_deadline(
      accept_secure_channel(FramedStream(std::move(*socket)), us.secret, vault, std::move(paired)));
  if (!channel) co_return error_text(channel.error());
  auto begin = co_await recv_message(*channel);
  if (!begin || *begin != Message(message::Begin{})) co_return "no Begin";
  if (!co_await send_message(*channel, message::Ready{})) co_return "Ready not sent";
  if (!co_await send_message(*channel, large_message())) co_return "message not sent";
  auto echo = co_await recv_message(*channel);
  if (!echo) co_return error_text(echo.error());
  // large_message builds the same value on each call, so a fresh one serves as the expected echo.
  co_return *echo == large_message() ? "echoed" : "echo differs";
}

// The dialling side's exchange.
asio::awaitable<std::string> dial(std::uint16_t port, const KeyedDevice& us, PublicKey peer) {
  auto socket = co_await connect_to_peer(testing::loopback(port));
  if (!socket) co_return error_text(socket.error());
  // The vault id is fixed here, so the peer has to be started with the bytes of vault_id(4) as
  // well.
  auto channel = co_await within_handshake_deadline(
      open_secure_channel(FramedStream(std::move(*socket)), us.secret, peer, vault_id(4)));
  if (!channel) co_return error_text(channel.error());
  if (!co_await send_message(*channel, message::Begin{})) co_return "Begin not sent";
  auto ready = co_await recv_message(*channel);
  if (!ready || *ready != Message(message::Ready{})) co_return "no Ready";
  if (!co_await send_message(*channel, large_message())) co_return "message not sent";
  auto echo = co_await recv_message(*channel);
  if (!echo) co_return error_text(echo.error());
  co_return *echo == large_message() ? "echoed" : "echo differs";
}

class InteropTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so no test starts a peer that cannot
  // import its library.
  void SetUp() override {
    if (!dissononce_available()) GTEST_SKIP() << kPython << " with python3-dissononce is needed";
  }

  // Our responder against the Python initiator, which uses `peer_vault` in its prologue.
  std::pair<std::string, std::string> python_dials(const VaultId& peer_vault,
                                                   std::vector<PublicKey> paired) {
    // Listening starts here, so the peer can connect before serve reaches its accept; the
    // connection waits in the backlog.
    asio::ip::tcp::acceptor acceptor(io_, testing::loopback());
    ChildProcess peer = python_peer({"initiator", std::to_string(acceptor.local_endpoint().port()),
                                     hex_of(python_.secret.view()), hex_of(us_.public_key),
                                     hex_of(peer_vault.bytes)});
    // serve runs to its end before the peer's line is read. The peer needs it to make progress,
    // and in the refusal tests it reports the close that follows when serve's socket is destroyed.
    std::string ours = run_one(io_, serve(acceptor, us_, vault_id(4), std::move(paired)));
    return {ours, peer.line()};
  }

  asio::io_context io_;
  KeyedDevice us_ = new_keyed_device();
  // The peer's key pair is made on this side and its secret handed over, so a test can list or
  // omit its public key as paired.
  KeyedDevice python_ = new_keyed_device();
};

TEST_F(InteropTest, OurResponderServesTheIndependentInitiator) {
  // The peer's key comes second, so the responder has to look past a paired device that does not
  // match.
  auto [ours, theirs] = python_dials(vault_id(4), {new_keyed_device().public_key, python_.public_key});
  EXPECT_EQ(ours, "echoed");
  EXPECT_EQ(theirs, "ok");
}

TEST_F(InteropTest, OurInitiatorReachesTheIndependentResponder) {
  ChildProcess peer =
      python_peer({"responder", hex_of(python_.secret.view()), hex_of(us_.public_key), hex_of(vault_id(4).bytes)});
  const std::string announced = peer.line();
  ASSERT_TRUE(announced.starts_with("port ")) << announced;
  // "port " is five characters, so "port 40123" leaves "40123". The assertion above stops other
  // output from reaching stoi, which would throw.
  const auto port = static_cast<std::uint16_t>(std::stoi(announced.substr(5)));
  EXPECT_EQ(run_one(io_, dial(port, us_, python_.public_key)), "echoed");
  EXPECT_EQ(peer.line(), "ok");
}

// The peer's key is paired here, so only the prologue differs: 5 on its side, 4 on ours. Noise
// authenticates the prologue with the first encrypted field, so message 1 already fails and no
// reply goes out.
TEST_F(InteropTest, AnotherVaultIdFailsTheHandshake) {
  auto [ours, theirs] = python_dials(vault_id(5), {python_.public_key});
  EXPECT_EQ(ours, "secure channel error: the handshake message does not decrypt");
  EXPECT_EQ(theirs, "closed before message 2");
}

// The vault ids agree, so message 1 decrypts and reveals the initiator's static key; the refusal
// comes from the paired list. The peer's line shows that message 2 was never sent.
TEST_F(InteropTest, AnUnpairedKeyIsRefusedWithNothingSent) {
  auto [ours, theirs] = python_dials(vault_id(4), {new_keyed_device().public_key});
  EXPECT_EQ(ours, "the device on the other end is not paired with this vault");
  EXPECT_EQ(theirs, "closed before message 2");
}

}  // namespace
}  // namespace tsl::sync
