/*
 * Checks the password-based key exchange against published vectors, against malformed messages and
 * against an independent Python implementation. Each exchange follows one order: start a state,
 * take its message, then give finish_spake the state and the other side's message. Finishing
 * consumes the state, so its own message has to be copied out before that. The vector and Python
 * tests are skipped where their file or package is absent.
 */
#include "sync/pairing/spake2.h"

#include <sodium.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/hex.h"
#include "support/command_output.h"
#include "support/vectors.h"
#include "sync/pairing/pairing_seal.h"

namespace tsl::sync {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of_message(const SpakeMessage& message) { return {message.begin(), message.end()}; }
Bytes bytes_of_key(const SharedKey& key) { return {key.view().begin(), key.view().end()}; }

// The hex must decode to at least 32 bytes: the span is built from the bare pointer and does not
// check the length.
SpakeScalar scalar_from_hex(std::string_view hex) {
  const Bytes bytes = vectors::hex_bytes(hex);
  return SpakeScalar(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

// Both sides pass the holder's label first and the joiner's second, whichever side they play. The
// identities enter the key, so swapping them on one side would give two different keys.
SpakeState started(SpakeSide side, std::string_view password) {
  auto state = start_spake(side, bytes_of(password), bytes_of(kHolderRoleLabel), bytes_of(kJoinerRoleLabel));
  EXPECT_TRUE(state) << state.error();
  return std::move(state).value();
}

TEST(Spake2, PasswordScalarsMatchThePublishedVectors) {
  auto file = vectors::read_vector_file("spake2_ed25519.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  auto cases = vectors::array_member(*file, "password_to_scalar");
  ASSERT_FALSE(cases.empty());
  for (auto vector : cases) {
    const std::string password = vectors::string_member(vector, "password").value();
    SCOPED_TRACE(password);
    // The vectors store the password as hex, so it is decoded before it is turned into a scalar.
    EXPECT_EQ(hex_string(spake_password_scalar(vectors::hex_bytes(password)).view()),
              vectors::string_member(vector, "scalar").value());
  }
}

TEST(Spake2, AsymmetricExchangesMatchThePublishedVectors) {
  auto file = vectors::read_vector_file("spake2_ed25519.json");
  if (!file) GTEST_SKIP() << "published vectors not found at " << vectors::vectors_dir();
  auto cases = vectors::array_member(*file, "asymmetric");
  ASSERT_EQ(cases.size(), 2u);
  for (auto vector : cases) {
    SCOPED_TRACE(vectors::string_member(vector, "source").value());
    const Bytes password = vectors::hex_bytes(vectors::string_member(vector, "password").value());
    const Bytes id_a = vectors::text_bytes(vectors::string_member(vector, "idA_text").value());
    const Bytes id_b = vectors::text_bytes(vectors::string_member(vector, "idB_text").value());
    EXPECT_EQ(hex_string(spake_password_scalar(password).view()),
              vectors::string_member(vector, "pw_scalar").value());

    // A normal start draws its secret scalar at random. Giving the recorded one makes the messages
    // and the key repeatable, so they can be compared byte for byte.
    auto a = start_spake_with_scalar(SpakeSide::A, password, id_a, id_b,
                                     scalar_from_hex(vectors::string_member(vector, "x_scalar").value()));
    auto b = start_spake_with_scalar(SpakeSide::B, password, id_a, id_b,
                                     scalar_from_hex(vectors::string_member(vector, "y_scalar").value()));
    ASSERT_TRUE(a && b);
    // Both messages are copied here because the two states are moved away below, while each is
    // still needed by the other side.
    const SpakeMessage message_a = a->message();
    const SpakeMessage message_b = b->message();
    EXPECT_EQ(hex_string(message_a), vectors::string_member(vector, "msg_A").value());
    EXPECT_EQ(hex_string(message_b), vectors::string_member(vector, "msg_B").value());

    auto key_a = finish_spake(std::move(a).value(), message_b);
    auto key_b = finish_spake(std::move(b).value(), message_a);
    ASSERT_TRUE(key_a && key_b);
    EXPECT_EQ(hex_string(key_a->view()), vectors::string_member(vector, "key").value());
    EXPECT_EQ(hex_string(key_b->view()), vectors::string_member(vector, "key").value());
  }
}

TEST(Spake2, DifferentCodesGiveEachSideAKeyButNotTheSameOne) {
  SpakeState holder = started(SpakeSide::A, "004217");
  SpakeState joiner = started(SpakeSide::B, "004218");
  // Copied before the holder's state is moved into finish_spake; the joiner still needs it
  // afterwards.
  const SpakeMessage to_joiner = holder.message();
  auto holder_key = finish_spake(std::move(holder), joiner.message());
  auto joiner_key = finish_spake(std::move(joiner), to_joiner);
  // Different codes are no error at this level: both sides finish, and only comparing or using the
  // keys reveals the mismatch.
  ASSERT_TRUE(holder_key && joiner_key);
  EXPECT_NE(bytes_of_key(*holder_key), bytes_of_key(*joiner_key));
}

TEST(Spake2, RefusesMessagesByTheFaultsName) {
  SpakeState other = started(SpakeSide::B, "004217");
  // A message is one side byte followed by the encoded element. The bad messages start from this
  // good one or carry a valid 'B', so each has a single fault.
  const Bytes good = bytes_of_message(other.message());
  Bytes identity(kSpakeMessageBytes, 0);
  identity[0] = 'B';
  identity[1] = 1;  // the neutral element's encoding
  Bytes small_order(kSpakeMessageBytes, 0);
  small_order[0] = 'B';  // y = 0: a point of order 4
  Bytes off_curve(kSpakeMessageBytes, 0xff);
  off_curve[0] = 'B';
  Bytes symmetric_side = good;
  symmetric_side[0] = 'S';

  struct Case {
    std::string_view name;
    Bytes message;
    std::string_view error;
  };
  // This state is kept for the last check, where the element sent back has to be its own; a
  // freshly started state would have drawn another.
  SpakeState holder_probe = started(SpakeSide::A, "004217");
  Bytes reflected = bytes_of_message(holder_probe.message());
  // With the byte changed from 'A' to 'B' the side check passes, so the refusal has to come from
  // recognising the element.
  reflected[0] = 'B';
  const Case cases[] = {
      {"empty", {}, kSpakeWrongLength},
      {"one byte short", Bytes(good.begin(), good.end() - 1), kSpakeWrongLength},
      {"one byte long", [&] { Bytes b = good; b.push_back(0); return b; }(), kSpakeWrongLength},
      {"same side", [&] { Bytes b = good; b[0] = 'A'; return b; }(), kSpakeBadSide},
      {"symmetric side", symmetric_side, kSpakeBadSide},
      {"neutral element", identity, kSpakeCorruptMessage},
      {"small-order point", small_order, kSpakeCorruptMessage},
      {"not a point", off_curve, kSpakeCorruptMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new state, as finish_spake consumes the one it is given even when it
    // refuses the message.
    auto key = finish_spake(started(SpakeSide::A, "004217"), c.message);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
  }
  // Our own element sent back under the other side's byte.
  auto key = finish_spake(std::move(holder_probe), reflected);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error(), kSpakeCorruptMessage);
}

// python-spake2 as the other side, with the pairing code and the role labels pairing uses.
bool python_spake2_ready() {
  // Asks the same interpreter that python_side runs, so a package installed for another Python
  // does not count.
  return std::system("/usr/bin/python3 -c 'import spake2' >/dev/null 2>&1") == 0;
}

// Plays one side in a Python process and returns its message and its key, in that order. Our
// message goes in on the command line, so a single run can both answer and finish.
Result<std::pair<Bytes, Bytes>> python_side(char side, std::string_view code, const SpakeMessage& ours) {
  const std::string command =
      fmt::format("/usr/bin/python3 -B '{}/spake2_peer.py' {} '{}' {} {} {}", TSL_TESTS_DIR "/sync", side,
                  code, hex_string(bytes_of(kHolderRoleLabel)), hex_string(bytes_of(kJoinerRoleLabel)),
                  hex_string(ours));
  auto out = testing::command_output(command);
  if (!out) return out.failure();
  // The output is the message in hex, a space and the key in hex.
  const std::size_t space = out->find(' ');
  if (space == std::string::npos) return fail("unexpected output: {}", *out);
  // The key is 32 bytes, so 64 hex digits are taken, which leaves out the newline after them.
  return std::pair{vectors::hex_bytes(out->substr(0, space)),
                   vectors::hex_bytes(out->substr(space + 1, 64))};
}

TEST(Spake2, AgreesWithPythonSpake2InBothRoles) {
  if (!python_spake2_ready()) GTEST_SKIP() << "Debian's python3-spake2 is needed for this check";
  for (SpakeSide ours : {SpakeSide::A, SpakeSide::B}) {
    SCOPED_TRACE(static_cast<char>(ours));
    SpakeState state = started(ours, "004217");
    // Python always takes the opposite side, so over the loop our code is tested as both A and B.
    const char theirs = ours == SpakeSide::A ? 'B' : 'A';
    auto peer = python_side(theirs, "004217", state.message());
    ASSERT_TRUE(peer) << peer.error();
    auto key = finish_spake(std::move(state), peer->first);
    ASSERT_TRUE(key) << key.error();
    // Equal keys show that the message format, the password scalar and the order of the labels
    // agree with the other implementation.
    EXPECT_EQ(bytes_of_key(*key), peer->second);
  }
}

}  // namespace
}  // namespace tsl::sync
