/*
 * Pins the JSON text that the encoders of note, tag, template, snapshot and blob metadata write,
 * and the errors their readers give. Filled and default records go through encoder and reader and
 * must come back equal, in object form and in array form. Tables of bad input then run through the
 * readers and are compared with the expected messages. Records are read both from raw bytes, where
 * errors carry a line and column, and from already parsed content, where they carry none. A change
 * in wording, or in the order in which members are checked, therefore breaks these tests.
 */
#include "vault/item_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "json/content.h"
#include "json/record.h"
#include "json/value.h"

namespace tsl::vault {
namespace {

// A view, not a copy: the text must outlive its use. A temporary string passed here lives to the
// end of the full expression, which covers the reader call it is an argument of.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The reader's message without its place, for tables about the records rather than the reader.
std::string message(const std::string& error) { return error.substr(0, error.rfind(" at line ")); }

// Sets all twelve members with values that strain the writer: a title with quotes, a line break, a
// tab, a control character and a non-ASCII letter, the smallest 64-bit sort, and tags that are
// present but empty, which must be written as [] and not as null.
NoteMeta full_note() {
  NoteMeta note;
  note.v = 2;
  note.title = "Plan \"B\"\n\ttabs \x01 é/";
  note.parent = "0123456789abcdef0123456789abcdef";
  note.sort = std::numeric_limits<std::int64_t>::min();
  note.created = "2024-01-02T03:04:05Z";
  note.updated = "2024-01-02T03:04:06Z";
  note.auto_checkpoint = true;
  note.blobs = {"aa", "bb"};
  note.leaf_color = "red";
  note.note_color = "#00ff00";
  note.note_color_treatment = "tint";
  note.tags = std::vector<std::string>{};
  return note;
}

// Both numbers sit at the top of their ranges, 2^32 - 1 for v and 2^64 - 1 for updated, so a
// narrower or signed type anywhere on the way would show.
TagMeta full_tag() {
  return {4294967295u, "work", "blue", "2024-01-02T03:04:05Z", 18446744073709551615u};
}

// "Who" appears twice on purpose: fields is an ordered list, and repeats must survive.
TemplateMeta full_template() {
  return {1, "Meeting", {"Who", "When", "Who"}, "2024-01-02T03:04:05Z", 1704164645123456789u};
}

SnapshotMeta full_snapshot() {
  SnapshotMeta snap;
  snap.v = 1;
  snap.note = "0123456789abcdef0123456789abcdef";
  snap.created = "2024-01-02T03:04:05Z";
  // This is 2^63, one more than a signed 64-bit integer can hold, so seq has to stay unsigned from
  // writer to reader.
  snap.seq = 9223372036854775808u;
  snap.label = "before the trip";
  snap.kind = SnapshotKind::Conflict;
  snap.note_title = "Trip";
  snap.parent = "fedcba9876543210fedcba9876543210";
  snap.parent_breadcrumb = "Home › Travel";
  // Negative sizes are accepted as they come; bytes is a signed number without a lower limit of
  // its own.
  snap.bytes = -1;
  snap.blobs = {"zz", "aa", "zz"};  // kept as received
  return snap;
}

BlobMeta full_blob() { return {1, "image/png", 9223372036854775807, "2024-01-02T03:04:05Z"}; }

TEST(ItemRecords, EncodersWriteEveryMemberCompactlyInDeclarationOrder) {
  EXPECT_EQ(encode_note_meta(full_note()),
            R"({"v":2,"title":"Plan \"B\"\n\ttabs \u0001 é/",)"
            R"("parent":"0123456789abcdef0123456789abcdef","sort":-9223372036854775808,)"
            R"("created":"2024-01-02T03:04:05Z","updated":"2024-01-02T03:04:06Z",)"
            R"("auto_checkpoint":true,"blobs":["aa","bb"],"leaf_color":"red",)"
            R"("note_color":"#00ff00","note_color_treatment":"tint","tags":[]})");
  EXPECT_EQ(encode_tag_meta(full_tag()),
            R"({"v":4294967295,"name":"work","color":"blue","created":"2024-01-02T03:04:05Z",)"
            R"("updated":18446744073709551615})");
  EXPECT_EQ(encode_template_meta(full_template()),
            R"({"v":1,"name":"Meeting","fields":["Who","When","Who"],)"
            R"("created":"2024-01-02T03:04:05Z","updated":1704164645123456789})");
  EXPECT_EQ(encode_snapshot_meta(full_snapshot()),
            R"({"v":1,"note":"0123456789abcdef0123456789abcdef","created":"2024-01-02T03:04:05Z",)"
            R"("seq":9223372036854775808,"label":"before the trip","kind":"conflict",)"
            R"("note_title":"Trip","parent":"fedcba9876543210fedcba9876543210",)"
            R"("parent_breadcrumb":"Home › Travel","bytes":-1,"blobs":["zz","aa","zz"]})");
  EXPECT_EQ(encode_blob_meta(full_blob()),
            R"({"v":1,"mime":"image/png","bytes":9223372036854775807,)"
            R"("created":"2024-01-02T03:04:05Z"})");
}

// Each encoded record reads back equal, from its object and from its array form.
template <class R>
void expect_round_trip(const R& record, std::string (*encode)(const R&),
                       Result<R> (*from_json)(std::span<const std::uint8_t>)) {
  // The text is kept in a variable because it is parsed twice, once into the record and once into
  // a generic value for the array form.
  const std::string text = encode(record);
  const auto back = from_json(bytes(text));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, record);

  // The array form: the object's values in order.
  const auto value = json::parse<json::Value>(text);
  ASSERT_TRUE(value);
  std::string array = "[";
  // The order comes from the record's own member list, because the parsed object keeps its members
  // sorted by name. A blob thus becomes
  // [1,"image/png",9223372036854775807,"2024-01-02T03:04:05Z"], although "bytes" sorts first by
  // name.
  for (const json::Member& member : json_record(&record).members()) {
    if (array.size() > 1) array += ",";
    array += json::encode(value->as_object().at(std::string(member.name())));
  }
  array += "]";
  // The padding uses all four JSON whitespace characters, which the reader must skip both before
  // and after the value.
  const auto from_array = from_json(bytes(" \n" + array + "\t\r\n"));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, record);
}

TEST(ItemRecords, EveryRecordRoundTripsThroughWriterAndReader) {
  expect_round_trip(full_note(), &encode_note_meta, &note_meta_from_json);
  // A default record has its optional members unset, so this also covers nulls written out and
  // read back in both forms.
  expect_round_trip(NoteMeta{}, &encode_note_meta, &note_meta_from_json);
  expect_round_trip(full_tag(), &encode_tag_meta, &tag_meta_from_json);
  expect_round_trip(full_template(), &encode_template_meta, &template_meta_from_json);
  expect_round_trip(TemplateMeta{}, &encode_template_meta, &template_meta_from_json);
  expect_round_trip(full_snapshot(), &encode_snapshot_meta, &snapshot_meta_from_json);
  expect_round_trip(SnapshotMeta{}, &encode_snapshot_meta, &snapshot_meta_from_json);
  expect_round_trip(full_blob(), &encode_blob_meta, &blob_meta_from_json);
  // Version 0 and empty strings pass: the reader checks types and ranges, not whether the content
  // makes sense.
  BlobMeta low{0, "", std::numeric_limits<std::int64_t>::min(), ""};
  expect_round_trip(low, &encode_blob_meta, &blob_meta_from_json);
}

TEST(ItemRecords, ShortestObjectsTakeTheDefaultsAndWriteThemBack) {
  // Just the six required members are given. The encoder still writes all twelve, with an absent
  // blobs as [] but an absent tags as null.
  const auto note = note_meta_from_json(bytes(
      R"({"v":1,"title":"t","sort":-5,"created":"c","updated":"u","auto_checkpoint":false})"));
  ASSERT_TRUE(note) << note.error();
  EXPECT_EQ(encode_note_meta(*note),
            R"({"v":1,"title":"t","parent":null,"sort":-5,"created":"c","updated":"u",)"
            R"("auto_checkpoint":false,"blobs":[],"leaf_color":null,"note_color":null,)"
            R"("note_color_treatment":null,"tags":null})");

  // The members are out of declaration order and an unknown one with nested content is among them.
  // The reader must match by name and skip what it does not know, while the writer restores the
  // declared order.
  const auto snap = snapshot_meta_from_json(bytes(
      R"({"note_title":"n","kind":"manual","created":"c","note":"x","v":1,"extra":{"a":[1]}})"));
  ASSERT_TRUE(snap) << snap.error();
  EXPECT_EQ(encode_snapshot_meta(*snap),
            R"({"v":1,"note":"x","created":"c","seq":0,"label":null,"kind":"manual",)"
            R"("note_title":"n","parent":null,"parent_breadcrumb":"","bytes":0,"blobs":[]})");

  const auto tag = tag_meta_from_json(bytes(R"({"v":1,"name":"n","color":"c","created":"t"})"));
  ASSERT_TRUE(tag) << tag.error();
  EXPECT_EQ(tag->updated, 0u);
  // An array may stop after the last required member. Here four of five values are given, and
  // updated, the fifth, takes its default of 0.
  const auto tmpl = template_meta_from_json(bytes(R"([1,"n",[],"t"])"));
  ASSERT_TRUE(tmpl) << tmpl.error();
  EXPECT_EQ(tmpl->updated, 0u);
}

// The tags member has three spellings but two states: absent and null both leave it unset, and []
// sets it to an empty list. Merging the two states would lose a difference that the writer
// preserves.
TEST(ItemRecords, NullAndEmptyTagsStayDistinctAndNullOptionalsEqualAbsentOnes) {
  constexpr std::string_view base =
      R"("v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":true)";
  const auto absent = note_meta_from_json(bytes("{" + std::string(base) + "}"));
  const auto nulls = note_meta_from_json(bytes(
      "{" + std::string(base) +
      R"(,"parent":null,"leaf_color":null,"note_color":null,"note_color_treatment":null,"tags":null})"));
  const auto empty = note_meta_from_json(bytes("{" + std::string(base) + R"(,"tags":[]})"));
  // Stops the test before any of the three results is dereferenced.
  ASSERT_TRUE(absent && nulls && empty);
  EXPECT_EQ(*absent, *nulls);
  EXPECT_FALSE(absent->tags);
  ASSERT_TRUE(empty->tags);
  EXPECT_TRUE(empty->tags->empty());

  const auto label = snapshot_meta_from_json(
      bytes(R"({"v":1,"note":"x","created":"c","kind":"manual","note_title":"n","label":null})"));
  ASSERT_TRUE(label) << label.error();
  EXPECT_FALSE(label->label);
}

// One bad input and the message it must give. The views point at string literals, which lets the
// tables be constexpr.
struct Case {
  std::string_view input;
  std::string_view error;
};

// Feeds each input to the reader and compares the error, cutting off the line and column unless
// with_place is set. The trace names the input in a failure. An input that is wrongly accepted
// ends the helper at once, so the rest of that table is not tried, but the calling test goes on to
// its next table.
template <class R>
void expect_errors(Result<R> (*from_json)(std::span<const std::uint8_t>),
                   std::span<const Case> cases, bool with_place = false) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto result = from_json(bytes(c.input));
    ASSERT_FALSE(result);
    EXPECT_EQ(with_place ? result.error() : message(result.error()), c.error);
  }
}

// Members are checked as they are read, so {"v":1.0} reports the type although title is missing
// too. A short array reports the position of the first required member it lacks, counted from
// zero: [1,"t"] gives 3, because parent at 2 is optional and sort at 3 is not, while six values
// give 6 for auto_checkpoint. With thirteen values the twelve members are filled and the
// thirteenth counts as trailing characters.
constexpr Case kBadNotes[] = {
    // The first required member missing, in declaration order.
    {R"({"title":"t"})", "missing field `v`"},
    {R"({"v":1})", "missing field `title`"},
    {R"({"v":1,"title":"t","created":"c","updated":"u","auto_checkpoint":true})",
     "missing field `sort`"},
    {R"({"v":1,"title":"t","sort":1,"auto_checkpoint":true})", "missing field `created`"},
    {R"({"v":1,"title":"t","sort":1,"created":"c"})", "missing field `updated`"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u"})",
     "missing field `auto_checkpoint`"},
    // A repeat fails at once, before any missing member, even when the values are equal.
    {R"({"title":"t","title":"t"})", "duplicate field `title`"},
    {R"({"v":1,"tags":null,"tags":null})", "duplicate field `tags`"},
    // Wrong types and ranges.
    {R"({"v":1.0})", "invalid type: floating point `1.0`, expected u32"},
    {R"({"v":4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {R"({"v":-1})", "invalid value: integer `-1`, expected u32"},
    {R"({"v":1,"title":"t","sort":1.0})", "invalid type: floating point `1.0`, expected i64"},
    {R"({"v":1,"title":"t","sort":9223372036854775808})",
     "invalid value: integer `9223372036854775808`, expected i64"},
    {R"({"v":1,"title":null})", "invalid type: null, expected a string"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":null})",
     "invalid type: null, expected a boolean"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":1})",
     "invalid type: integer `1`, expected a boolean"},
    {R"({"v":1,"blobs":null})", "invalid type: null, expected a sequence"},
    {R"({"v":1,"tags":"a"})", "invalid type: string \"a\", expected a sequence"},
    {R"({"v":1,"parent":5})", "invalid type: integer `5`, expected a string"},
    // Neither object nor array; a short array; more than one value.
    {R"("note")", "invalid type: string \"note\", expected struct NoteMeta"},
    {"null", "invalid type: null, expected struct NoteMeta"},
    {R"([1,"t"])", "invalid length 3, expected struct NoteMeta with 12 elements"},
    {R"([1,"t",null,1,"c","u"])", "invalid length 6, expected struct NoteMeta with 12 elements"},
    {R"([1,"t",null,1,"c","u",true,[],null,null,null,null,null])", "trailing characters"},
    {R"({"v":1,"title":"t","sort":1,"created":"c","updated":"u","auto_checkpoint":true} x)",
     "trailing characters"},
    {"", "EOF while parsing a value"},
};

TEST(ItemRecords, NoteMetaRefusesWhatItsMembersDoNotAllow) {
  expect_errors(&note_meta_from_json, kBadNotes);
}

// The two numbers outside the range of updated fail differently. -1 is still an integer, so its
// value is refused; 18446744073709551616 is 2^64, which fits no 64-bit integer, so it is read as
// floating point, its type is refused and the message shows the rounded number. [1,"n"] gives 2
// because color, at position 2, is required.
constexpr Case kBadTags[] = {
    {R"({"name":"n","color":"c"})", "missing field `v`"},
    {R"({"v":1,"name":"n","created":"c"})", "missing field `color`"},
    {R"({"v":1,"name":"n","color":null,"created":"c"})", "invalid type: null, expected a string"},
    {R"({"v":1,"name":"n","color":"c","created":"c","updated":"2024-01-02T03:04:05Z"})",
     "invalid type: string \"2024-01-02T03:04:05Z\", expected u64"},
    {R"({"v":1,"name":"n","color":"c","created":"c","updated":-1})",
     "invalid value: integer `-1`, expected u64"},
    {R"({"v":1,"name":"n","color":"c","created":"c","updated":18446744073709551616})",
     "invalid type: floating point `18446744073709552000.0`, expected u64"},
    {R"({"v":1,"name":"n","name":"n"})", "duplicate field `name`"},
    {R"([1,"n"])", "invalid length 2, expected struct TagMeta with 5 elements"},
    {"true", "invalid type: boolean `true`, expected struct TagMeta"},
};

// The fields member is required and has no null form, so leaving it out and giving null fail with
// different messages. The two arrays stop at fields, position 2, and at created, position 3.
constexpr Case kBadTemplates[] = {
    {R"({"v":1,"name":"n","created":"c"})", "missing field `fields`"},
    {R"({"v":1,"name":"n","fields":null,"created":"c"})",
     "invalid type: null, expected a sequence"},
    {R"({"v":1,"name":"n","fields":[1],"created":"c"})",
     "invalid type: integer `1`, expected a string"},
    {R"([1,"n"])", "invalid length 2, expected struct TemplateMeta with 5 elements"},
    {R"([1,"n",[]])", "invalid length 3, expected struct TemplateMeta with 5 elements"},
    {"5", "invalid type: integer `5`, expected struct TemplateMeta"},
};

TEST(ItemRecords, TagAndTemplateMetaRefuseWhatTheirMembersDoNotAllow) {
  expect_errors(&tag_meta_from_json, kBadTags);
  expect_errors(&template_meta_from_json, kBadTemplates);
}

// An absent parent_breadcrumb or blobs takes a default, but an explicit null is refused, unlike
// for label. [1,"x","c"] and [1,"x","c",0,null] both give 5: seq and label at 3 and 4 have
// defaults, and kind at 5 is the first required member missing. Adding the kind moves the error to
// note_title at 6. Names of kinds are case-sensitive, and a kind that is neither string nor object
// gives only "expected value" when read from bytes.
constexpr Case kBadSnapshots[] = {
    // Required: v, note, created, kind, note_title, in this order.
    {R"({"note":"x","created":"c","kind":"manual"})", "missing field `v`"},
    {R"({"v":1,"created":"c"})", "missing field `note`"},
    {R"({"v":1,"note":"x","created":"c","kind":"manual"})", "missing field `note_title`"},
    {R"({"v":1,"note":"x","created":"c","note_title":"n"})", "missing field `kind`"},
    {R"({"label":null,"label":null})", "duplicate field `label`"},
    {R"({"v":1,"parent_breadcrumb":null})", "invalid type: null, expected a string"},
    {R"({"v":1,"blobs":null})", "invalid type: null, expected a sequence"},
    {R"({"v":1,"seq":-1})", "invalid value: integer `-1`, expected u64"},
    {R"({"v":1,"bytes":1.5})", "invalid type: floating point `1.5`, expected i64"},
    // A kind: one of four names, as a string or a one-member object with null.
    {R"({"v":1,"kind":"Manual"})",
     "unknown variant `Manual`, expected one of `manual`, `automatic`, `deletion`, `conflict`"},
    {R"({"v":1,"kind":{"deletion":1}})", "invalid type: integer `1`, expected unit"},
    {R"({"v":1,"kind":{"deletion":null,"manual":null}})", "expected value"},
    {R"({"v":1,"kind":0})", "expected value"},
    {R"({"v":1,"kind":null})", "expected value"},
    // Short arrays name the first required member missing.
    {R"([1,"x","c"])", "invalid length 5, expected struct SnapshotMeta with 11 elements"},
    {R"([1,"x","c",0,null])", "invalid length 5, expected struct SnapshotMeta with 11 elements"},
    {R"([1,"x","c",0,null,"manual"])",
     "invalid length 6, expected struct SnapshotMeta with 11 elements"},
    {R"([1,"x","c",0,null,"manual","n",null,"",0,[],1])", "trailing characters"},
    {"[]", "invalid length 0, expected struct SnapshotMeta with 11 elements"},
    {R"("x")", "invalid type: string \"x\", expected struct SnapshotMeta"},
};

// 9223372036854775808 is one past the signed limit but still fits an unsigned 64-bit integer, so
// it is reported as an integer with a bad value, not as floating point. [1,"m",0] stops at
// created, position 3.
constexpr Case kBadBlobs[] = {
    {R"({"v":1,"mime":"m","created":"c"})", "missing field `bytes`"},
    {R"({"mime":"m","bytes":1,"created":"c"})", "missing field `v`"},
    {R"({"v":1,"mime":"m","bytes":1})", "missing field `created`"},
    {R"({"v":1,"mime":null})", "invalid type: null, expected a string"},
    {R"({"v":1,"bytes":9223372036854775808})",
     "invalid value: integer `9223372036854775808`, expected i64"},
    {R"({"v":1,"v":1})", "duplicate field `v`"},
    {R"([1,"m",0])", "invalid length 3, expected struct BlobMeta with 4 elements"},
    {"false", "invalid type: boolean `false`, expected struct BlobMeta"},
};

TEST(ItemRecords, SnapshotAndBlobMetaRefuseWhatTheirMembersDoNotAllow) {
  expect_errors(&snapshot_meta_from_json, kBadSnapshots);
  expect_errors(&blob_meta_from_json, kBadBlobs);
}

// Errors stand where the reader stood: a missing member at the closing brace.
constexpr Case kPlacedErrors[] = {
    {"{\"v\":1,\n\"title\":\"t\"}", "missing field `sort` at line 2 column 12"},
    {R"([1,"t"])",
     "invalid length 3, expected struct NoteMeta with 12 elements at line 1 column 7"},
    {R"({"v":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 8"},
};

TEST(ItemRecords, ErrorsFromBytesCarryTheirLineAndColumn) {
  expect_errors(&note_meta_from_json, kPlacedErrors, true);
}

TEST(ItemRecords, SnapshotKindReadsFromItsNameOrAOneMemberObject) {
  // The index is cast to SnapshotKind below, so the names must stand in the order of the enum's
  // values: manual is 0 and conflict is 3.
  constexpr std::string_view kinds[] = {"manual", "automatic", "deletion", "conflict"};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    for (const std::string& form :
         {"\"" + std::string(kinds[i]) + "\"", "{ \"" + std::string(kinds[i]) + "\" : null }"}) {
      SCOPED_TRACE(form);
      const auto snap = snapshot_meta_from_json(
          bytes(R"({"v":1,"note":"x","created":"c","note_title":"n","kind":)" + form + "}"));
      ASSERT_TRUE(snap) << snap.error();
      EXPECT_EQ(snap->kind, static_cast<SnapshotKind>(i));
      // Whichever form was read, the writer gives the plain string.
      EXPECT_NE(encode_snapshot_meta(*snap).find("\"kind\":\"" + std::string(kinds[i]) + "\""),
                std::string::npos);
    }
  }
}

// Parses text into the buffered form that the content readers take. A parse error is recorded
// without stopping the test, and an empty content is returned in its place.
json::Content content_of(std::string_view text) {
  auto content = json::parse<json::Content>(text);
  EXPECT_TRUE(content) << content.error();
  return content ? std::move(*content) : json::Content{};
}

// Records can also be read from content that was parsed beforehand. Results must match those read
// from bytes; what differs is how a kind is handled and that errors have no place.
TEST(ItemRecords, RecordsReadFromBufferedContentAsFromBytes) {
  for (const SnapshotMeta& snap : {full_snapshot(), SnapshotMeta{}}) {
    const auto back = snapshot_meta_from_content(content_of(encode_snapshot_meta(snap)));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, snap);
  }
  const auto blob = blob_meta_from_content(content_of(encode_blob_meta(full_blob())));
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_EQ(*blob, full_blob());

  // Seven values are the shortest array a snapshot accepts, since note_title at position 6 is the
  // last required member. The four after it take their defaults.
  const auto seven = snapshot_meta_from_content(content_of(R"([1,"x","c",5,null,"deletion","n"])"));
  ASSERT_TRUE(seven) << seven.error();
  EXPECT_EQ(seven->seq, 5u);
  EXPECT_EQ(seven->kind, SnapshotKind::Deletion);
  EXPECT_EQ(seven->parent_breadcrumb, "");

  // A kind given as an object may hold an empty object instead of null here.
  const auto empty = snapshot_meta_from_content(
      content_of(R"({"v":1,"note":"x","created":"c","note_title":"n","kind":{"automatic":{}}})"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->kind, SnapshotKind::Automatic);
}

// With the content already parsed, the reader can name what it found, so a kind of 0 or null gets
// a type error here where the byte reader says "expected value". An object for a kind must hold
// exactly one member: none and two fail alike. The repeated v is still caught, so buffered content
// has to keep repeated members rather than merge them. Array positions count as they do for bytes,
// hence 5 for [1,"x","c"].
constexpr Case kBadContent[] = {
    {R"({"v":1,"kind":0})", "invalid type: integer `0`, expected string or map"},
    {R"({"v":1,"kind":null})", "invalid type: null, expected string or map"},
    {R"({"v":1,"kind":[]})", "invalid type: sequence, expected string or map"},
    {R"({"v":1,"kind":{}})", "invalid value: map, expected map with a single key"},
    {R"({"v":1,"kind":{"manual":null,"deletion":null}})",
     "invalid value: map, expected map with a single key"},
    {R"({"v":1,"kind":{"Manual":null}})",
     "unknown variant `Manual`, expected one of `manual`, `automatic`, `deletion`, `conflict`"},
    {R"({"v":1,"kind":"Manual"})",
     "unknown variant `Manual`, expected one of `manual`, `automatic`, `deletion`, `conflict`"},
    {R"({"v":1,"kind":{"manual":1}})", "invalid type: integer `1`, expected unit"},
    {R"({"v":1,"v":1})", "duplicate field `v`"},
    {R"({"v":1,"created":"c"})", "missing field `note`"},
    {R"([1,"x","c"])", "invalid length 5, expected struct SnapshotMeta with 11 elements"},
    {R"({"v":4294967296})", "invalid value: integer `4294967296`, expected u32"},
    {"true", "invalid type: boolean `true`, expected struct SnapshotMeta"},
};

TEST(ItemRecords, SnapshotMetaFromContentHasItsOwnKindErrors) {
  for (const Case& c : kBadContent) {
    SCOPED_TRACE(c.input);
    const auto result = snapshot_meta_from_content(content_of(c.input));
    ASSERT_FALSE(result);
    // Compared whole, without cutting anything off, since errors from content carry no line or
    // column.
    EXPECT_EQ(result.error(), c.error);
  }
  // Blob metadata shares the rules for arrays and wrong types, so its messages match those from
  // bytes without their place.
  const auto blob = blob_meta_from_content(content_of(R"([1,"m",0])"));
  ASSERT_FALSE(blob);
  EXPECT_EQ(blob.error(), "invalid length 3, expected struct BlobMeta with 4 elements");
  EXPECT_EQ(blob_meta_from_content(content_of("null")).error(),
            "invalid type: null, expected struct BlobMeta");
}

// A generic meta value has no declared members, so its rules are looser than a record's: a
// repeated name is no error and the later value wins, here a becomes 1. Names come out sorted at
// every depth, x before y inside c, and 18446744073709551615 keeps all its digits.
TEST(ItemRecords, MetaValuesKeepAnyJsonSortedAndExact) {
  const auto value = meta_value_from_json(bytes(
      R"( {"b":18446744073709551615,"a":-9223372036854775808,"c":{"y":1,"x":[true,null]},"a":1} )"));
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(json::encode(*value),
            R"({"a":1,"b":18446744073709551615,"c":{"x":[true,null],"y":1}})");
  // Only one value is allowed, even when the second is as well formed as the first.
  EXPECT_EQ(message(meta_value_from_json(bytes("{} {}")).error()), "trailing characters");
  // A UTF-8 byte order mark does not count as whitespace, so the reader refuses it where a value
  // should begin.
  EXPECT_EQ(message(meta_value_from_json(bytes("\xEF\xBB\xBF{}")).error()), "expected value");
}

}  // namespace
}  // namespace tsl::vault
