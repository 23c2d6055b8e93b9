/*
 * Pins down the JSON form of small records: view state, header clones, device identity, pairing
 * messages, spelling settings, KeePassHttp answers and import results. Two helpers do most of the
 * work: one encodes a record and parses it back, the other runs a table of bad inputs through a
 * reader and compares the full error text, position included. Readers that take bytes are adapted
 * first, so both helpers can hand every reader plain text. Records at the end are only written,
 * and compared with literal JSON.
 */
#include "vault/neighbour_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "json/record.h"

namespace tsl::vault {
namespace {

// Reinterprets the characters without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Holds views only, so a table may use literals but not strings built on the spot.
struct Case {
  std::string_view input;
  std::string_view error;
};

template <class Parse>
void expect_errors(std::span<const Case> cases, Parse parse) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = parse(c.input);
    // Fatal, because a successful result has no error to compare. It ends the whole table at that
    // input, while a wrong text below lets the later cases run.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// The readers from bytes, taking text as the tables give it.
template <class R>
auto from_bytes(Result<R> (*parse)(std::span<const std::uint8_t>)) {
  // The function pointer is captured by value, so the returned lambda can outlive this call.
  return [parse](std::string_view text) { return parse(bytes(text)); };
}

// Written by the generic writer and read back by the record's own reader.
template <class R, class Parse>
void expect_round_trip(const R& record, Parse parse) {
  // Kept in a named variable because the reader may receive only a view of it.
  const std::string text = json::encode(record);
  SCOPED_TRACE(text);
  const auto back = parse(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, record);
}

TEST(ViewState, EmptyObjectTakesEveryDefault) {
  // The blanks around the object are part of the test: surrounding whitespace is accepted.
  const auto state = view_state_from_json(" {} ");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(*state, ViewState{});
}

TEST(ViewState, ReadsEveryMemberAndKeepsTheLastOfARepeatedKey) {
  // Inside folds and filters the later value wins, so "a" ends as false and "x" as 2. The unknown
  // member "z" is skipped. This leniency covers keys of the inner maps only; a repeated member of
  // the record itself is refused, as the table in RefusesBadInput shows.
  const auto state = view_state_from_json(
      R"({"folds":{"a":true,"b":false,"a":false},"position":{"raw":3,"milkdown":1},)"
      R"("filters":{"x":[1,{"y":null}],"x":2},"filters_enabled":true,"folds_enabled":true,"z":[]})");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->folds, (std::map<std::string, bool>{{"a", false}, {"b", false}}));
  // The input names raw before milkdown; the order of the keys does not matter for equality.
  EXPECT_EQ(state->position, json::Value(json::Value::Object{{"milkdown", 1}, {"raw", 3}}));
  EXPECT_EQ(state->filters, (std::map<std::string, json::Value>{{"x", 2}}));
  EXPECT_TRUE(state->filters_enabled);
  EXPECT_TRUE(state->folds_enabled);
  expect_round_trip(*state, view_state_from_json);
  // A null position is no position.
  const auto null_position = view_state_from_json(R"({"position":null})");
  ASSERT_TRUE(null_position) << null_position.error();
  EXPECT_FALSE(null_position->position);
}

TEST(ViewState, RefusesBadInput) {
  // Columns count from 1 and point at the last character read when the fault is noticed. In the
  // first case the second "folds" key spans columns 13 to 19, so the closing quote at 19 is
  // reported, before its value is looked at. Empty input has read nothing and gives column 0.
  constexpr Case kBad[] = {
      {R"({"folds":{},"folds":{}})", "duplicate field `folds` at line 1 column 19"},
      {R"({"folds":{"a":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
      {R"({"folds_enabled":null})", "invalid type: null, expected a boolean at line 1 column 21"},
      {R"({} {})", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  expect_errors(kBad, view_state_from_json);
}

// Sets every optional member. The odd values are deliberate: -1 shows that the version is signed,
// and 255 is the largest byte.
HeaderClone full_header() {
  HeaderClone header;
  header.format_version = -1;
  header.vault_id.fill(7);
  // Three bytes are enough here: unlike vault_id and kdf_salt, this member has no fixed length for
  // the reader to enforce.
  header.addressing_key = {1, 2, 3};
  header.encrypted = true;
  header.kdf_salt.emplace().fill(255);
  header.kdf_params = KdfParams{65536, 3, 1};
  header.key_check = KeyCheckWire{{4, 5}, {6}};
  return header;
}

TEST(HeaderClone, RoundTripsWithAndWithoutItsOptionalMembers) {
  // The full record goes first; then the optionals are cleared to test the same reader with nulls.
  HeaderClone header = full_header();
  expect_round_trip(header, from_bytes(header_clone_from_json));
  header.kdf_salt.reset();
  header.kdf_params.reset();
  header.key_check.reset();
  header.encrypted = false;
  // Absent optionals are written as null, not left out, and byte arrays as lists of numbers. The
  // "v" comes from the record's own default, since full_header never sets it.
  EXPECT_EQ(json::encode(header),
            R"({"v":1,"format_version":-1,"vault_id":[7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7],)"
            R"("addressing_key":[1,2,3],"encrypted":false,"kdf_salt":null,"kdf_params":null,)"
            R"("key_check":null})");
  expect_round_trip(header, from_bytes(header_clone_from_json));
}

TEST(HeaderClone, RefusesBadInput) {
  const std::string id = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
  // Left without its closing brace so that each case can append one more member. It is 107
  // characters long, which explains the columns: in the first case the key_check object opens at
  // 121 and closes at 133, where the missing member is noticed.
  const std::string head =
      R"({"v":1,"format_version":1,"vault_id":)" + id + R"(,"addressing_key":[],"encrypted":true)";
  // These strings are built at run time and need an owner, so they cannot go into a table of Case
  // views. The expected texts are in a second array, matched by index; a new input needs its error
  // at the same position.
  const std::string inputs[] = {
      head + R"(,"key_check":{"nonce":[1]}})",
      head + R"(,"key_check":"x"})",
      head + R"(,"kdf_params":{"m_cost_kib":1,"t_cost":1}})",
      head + R"(,"kdf_salt":[1]})",
      R"({"v":1,"format_version":1,"vault_id":[1,2],"addressing_key":[],"encrypted":true})",
      R"({"v":1,"format_version":1,"vault_id":)" + id + R"(,"addressing_key":[]})",
      "[1,1," + id + ",[],true]",
  };
  const std::string_view errors[] = {
      "missing field `bytes` at line 1 column 133",
      "invalid type: string \"x\", expected struct KeyCheckWire at line 1 column 123",
      "missing field `p_cost` at line 1 column 148",
      "invalid length 1, expected an array of length 16 at line 1 column 122",
      "invalid length 2, expected an array of length 16 at line 1 column 42",
      "missing field `encrypted` at line 1 column 91",
      "invalid length 5, expected struct HeaderClone with 8 elements at line 1 column 47",
  };
  // The bound comes from inputs alone, so errors must be at least as long.
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    SCOPED_TRACE(inputs[i]);
    const auto header = header_clone_from_json(bytes(inputs[i]));
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), errors[i]);
  }
}

TEST(DeviceIdentity, RoundTripsAndRefusesBadInput) {
  DeviceIdentity identity;
  identity.device_id.fill(1);
  identity.name = "Desk";
  identity.static_key = {9, 9};
  identity.predecessor.emplace().fill(2);
  // The largest port that fits; 65536 in the table below is the first one refused.
  identity.sync_port = 65535;
  expect_round_trip(identity, from_bytes(device_identity_from_json));
  identity.predecessor.reset();
  identity.sync_port.reset();
  expect_round_trip(identity, from_bytes(device_identity_from_json));

  // The last case gives the four required members as an array. An array must hold all six places,
  // so even the optional ones cannot be left off.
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
  // In each message the first number is "v". An inner pair of brace lists is a sealed part, nonce
  // first and ciphertext second.
  expect_round_trip(pairing::Hello{1, {1, 2}}, from_bytes(pairing_hello_from_json));
  expect_round_trip(pairing::Offer{1, {3}, {{4}, {5, 6}}}, from_bytes(pairing_offer_from_json));
  expect_round_trip(pairing::Accept{1, {{7}, {8}}}, from_bytes(pairing_accept_from_json));
  // The empty ciphertext must come back as an empty list, not as a missing member.
  expect_round_trip(pairing::Welcome{1, {{9}, {}}}, from_bytes(pairing_welcome_from_json));
  // Fixes the member order and the number-list form of the bytes, which a round trip alone would
  // not pin down.
  EXPECT_EQ(json::encode(pairing::Offer{1, {3}, {{4}, {5, 6}}}),
            R"({"v":1,"spake":[3],"header":{"nonce":[4],"ciphertext":[5,6]}})");
}

TEST(Pairing, RefusesBadMessages) {
  // Each record can also be given as an array in member order, so "[1]" is faulted for its length
  // and not for its type. The version is unsigned, hence the refusal of -1.
  expect_errors(
      std::array{
          Case{R"({"v":1})", "missing field `spake` at line 1 column 7"},
          Case{"[1]", "invalid length 1, expected struct Hello with 2 elements at line 1 column 3"},
          Case{R"({"v":-1,"spake":[]})",
               "invalid value: integer `-1`, expected u32 at line 1 column 7"}},
      from_bytes(pairing_hello_from_json));
  // A nested record follows the same rules: the header may be an array too, and its own fault is
  // reported at column 31, where that inner array ends, before the outer object is complete.
  expect_errors(
      std::array{
          Case{R"({"v":1,"spake":[],"header":{"nonce":[]}})",
               "missing field `ciphertext` at line 1 column 39"},
          Case{R"({"v":1,"spake":[],"header":[[]]})",
               "invalid length 1, expected struct Sealed with 2 elements at line 1 column 31"},
          Case{"[1,[]]",
               "invalid length 2, expected struct Offer with 3 elements at line 1 column 6"}},
      from_bytes(pairing_offer_from_json));
  // Null does not stand for an absent sealed part here, because identity is required.
  expect_errors(
      std::array{
          Case{R"({"v":1,"identity":null})",
               "invalid type: null, expected struct Sealed at line 1 column 22"},
          Case{"[1]",
               "invalid length 1, expected struct Accept with 2 elements at line 1 column 3"}},
      from_bytes(pairing_accept_from_json));
  expect_errors(
      std::array{Case{
          "[1]", "invalid length 1, expected struct Welcome with 2 elements at line 1 column 3"}},
      from_bytes(pairing_welcome_from_json));
}

TEST(SpellingSettings, ReadsSortedSetsWithoutRepeats) {
  // "zeta" is listed twice and kept once.
  const auto stored = spelling_settings_from_json(
      bytes(R"({"personal":["zeta","Alpha","zeta","beta"],"inactive":["de-DE"]})"));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->personal, (std::set<std::string>{"Alpha", "beta", "zeta"}));
  // The sets make the output sorted whatever the input order was, and inactive is written before
  // personal.
  EXPECT_EQ(json::encode(*stored), R"({"inactive":["de-DE"],"personal":["Alpha","beta","zeta"]})");
  expect_round_trip(*stored, from_bytes(spelling_settings_from_json));
  // Both lists may be missing, which leaves both sets empty.
  const auto empty = spelling_settings_from_json(bytes("{}"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, spelling::Stored{});
  // A repeated word merges silently, but a repeated member is an error.
  constexpr Case kBad[] = {
      {R"({"personal":[],"personal":[]})", "duplicate field `personal` at line 1 column 25"},
      {R"({"personal":[1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {"7", "invalid type: integer `7`, expected struct Stored at line 1 column 1"},
  };
  expect_errors(kBad, from_bytes(spelling_settings_from_json));
}

TEST(KeePassHttp, ReadsTheAnswers) {
  // Whitespace after the object, line break included, is tolerated, and the unknown member "Hash"
  // is ignored.
  const auto associate =
      associate_response_from_json(" {\"Success\":true,\"Id\":\"tsl\",\"Hash\":\"x\"}\r\n\t");
  ASSERT_TRUE(associate) << associate.error();
  EXPECT_EQ(*associate, (AssociateResponse{true, std::nullopt, "tsl"}));
  expect_round_trip(*associate, associate_response_from_json);
  expect_round_trip(TestAssociateResponse{false, "not associated"},
                    test_associate_response_from_json);

  // The first entry has every member shown; the second leaves out Uuid and StringFields, so the
  // round trip below covers both present and absent optionals.
  const auto logins = get_logins_response_from_json(
      R"({"Success":true,"Nonce":"bm9uY2U=","Count":1,"Entries":[{"Name":"n","Login":"l",)"
      R"("Password":"p","Uuid":"u","StringFields":[{"Key":"k","Value":"v"}]},)"
      R"({"Name":"n2","Login":"l2","Password":"p2"}]})");
  ASSERT_TRUE(logins) << logins.error();
  // The entries are optional and must be checked before they are dereferenced.
  ASSERT_TRUE(logins->entries);
  ASSERT_EQ(logins->entries->size(), 2u);
  EXPECT_EQ((*logins->entries)[0].string_fields,
            (std::vector<RawStringField>{RawStringField{"k", "v"}}));
  EXPECT_FALSE((*logins->entries)[1].string_fields);
  expect_round_trip(*logins, get_logins_response_from_json);
}

TEST(KeePassHttp, RefusesBadAnswers) {
  // Only Success is required in the object form. A second object after the first is trailing text:
  // the first ends at column 16, a blank follows, and the fault is at 18.
  expect_errors(
      std::array{
          Case{R"({"Success":true} {"Success":true})", "trailing characters at line 1 column 18"},
          Case{R"({"Error":"x"})", "missing field `Success` at line 1 column 13"},
          Case{"[]",
               "invalid length 0, expected struct AssociateResponse with 3 elements at line 1 "
               "column 2"},
          Case{"null", "invalid type: null, expected struct AssociateResponse at line 1 column 4"}},
      associate_response_from_json);
  expect_errors(std::array{Case{"[true]",
                                "invalid length 1, expected struct TestAssociateResponse with 2 "
                                "elements at line 1 column 6"}},
                test_associate_response_from_json);
  // A fault deep in the list is reported where the inner record ends. The first entry starts at
  // column 28 and closes at 51, which is the column given for its missing Password.
  expect_errors(
      std::array{
          Case{R"({"Success":true,"Entries":[{"Name":"n","Login":"l"}]})",
               "missing field `Password` at line 1 column 51"},
          Case{R"({"Success":true,"Entries":[7]})",
               "invalid type: integer `7`, expected struct RawEntry at line 1 column 28"},
          Case{
              R"({"Success":true,"Entries":[{"Name":"n","Login":"l","Password":"p","StringFields":[{"Key":"k"}]}]})",
              "missing field `Value` at line 1 column 93"},
          Case{
              R"({"Success":true,"Entries":[{"Name":"n","Login":"l","Password":"p","StringFields":[5]}]})",
              "invalid type: integer `5`, expected struct RawStringField at line 1 column 83"},
          Case{"[true,null,null]",
               "invalid length 3, expected struct GetLoginsResponse with 4 elements at line 1 "
               "column 16"}},
      get_logins_response_from_json);
}

TEST(ResultRecords, AreWrittenWithEveryMemberInOrder) {
  // The total is 2^53 + 1, the first whole number a double cannot hold, so the literal proves it
  // is written as an integer without rounding.
  EXPECT_EQ(encode_orphaned_blobs_preview({{std::string(32, 'a')}, 1, 9007199254740993}),
            R"({"blob_ids":[")" + std::string(32, 'a') +
                R"("],"count":1,"total_bytes":9007199254740993})");
  ImportPreview preview;
  preview.source_name = "Notes";
  preview.source_display = "/home/u/Notes";
  preview.profile = "plain";
  // One root with one child checks the nesting: children sit inside their parent, and a leaf still
  // gets an empty list.
  preview.roots = {
      ImportTreeNode{0, "A", "A/", false, 0, {ImportTreeNode{1, "B", "A/B.md", true, 2, {}}}}};
  preview.counts = ImportCounts{2, 2, 300, 1, 1, 1};
  preview.warnings = {ImportIssue{"unreadable_file", "A/c.md", "x"}};
  // Member names are camelCase here, unlike the other records, and the hint that was never set
  // appears as null.
  EXPECT_EQ(
      encode_import_preview(preview),
      R"({"sourceName":"Notes","sourceDisplay":"/home/u/Notes","profile":"plain","roots":[)"
      R"({"key":0,"title":"A","source":"A/","hasContent":false,"imageCount":0,"children":[)"
      R"({"key":1,"title":"B","source":"A/B.md","hasContent":true,"imageCount":2,"children":[]}]}],)"
      R"("counts":{"notes":2,"images":2,"imageBytes":300,"tags":1,"newTags":1,"warnings":1},)"
      R"("warnings":[{"kind":"unreadable_file","source":"A/c.md","detail":"x"}],"hint":null})");
}

}  // namespace
}  // namespace tsl::vault
