/*
 * The tests play holder and joiner in one process and pass the four messages between them by hand:
 * Hello, Offer, Accept and Welcome. Each step returns the bytes for the other side together with
 * the state its own side needs next, and that state is moved into the following call, so the steps
 * can only run in order. run_to_offer covers the first two for most tests, which then alter a
 * code, an identity, a header or a message and check which step refuses it.
 */
#include "sync/pairing/pairing_exchange.h"

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "json/record.h"
#include "sync/devices/device_id.h"
#include "sync/pairing/pairing_errors.h"
#include "sync/pairing/pairing_seal.h"

namespace tsl::sync {
namespace {

// Codes are issued and Hellos answered at this same instant, so a code expires only where a test
// passes a later time.
constexpr std::uint64_t kNow = 1'000;

// The device id is derived from the key only when the key has the right length. A key of another
// length leaves the id at its initial value, so that identities meant to be refused can still be
// built.
DeviceIdentity identity_of(std::string name, std::vector<std::uint8_t> key) {
  DeviceIdentity identity;
  identity.name = std::move(name);
  identity.static_key = std::move(key);
  if (identity.static_key.size() == kKeyBytes) {
    identity.device_id = peer_id_of_key(std::span<const std::uint8_t, kKeyBytes>(identity.static_key.data(), 32)).bytes;
  }
  return identity;
}

DeviceIdentity identity_of(std::string name, std::uint8_t fill) {
  return identity_of(std::move(name), std::vector<std::uint8_t>(kKeyBytes, fill));
}

HeaderClone plain_header() {
  HeaderClone header;
  header.vault_id.fill(9);
  header.addressing_key.assign(32, 3);
  return header;
}

// EXPECT is used because ASSERT returns without a value, which a function with a result can't do.
PairingCode code_for(HeaderClone header, DeviceIdentity holder) {
  auto code = make_pairing_code(std::move(header), std::move(holder), kNow);
  EXPECT_TRUE(code) << code.error();
  return std::move(*code);
}

std::vector<std::uint8_t> bytes_of_text(std::string_view text) { return {text.begin(), text.end()}; }

// The exchange up to the holder's Offer, with the joiner's state.
struct ToOffer {
  // Each side's pending state is used once: the joiner's to answer the Offer, and the one inside
  // the holder's offer to answer the Accept.
  JoinerPending joiner;
  HolderOffer holder;
};
ToOffer run_to_offer(PairingCode& code, std::string_view typed, DeviceIdentity joiner) {
  auto hello = joiner_hello(typed, std::move(joiner));
  EXPECT_TRUE(hello) << hello.error();
  auto offer = holder_answer_hello(code, hello->hello, kNow);
  EXPECT_TRUE(offer) << offer.error();
  return {std::move(hello->pending), std::move(*offer)};
}

TEST(PairingExchange, HandsTheHeaderAndBothIdentitiesOver) {
  const DeviceIdentity holder = identity_of("Desktop", 1);
  DeviceIdentity joiner = identity_of("Laptop", 2);
  // A port is set so that the comparison of the joiner's identity below also covers this field.
  joiner.sync_port = 51413;
  PairingCode code = code_for(plain_header(), holder);
  auto [joining, offered] = run_to_offer(code, code.code.view(), joiner);
  // One Hello was answered, which takes the attempts from 3 to 2.
  EXPECT_EQ(code.limits.attempts_left, 2);

  auto accepted = joiner_answer_offer(std::move(joining), offered.offer);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->header_clone, plain_header());
  // The joiner's identity travels in the Accept and the holder's in the Welcome, so each side
  // learns the other's only after the header has been opened.
  auto welcomed = holder_answer_accept(std::move(offered.pending), accepted->accept);
  ASSERT_TRUE(welcomed) << welcomed.error();
  EXPECT_EQ(welcomed->joiner_identity, joiner);
  auto read = joiner_read_welcome(std::move(accepted->shared_key), welcomed->welcome);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, holder);
}

TEST(PairingExchange, AWrongCodeShowsWhenTheJoinerOpensTheHeader) {
  PairingCode code = code_for(plain_header(), identity_of("Desktop", 1));
  std::string typed(code.code.view());
  // Only the last digit changes, with 9 going to 0, so the typed code remains six digits and is
  // wrong in value alone.
  typed[5] = typed[5] == '9' ? '0' : static_cast<char>(typed[5] + 1);
  // Hello and Offer still succeed with the wrong code, because neither side can tell yet that the
  // derived keys differ. The first attempt to open something sealed brings it out.
  auto [joining, offered] = run_to_offer(code, typed, identity_of("Laptop", 2));
  auto accepted = joiner_answer_offer(std::move(joining), offered.offer);
  EXPECT_EQ(accepted.error(), kPairingMismatch);
}

// Every Hello that reaches the holder before expiry spends its attempt, even one that fails.
TEST(PairingExchange, ReadsHelloByTheRecordRulesAndSpendsTheAttemptFirst) {
  PairingCode code = code_for(plain_header(), identity_of("Desktop", 1));
  auto hello = joiner_hello(code.code.view(), identity_of("Laptop", 2));
  ASSERT_TRUE(hello);
  // The key exchange part of a real Hello is encoded again on its own, so that the cases can place
  // it in Hellos written by hand.
  std::string spake = json::encode(json::parse<pairing::Hello>(hello->hello)->spake);
  struct Case {
    std::string hello;
    std::string_view error;  // empty when taken in
  };
  // An unknown field is passed over, and an array is read by position. Another protocol version is
  // refused with both numbers named. The missing field is reported at column 7, the closing brace
  // of the seven characters of {"v":1}.
  const Case cases[] = {
      {R"({"v":1,"spake":)" + spake + R"(,"x":0})", ""},
      {"[1," + spake + "]", ""},
      {R"({"v":2,"spake":)" + spake + "}",
       "malformed pairing message: the other device runs a different Tessaline version (its sync protocol is 2, "
       "this one uses 1); update both to the same version"},
      {R"({"v":1})", "malformed pairing message: missing field `spake` at line 1 column 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hello);
    // All cases share one code, so its attempts are filled up before each; otherwise the fourth
    // would be refused for lack of attempts and not for its content.
    code.limits.attempts_left = kCodeAttempts;
    auto offer = holder_answer_hello(code, bytes_of_text(c.hello), kNow);
    if (c.error.empty()) {
      EXPECT_TRUE(offer) << offer.error();
    } else {
      EXPECT_EQ(offer.error(), c.error);
    }
    EXPECT_EQ(code.limits.attempts_left, kCodeAttempts - 1);
  }
}

// An Accept handed back in place of a Welcome is sealed under the other role's label.
TEST(PairingExchange, AWelcomeUnderTheJoinersLabelDoesNotOpen) {
  PairingCode code = code_for(plain_header(), identity_of("Desktop", 1));
  auto [joining, offered] = run_to_offer(code, code.code.view(), identity_of("Laptop", 2));
  auto accepted = joiner_answer_offer(std::move(joining), offered.offer);
  ASSERT_TRUE(accepted);
  // Both the key and the message are genuine here, so the label alone makes the opening fail.
  auto read = joiner_read_welcome(std::move(accepted->shared_key), accepted->accept);
  EXPECT_EQ(read.error(), kPairingMismatch);
}

// Each key received must be 32 bytes and each device id must be its key's: the pairing fails
// before the receiving side has anything to store.
TEST(PairingExchange, RefusesKeysOfAnotherLengthAndForeignDeviceIds) {
  DeviceIdentity foreign_id = identity_of("Laptop", 2);
  // One flipped bit gives an id of the right size that no longer belongs to the key, while the key
  // itself stays valid.
  foreign_id.device_id[0] ^= 1;
  struct Case {
    std::string_view what;
    DeviceIdentity joiner;
    std::string_view error;
  };
  const Case joiners[] = {
      {"a 31-byte static key", identity_of("Laptop", std::vector<std::uint8_t>(31, 2)),
       "malformed pairing message: the device's static key has 31 bytes, expected 32"},
      {"a 33-byte static key", identity_of("Laptop", std::vector<std::uint8_t>(33, 2)),
       "malformed pairing message: the device's static key has 33 bytes, expected 32"},
      {"another key's device id", foreign_id,
       "malformed pairing message: the device id is not the one of its static key"},
  };
  for (const Case& c : joiners) {
    SCOPED_TRACE(c.what);
    // The holder refuses such a joiner.
    PairingCode code = code_for(plain_header(), identity_of("Desktop", 1));
    auto [joining, offered] = run_to_offer(code, code.code.view(), c.joiner);
    // The joiner doesn't check its own identity, so the Accept is made without complaint and the
    // refusal comes from the holder.
    auto accepted = joiner_answer_offer(std::move(joining), offered.offer);
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_EQ(holder_answer_accept(std::move(offered.pending), accepted->accept).error(), c.error);

    // The joiner refuses such a holder.
    PairingCode bad_holder = code_for(plain_header(), c.joiner);
    // The roles are swapped: the bad identity now belongs to the holder, and each step succeeds
    // until the joiner reads the Welcome.
    auto [joining2, offered2] = run_to_offer(bad_holder, bad_holder.code.view(), identity_of("Laptop", 2));
    auto accepted2 = joiner_answer_offer(std::move(joining2), offered2.offer);
    ASSERT_TRUE(accepted2) << accepted2.error();
    auto welcomed = holder_answer_accept(std::move(offered2.pending), accepted2->accept);
    ASSERT_TRUE(welcomed) << welcomed.error();
    EXPECT_EQ(joiner_read_welcome(std::move(accepted2->shared_key), welcomed->welcome).error(), c.error);
  }
}

TEST(PairingExchange, RefusesAHeaderWhoseAddressingKeyIsNot32Bytes) {
  for (std::size_t length : {0, 16, 33}) {
    SCOPED_TRACE(length);
    HeaderClone header = plain_header();
    header.addressing_key.assign(length, 3);
    // The holder makes a code and an Offer for a key of any of these lengths; the check sits with
    // the joiner, after the header has been opened.
    PairingCode code = code_for(header, identity_of("Desktop", 1));
    auto [joining, offered] = run_to_offer(code, code.code.view(), identity_of("Laptop", 2));
    EXPECT_EQ(joiner_answer_offer(std::move(joining), offered.offer).error(),
              fmt::format("malformed pairing message: the vault's addressing key has {} bytes, expected 32", length));
  }
}

TEST(PairingExchange, TheHolderRefusesAnExpiredCodeBeforeItsAttempts) {
  PairingCode code = code_for(plain_header(), identity_of("Desktop", 1));
  auto hello = joiner_hello(code.code.view(), identity_of("Laptop", 2));
  ASSERT_TRUE(hello);
  code.limits.attempts_left = 0;
  // At expires_at both reasons to refuse hold, and the expiry is reported. One nanosecond earlier
  // only the used-up attempts remain, and the count stays at 0 without going below it.
  EXPECT_EQ(holder_answer_hello(code, hello->hello, code.limits.expires_at).error(), kPairingExpired);
  EXPECT_EQ(holder_answer_hello(code, hello->hello, code.limits.expires_at - 1).error(), kPairingTooManyAttempts);
  EXPECT_EQ(code.limits.attempts_left, 0);
}

}  // namespace
}  // namespace tsl::sync
