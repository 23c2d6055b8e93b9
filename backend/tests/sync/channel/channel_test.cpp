// The secure channel between two devices over loopback: who may open it, what each side sees
// when it is refused, the transport messages' limits and order, and the deadlines around it.
#include "sync/channel/channel.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <vector>

#include "sync/channel/handshake.h"
#include "sync/channels.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::KeyedDevice;
using testing::new_keyed_device;
using testing::run_all;
using testing::run_one;
using testing::socket_pair;
using testing::vault_id;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// A success has a text too, so comparing texts shows a readable mismatch when a call that should
// fail does not.
template <class T>
std::string text_of(const Result<T, LinkError>& outcome) {
  return outcome ? "(no error)" : error_text(outcome.error());
}

struct Attempt {
  Result<SecureChannel, LinkError> initiator;
  Result<SecureChannel, LinkError> responder;
};

// Each test gets two fresh key pairs and one io_context that both ends run on. The initiator must
// know the responder's public key beforehand, while the responder learns the initiator's from the
// handshake and looks it up in its paired list.
class ChannelTest : public ::testing::Test {
 protected:
  // One handshake: the initiator with its vault id, the responder with its own and its list.
  Attempt attempt(const VaultId& initiator_vault, const VaultId& responder_vault,
                  std::vector<PublicKey> paired) {
    testing::SocketPair sockets = socket_pair(io_);
    // Both ends run together because each waits for bytes from the other; run one after the other,
    // the first would never finish.
    auto [opened, accepted] =
        run_all(io_,
                open_secure_channel(FramedStream(std::move(sockets.near)), initiator_.secret,
                                    responder_.public_key, initiator_vault),
                accept_secure_channel(FramedStream(std::move(sockets.far)), responder_.secret,
                                      responder_vault, std::move(paired)));
    return Attempt{std::move(opened), std::move(accepted)};
  }

  asio::io_context io_;
  KeyedDevice initiator_ = new_keyed_device();
  KeyedDevice responder_ = new_keyed_device();
};

TEST_F(ChannelTest, PairedDevicesOnOneVaultOpenItAndBothNameTheOther) {
  // The initiator's key stands second, behind a stranger's, so the responder has to search the
  // whole list and not just its first entry.
  auto [opened, accepted] =
      attempt(vault_id(1), vault_id(1), {new_keyed_device().public_key, initiator_.public_key});
  ASSERT_TRUE(opened) << text_of(opened);
  ASSERT_TRUE(accepted) << text_of(accepted);
  EXPECT_EQ(opened->peer_id(), peer_id_of_key(responder_.public_key));
  EXPECT_EQ(accepted->peer_id(), peer_id_of_key(initiator_.public_key));
  // A message sent and read back shows that both ends hold matching transport keys, beyond each
  // having reported success.
  auto [sent, received] = run_all(io_, send_message(*opened, message::Begin{}),
                                  recv_message(*accepted));
  ASSERT_TRUE(sent);
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, Message(message::Begin{}));
}

// The vault id is part of the prologue both sides mix into the handshake, so different ids make
// the first message fail to decrypt even though the key is paired. The initiator is told no
// reason; it only sees the hang-up.
TEST_F(ChannelTest, AnotherVaultIdFailsTheHandshakeAndTheInitiatorSeesTheConnectionClose) {
  auto [opened, accepted] = attempt(vault_id(1), vault_id(2), {initiator_.public_key});
  EXPECT_EQ(text_of(accepted), "secure channel error: the handshake message does not decrypt");
  EXPECT_EQ(text_of(opened), "the connection closed");
}

TEST_F(ChannelTest, AKeyThatIsNotPairedIsRefusedWithNothingSent) {
  // An empty list and a list holding only a stranger's key must be refused alike. The vault ids
  // match here, so the message decrypts and the refusal comes from the pairing check.
  for (const std::vector<PublicKey>& paired :
       {std::vector<PublicKey>{}, std::vector<PublicKey>{new_keyed_device().public_key}}) {
    SCOPED_TRACE(paired.size());
    auto [opened, accepted] = attempt(vault_id(1), vault_id(1), paired);
    ASSERT_FALSE(accepted);
    EXPECT_TRUE(std::holds_alternative<link_error::Channel>(accepted.error()));
    EXPECT_EQ(text_of(accepted), "the device on the other end is not paired with this vault");
    // No message 2 came: the initiator's wait ended with the responder's hang-up.
    EXPECT_TRUE(std::holds_alternative<link_error::Closed>(opened.error()));
  }
}

// One byte too few and one too many are tried, on the remote and the local key in turn. The
// 33-byte case also carries an unreadable message, yet the error names the key, so the length
// check comes before the message is read.
TEST_F(ChannelTest, KeysOfTheWrongLengthCannotBuildAHandshake) {
  const Bytes short_key(31, 1);
  auto initiation = noise_initiate(initiator_.secret.view(), short_key, vault_id(1));
  ASSERT_FALSE(initiation);
  EXPECT_EQ(error_text(initiation.error()),
            "secure channel error: the remote public key has 31 bytes, expected 32");
  const Prologue prologue = sync_prologue(vault_id(1));
  auto response = noise_respond(prologue, Bytes(33, 1), Bytes(96, 0), {});
  ASSERT_FALSE(response);
  EXPECT_EQ(error_text(response.error()),
            "secure channel error: the local private key has 33 bytes, expected 32");
  // A message that does not read is the library's failure, told by its name.
  auto garbled = noise_respond(prologue, responder_.secret.view(), Bytes(96, 0), {});
  ASSERT_FALSE(garbled);
  EXPECT_EQ(error_text(garbled.error()), "secure channel error: the handshake message does not decrypt");
}

TEST_F(ChannelTest, ThePrologueIsTheLabelThenTheVaultId) {
  const Prologue prologue = sync_prologue(vault_id(0xab));
  // The label takes 18 bytes and the vault id the 16 after it, 34 in all. Both devices must build
  // the same bytes or their handshake fails.
  EXPECT_EQ(std::string(prologue.begin(), prologue.begin() + 18), "tessaline-sync-v01");
  EXPECT_EQ(Bytes(prologue.begin() + 18, prologue.end()), Bytes(16, 0xab));
}

TEST_F(ChannelTest, TransportMessagesHaveALimitAndMustArriveInOrderOnce) {
  testing::ChannelPair pair = testing::channel_pair(io_, initiator_, responder_);
  ASSERT_TRUE(pair.initiator && pair.responder);
  TransportState& out = pair.initiator->transport();
  TransportState& in = pair.responder->transport();

  // Encryption adds a 16-byte tag, so 65519 bytes of plaintext become 65535, the largest message
  // Noise allows. One byte more is refused.
  auto largest = channel_encrypt(out, Bytes(65519, 3));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->size(), 65535u);
  auto too_large = channel_encrypt(out, Bytes(65520, 3));
  ASSERT_FALSE(too_large);
  EXPECT_EQ(error_text(too_large.error()), "message of 65520 bytes exceeds 65519");

  // The refused message above used up no place in the sequence: this one still opens directly
  // after the largest.
  auto second = channel_encrypt(out, Bytes{4});
  ASSERT_TRUE(second);
  // Out of order: the second message before the first does not open, and neither does a replay.
  EXPECT_FALSE(channel_decrypt(in, *second));
  auto first = channel_decrypt(in, *largest);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 65519u);
  auto replayed = channel_decrypt(in, *largest);
  ASSERT_FALSE(replayed);
  EXPECT_EQ(error_text(replayed.error()), "the secure channel could not be established");
  // This same message failed above when it came too early. It opens now, so neither that failure
  // nor the replay moved the receiver's count.
  EXPECT_TRUE(channel_decrypt(in, *second));
  // 15 bytes are too few to hold even the 16-byte tag.
  EXPECT_FALSE(channel_decrypt(in, Bytes(15, 0)));
}

TEST_F(ChannelTest, AResponderThatNeverAnswersRunsOutTheHandshakeDeadlineNotTheReadOne) {
  // The far socket stays open and unread during the wait, so only the deadline can end it, not a
  // closed connection.
  testing::SocketPair sockets = socket_pair(io_);
  const auto started = std::chrono::steady_clock::now();
  auto opened = run_one(
      io_, within_handshake_deadline(open_secure_channel(FramedStream(std::move(sockets.near)),
                                                         initiator_.secret, responder_.public_key,
                                                         vault_id(1)),
                                     150ms));
  // The bound lies far above the 150ms deadline, so a slow machine still passes; the error text
  // below tells which deadline ran out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(text_of(opened), "the other device did not complete the handshake in time");
  // The abandoned set-up closed its connection: the silent side reads message 1, then the end.
  FramedStream far(std::move(sockets.far));
  EXPECT_TRUE(run_one(io_, read_frame(far)));
  EXPECT_EQ(text_of(run_one(io_, read_frame(far))), "the connection closed");
}

TEST_F(ChannelTest, AnInitiatorThatSendsNothingRunsOutTheResponderDeadline) {
  // The near socket is held open without sending, so the responder meets silence and not a
  // hang-up.
  testing::SocketPair sockets = socket_pair(io_);
  auto accepted = run_one(
      io_, within_handshake_deadline(accept_secure_channel(FramedStream(std::move(sockets.far)),
                                                           responder_.secret, vault_id(1),
                                                           {initiator_.public_key}),
                                     150ms));
  EXPECT_TRUE(std::holds_alternative<link_error::HandshakeTimeout>(accepted.error()));
}

TEST_F(ChannelTest, DiallingARefusedPortIsAnIoErrorAndAPortThatNeverAnswersIsNamed) {
  std::uint16_t closed_port = 0;
  {
    asio::ip::tcp::acceptor probe(io_, testing::loopback());
    // The port is read while the probe holds it. The probe closes at the end of the block, leaving
    // a port where nothing listens.
    closed_port = probe.local_endpoint().port();
  }
  auto refused = run_one(io_, connect_to_peer(testing::loopback(closed_port), 2s));
  EXPECT_EQ(text_of(refused), "connection error: Connection refused");

  // A listener whose queue is full and that never accepts leaves further callers unanswered.
  asio::ip::tcp::acceptor full(io_, testing::loopback());
  full.listen(0);
  // Keeps the connected sockets open for the rest of the test, so that they go on filling the
  // listener's queue.
  std::vector<asio::ip::tcp::socket> queued;
  std::optional<Result<asio::ip::tcp::socket, LinkError>> last;
  // Even with a backlog of 0 the system may complete some connections, so the loop dials until one
  // attempt fails. If all eight connect, last stays empty and the assertion after the loop stops
  // the test.
  for (int i = 0; i < 8; ++i) {
    auto attempt = run_one(io_, connect_to_peer(full.local_endpoint(), 150ms));
    if (!attempt) {
      last.emplace(std::move(attempt));
      break;
    }
    queued.push_back(std::move(*attempt));
  }
  ASSERT_TRUE(last);
  EXPECT_EQ(text_of(*last),
            "nothing answered at 127.0.0.1:" + std::to_string(full.local_endpoint().port()));
}

// An IPv6 address contains colons itself, so without brackets the port could not be told from its
// last group.
TEST(SocketAddressText, WritesIpv6InBrackets) {
  EXPECT_EQ(socket_address_text({asio::ip::make_address("192.168.1.24"), 51413}),
            "192.168.1.24:51413");
  EXPECT_EQ(socket_address_text({asio::ip::make_address("fe80::1"), 51413}), "[fe80::1]:51413");
}

}  // namespace
}  // namespace tsl::sync
