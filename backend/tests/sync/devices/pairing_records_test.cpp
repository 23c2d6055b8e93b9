/*
 * Pins down the JSON of the records exchanged in pairing: the vault header, the device identity
 * and the four pairing messages. Valid records are encoded and parsed back through the shared
 * round-trip helper, and a few are also compared with their exact text. Refused inputs are checked
 * against the full error message, including its column, which counts from 1 in the one-line input.
 * A record may be written as an object or as an array of its fields in order, so both forms appear
 * among the refusals. The tests share no state and can run in any order.
 */
#include "sync/devices/pairing_records.h"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/records.h"

namespace tsl::sync {
namespace {

using tsl::testing::bytes;
using tsl::testing::Case;
using tsl::testing::expect_errors;
using tsl::testing::expect_round_trip;
using tsl::testing::from_bytes;

// Sets every optional member, so a round trip covers them all. The -1 shows that the format
// version is signed, and 255 is the largest value a salt byte can take.
HeaderClone full_header() {
  HeaderClone header;
  header.format_version = -1;
  header.vault_id.fill(7);
  header.addressing_key = {1, 2, 3};
  header.encrypted = true;
  // emplace creates the array inside the optional first; fill then writes to the new array.
  header.kdf_salt.emplace().fill(255);
  header.kdf_params = crypto::KdfParams{65536, 3, 1};
  header.key_check = vault::KeyCheckWire{{4, 5}, {6}};
  return header;
}

TEST(HeaderClone, RoundTripsWithAndWithoutItsOptionalMembers) {
  HeaderClone header = full_header();
  expect_round_trip(header, from_bytes(header_clone_from_json));
  // Clearing the optional members must still give a record that parses back to the same value.
  // They are encoded as null rather than left out, which the exact text below holds in place.
  header.kdf_salt.reset();
  header.kdf_params.reset();
  header.key_check.reset();
  header.encrypted = false;
  EXPECT_EQ(json::encode(header), R"({"v":1,"format_version":-1,"vault_id":[7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7],)"
                                  R"("addressing_key":[1,2,3],"encrypted":false,"kdf_salt":null,"kdf_params":null,)"
                                  R"("key_check":null})");
  expect_round_trip(header, from_bytes(header_clone_from_json));
}

// Inputs and errors are matched by index, so an entry added to one array needs its partner at the
// same place in the other.
TEST(HeaderClone, RefusesBadInput) {
  const std::string id = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  // Left without its closing brace so that each case can add one member. It is 107 characters
  // long, so adding the 16 characters of the string key_check puts that error at column 123.
  const std::string head = R"({"v":1,"format_version":1,"vault_id":)" + id + R"(,"addressing_key":[],"encrypted":true)";
  const std::string inputs[] = {
      head + R"(,"key_check":{"nonce":[1]}})",
      head + R"(,"key_check":"x"})",
      head + R"(,"kdf_params":{"m_cost_kib":1,"t_cost":1}})",
      head + R"(,"kdf_salt":[1]})",
      R"({"v":1,"format_version":1,"vault_id":[1,2],"addressing_key":[],"encrypted":true})",
      R"({"v":1,"format_version":1,"vault_id":)" + id + R"(,"addressing_key":[]})",
      "[1,1," + id + ",[],true]",
  };
  // A missing required member is reported at the closing brace, a bad value at its end. The
  // two-number vault id, for instance, starts after 37 characters and ends at column 42. Absent
  // kdf_salt or kdf_params is not an error, as the cases that fail later on key_check show.
  const std::string_view errors[] = {
      "missing field `bytes` at line 1 column 133",
      "invalid type: string \"x\", expected struct KeyCheckWire at line 1 column 123",
      "missing field `p_cost` at line 1 column 148",
      "invalid length 1, expected an array of length 16 at line 1 column 122",
      "invalid length 2, expected an array of length 16 at line 1 column 42",
      "missing field `encrypted` at line 1 column 91",
      "invalid length 5, expected struct HeaderClone with 8 elements at line 1 column 47",
  };
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    SCOPED_TRACE(inputs[i]);
    const auto header = header_clone_from_json(bytes(inputs[i]));
    // Stops at the first input that is accepted, since there would be no error to read.
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), errors[i]);
  }
}

TEST(DeviceIdentity, RoundTripsAndRefusesBadInput) {
  DeviceIdentity identity;
  identity.device_id.fill(1);
  identity.name = "Desk";
  // Two bytes are enough here: parsing does not check the key's length, so whoever uses the
  // identity has to.
  identity.static_key = {9, 9};
  identity.predecessor.emplace().fill(2);
  // The largest port a u16 holds; the first bad case below uses 65536, one more, and must be
  // refused rather than wrapped to 0.
  identity.sync_port = 65535;
  expect_round_trip(identity, from_bytes(device_identity_from_json));
  identity.predecessor.reset();
  identity.sync_port.reset();
  expect_round_trip(identity, from_bytes(device_identity_from_json));

  // The second case lacks the predecessor and the port as well, yet the static key is the one
  // reported, since the other two are optional. The array form has no such leniency: four of six
  // elements are refused.
  constexpr Case kBad[] = {
      {R"({"v":1,"device_id":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"name":"n","static_key":[],"sync_port":65536})",
       "invalid value: integer `65536`, expected u16 at line 1 column 97"},
      {R"({"v":1,"device_id":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"name":"n"})",
       "missing field `static_key` at line 1 column 64"},
      {R"([1,[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],"n",[]])",
       "invalid length 4, expected struct DeviceIdentity with 6 elements at line 1 column 44"},
  };
  expect_errors(kBad, from_bytes(device_identity_from_json));
}

TEST(Pairing, MessagesRoundTrip) {
  expect_round_trip(pairing::Hello{1, {1, 2}}, from_bytes(pairing_hello_from_json));
  expect_round_trip(pairing::Offer{1, {3}, {{4}, {5, 6}}}, from_bytes(pairing_offer_from_json));
  expect_round_trip(pairing::Accept{1, {{7}, {8}}}, from_bytes(pairing_accept_from_json));
  // An empty ciphertext passes: parsing checks the shape of a sealed part, not whether it can be
  // opened.
  expect_round_trip(pairing::Welcome{1, {{9}, {}}}, from_bytes(pairing_welcome_from_json));
  // A round trip alone would still pass if encoder and parser changed a name together. The exact
  // text fixes the member names and their order, which the other device depends on.
  EXPECT_EQ(json::encode(pairing::Offer{1, {3}, {{4}, {5, 6}}}),
            R"({"v":1,"spake":[3],"header":{"nonce":[4],"ciphertext":[5,6]}})");
}

TEST(Pairing, RefusesBadMessages) {
  expect_errors(
      std::array{Case{R"({"v":1})", "missing field `spake` at line 1 column 7"},
                 Case{"[1]", "invalid length 1, expected struct Hello with 2 elements at line 1 column 3"},
                 Case{R"({"v":-1,"spake":[]})", "invalid value: integer `-1`, expected u32 at line 1 column 7"}},
      from_bytes(pairing_hello_from_json));
  // The nested sealed part reports errors under its own name: column 31 is the end of the inner
  // array, not of the message.
  expect_errors(
      std::array{Case{R"({"v":1,"spake":[],"header":{"nonce":[]}})", "missing field `ciphertext` at line 1 column 39"},
                 Case{R"({"v":1,"spake":[],"header":[[]]})",
                      "invalid length 1, expected struct Sealed with 2 elements at line 1 column 31"},
                 Case{"[1,[]]", "invalid length 2, expected struct Offer with 3 elements at line 1 column 6"}},
      from_bytes(pairing_offer_from_json));
  // A null identity is a wrong type, not an absent member, because the sealed part is required.
  expect_errors(
      std::array{Case{R"({"v":1,"identity":null})", "invalid type: null, expected struct Sealed at line 1 column 22"},
                 Case{"[1]", "invalid length 1, expected struct Accept with 2 elements at line 1 column 3"}},
      from_bytes(pairing_accept_from_json));
  expect_errors(std::array{Case{"[1]", "invalid length 1, expected struct Welcome with 2 elements at line 1 column 3"}},
                from_bytes(pairing_welcome_from_json));
}

}  // namespace
}  // namespace tsl::sync
