// What a device puts on the wire: the note fingerprint and its published vector, offers and wants,
// parents before children, the deletions and snapshots above a mark, the catalogue, and pages.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "sync/fixture.h"

#include "base/bytes.h"
#include "sync/exchange/fingerprint.h"
#include "sync/wire/pages.h"

namespace tsl::sync {
namespace {

using testing::body_of;
using testing::Device;
using testing::hex;
using testing::id_of;
using testing::note_meta;
using vault::NoteMeta;

// Follows outgoing data from summary to page. A fingerprint stands for a note's content,
// offer_notes lists ids with fingerprints, and want_ids compares them with the local notes to find
// what to ask for. send_order then arranges the wanted ids, and next_note_page cuts that order
// into pages, using a position the caller keeps between calls. Deletions and snapshots are instead
// chosen by a sequence mark, and the catalogue is read whole. The tests on Offers use stored
// items, while those for parents_first and take_page work on plain values.
TEST(NoteFingerprint, MatchesThePublishedVector) {
  NoteMeta meta = note_meta("abc", std::nullopt, 1);
  meta.tags = std::vector<std::string>{"x"};
  EXPECT_EQ(note_fingerprint(meta, ""), "d336a746c4cb4070fa6209a556168c7cccdbad467448ab1f1685682196c69409");
}

TEST(NoteFingerprint, CoversWhatTheNoteShowsAndNothingElse) {
  NoteMeta meta = note_meta("Title", hex(9), 3);
  meta.tags = std::vector<std::string>{"a", "b"};
  const std::string base = note_fingerprint(meta, "text");

  // Changed together, since none of them may count. want_ids asks for a note whenever fingerprints
  // differ, so counting the updated time would make devices resend notes that read the same.
  NoteMeta unshown = meta;
  unshown.updated = "2030-01-01T00:00:00Z";
  unshown.created = "2000-01-01T00:00:00Z";
  unshown.auto_checkpoint = !meta.auto_checkpoint;
  unshown.blobs = {hex(0x42)};
  EXPECT_EQ(note_fingerprint(unshown, "text"), base);

  // Tags are hashed in their stored order, so the same set in another order counts as a change.
  NoteMeta reordered = meta;
  reordered.tags = std::vector<std::string>{"b", "a"};
  EXPECT_NE(note_fingerprint(reordered, "text"), base);

  // Absent tags and an empty list are two different states, unlike the parent below, where absent
  // and empty mean the same.
  NoteMeta no_tags = meta, empty_tags = meta;
  no_tags.tags.reset();
  empty_tags.tags = std::vector<std::string>{};
  EXPECT_NE(note_fingerprint(no_tags, "text"), note_fingerprint(empty_tags, "text"));

  NoteMeta no_parent = meta, empty_parent = meta;
  no_parent.parent.reset();
  empty_parent.parent = "";
  EXPECT_EQ(note_fingerprint(no_parent, "text"), note_fingerprint(empty_parent, "text"));
}

class Offers : public testing::TwoDevices {};

// Stored in the order 3, 1, 2 so that insertion order cannot pass for the right one. Note 2 leads
// with sort -5; notes 1 and 3 tie at 0 and fall back to their ids. The parent map covers each
// offered note, with nullopt for one at the top level, and send_order can reuse it.
TEST_F(Offers, OfferEveryNoteBySortThenIdOnAFirstExchange) {
  a_.put_note(id_of(3), note_meta("c", std::nullopt, 0));
  a_.put_note(id_of(1), note_meta("a", hex(3), 0), "text of a");
  a_.put_note(id_of(2), note_meta("b", std::nullopt, -5));
  auto offered = offer_notes(a_.vault(), b_.id(), true);
  ASSERT_TRUE(offered) << offered.error();
  EXPECT_EQ(offered_ids(offered->notes), (std::vector<std::string>{hex(2), hex(1), hex(3)}));
  EXPECT_EQ(offered->notes[1].second, note_fingerprint(note_meta("a", hex(3), 0), "text of a"));
  EXPECT_EQ(offered->notes[2].second, note_fingerprint(note_meta("c", std::nullopt, 0), ""));
  EXPECT_EQ(offered->parents,
            (NoteParents{{hex(1), hex(3)}, {hex(2), std::nullopt}, {hex(3), std::nullopt}}));
}

// With false as the last argument, a note needs a base kept for this very peer to be offered. Note
// 1 has a base only for another device and id 7 has a base but no note, which leaves note 2.
TEST_F(Offers, OfferOnlyTheNotesChangedForThePeerAfterwards) {
  a_.put_note(id_of(1), note_meta("a"));
  a_.put_note(id_of(2), note_meta("b"));
  EXPECT_TRUE(offer_notes(a_.vault(), b_.id(), false)->notes.empty()) << "no base, nothing to offer";
  a_.put_base(id_of(2), b_.id(), "", "");
  // A base of a note deleted since, and a base of the first note for another device.
  a_.put_base(id_of(7), b_.id(), "", "");
  a_.put_base(id_of(1), testing::peer_of(0xC3), "", "");
  EXPECT_EQ(offered_ids(offer_notes(a_.vault(), b_.id(), false).value().notes), std::vector<std::string>{hex(2)});
}

// Note 1 has an equal fingerprint and is left out, note 2 has another title, and note 3 is not
// stored here. The answer keeps the order of the offer.
TEST_F(Offers, WantTheNotesMissingOrDifferentHere) {
  a_.put_note(id_of(1), note_meta("same"));
  a_.put_note(id_of(2), note_meta("differs"));
  const std::vector<OfferedNote> offered = {
      {hex(1), note_fingerprint(note_meta("same"), "")},
      {hex(2), note_fingerprint(note_meta("other"), "")},
      {hex(3), note_fingerprint(note_meta("new"), "")},
  };
  EXPECT_EQ(want_ids(a_.vault(), offered).value(), (std::vector<std::string>{hex(2), hex(3)}));
  // One malformed id fails the whole call; it is not skipped like a note that no longer exists.
  const std::vector<OfferedNote> malformed = {{"abc", "fingerprint"}};
  EXPECT_EQ(want_ids(a_.vault(), malformed).error(), "item id must be 32 hex characters, got 3");
}

TEST_F(Offers, SendTheWantedNotesUnderTheIdsAsAskedAndSkipTheGone) {
  NoteMeta meta = note_meta("Title", hex(9), 4);
  meta.leaf_color = "red";
  meta.tags = std::vector<std::string>{"t"};
  a_.put_note(id_of(0xab), meta, "text");
  // The note is stored under the lower-case id and asked for in upper case. The lookup has to find
  // it, and the reply has to repeat the spelling of the request so that the asker can match the
  // two.
  std::string upper = hex(0xab);
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::vector<std::string> wanted = {upper, hex(0x77)};
  const auto sent = notes_for_want(a_.vault(), wanted);
  ASSERT_TRUE(sent) << sent.error();
  auto expected = body_of(id_of(0xab), meta, "text");
  expected.id = upper;
  EXPECT_EQ(*sent, std::vector<NoteBody>{expected});
}

TEST_F(Offers, SendTheWantedNotesParentsFirstAPageAtATime) {
  // 70 notes, the first a child of the last; one wanted note is gone.
  std::vector<std::string> wanted;
  for (int i = 1; i <= 70; ++i) {
    a_.put_note(id_of(i), note_meta("Note", i == 1 ? std::optional(hex(70)) : std::nullopt), "text");
    wanted.push_back(hex(i));
  }
  // Put among the existing ids, not at the end, so that dropping it must not disturb its
  // neighbours: 71 ids are wanted and 70 are sent.
  wanted.insert(wanted.begin() + 3, hex(0x99));
  const auto order = send_order(a_.vault(), wanted);
  ASSERT_TRUE(order) << order.error();
  ASSERT_EQ(order->size(), 70u) << "the gone note is left out";
  EXPECT_EQ(order->back(), hex(1)) << "the child after its parent";
  // The parents a first offer read give the same order; a wanted note it did not read is looked up.
  NoteParents known = offer_notes(a_.vault(), b_.id(), true).value().parents;
  // Note 1 is the one whose parent matters. If a missing entry were taken as having no parent,
  // note 1 would go first and the orders would differ.
  known.erase(hex(1));
  EXPECT_EQ(send_order(a_.vault(), wanted, known).value(), *order);
  std::size_t next = 0;
  // The call moves next past what it took, from 0 to 64 and then to 70, so the same variable has
  // to go into the following call. These texts are short, so the item count makes the cut.
  const auto first = next_note_page(a_.vault(), *order, next);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), kPageItems);
  EXPECT_EQ(next, kPageItems);
  // Note 2 leads because note 1 was moved behind its parent, note 70.
  EXPECT_EQ((*first)[0], body_of(id_of(2), note_meta("Note"), "text"));
  const auto second = next_note_page(a_.vault(), *order, next);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->size(), 6u);
  EXPECT_EQ(next, order->size());
}

NoteBody record(std::string id, std::optional<std::string> parent) {
  NoteBody body;
  body.id = std::move(id);
  body.parent = std::move(parent);
  return body;
}

std::vector<std::string> ids_of(const std::vector<NoteBody>& notes) {
  std::vector<std::string> ids;
  for (const auto& note : notes) ids.push_back(note.id);
  return ids;
}

TEST(ParentsFirst, SendsParentsBeforeChildrenAndCyclesLast) {
  EXPECT_EQ(ids_of(parents_first({record("C", "B"), record("B", "A"), record("A", std::nullopt)})),
            (std::vector<std::string>{"A", "B", "C"}));
  // Only a parent in the same list holds a note back. X goes out at once because its parent is not
  // listed, while B waits for A.
  EXPECT_EQ(ids_of(parents_first({record("X", "elsewhere"), record("B", "A"), record("A", std::nullopt)})),
            (std::vector<std::string>{"X", "A", "B"}))
      << "a parent not sent keeps its child in the first pass";
  // S is the only note free to go. P and Q wait for each other and R waits for P, so no pass could
  // release them; they follow in the order given: P, R, Q.
  EXPECT_EQ(ids_of(parents_first({record("P", "Q"), record("R", "P"), record("S", std::nullopt), record("Q", "P")})),
            (std::vector<std::string>{"S", "P", "R", "Q"}))
      << "two notes that are each other's parent, and one below them, last in wanted order";
}

struct PageCase {
  std::string_view name;
  std::vector<std::size_t> sizes;
  std::vector<std::size_t> pages;  // the length of each page, in order
};

const PageCase kPages[] = {
    {"empty", {}, {}},
    {"one item", {10}, {1}},
    {"64 small items", std::vector<std::size_t>(64, 10), {64}},
    {"65 small items", std::vector<std::size_t>(65, 10), {64, 1}},
    {"600,000-byte items", {600'000, 600'000, 600'000, 600'000}, {2, 2}},
    {"a 5 MiB item first", {5 << 20, 10, 10}, {1, 2}},
    {"a 5 MiB item behind a small one", {10, 5 << 20, 10}, {2, 1}},
    {"the total reaches 1,048,575 exactly", {1'048'575, 1, 1}, {2, 1}},
    {"the item that crosses 1,048,575 ends the page", {1'048'570, 10, 1}, {2, 1}},
    {"one byte past the mark", {1'048'576, 1}, {1, 1}},
};

// The total must exceed 1,048,575 to end a page, and the item that does so still belongs to it.
// Two items of 600,000 make 1,200,000 and close the page. A total of exactly 1,048,575 leaves it
// open, so the next 1-byte item is taken too, giving pages of 2 and 1.
TEST(TakePage, CutsAtSixtyFourItemsOrAfterTheItemThatCrossesTheMark) {
  for (const auto& c : kPages) {
    SCOPED_TRACE(c.name);
    // A copy, because take_page is given a span of mutable elements and the table row is needed
    // intact for the comparison at the end.
    std::vector<std::size_t> list = c.sizes;
    std::vector<std::size_t> pages;
    std::vector<std::size_t> order;
    // The loop ends only because a page takes at least one item, even one of 5 MiB that exceeds
    // the mark by itself.
    for (std::size_t next = 0; next < list.size();) {
      auto page = take_page(std::span(list), next, [](std::size_t size) { return size; });
      pages.push_back(page.size());
      order.insert(order.end(), page.begin(), page.end());
    }
    EXPECT_EQ(pages, c.pages);
    // The pages laid end to end must give the input again: nothing lost, doubled or moved.
    EXPECT_EQ(order, c.sizes);
  }
  std::vector<std::size_t> empty;
  std::size_t next = 0;
  EXPECT_TRUE(take_page(std::span(empty), next, [](std::size_t size) { return size; }).empty());
  EXPECT_EQ(next, 0u);
}

TEST(TakePage, CountsTheTextsOfEachRecord) {
  NoteBody note;
  note.title = "abc";
  note.content = "defgh";
  note.id = hex(1);
  // Title and content add up, 3 + 5 = 8; the 32-character id is not counted.
  EXPECT_EQ(page_size(note), 8u);
  SnapshotPayload snapshot{hex(1), {}, "1234"};
  snapshot.meta.note_title = "not counted";
  EXPECT_EQ(page_size(snapshot), 4u);
  // Only the data text counts, with its 4 characters; the type string beside it adds nothing.
  EXPECT_EQ(page_size(BlobPayload{hex(1), {1, "image/png", 3, "t"}, "QUJD"}), 4u);
}

// The mark is exclusive: with 10, the note deleted at 10 stays out, and with 9 it comes first. The
// blob at 11 is above the mark but is dropped for its kind, leaving the tag at 12 and the snapshot
// at 13.
TEST_F(Offers, SendTheDeletionsAboveTheWatermarkWithoutBlobs) {
  for (const auto& [item, kind, seq] : {std::tuple{1, ItemKind::Note, 10u}, {2, ItemKind::Blob, 11u},
                                        {3, ItemKind::Tag, 12u}, {4, ItemKind::Snapshot, 13u}}) {
    ASSERT_TRUE(a_.store().put_tombstone(db::Tombstone{id_of(static_cast<std::uint8_t>(item)), kind, seq}));
  }
  const auto deletions = deletions_since(a_.vault(), 10);
  ASSERT_TRUE(deletions) << deletions.error();
  EXPECT_EQ(*deletions, (std::vector<Deletion>{{hex(3), 12, 4}, {hex(4), 13, 2}}));
  EXPECT_EQ(deletions_since(a_.vault(), 9)->front(), (Deletion{hex(1), 10, 1}));
}

// Ids 1, 2 and 3 carry seqs 30, 10 and 20, so id order and seq order disagree. Above 10 remain 20
// and 30, which puts item 3 before item 1.
TEST_F(Offers, SendTheSnapshotsAboveTheMarkInSeqOrder) {
  for (const auto& [item, seq] : {std::pair{1, 30u}, {2, 10u}, {3, 20u}}) {
    vault::SnapshotMeta meta;
    meta.note = hex(9);
    meta.seq = seq;
    meta.created = "2024-01-01T00:00:00Z";
    const std::string encoded = vault::encode_snapshot_meta(meta);
    const std::string text = "text " + std::to_string(item);
    auto row = vault::seal_item_row(a_.vault(), id_of(static_cast<std::uint8_t>(item)), ItemKind::Snapshot,
                                    bytes_of(encoded), bytes_of(text));
    // The row is dereferenced only if sealing succeeded, so the order of the two operands matters.
    ASSERT_TRUE(row && a_.store().put_item_row(*row));
  }
  const auto snapshots = snapshots_since(a_.vault(), 10);
  ASSERT_TRUE(snapshots) << snapshots.error();
  ASSERT_EQ(snapshots->size(), 2u);
  EXPECT_EQ((*snapshots)[0].id, hex(3));
  EXPECT_EQ((*snapshots)[0].content, "text 3");
  EXPECT_EQ((*snapshots)[1].id, hex(1));
  EXPECT_EQ((*snapshots)[1].meta.seq, 30u);
}

// The template has the lower id and is stored first, so neither id nor insertion order can put the
// tag in front. On the wire a tag is kind 4 and a template kind 5.
TEST_F(Offers, SendTagsBeforeTemplatesWithTheirMetadataAsStored) {
  vault::TemplateMeta template_meta;
  template_meta.name = "Meeting";
  template_meta.fields = {"when"};
  ASSERT_TRUE(vault::put_template_item(a_.vault(), id_of(1), ItemKind::Template, template_meta, std::nullopt));
  vault::TagMeta tag;
  tag.name = "work";
  tag.color = "#f00";
  tag.updated = 7;
  ASSERT_TRUE(vault::put_tag_item(a_.vault(), id_of(2), ItemKind::Tag, tag, std::nullopt));
  const auto entries = catalogue_entries(a_.vault());
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].id, hex(2));
  EXPECT_EQ((*entries)[0].kind, 4);
  EXPECT_EQ((*entries)[0].meta, vault::meta_value_from_json(bytes_of(vault::encode_tag_meta(tag))).value());
  EXPECT_EQ((*entries)[1].kind, 5);
}

}  // namespace
}  // namespace tsl::sync
