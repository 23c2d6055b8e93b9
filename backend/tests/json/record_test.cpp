/*
 * Checks how JSON text is turned into C++ structs, and that refusals carry an exact message. Most
 * structs under test are paired with a `json_record` overload that names their members, while
 * enums and variants use `json_choice` and `json_union` instead. `parse<T>` works from those
 * descriptions and gives either a value or an error text. Tables of bad inputs run through
 * `expect_errors`, which compares the whole message, line and column included, so a change in
 * wording or in reading position shows up here. The later tests read the same types from a
 * buffered `Content` instead of from text.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tsl::json {
namespace {

// Records declared here the way the modules declare theirs.

struct NoteMeta {
  std::uint32_t v = 0;
  std::string title;
  std::optional<std::string> parent;
  std::int64_t sort = 0;
  std::string created;
  std::string updated;
  bool auto_checkpoint = false;
  std::vector<std::string> blobs;
  std::optional<std::string> leaf_color;
  std::optional<std::string> note_color;
  std::optional<std::string> note_color_treatment;
  std::optional<std::vector<std::string>> tags;

  // The defaulted comparison covers each member, so one added later is compared in these tests
  // without further work.
  bool operator==(const NoteMeta&) const = default;
};

// The parameter is unnamed and never read; its type alone picks the overload. The record is a
// function-local static, built on the first call, so the returned reference stays valid. The order
// of the list matters twice: it is the order of elements in the array form, and the order in which
// a missing required member is looked for. `required` members must be given, while `defaulted`
// ones may be left out in both forms.
const Record& json_record(const NoteMeta*) {
  static const Record record(
      "struct NoteMeta", required("v", &NoteMeta::v), required("title", &NoteMeta::title),
      defaulted("parent", &NoteMeta::parent), required("sort", &NoteMeta::sort),
      required("created", &NoteMeta::created), required("updated", &NoteMeta::updated),
      required("auto_checkpoint", &NoteMeta::auto_checkpoint), defaulted("blobs", &NoteMeta::blobs),
      defaulted("leaf_color", &NoteMeta::leaf_color),
      defaulted("note_color", &NoteMeta::note_color),
      defaulted("note_color_treatment", &NoteMeta::note_color_treatment),
      defaulted("tags", &NoteMeta::tags));
  return record;
}

enum class SnapshotKind { Manual, Automatic, Deletion, Conflict };

// Names are matched to enumerators by position, so this list must keep the order of the enum.
// "deletion" is third here and gives `SnapshotKind::Deletion`, the third enumerator; swapping two
// names would silently swap their meanings.
const Choice& json_choice(const SnapshotKind*) {
  static const Choice choice{"manual", "automatic", "deletion", "conflict"};
  return choice;
}

struct Plain {
  std::string vault;
  std::vector<std::uint8_t> secret;
  std::optional<std::uint16_t> port;

  bool operator==(const Plain&) const = default;
};

struct Sealed {
  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> sealed;

  bool operator==(const Sealed&) const = default;
};

// `port` is `optional`, not `defaulted`: an object may leave it out, but the array form has to
// supply it.
const Record& json_record(const Plain*) {
  static const Record record("struct variant Entry::Plain", required("vault", &Plain::vault),
                             required("secret", &Plain::secret), optional("port", &Plain::port));
  return record;
}

const Record& json_record(const Sealed*) {
  static const Record record("struct variant Entry::Sealed", required("nonce", &Sealed::nonce),
                             required("sealed", &Sealed::sealed));
  return record;
}

using Entry = std::variant<Plain, Sealed>;

// The names follow the order of the alternatives in `Entry`: "plain" selects `Plain`, "sealed"
// selects `Sealed`. The first argument is the member that carries the tag, and the second is the
// wording that errors use for the expected type.
const Union& json_union(const Entry*) {
  static const Union entry =
      tagged<Entry>("kind", "internally tagged enum Entry", {"plain", "sealed"});
  return entry;
}

struct Entries {
  std::uint32_t v = 0;
  std::vector<Entry> entries;
};

const Record& json_record(const Entries*) {
  static const Record record("struct Entries", required("v", &Entries::v),
                             required("entries", &Entries::entries));
  return record;
}

// One member of each remaining kind.
struct Kinds {
  std::uint16_t port = 0;
  std::vector<std::uint8_t> bytes;
  // An array of fixed size accepts exactly 16 elements; the table of bad inputs tries both 15 and
  // 17.
  std::optional<std::array<std::uint8_t, 16>> id;
  std::set<std::string> words;
  std::map<std::string, bool> folds;
  Value position;
  std::optional<std::pair<std::string, std::string>> pair;
  std::optional<SnapshotKind> kind;
  std::optional<Entry> entry;

  bool operator==(const Kinds&) const = default;
};

// Nine members, and `id` in third place is the one that is `optional` among the `defaulted` ones.
// That makes it the point where a short array form is refused, even though an object without it is
// accepted.
const Record& json_record(const Kinds*) {
  static const Record record("struct Kinds", required("port", &Kinds::port),
                             defaulted("bytes", &Kinds::bytes), optional("id", &Kinds::id),
                             defaulted("words", &Kinds::words), defaulted("folds", &Kinds::folds),
                             defaulted("position", &Kinds::position),
                             defaulted("pair", &Kinds::pair), defaulted("kind", &Kinds::kind),
                             defaulted("entry", &Kinds::entry));
  return record;
}

// There is no comparison operator here, so the test that uses this type looks at its members one
// at a time.
struct Contents {
  SecureBytes secret;
  std::optional<std::uint16_t> port;
};

const Record& json_record(const Contents*) {
  static const Record record("struct Contents", required("secret", &Contents::secret),
                             optional("port", &Contents::port));
  return record;
}

struct Case {
  std::string_view input;
  std::string_view error;
};

// Runs each input through `parse<T>` and compares the complete error text. An input that is
// unexpectedly accepted ends the whole helper, because `ASSERT_FALSE` returns from the function,
// and the cases after it are not run. A wrong message is only recorded and the loop goes on. The
// trace names the input, since the failing line is the same for each case.
template <class T>
void expect_errors(std::span<const Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = parse<T>(c.input);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// The expected result for several differently written inputs. Only the required members are set,
// so comparing with it also proves that `parent`, `blobs`, the colours and `tags` were left at
// their initial values.
NoteMeta minimal_note() {
  NoteMeta note;
  note.v = 1;
  note.title = "t";
  note.sort = -5;
  note.created = "c";
  note.updated = "u";
  note.auto_checkpoint = true;
  return note;
}

// The input lists the required members in the reverse of their declared order, so a reader that
// relied on the order would fail.
TEST(Record, ReadsMembersInAnyOrderAndDefaultsTheAbsentOnes) {
  const auto note = parse<NoteMeta>(
      R"({"auto_checkpoint":true,"updated":"u","created":"c","sort":-5,"title":"t","v":1})");
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(*note, minimal_note());
}

TEST(Record, SkipsUndeclaredMembersOfAnyDepth) {
  // A thousand nested arrays, far past the depth at which the tagged union test below is refused.
  // A member that the record skips is not held to that limit, yet it must be read to its matching
  // end for the members after it to be found.
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  for (const std::string& extra : {std::string(R"({"y":[1,{"z":null}],"w":"\u00e9"})"), deep}) {
    const auto note =
        parse<NoteMeta>(R"({"v":1,"title":"t","x":)" + extra +
                        R"(,"sort":-5,"created":"c","updated":"u","auto_checkpoint":true})");
    ASSERT_TRUE(note) << note.error();
    EXPECT_EQ(*note, minimal_note());
  }
}

// Columns count from one in the raw bytes of the text, with escapes not yet decoded. In
// `{"v":1,"v":1` the second name closes at byte 10, hence column 10. The short array `[1,"t"]`
// reports length 3, not 2: `parent` at index 2 takes its default, and the reader stops at `sort`,
// index 3, which has none. Integers above the unsigned 64-bit range, and `-0`, are read as
// floating point, so they give "invalid type", whereas 4294967296 is still an integer and gives
// "invalid value".
constexpr Case kBadNotes[] = {
    // A member given twice, even with an equal value; the error stands after its name.
    {R"({"v":1,"v":1,"title":"t"})", "duplicate field `v` at line 1 column 10"},
    {"{\n  \"v\": 1,\n  \"title\": \"t\",\n  \"title\": \"t\"\n}",
     "duplicate field `title` at line 4 column 9"},
    // The first required member missing, in declaration order, at the closing brace.
    {R"({"title":"t","sort":1,"created":"c","updated":"u","v":1})",
     "missing field `auto_checkpoint` at line 1 column 56"},
    {R"({"title":"t","sort":1})", "missing field `v` at line 1 column 22"},
    // An undeclared member must still be well-formed.
    {R"({"v":1,"x":[1,}, "title":"t"})", "expected value at line 1 column 15"},
    // Array form: it stops early only before defaulted members.
    {R"([1,"t"])",
     "invalid length 3, expected struct NoteMeta with 12 elements at line 1 column 7"},
    {R"([1,"t",null,-5,"c","u",true,[],null,null,null,null,0])",
     "trailing characters at line 1 column 52"},
    {R"([1,"t",null,-5,"c","u",true,])", "trailing comma at line 1 column 29"},
    // Neither object nor array.
    {"null", "invalid type: null, expected struct NoteMeta at line 1 column 4"},
    {"true", "invalid type: boolean `true`, expected struct NoteMeta at line 1 column 4"},
    {"5", "invalid type: integer `5`, expected struct NoteMeta at line 1 column 1"},
    {"1.0", "invalid type: floating point `1.0`, expected struct NoteMeta at line 1 column 3"},
    {R"("x")", "invalid type: string \"x\", expected struct NoteMeta at line 1 column 3"},
    // Member values of the wrong type or out of range.
    {R"({"v":null})", "invalid type: null, expected u32 at line 1 column 9"},
    {R"({"v":true})", "invalid type: boolean `true`, expected u32 at line 1 column 9"},
    {R"({"v":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 8"},
    {R"({"v":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 7"},
    {R"({"v":1e22})",
     "invalid type: floating point `10000000000000000000000.0`, expected u32 at line 1 column 9"},
    {R"({"v":"x"})", "invalid type: string \"x\", expected u32 at line 1 column 8"},
    {R"({"v":"a\"\n\u0001\u00e9\u0301"})",
     R"(invalid type: string "a\"\n\u{1}é\u{301}", expected u32 at line 1 column 30)"},
    {R"({"v":[]})", "invalid type: sequence, expected u32 at line 1 column 5"},
    {R"({"v":{}})", "invalid type: map, expected u32 at line 1 column 5"},
    {R"({"v":4294967296})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 15"},
    {R"({"v":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
    {R"({"v":18446744073709551616})",
     "invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 25"},
    {R"({"v":1,"title":5})", "invalid type: integer `5`, expected a string at line 1 column 16"},
    {R"({"v":1,"title":null})", "invalid type: null, expected a string at line 1 column 19"},
    {R"({"v":1,"title":"t","sort":9223372036854775808})",
     "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 45"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":null})",
     "invalid type: null, expected a boolean at line 1 column 78"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":true,"blobs":null})",
     "invalid type: null, expected a sequence at line 1 column 91"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":true,"blobs":[1]})",
     "invalid type: integer `1`, expected a string at line 1 column 89"},
};

TEST(Record, RefusesMalformedRecords) { expect_errors<NoteMeta>(kBadNotes); }

TEST(Record, ArrayFormTakesDefaultsForTheMembersLeftOut) {
  // Seven elements for twelve members. The five left out, from `blobs` to `tags`, are `defaulted`,
  // so the array may end there. `parent` stands in the middle and needs an explicit null to keep
  // the later elements in place.
  const auto note = parse<NoteMeta>(R"([1,"t",null,-5,"c","u",true])");
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(*note, minimal_note());
}

TEST(Record, OptionalNullAndAbsentGiveTheSameRecord) {
  const auto absent = parse<NoteMeta>(
      R"({"v":1,"title":"t","sort":-5,"created":"c","updated":"u","auto_checkpoint":true})");
  const auto null =
      parse<NoteMeta>(R"({"v":1,"title":"t","parent":null,"sort":-5,"created":"c","updated":"u",)"
                      R"("auto_checkpoint":true,"tags":null})");
  const auto empty_tags = parse<NoteMeta>(
      R"({"v":1,"title":"t","sort":-5,"created":"c","updated":"u","auto_checkpoint":true,"tags":[]})");
  ASSERT_TRUE(absent && null && empty_tags);
  EXPECT_EQ(*absent, *null);
  // An empty array is not the same as null or absence: it gives an optional that holds an empty
  // vector.
  EXPECT_EQ(empty_tags->tags, std::vector<std::string>{});
}

// Repeated content is treated by kind. The set folds "b","a","b" into two words, and the map keeps
// the later of two values for "x", here false; a record would refuse the repeated name. The tag of
// `entry` comes last in its object, after the members whose meaning depends on it.
TEST(Record, ReadsEveryMemberKind) {
  const auto kinds = parse<Kinds>(
      R"({"port":65535,"bytes":[0,17,255],"id":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16],)"
      R"("words":["b","a","b"],"folds":{"x":true,"x":false},"position":{"b":[1,2.5],"a":null},)"
      R"("pair":["p","q"],"kind":"conflict","entry":{"vault":"v","secret":[7],"kind":"plain"}})");
  ASSERT_TRUE(kinds) << kinds.error();
  Kinds expected;
  expected.port = 65535;
  expected.bytes = {0, 17, 255};
  expected.id = std::array<std::uint8_t, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  expected.words = {"a", "b"};
  expected.folds = {{"x", false}};
  expected.position = Value::Object{{"a", nullptr}, {"b", Value::Array{1, 2.5}}};
  expected.pair = std::pair<std::string, std::string>("p", "q");
  expected.kind = SnapshotKind::Conflict;
  expected.entry = Plain{"v", {7}, std::nullopt};
  EXPECT_EQ(*kinds, expected);
}

// A variant is read from members that were set aside, so its errors have no position of their own
// and take that of the enclosing reader. In the case with `sealed` missing, the entry's brace
// closes at column 47, but the error stands at 49: the space is passed and the outer brace is read
// first. Errors about the tag itself are found while reading the text and stand inside the entry.
constexpr Case kBadKinds[] = {
    {R"({"port":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 13"},
    {R"({"port":1,"bytes":[256]})",
     "invalid value: integer `256`, expected u8 at line 1 column 22"},
    {R"({"port":1,"id":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})",
     "invalid length 15, expected an array of length 16 at line 1 column 52"},
    {R"({"port":1,"id":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]})",
     "trailing characters at line 1 column 56"},
    // `id` is optional without a default: an array form must give it.
    {"[1,[]]", "invalid length 2, expected struct Kinds with 9 elements at line 1 column 6"},
    {R"({"port":1,"pair":["p"]})",
     "invalid length 1, expected a tuple of size 2 at line 1 column 22"},
    {R"({"port":1,"folds":{"x":1}})",
     "invalid type: integer `1`, expected a boolean at line 1 column 24"},
    // Named choices.
    {R"({"port":1,"kind":"Manual"})",
     "unknown variant `Manual`, expected one of `manual`, `automatic`, `deletion`, `conflict` at "
     "line 1 column 25"},
    {R"({"port":1,"kind":{"deletion":1}})",
     "invalid type: integer `1`, expected unit at line 1 column 30"},
    {R"({"port":1,"kind":0})", "expected value at line 1 column 18"},
    {R"({"port":1,"kind":{"manual":null,"x":1}})", "expected value at line 1 column 31"},
    // Tagged unions.
    {R"({"port":1,"entry":{"kind":"other"}})",
     "unknown variant `other`, expected `plain` or `sealed` at line 1 column 33"},
    {R"({"port":1,"entry":{"vault":"v"}})", "missing field `kind` at line 1 column 31"},
    {R"({"port":1,"entry":{"kind":"plain","kind":"plain"}})",
     "duplicate field `kind` at line 1 column 40"},
    {R"({"port":1,"entry":[]})", "missing field `kind` at line 1 column 20"},
    {R"({"port":1,"entry":"plain"})",
     "invalid type: string \"plain\", expected internally tagged enum Entry at line 1 column 25"},
    // The variant's own errors, found once the union's members are held back, stand where the
    // enclosing value has read to.
    {R"({"port":1,"entry":{"kind":"sealed","nonce":[1]} })",
     "missing field `sealed` at line 1 column 49"},
    {R"({"port":1,"entry":{"kind":"sealed","nonce":[1],"sealed":[2],"nonce":[1]}})",
     "duplicate field `nonce` at line 1 column 73"},
    {R"({"port":1,"entry":{"kind":"plain","vault":"v","secret":[1],"port":70000}})",
     "invalid value: integer `70000`, expected u16 at line 1 column 73"},
    {R"({"port":1,"entry":["sealed",[1],[2],[3]]})",
     "trailing characters at line 1 column 41"},
};

TEST(Record, RefusesMalformedMembersOfEachKind) { expect_errors<Kinds>(kBadKinds); }

// In the array form the tag is the first element and the variant's members follow in declaration
// order: in `["plain","w",[4],9]`, "w" is the vault, `[4]` the secret and 9 the port.
TEST(TaggedUnion, ReadsTheTagAnywhereAndTheArrayForm) {
  const auto entries =
      parse<Entries>(R"({"v":1,"entries":[{"secret":[1],"vault":"v","kind":"plain","port":null},)"
                     R"({"kind":"sealed","nonce":[2],"sealed":[3]},["plain","w",[4],9]]})");
  ASSERT_TRUE(entries) << entries.error();
  const std::vector<Entry> expected = {Plain{"v", {1}, std::nullopt}, Sealed{{2}, {3}},
                                       Plain{"w", {4}, 9}};
  EXPECT_EQ(entries->entries, expected);
}

// Members are held back before the tag is known, so a held-back member counts against the depth
// budget, unlike one a record skips.
TEST(TaggedUnion, HeldBackMembersCountAgainstTheDepthBudget) {
  // The text before the brackets is 63 bytes long and has two objects open. The error at column
  // 189 is therefore the 126th bracket, which would open level 128, so 127 levels are accepted.
  // Changing the text before the brackets moves the column, and another enclosing object would
  // move the limit too.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  EXPECT_EQ(parse<Kinds>(R"({"port":1,"entry":{"kind":"plain","vault":"v","secret":[1],"x":)" +
                         deep + "}}")
                .error(),
            "recursion limit exceeded at line 1 column 189");
}

// At the top level nothing follows the object, so the error stands on its last byte, column 29.
TEST(TaggedUnion, VariantErrorAtTheTopStandsAtTheEnd) {
  EXPECT_EQ(parse<Entry>(R"({"kind":"plain","secret":[1]})").error(),
            "missing field `vault` at line 1 column 29");
  // Inside an array the reader has already gone on to the next element. The first entry closes at
  // column 47, then the comma and the space are consumed, which gives column 50; the `{` at 51 is
  // not.
  EXPECT_EQ(parse<Entries>(R"({"v":1,"entries":[{"kind":"plain","secret":[1]} , {}]})").error(),
            "missing field `vault` at line 1 column 50");
}

// A choice may be a bare string or an object whose single member has the name as its key and null
// as its value. Spaces inside the object make no difference.
TEST(NamedChoice, ReadsTheNameOrAnObjectHoldingIt) {
  for (const std::string_view text :
       {R"("deletion")", R"({"deletion":null})", R"({ "deletion" : null })"}) {
    SCOPED_TRACE(text);
    const auto kind = parse<SnapshotKind>(text);
    ASSERT_TRUE(kind) << kind.error();
    EXPECT_EQ(*kind, SnapshotKind::Deletion);
  }
}

// Content read again has its own wording where serde's buffered reader differs, and no place.
TEST(Content, ReadsRecordsFromABufferedValue) {
  // The value under "manual" is an empty object here, not null; a buffered value accepts that as
  // the empty content of a choice.
  const auto content = parse<Content>(R"({"port":7,"kind":{"manual":{}},"pair":["p","q"]})");
  ASSERT_TRUE(content) << content.error();
  const auto kinds = parse<Kinds>(*content);
  ASSERT_TRUE(kinds) << kinds.error();
  EXPECT_EQ(kinds->kind, SnapshotKind::Manual);

  // None of these messages ends in a line and column, since a buffered value no longer knows where
  // it came from. Buffering also keeps both members of a repeated name, which is why the duplicate
  // `port` can still be reported in the second step. The array case has ten elements for the nine
  // members of `Kinds`.
  constexpr Case kBadContent[] = {
      {R"({"port":1,"kind":0})", "invalid type: integer `0`, expected string or map"},
      {R"({"port":1,"kind":{}})", "invalid value: map, expected map with a single key"},
      {R"({"port":1,"kind":{"manual":null,"deletion":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"port":1,"kind":{"x":null}})",
       "unknown variant `x`, expected one of `manual`, `automatic`, `deletion`, `conflict`"},
      {R"({"port":1,"pair":["p","q","r"]})", "invalid length 3, expected a tuple of size 2"},
      {R"([1,[],null,[],{},null,null,null,null,5])",
       "trailing characters"},
      {R"({"port":1,"port":1})", "duplicate field `port`"},
      {R"({"bytes":[]})", "missing field `port`"},
      {"5", "invalid type: integer `5`, expected struct Kinds"},
  };
  for (const auto& c : kBadContent) {
    SCOPED_TRACE(c.input);
    // Buffering must succeed for each case: the texts are well-formed JSON, and only the second
    // read, which knows about `Kinds`, may refuse them.
    const auto buffered = parse<Content>(c.input);
    ASSERT_TRUE(buffered) << buffered.error();
    EXPECT_EQ(parse<Kinds>(*buffered).error(), c.error);
  }
}

TEST(Record, ReadsSecretsIntoSecureBytes) {
  std::string text = R"({"port":5,"secret":[)";
  // Builds the numbers 0 to 99 as a JSON array; the last one is followed by the closing brackets
  // instead of a comma.
  for (int i = 0; i < 100; ++i) text += std::to_string(i) + (i < 99 ? "," : "]}");
  const auto contents = parse<Contents>(text);
  ASSERT_TRUE(contents) << contents.error();
  ASSERT_EQ(contents->secret.size(), 100u);
  EXPECT_EQ(contents->secret.view()[99], 99);
  EXPECT_EQ(contents->port, 5);
  // Only the first 16 bytes are compared. They show that `secret` is written first, as in the
  // record, although the input gave `port` first.
  EXPECT_EQ(encode(*contents).substr(0, 16), R"({"secret":[0,1,2)");
}

}  // namespace
}  // namespace tsl::json
