// The IK handshake and its transport ciphers against the published Noise_IK_25519_ChaChaPoly_SHA256
// vectors, with both sides' ephemeral keys fixed to the vectors' own.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/vectors.h"
#include "sync/channel/noise_ik.h"

namespace tsl::sync {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives two IkHandshake objects, one per role, through message 1, message 2 and split, then
// passes the remaining messages through the CipherStates that split returns. The vector test
// compares each ciphertext with the file's bytes and each decrypted payload with its input, so an
// error shared by both roles still shows. The second test uses random keys and checks the turn
// order and message sizes instead. Both handshake objects keep state between calls, so the order
// of the steps is part of what is tested.
SecretKey secret_of(std::string_view object, std::string_view name) {
  const Bytes bytes = vectors::hex_bytes(vectors::string_member(object, name).value());
  EXPECT_EQ(bytes.size(), kKeyBytes) << name;
  return SecretKey(std::span(bytes).first<kKeyBytes>());
}

// For members a vector must have, as value() throws when one is absent. Optional members are
// fetched with string_member and tested first.
Bytes hex_member(std::string_view object, std::string_view name) {
  return vectors::hex_bytes(vectors::string_member(object, name).value());
}

TEST(NoiseVectors, EveryIkHandshakeAndTransportMessageIsByteExact) {
  const auto file = vectors::read_vector_file("noise_ik_25519_chachapoly_sha256.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  // Stops at once if the file describes another protocol than the one compiled in, rather than
  // failing on every ciphertext.
  ASSERT_EQ(vectors::string_member(*file, "protocol_name"), std::string(kNoiseProtocolName));
  int checked = 0;
  for (const std::string_view vector : vectors::array_member(*file, "vectors")) {
    SCOPED_TRACE(vectors::string_member(vector, "source").value_or("?"));
    const SecretKey init_static = secret_of(vector, "init_static");
    const PublicKey init_public = init_static.public_key();
    const SecretKey resp_static = secret_of(vector, "resp_static");
    const PublicKey resp_public = resp_static.public_key();
    // Not every vector has to carry this member; where present, it checks the public key derived
    // from the responder's secret.
    if (auto known = vectors::string_member(vector, "init_remote_static")) {
      EXPECT_EQ(vectors::hex_bytes(*known), Bytes(resp_public.begin(), resp_public.end()));
    }
    // The static keys are const and so are cloned, not moved. Passing the ephemeral keys makes the
    // output deterministic; the test below leaves them out.
    auto initiator = IkHandshake::initiator(hex_member(vector, "init_prologue"), init_static.clone(),
                                            resp_public, secret_of(vector, "init_ephemeral"));
    auto responder = IkHandshake::responder(hex_member(vector, "resp_prologue"), resp_static.clone(),
                                            secret_of(vector, "resp_ephemeral"));
    ASSERT_TRUE(initiator && responder);

    const std::vector<std::string_view> messages = vectors::array_member(vector, "messages");
    ASSERT_GE(messages.size(), 2u);
    const Bytes payload0 = hex_member(messages[0], "payload");
    const auto message1 = initiator->write_message(payload0);
    ASSERT_TRUE(message1);
    EXPECT_EQ(*message1, hex_member(messages[0], "ciphertext"));
    EXPECT_EQ(responder->read_message(*message1), payload0);
    // The responder was given no initiator key: it learns this one by decrypting message 1.
    EXPECT_EQ(responder->remote_static(), init_public);

    const Bytes payload1 = hex_member(messages[1], "payload");
    const auto message2 = responder->write_message(payload1);
    ASSERT_TRUE(message2);
    EXPECT_EQ(*message2, hex_member(messages[1], "ciphertext"));
    EXPECT_EQ(initiator->read_message(*message2), payload1);

    if (auto hash = vectors::string_member(vector, "handshake_hash")) {
      const Bytes expected = vectors::hex_bytes(*hash);
      EXPECT_EQ(Bytes(initiator->handshake_hash().begin(), initiator->handshake_hash().end()), expected);
      EXPECT_EQ(Bytes(responder->handshake_hash().begin(), responder->handshake_hash().end()), expected);
    }

    auto init_transport = initiator->split();
    auto resp_transport = responder->split();
    ASSERT_TRUE(init_transport && resp_transport);
    // Messages 0 and 1 were the handshake. The rest alternate, even ones from the initiator, and
    // must run in order because each CipherState counts its nonces: message 2 uses nonce 0 of the
    // initiator's sending cipher, message 4 uses nonce 1.
    for (std::size_t i = 2; i < messages.size(); ++i) {
      SCOPED_TRACE(i);
      const Bytes payload = hex_member(messages[i], "payload");
      const Bytes expected = hex_member(messages[i], "ciphertext");
      const bool from_initiator = i % 2 == 0;
      // References, not copies: a copy would leave the nonce in the transport unchanged, and the
      // next message in that direction would reuse it.
      CipherState& sender = from_initiator ? init_transport->send : resp_transport->send;
      CipherState& receiver = from_initiator ? resp_transport->receive : init_transport->receive;
      Bytes ciphertext(payload.size() + kTagBytes);
      ASSERT_TRUE(sender.encrypt_with_ad({}, payload, ciphertext));
      EXPECT_EQ(ciphertext, expected);
      Bytes opened(payload.size());
      ASSERT_TRUE(receiver.decrypt_with_ad({}, ciphertext, opened));
      EXPECT_EQ(opened, payload);
    }
    ++checked;
  }
  // Without this count, an empty or shortened vector list would pass with little or nothing
  // checked.
  EXPECT_EQ(checked, 5);
}

TEST(IkHandshake, RefusesMessagesOutOfTurnAndSplitsOnlyWhenFinished) {
  auto responder_key = SecretKey::generate();
  auto initiator_key = SecretKey::generate();
  ASSERT_TRUE(responder_key && initiator_key);
  const PublicKey responder_public = responder_key->public_key();
  auto initiator = IkHandshake::initiator({}, std::move(*initiator_key), responder_public);
  auto responder = IkHandshake::responder({}, std::move(*responder_key));
  ASSERT_TRUE(initiator && responder);
  // The responder has to read message 1 before it may write, and neither side can split before
  // both messages are through.
  EXPECT_FALSE(responder->write_message({}));
  EXPECT_FALSE(initiator->split());
  const auto message1 = initiator->write_message({});
  ASSERT_TRUE(message1);
  // 32 bytes of ephemeral key, 32 + 16 for the encrypted static key and its tag, and 16 for the
  // tag of the empty payload.
  EXPECT_EQ(message1->size(), 96u);
  // The initiator's next step is to read message 2, so a second write is refused.
  EXPECT_FALSE(initiator->write_message({}));
  ASSERT_TRUE(responder->read_message(*message1));
  const auto message2 = responder->write_message({});
  ASSERT_TRUE(message2);
  // 32 bytes of ephemeral key and the 16-byte tag of the empty payload; the responder's static key
  // is not sent, as the initiator already has it.
  EXPECT_EQ(message2->size(), 48u);
  ASSERT_TRUE(initiator->read_message(*message2));
  EXPECT_TRUE(initiator->finished() && responder->finished());
  // The same bytes were accepted a moment ago; now that the handshake is finished there is no
  // message left to read.
  EXPECT_FALSE(initiator->read_message(*message2));
}

}  // namespace
}  // namespace tsl::sync
