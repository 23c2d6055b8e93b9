/*
 * Pins down the JSON form of the sync records: the exact text written, what is accepted back, and
 * the exact message for what is refused. A round trip encodes a record, compares the text with a
 * literal, parses it and compares again. Refusals are tables of input and message that
 * expect_errors runs through the parser under test. The columns in the messages count from 1, so
 * an input and its message have to be changed together.
 */
#include "sync_store/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsl::sync_store {
namespace {

// The span points into `text` and copies nothing, so the text must outlive it. The tests pass
// literals or named strings.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(const SecureBytes& b) { return std::string(b.text()); }

// One refused input with the complete message it must give, position included.
struct Case {
  std::string_view input;
  std::string_view error;
};

// Takes the parser as a value, so one loop serves parsers with different result types.
template <class Parse>
void expect_errors(std::span<const Case> cases, Parse parse) {
  for (const Case& c : cases) {
    // Adds the input to a failure report, which would otherwise point at this loop without saying
    // which row failed.
    SCOPED_TRACE(c.input);
    const auto result = parse(bytes(c.input));
    // Leaves this helper at the first input that is wrongly accepted, because there is no error to
    // compare; later rows are then not tried.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// Values sit at the edges of their types: 18446744073709551615 is the largest unsigned 64-bit
// number, 9223372036854775808 is one more than a signed one can hold, and 65535 is the highest
// port. A detour through a signed or floating type would change them. The quotes in the name need
// escaping.
PeerRecord full_peer() {
  PeerRecord peer;
  peer.name = "Laptop \"work\"";
  peer.static_key = std::string(64, 'a');
  peer.paired_at = "2024-05-01T10:00:00Z";
  peer.last_reconciled = "2024-05-02T10:00:00Z";
  peer.ack_watermark = 18446744073709551615u;
  peer.applied_watermark = 9223372036854775808u;
  peer.applied_snapshot_seq = 7;
  peer.last_address = "192.168.1.20";
  peer.last_port = 65535;
  return peer;
}

TEST(PeerRecord, RoundTripsEveryMemberExactly) {
  const PeerRecord peer = full_peer();
  const std::string text = encode_peer_record(peer);
  EXPECT_EQ(text,
            R"({"v":1,"name":"Laptop \"work\"","static_key":")" + std::string(64, 'a') +
                R"(","paired_at":"2024-05-01T10:00:00Z","last_reconciled":"2024-05-02T10:00:00Z",)"
                R"("ack_watermark":18446744073709551615,"applied_watermark":9223372036854775808,)"
                R"("applied_snapshot_seq":7,"last_address":"192.168.1.20","last_port":65535})");
  const auto back = peer_record_from_json(bytes(text));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, peer);
}

TEST(PeerRecord, AbsentMembersTakeTheirDefaultsAndAreWrittenAsNull) {
  // The required members come in reverse order, which shows that members are found by name.
  const auto peer =
      peer_record_from_json(bytes(R"({"paired_at":"p","static_key":"k","name":"n","v":1})"));
  ASSERT_TRUE(peer) << peer.error();
  EXPECT_EQ(peer->ack_watermark, 0u);
  EXPECT_EQ(peer->applied_watermark, 0u);
  EXPECT_EQ(peer->applied_snapshot_seq, 0u);
  EXPECT_FALSE(peer->last_reconciled);
  // Optional members are written as null and the counters as 0, so the written text names every
  // member even if the input did not.
  EXPECT_EQ(encode_peer_record(*peer),
            R"({"v":1,"name":"n","static_key":"k","paired_at":"p","last_reconciled":null,)"
            R"("ack_watermark":0,"applied_watermark":0,"applied_snapshot_seq":0,)"
            R"("last_address":null,"last_port":null})");
  // The same record as an array of its values, nulls given for the optional members.
  const auto array = peer_record_from_json(bytes(R"([1,"n","k","p",null,0,0,0,null,null])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, *peer);
}

// A column marks where reading stopped. In the first row 63 characters come before 70000, whose
// last digit is column 68. The second row shows that null is not the same as absent: a missing
// counter becomes 0, a null one is refused. Numbers are also checked for form, so 1.0 is no
// version although its value is whole.
constexpr Case kBadPeers[] = {
    {R"({"v":1,"name":"n","static_key":"k","paired_at":"p","last_port":70000})",
     "invalid value: integer `70000`, expected u16 at line 1 column 68"},
    {R"({"v":1,"name":"n","static_key":"k","paired_at":"p","ack_watermark":null})",
     "invalid type: null, expected u64 at line 1 column 71"},
    {R"({"v":1.0,"name":"n","static_key":"k","paired_at":"p"})",
     "invalid type: floating point `1.0`, expected u32 at line 1 column 8"},
    {R"({"v":4294967296,"name":"n","static_key":"k","paired_at":"p"})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
    {R"({"v":1,"name":"n","name":"n","static_key":"k","paired_at":"p"})",
     "duplicate field `name` at line 1 column 24"},
    // A repeat is refused as it is read, before the missing members are counted.
    {R"({"name":"n","name":"n"})", "duplicate field `name` at line 1 column 18"},
    {R"({"v":1,"name":null,"static_key":"k","paired_at":"p"})",
     "invalid type: null, expected a string at line 1 column 18"},
    {R"({"v":1,"paired_at":"p","name":"n"})", "missing field `static_key` at line 1 column 34"},
    {R"([1,"n","k","p"])",
     "invalid length 4, expected struct PeerRecord with 10 elements at line 1 column 15"},
    {R"("peer")", "invalid type: string \"peer\", expected struct PeerRecord at line 1 column 6"},
    {R"({"v":1,"name":"n","static_key":"k","paired_at":"p"} x)",
     "trailing characters at line 1 column 53"},
};

TEST(PeerRecord, RefusesBadInput) { expect_errors(kBadPeers, peer_record_from_json); }

TEST(BaseRecord, RoundTripsAndRequiresEveryMember) {
  const BaseRecord base{1, "Title", "line\n\ttab \x01 é/"};
  const std::string text = encode_base_record(base);
  EXPECT_EQ(text, R"({"v":1,"title":"Title","content":"line\n\ttab \u0001 é/"})");
  const auto back = base_record_from_json(bytes(text));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, base);
  constexpr Case kBad[] = {
      {R"({"v":1,"title":"t"})", "missing field `content` at line 1 column 19"},
      {R"([1,"t"])",
       "invalid length 2, expected struct BaseRecord with 3 elements at line 1 column 7"},
      {R"([1,"t","c","x"])", "trailing characters at line 1 column 12"},
  };
  // An array that is too short gives a length error, but one that is too long is reported as
  // trailing characters at the first surplus value, here column 12.
  expect_errors(kBad, base_record_from_json);
}

TEST(IdentityRecord, RoundTripsWithAndWithoutPredecessor) {
  // The predecessor starts as a present array of zeros, because fill() below needs a value to work
  // on.
  IdentityRecord identity{1, {0, 17, 255}, std::array<std::uint8_t, 16>{}, "c"};
  identity.predecessor->fill(9);
  // The case with a predecessor has to run first, since the reset cannot be undone. The exact text
  // after the loop relies on the record being left without one.
  for (const bool with_predecessor : {true, false}) {
    if (!with_predecessor) identity.predecessor.reset();
    const std::string text = encode_identity_record(identity);
    const auto back = identity_record_from_json(bytes(text));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, identity) << text;
  }
  EXPECT_EQ(encode_identity_record(identity),
            R"({"v":1,"public_key":[0,17,255],"predecessor":null,"created":"c"})");
  // The predecessor has a fixed length of 16 while the public key may be empty. Its 15 values are
  // noticed as too few at the closing bracket, column 74.
  constexpr Case kBad[] = {
      {R"({"v":1,"public_key":[],"predecessor":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"created":"c"})",
       "invalid length 15, expected an array of length 16 at line 1 column 74"},
      {R"({"v":1,"public_key":[256],"created":"c"})",
       "invalid value: integer `256`, expected u8 at line 1 column 24"},
      {R"([1,[],null])",
       "invalid length 3, expected struct IdentityRecord with 4 elements at line 1 column 11"},
  };
  expect_errors(kBad, identity_record_from_json);
}

TEST(DeviceKeys, ReadsBothKindsWithTheTagAnywhere) {
  // Puts `v` after the entries and `kind` last in the first entry, so neither may be needed early.
  // The third entry is an array: tag, vault, secret, port.
  const auto entries = device_keys_from_json(
      bytes(R"({"entries":[{"vault":"00ff","secret":[1,2],"kind":"plain"},)"
            R"({"kind":"sealed","nonce":[3],"sealed":[4,5]},["plain","ab",[6],7]],"v":1})"));
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->entries.size(), 3u);
  const auto& plain = std::get<PlainEntry>(entries->entries[0]);
  EXPECT_EQ(plain.vault, "00ff");
  EXPECT_EQ(std::vector<std::uint8_t>(plain.secret.view().begin(), plain.secret.view().end()),
            (std::vector<std::uint8_t>{1, 2}));
  // The first entry leaves the port out, which reads as no port and not as an error.
  EXPECT_FALSE(plain.port);
  EXPECT_EQ(std::get<SealedEntry>(entries->entries[1]), (SealedEntry{{3}, {4, 5}}));
  EXPECT_EQ(std::get<PlainEntry>(entries->entries[2]).port, 7);
}

TEST(DeviceKeys, WritesTheTagFirstAndEveryMember) {
  Entries entries;
  std::vector<std::uint8_t> secret(32);
  // Gives 200 to 231, so the 32 bytes are all different and a swapped or sign-extended byte would
  // show.
  std::iota(secret.begin(), secret.end(), std::uint8_t{200});
  entries.entries.emplace_back(PlainEntry{std::string(32, 'c'), SecureBytes(secret), std::nullopt});
  entries.entries.emplace_back(SealedEntry{{1, 2}, {3}});
  std::string numbers;
  // The comma goes before each number except the first, when the text is still empty.
  for (const std::uint8_t b : secret) numbers += (numbers.empty() ? "" : ",") + std::to_string(b);
  const std::string expected = R"({"v":1,"entries":[{"kind":"plain","vault":")" +
                               std::string(32, 'c') + R"(","secret":[)" + numbers +
                               R"(],"port":null},{"kind":"sealed","nonce":[1,2],"sealed":[3]}]})";
  const SecureBytes text = encode_device_keys(entries);
  EXPECT_EQ(text_of(text), expected);
  const auto back = device_keys_from_json(text.view());
  ASSERT_TRUE(back) << back.error();
  // Encodes the parsed entries again and compares text, which covers all members of both kinds in
  // one check.
  EXPECT_EQ(text_of(encode_device_keys(*back)), expected);
}

// Two positions occur here. Errors about `kind` are met while the entry is being read: a repeated
// `kind` is reported at the end of the second name, column 40. Errors in the members of a known
// kind appear once the entry is complete, so a repeated `secret` is reported at column 71, one
// past the entry's closing brace at 70.
constexpr Case kBadEntries[] = {
    {R"({"v":1,"entries":[{"kind":"other","vault":"a","secret":[]}]})",
     "unknown variant `other`, expected `plain` or `sealed` at line 1 column 33"},
    {R"({"v":1,"entries":[{"vault":"a","secret":[]}]})",
     "missing field `kind` at line 1 column 43"},
    {R"({"v":1,"entries":[{"kind":"plain","kind":"plain","vault":"a","secret":[]}]})",
     "duplicate field `kind` at line 1 column 40"},
    {R"({"v":1,"entries":[[]]})", "missing field `kind` at line 1 column 20"},
    {R"({"v":1,"entries":["plain"]})",
     "invalid type: string \"plain\", expected internally tagged enum Entry at line 1 column 25"},
    {R"({"v":1,"entries":[{"kind":"plain","vault":"a"}]})",
     "missing field `secret` at line 1 column 47"},
    {R"({"v":1,"entries":[{"kind":"plain","vault":"a","secret":[],"secret":[]}]})",
     "duplicate field `secret` at line 1 column 71"},
    {R"({"v":1,"entries":[["sealed",[1]]]})",
     "invalid length 1, expected struct variant Entry::Sealed with 2 elements at line 1 column 33"},
    {R"({"v":1,"entries":[["plain","a",[1]]]})",
     "invalid length 2, expected struct variant Entry::Plain with 3 elements at line 1 column 36"},
    {R"({"v":1,"entries":[{"kind":"plain","vault":"a","secret":[1],"port":65536}]})",
     "invalid value: integer `65536`, expected u16 at line 1 column 73"},
    {R"({"v":1})", "missing field `entries` at line 1 column 7"},
    {R"([1])", "invalid length 1, expected struct Entries with 2 elements at line 1 column 3"},
};

TEST(DeviceKeys, RefusesBadEntries) { expect_errors(kBadEntries, device_keys_from_json); }

TEST(DeviceEntryContents, RoundTripsTheSecretAndPort) {
  const std::vector<std::uint8_t> secret{9, 8, 7};
  const SecureBytes text = encode_device_entry_contents(Contents{SecureBytes(secret), 4242});
  // The contents carry no version member, unlike the device keys file around them.
  EXPECT_EQ(text_of(text), R"({"secret":[9,8,7],"port":4242})");
  const auto back = device_entry_contents_from_json(text.view());
  ASSERT_TRUE(back) << back.error();
  // Compares through views, byte by byte, because the secret comes back as SecureBytes and the
  // original is a plain vector.
  EXPECT_TRUE(std::ranges::equal(back->secret.view(), secret));
  EXPECT_EQ(back->port, 4242);

  // A null port means no port. The secret has no such default, as the refused inputs below show.
  const auto no_port = device_entry_contents_from_json(bytes(R"({"secret":[1],"port":null})"));
  ASSERT_TRUE(no_port) << no_port.error();
  EXPECT_FALSE(no_port->port);

  constexpr Case kBad[] = {
      {R"({"secret":[1,2]} {})", "trailing characters at line 1 column 18"},
      {R"({"port":1})", "missing field `secret` at line 1 column 10"},
      {R"([[1]])", "invalid length 1, expected struct Contents with 2 elements at line 1 column 5"},
      {R"(null)", "invalid type: null, expected struct Contents at line 1 column 4"},
  };
  expect_errors(kBad, device_entry_contents_from_json);
}

TEST(PeerStatus, IsWrittenWithCamelCaseMembersInOrder) {
  // The values follow the order of the members. Both counts are signed: -1 must be written as it
  // is, and 9223372036854775807 is the largest such number.
  PeerStatus status{"0f", "Phone", std::nullopt, "[::1]:80", -1, 9223372036854775807};
  EXPECT_EQ(encode_peer_status(status),
            R"({"id":"0f","name":"Phone","lastReconciled":null,"address":"[::1]:80",)"
            R"("pendingDeletions":-1,"pendingChanges":9223372036854775807})");
}

}  // namespace
}  // namespace tsl::sync_store
