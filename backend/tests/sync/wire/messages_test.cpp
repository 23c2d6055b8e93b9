/*
 * Checks the JSON text that sync messages travel as, in both directions, and the one-line
 * description of a message made for the log. Builders at the top fill sample records;
 * write_message turns them into text, and message_from_json, fed through bytes, gives back either
 * a message to compare or an error whose wording and position are compared in full. The last group
 * fixes what describe_message shows, hides, escapes and cuts. The tests share constant data and
 * fresh samples only, so their order does not matter.
 */
#include "sync/wire/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tsl::sync {
namespace {

// Views the characters without copying them, so the string must outlive the span. A temporary, as
// in bytes(want(n)), lives until the full expression ends, which covers the parse.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string kId(32, 'a');

NoteBody note_body() {
  NoteBody note;
  note.id = kId;
  note.title = "Plan";
  note.content = "# Plan\n- one";
  note.parent = std::string(32, 'b');
  // The lowest signed 64-bit value, written as a subtraction because 9223372036854775808 does not
  // fit the signed type before the minus sign is applied.
  note.sort = -9223372036854775807 - 1;
  note.created = "2024-01-01T00:00:00Z";
  note.updated = "2024-01-02T00:00:00Z";
  note.note_color = "red";
  // Set to an empty list, not left absent: the round trip has to keep the two apart.
  note.tags = std::vector<std::string>{};
  return note;
}

SnapshotPayload snapshot_payload() {
  vault::SnapshotMeta meta;
  meta.note = kId;
  meta.created = "2024-01-01T00:00:00Z";
  meta.seq = 18446744073709551615u;
  meta.kind = vault::SnapshotKind::Conflict;
  meta.note_title = "Plan";
  meta.blobs = {std::string(32, 'c')};
  return {std::string(32, 'd'), meta, "old text"};
}

BlobPayload blob_payload() { return {std::string(32, 'e'), vault::BlobMeta{1, "image/png", 0, "c"}, ""}; }

// One message of each variant, with payloads of every kind.
std::vector<Message> every_variant() {
  json::Value::Object tag_meta{
      {"name", "work"}, {"color", "#fff"}, {"extra", json::Value::Array{1}}};
  // The numbers sit on both sides of the signed 64-bit limit: 9223372036854775807 is the last a
  // signed integer holds, 9223372036854775808 the first that needs the unsigned type, and
  // 18446744073709551615 the last of that type. Begin and Ready must stay first, since a later
  // test picks them by index.
  return {
      message::Begin{},
      message::Ready{},
      message::Offer{1, {{kId, std::string(32, 'f')}}, 9223372036854775808u, 3, 51000},
      message::Want{1, {kId}},
      message::Send{
          1,
          {note_body()},
          {Deletion{kId, 18446744073709551615u, 4}, Deletion{kId, 9223372036854775807u, 1},
           Deletion{kId, 9223372036854775808u, 1}},
          {snapshot_payload()},
          {CatalogueEntry{kId, 4, json::Value(tag_meta)}},
          true},
      message::Fetch{1, {kId}},
      message::Blobs{1, {blob_payload()}, false},
      message::Ack{1, 18446744073709551615u, 9223372036854775807u},
  };
}

TEST(Message, EveryVariantRoundTrips) {
  for (const Message& message : every_variant()) {
    const std::string text = write_message(message);
    SCOPED_TRACE(text);
    const auto back = message_from_json(bytes(text));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, message);
    // Writing the decoded message again must reproduce the text byte for byte, which also covers
    // anything the equality above might pass over.
    EXPECT_EQ(write_message(*back), text);
  }
}

TEST(Message, IsWrittenTagFirstThenVersionThenMembers) {
  const auto all = every_variant();
  EXPECT_EQ(write_message(all[0]), R"({"t":"Begin","v":1})");
  EXPECT_EQ(write_message(all[1]), R"({"t":"Ready","v":1})");
  // An absent port is still written, as null, and the pairs of an offer are plain two-element
  // arrays without member names.
  EXPECT_EQ(write_message(message::Offer{1, {{"i", "f"}}, 2, 3, std::nullopt}),
            R"({"t":"Offer","v":1,"notes":[["i","f"]],"applied_watermark":2,)"
            R"("applied_snapshot_seq":3,"sync_port":null})");
  EXPECT_EQ(write_message(message::Send{1, {}, {Deletion{"i", 5, 1}}, {}, {}, false}),
            R"({"t":"Send","v":1,"notes":[],"deletions":[{"id":"i","seq":5,"kind":1}],)"
            R"("snapshots":[],"catalogue":[],"more":false})");
  EXPECT_EQ(write_message(message::Blobs{1, {blob_payload()}, true}),
            R"({"t":"Blobs","v":1,"blobs":[{"id":")" + std::string(32, 'e') +
                R"(","meta":{"v":1,"mime":"image/png","bytes":0,"created":"c"},)"
                R"("bytes_base64":""}],"more":true})");
}

struct Read {
  std::string_view input;
  Message expected;
};

TEST(Message, ReadsTheTagAnywhereAndTheArrayForm) {
  // In the array form the tag comes first and the members follow in their written order, so
  // ["Ack",1,2,3] gives v 1, applied_watermark 2 and applied_snapshot_seq 3. An offer without
  // sync_port equals one with null. The last input also carries a member x that Send does not
  // have; it is skipped along with its nested value.
  const Read cases[] = {
      {R"({"v":1,"t":"Ready"})", message::Ready{}},
      {" [\"Ack\",1,2,3]\n", message::Ack{1, 2, 3}},
      {R"({"applied_snapshot_seq":0,"v":1,"notes":[],"applied_watermark":0,"t":"Offer"})",
       message::Offer{}},
      {R"({"t":"Offer","v":1,"notes":[],"applied_watermark":0,"applied_snapshot_seq":0,"sync_port":null})",
       message::Offer{}},
      {R"(["Offer",1,[["a","b"]],0,0,7])", message::Offer{1, {{"a", "b"}}, 0, 0, 7}},
      // Without catalogue the list is empty; a Deletion without kind deletes a note.
      {R"({"t":"Send","v":1,"notes":[],"deletions":[{"id":"i","seq":2}],"snapshots":[],"more":true})",
       message::Send{1, {}, {Deletion{"i", 2, 1}}, {}, {}, true}},
      {R"({"t":"Send","v":1,"notes":[],"deletions":[["i",2]],"snapshots":[],"more":false,"x":{"y":[]}})",
       message::Send{1, {}, {Deletion{"i", 2, 1}}, {}, {}, false}},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.input);
    const auto message = message_from_json(bytes(c.input));
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(*message, c.expected);
  }
}

struct Case {
  std::string_view input;
  std::string_view error;
};

// The column tells how far reading had got. Tag faults are reported on the spot: the closing quote
// of "ready" is character 12, and a second t is caught right after its key, at 22. Faults in the
// other members surface at the end of the message, because they are held until all of it is read:
// the 1.0 of the Ack stands at characters 38 to 40, yet the error names 66, the closing brace.
constexpr Case kBadMessages[] = {
    {R"({"t":"ready","v":1})",
     "unknown variant `ready`, expected one of `Begin`, `Ready`, `Offer`, `Want`, `Send`, "
     "`Fetch`, `Blobs`, `Ack` at line 1 column 12"},
    {R"({"t":5,"v":1})",
     "invalid type: integer `5`, expected variant identifier at line 1 column 6"},
    {R"({"v":1})", "missing field `t` at line 1 column 7"},
    {R"([])", "missing field `t` at line 1 column 2"},
    {R"({"t":"Ready","v":1,"t":"Ready"})", "duplicate field `t` at line 1 column 22"},
    {R"({"t":"Ready","v":1,"v":1})", "duplicate field `v` at line 1 column 25"},
    {R"("Begin")",
     "invalid type: string \"Begin\", expected internally tagged enum Message at line 1 column 7"},
    {R"({"t":"Ack","v":1,"v":1})", "duplicate field `v` at line 1 column 23"},
    {R"({"t":"Begin"})", "missing field `v` at line 1 column 13"},
    {R"(["Begin"])",
     "invalid length 0, expected struct variant Message::Begin with 1 element at line 1 column 9"},
    {R"(["Want",1])",
     "invalid length 1, expected struct variant Message::Want with 2 elements at line 1 column 10"},
    {R"({"t":"Ack","v":1,"applied_watermark":1.0,"applied_snapshot_seq":0})",
     "invalid type: floating point `1.0`, expected u64 at line 1 column 66"},
    {R"({"t":"Ack","v":1,"applied_watermark":18446744073709551616,"applied_snapshot_seq":0})",
     "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 83"},
    {R"({"t":"Ack","v":1,"applied_watermark":-1,"applied_snapshot_seq":0})",
     "invalid value: integer `-1`, expected u64 at line 1 column 65"},
    {R"({"t":"Offer","v":1,"notes":[],"applied_watermark":0,"applied_snapshot_seq":0,"sync_port":65536})",
     "invalid value: integer `65536`, expected u16 at line 1 column 95"},
    {R"({"t":"Offer","v":1,"notes":[["a"]],"applied_watermark":0,"applied_snapshot_seq":0})",
     "invalid length 1, expected a tuple of size 2 at line 1 column 82"},
    {R"({"t":"Offer","v":1,"notes":[{"a":"b"}],"applied_watermark":0,"applied_snapshot_seq":0})",
     "invalid type: map, expected a tuple of size 2 at line 1 column 86"},
    {R"({"t":"Offer","v":1,"notes":[["a",1]],"applied_watermark":0,"applied_snapshot_seq":0})",
     "invalid type: integer `1`, expected a string at line 1 column 84"},
    {R"({"t":"Send","v":1,"notes":[],"deletions":[],"more":false})",
     "missing field `snapshots` at line 1 column 57"},
    {R"({"t":"Send","v":1,"notes":[5],"deletions":[],"snapshots":[],"more":false})",
     "invalid type: integer `5`, expected struct NoteBody at line 1 column 73"},
    {R"({"t":"Send","v":1,"notes":[["i","t","c"]],"deletions":[],"snapshots":[],"more":false})",
     "invalid length 3, expected struct NoteBody with 11 elements at line 1 column 85"},
    {R"({"t":"Send","v":1,"notes":[],"deletions":[{"seq":1}],"snapshots":[],"more":false})",
     "missing field `id` at line 1 column 81"},
    {R"({"t":"Send","v":1,"notes":[],"deletions":[],"snapshots":[{"id":"i","meta":{},"content":""}],"more":false})",
     "missing field `v` at line 1 column 105"},
    {R"({"t":"Blobs","v":1,"blobs":[{"id":"i","meta":{"v":1,"mime":"m","bytes":0,"created":"c"}}],"more":false})",
     "missing field `bytes_base64` at line 1 column 103"},
    {R"({"t":"Fetch","v":1,"blobs":null})",
     "invalid type: null, expected a sequence at line 1 column 32"},
    {R"({"t":"Fetch","v":1,"blobs":[]} {"t":"Fetch"})", "trailing characters at line 1 column 32"},
};

// Numbers are tried just past their range. 65536 is one too many for a 16-bit port;
// 18446744073709551616 exceeds 64 bits, is taken as floating point and fails by type, while -1
// stays an integer and fails by value. Lengths in the array form leave out the tag, so ["Want",1]
// has length 1 of 2.
TEST(Message, RefusesBadInput) {
  for (const Case& c : kBadMessages) {
    SCOPED_TRACE(c.input);
    const auto message = message_from_json(bytes(c.input));
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error(), c.error);
  }
}

TEST(Message, RefusesAnOfferPairOfThreeStrings) {
  // The pair is a tuple, so a surplus is reported as a length, 3 against 2. A record's array with
  // a value too many gets another error, trailing characters.
  const auto message = message_from_json(bytes(
      R"({"t":"Offer","v":1,"notes":[["a","b","c"]],"applied_watermark":0,"applied_snapshot_seq":0})"));
  ASSERT_FALSE(message);
  EXPECT_EQ(message.error(), "invalid length 3, expected a tuple of size 2 at line 1 column 90");
}

// Small elements take more room decoded than as text: their count is bounded before decoding.
TEST(Message, RefusesMoreElementsThanTheLimitBeforeDecoding) {
  const auto want = [](std::size_t ids) {
    std::string text = R"({"t":"Want","v":1,"ids":[)";
    for (std::size_t i = 0; i < ids; ++i) text += i == 0 ? "\"\"" : ",\"\"";
    return text + "]}";
  };
  // The bound also counts the two commas between the members.
  EXPECT_TRUE(message_from_json(bytes(want(kMaxMessageElements - 2))));
  // One id more than the accepted case. 1048575 ids have 1048574 commas between them; two more
  // between the members and one opening bracket make the 1048577 of the error. The accepted case
  // comes to 1048576, the limit itself.
  const auto over = message_from_json(bytes(want(kMaxMessageElements - 1)));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "the message holds up to 1048577 elements, over the 1048576 limit");
  // Brackets and commas inside texts, escaped quotes too, are not elements.
  EXPECT_EQ(element_bound(bytes(R"({"ids":["a,[b","c\",[d"]})")), 2u);
}

// Held back until the tag is read, a record's array form with a value too many is refused as the
// streaming reader refuses it.
TEST(Message, RefusesARecordArrayWithAValueTooMany) {
  // A Deletion has three values, id, seq and kind, so "x" is the fourth. The array form may be
  // shorter, as kind can be left out, but not longer.
  const auto message = message_from_json(
      bytes(R"({"t":"Send","v":1,"notes":[],"deletions":[["i",1,2,"x"]],"snapshots":[],"more":false})"));
  ASSERT_FALSE(message);
  EXPECT_EQ(message.error(), "trailing characters at line 1 column 85");
}

TEST(MessageDiagnostic, NamesTheVariantAndEveryMember) {
  EXPECT_EQ(describe_message(message::Begin{}), "Begin { v: 1 }");
  EXPECT_EQ(
      describe_message(message::Offer{1, {{"a", "b"}}, 2, 3, std::nullopt}),
      R"(Offer { v: 1, notes: [("a", "b")], applied_watermark: 2, applied_snapshot_seq: 3, sync_port: None })");
  // Clearing the blob list keeps the expected text short. The label is four bytes, x, a quote, y
  // and a newline, and the description gives just that size.
  SnapshotPayload snapshot = snapshot_payload();
  snapshot.meta.blobs.clear();
  snapshot.meta.label = "x\"y\n";
  // A catalogue entry's metadata is shown by the size of its JSON: {"b":1,"a":null} is 16 bytes.
  EXPECT_EQ(
      describe_message(
          message::Send{1,
                        {},
                        {Deletion{"i", 5, 1}},
                        {snapshot},
                        {CatalogueEntry{"c", 5, json::Value::Object{{"b", 1}, {"a", nullptr}}}},
                        false}),
      R"(Send { v: 1, notes: [], deletions: [Deletion { id: "i", seq: 5, kind: 1 }], )"
      R"(snapshots: [SnapshotPayload { id: ")" +
          std::string(32, 'd') + R"(", meta: SnapshotMeta { v: 1, note: ")" + kId +
          R"(", created: "2024-01-01T00:00:00Z", seq: 18446744073709551615, label: Some((4 bytes)), )"
          R"(kind: Conflict, note_title: (4 bytes), parent: None, parent_breadcrumb: (0 bytes), bytes: 0, )"
          R"(blobs: [] }, content: "old text" }], catalogue: [CatalogueEntry { id: "c", kind: 5, )"
          R"(meta: (16 bytes) }], more: false })");
}

// The text reaches the log: a note's title and tags are shown by their size alone.
TEST(MessageDiagnostic, ShowsTitlesAndTagsOnlyByTheirSize) {
  NoteBody note = note_body();
  note.title = "Salary review with Anna";
  note.tags = std::vector<std::string>{"private", "hr"};
  const std::string shown = describe_message(message::Send{1, {note}, {}, {}, {}, false});
  // The search runs on to the next member's name, which proves that nothing of the title follows
  // its size.
  EXPECT_NE(shown.find("title: (23 bytes), content"), std::string::npos) << shown;
  EXPECT_NE(shown.find("tags: Some([(7 bytes), (2 bytes)])"), std::string::npos) << shown;
  // The tag hr is searched with its quotes, because two bare letters could turn up inside an
  // unrelated word.
  for (std::string_view secret : {"Salary", "private", "\"hr\""}) {
    EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
  }
}

// The description is one line of a log: a text's quotes, backslashes and control characters are
// escaped as in a JSON string.
TEST(MessageDiagnostic, EscapesWhatWouldBreakTheLineOrTheQuotes) {
  NoteBody note = note_body();
  // Quote, backslash, newline and tab have short escapes; 0x01 and 0x1f, the last control
  // character before the space, have none and take the four-digit form.
  note.content = "a\"b\\c\nd\te\x01\x1f";
  const std::string shown = describe_message(message::Send{1, {note}, {}, {}, {}, false});
  // In a raw literal each backslash is a real character, so \n here means a backslash and an n;
  // the next check rules out a true line break.
  EXPECT_NE(shown.find(R"(content: "a\"b\\c\nd\te\u0001\u001f", parent)"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
}

TEST(MessageDiagnostic, CutsNoteTextsAndImageDataAfter64Characters) {
  // Exactly at the limit: the text must appear whole and closed by its quote, with no ellipsis or
  // size after it.
  const std::string fits(64, 'x');
  // 65 characters in 130 bytes: the cut counts characters, never splitting one.
  std::string accents;
  for (int i = 0; i < 65; ++i) accents += "é";
  NoteBody note = note_body();
  note.content = fits;
  SnapshotPayload snapshot = snapshot_payload();
  snapshot.content = accents;
  BlobPayload blob = blob_payload();
  blob.bytes_base64 = std::string(100, 'A');

  const std::string shown = describe_message(message::Send{1, {note}, {}, {snapshot}, {}, false});
  EXPECT_NE(shown.find("content: \"" + fits + "\", parent"), std::string::npos) << shown;
  // 64 characters of two bytes are the first 128 bytes. The size after the ellipsis is that of the
  // whole text, 130, not of the part shown.
  EXPECT_NE(shown.find("content: \"" + accents.substr(0, 128) + "\"…(130 bytes) }"),
            std::string::npos)
      << shown;

  const std::string blobs = describe_message(message::Blobs{1, {blob}, false});
  EXPECT_NE(blobs.find("bytes_base64: \"" + std::string(64, 'A') + "\"…(100 bytes) }"),
            std::string::npos)
      << blobs;
  EXPECT_EQ(blobs.find(std::string(65, 'A')), std::string::npos);
}

}  // namespace
}  // namespace tsl::sync
