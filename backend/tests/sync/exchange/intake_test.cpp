// The intake of deletions, catalogue entries and snapshots: the guards that keep local changes,
// the logged skips, and the tie-break and duplicate-name sweep that leave both devices alike.
#include <gtest/gtest.h>

#include "diagnostics/capture.h"
#include "sync/fixture.h"

#include "base/bytes.h"
#include "blobs/blobs.h"
#include "notes/tags.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

using diagnostics::testing::CapturedLog;
using testing::Device;
using testing::hex;
using testing::id_of;
using testing::note_meta;

// These tests hand pages of deletions, catalogue entries and snapshots, built in place, to
// apply_deletions, apply_catalogue and apply_snapshots on a_, with b_ named as the sender. They
// then compare a_'s store, the counts and the captured log with what the page should have caused.
// The caller owns ReconcileCounts and SnapshotRun and passes the same ones for each page of a run,
// so tallies carry over from call to call. Two tests instead run a whole reconcile between a_ and
// b_ and check that both devices end alike. kTarget is the middle field of the expected log lines,
// which read level, target, message.
constexpr std::string_view kTarget = "tessaline_lib::sync::reconcile";

class Intake : public testing::TwoDevices {
 protected:
  // Returns 0 when the call fails, which is also the answer to an empty page; the recorded EXPECT
  // failure is what tells the two apart.
  std::uint64_t deletions(std::vector<Deletion> list, ReconcileCounts& counts) {
    auto highest = apply_deletions(a_.vault(), b_.id(), list, counts);
    EXPECT_TRUE(highest) << highest.error();
    return highest ? *highest : 0;
  }

  // The caller sets updated, because the tests turn on which version of a tag has the higher one.
  // The ASSERT leaves only this helper, so a test goes on after a failed write, though it is
  // marked as failed.
  void put_tag(Device& device, const ItemId& id, std::string name, std::uint64_t updated,
               std::string color = "#000") {
    vault::TagMeta tag;
    tag.name = std::move(name);
    tag.color = std::move(color);
    tag.created = "2024-01-01T00:00:00Z";
    tag.updated = updated;
    ASSERT_TRUE(vault::put_tag_item(device.vault(), id, ItemKind::Tag, tag, std::nullopt));
  }

  // A list that can't be read fails the test and comes back empty, so the caller's comparisons
  // still run.
  std::vector<notes::Tag> tags(Device& device) {
    auto listed = notes::list_tag_records(device.vault());
    EXPECT_TRUE(listed) << listed.error();
    return listed ? *listed : std::vector<notes::Tag>{};
  }

  // Asks by id alone, so one check serves tags, templates, snapshots and blobs.
  bool exists(Device& device, const ItemId& id) { return device.store().item_exists(id).value(); }
};

// The answer is a mark for the whole page, not for what was applied: a skipped deletion counts as
// dealt with.
TEST_F(Intake, AnswersTheHighestSeqCountingSkippedDeletions) {
  ReconcileCounts counts;
  EXPECT_EQ(deletions({}, counts), 0u);
  a_.put_note(id_of(1), note_meta("changed here"));
  // This base with b_ is what makes the note count as changed here. Without one, as in
  // DeletesANoteWithItsSnapshotAndATombstoneOfItsOwnOnce, the same kind of deletion goes through.
  a_.put_base(id_of(1), b_.id(), "", "");
  // None of the four deletes anything: item 1 was changed here, 2 and 4 are not stored, and 3 has
  // an unknown kind. The answer is still 90, the maximum of 40, 90, 70 and 20 rather than the last
  // seq of the page.
  EXPECT_EQ(deletions({{hex(1), 40, 1}, {hex(2), 90, 1}, {hex(3), 70, 7}, {hex(4), 20, 3}}, counts), 90u);
  EXPECT_EQ(counts, ReconcileCounts{});
}

// Local edits win over a received deletion: the note stays and the call still succeeds, since the
// helper expects a result.
TEST_F(Intake, KeepsANoteChangedHereSinceTheLastAgreement) {
  a_.put_note(id_of(1), note_meta("edited here"), "text");
  a_.put_base(id_of(1), b_.id(), "", "");
  ReconcileCounts counts;
  deletions({{hex(1), 5, 1}}, counts);
  EXPECT_TRUE(a_.meta(id_of(1)));
  EXPECT_EQ(counts.deleted, 0u);
}

// The page names the note twice, with seq 5 and 6. Only the first deletion acts, so there is one
// count, one snapshot and one tombstone.
TEST_F(Intake, DeletesANoteWithItsSnapshotAndATombstoneOfItsOwnOnce) {
  a_.put_note(id_of(1), note_meta("Doomed"), "text");
  a_.put_note(id_of(2), note_meta("Child", hex(1)));
  ReconcileCounts counts;
  deletions({{hex(1), 5, 1}, {hex(1), 6, 1}}, counts);
  EXPECT_EQ(counts.deleted, 1u) << "the second deletion finds nothing to delete";
  EXPECT_FALSE(a_.meta(id_of(1)));
  // Deleting a parent does not take its children along; the child loses its parent and stays.
  EXPECT_EQ(a_.meta(id_of(2))->parent, std::nullopt);
  ASSERT_EQ(a_.snapshots().size(), 1u);
  // The snapshot keeps what the note held, so a deletion received from another device can still be
  // looked back at here.
  EXPECT_EQ(a_.snapshots()[0].second.kind, vault::SnapshotKind::Deletion);
  const auto tombstones = a_.tombstones();
  ASSERT_EQ(tombstones.size(), 1u);
  EXPECT_GT(tombstones[0].seq, 6u) << "numbered by this device, not the sender";
}

// One page mixes kinds 4, 5 and 2, and each deletion must find its item and leave a tombstone.
TEST_F(Intake, DeletesTagsTemplatesAndSnapshotsWithTheirTombstones) {
  put_tag(a_, id_of(1), "work", 1);
  vault::TemplateMeta template_meta;
  template_meta.name = "Meeting";
  ASSERT_TRUE(vault::put_template_item(a_.vault(), id_of(2), ItemKind::Template, template_meta, std::nullopt));
  // A blob that only the snapshot links goes with the snapshot's sweep.
  const std::string blob = blobs::store_blob(a_.vault(), bytes_of("png bytes"), "image/png").value();
  // The blob is named both in the snapshot's list and in its text, and in no other item of this
  // vault, so nothing else holds it once the snapshot is gone.
  vault::SnapshotMeta snapshot;
  snapshot.note = hex(9);
  snapshot.blobs = {blob};
  const std::string encoded = vault::encode_snapshot_meta(snapshot);
  const std::string text = "![](tsl-blob:" + blob + ")";
  // The row is sealed and stored directly so that the test can choose the snapshot's id, which the
  // deletion below has to name.
  auto row = vault::seal_item_row(a_.vault(), id_of(3), ItemKind::Snapshot, bytes_of(encoded), bytes_of(text));
  // The && keeps a failed seal from being dereferenced.
  ASSERT_TRUE(row && a_.store().put_item_row(*row));

  ReconcileCounts counts;
  deletions({{hex(1), 1, 4}, {hex(2), 2, 5}, {hex(3), 3, 2}}, counts);
  EXPECT_EQ(counts.deleted, 3u);
  for (std::uint8_t id : {1, 2, 3}) EXPECT_FALSE(exists(a_, id_of(id)));
  // The blob goes without a tombstone of its own: four items disappear, but the count and the
  // tombstones stay at three.
  EXPECT_FALSE(exists(a_, parse_item_id(blob).value()));
  EXPECT_EQ(a_.tombstones().size(), 3u);
}

TEST_F(Intake, LogsAndKeepsABlobAndAnUnknownKind) {
  const std::string blob = blobs::store_blob(a_.vault(), bytes_of("bytes"), "image/png").value();
  // Capturing starts after the blob is stored, so the lines compared below come from the intake
  // alone.
  CapturedLog log;
  ReconcileCounts counts;
  // The three cases are a blob stored here, a blob that is not here, and an unknown kind. The
  // first and last each write a line, in page order, and all three leave the store as it was.
  deletions({{blob, 1, 3}, {hex(0x42), 2, 3}, {hex(0x43), 3, 7}}, counts);
  EXPECT_TRUE(exists(a_, parse_item_id(blob).value()));
  EXPECT_EQ(counts.deleted, 0u);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           fmt::format("WARN|{}|sync: ignoring a blob deletion, which is derived rather than exchanged",
                                       kTarget),
                           fmt::format("WARN|{}|sync: ignoring a deletion of unknown kind 7", kTarget),
                       }))
      << "a blob that is not here logs nothing";
}

// A kind that contradicts the stored item is an error that ends the call, unlike an unknown kind,
// which is logged and passed over. Otherwise a deletion labelled as a tag's could remove a note,
// or a tag entry could overwrite one.
TEST_F(Intake, RefusesADeletionOrEntryNamingAnItemOfAnotherKind) {
  a_.put_note(id_of(1), note_meta("A note"), "text");
  ReconcileCounts counts;
  for (const auto& [kind, name] : {std::pair{4, "tag"}, std::pair{2, "snapshot"}}) {
    const std::vector<Deletion> list = {{hex(1), 1, kind}};
    // Called directly because the deletions helper treats an error as a test failure.
    auto refused = apply_deletions(a_.vault(), b_.id(), list, counts);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), fmt::format("it names a stored note, not a {}", name));
  }
  EXPECT_EQ(a_.text(id_of(1)), "text");
  EXPECT_TRUE(a_.tombstones().empty());
  EXPECT_EQ(counts.deleted, 0u);
  // An updated of 99 gives the entry no precedence: the kind of the stored item decides before any
  // comparison of times.
  vault::TagMeta tag{1, "tag", "#000", "2024-01-01T00:00:00Z", 99};
  const std::vector entry = {
      CatalogueEntry{hex(1), 4, vault::meta_value_from_json(bytes_of(vault::encode_tag_meta(tag))).value()}};
  EXPECT_EQ(apply_catalogue(a_.vault(), b_.id(), entry, counts).error(), "it names a stored note, not a tag");
  EXPECT_EQ(a_.meta(id_of(1))->title, "A note");
  EXPECT_EQ(a_.text(id_of(1)), "text");
}

// Encodes the tag with the vault's own codec and parses the result back, so the entry carries the
// same JSON that a stored tag would have. The kind is fixed at 4, a tag.
CatalogueEntry tag_entry(const ItemId& id, std::string name, std::uint64_t updated, std::string color = "#000") {
  vault::TagMeta tag{1, std::move(name), std::move(color), "2024-01-01T00:00:00Z", updated};
  return CatalogueEntry{item_id_hex(id), 4, vault::meta_value_from_json(bytes_of(vault::encode_tag_meta(tag))).value()};
}

// The higher updated wins: 6 beats the 5 stored for item 1, 8 loses to the 9 stored for item 2,
// and item 3 is new and taken whatever its time. That makes two merged.
TEST_F(Intake, TakesNewerEntriesAndKeepsNewerOnes) {
  put_tag(a_, id_of(1), "older here", 5);
  put_tag(a_, id_of(2), "newer here", 9);
  ReconcileCounts counts;
  ASSERT_TRUE(apply_catalogue(a_.vault(), b_.id(),
                              std::vector{tag_entry(id_of(1), "newer there", 6), tag_entry(id_of(2), "older there", 8),
                                          tag_entry(id_of(3), "new", 1)},
                              counts));
  EXPECT_EQ(counts.merged, 2u);
  const auto listed = tags(a_);
  std::vector<std::string> names;
  for (const auto& tag : listed) names.push_back(tag.name);
  // The list comes sorted by name, not by id, which would have put "newer there" first.
  EXPECT_EQ(names, (std::vector<std::string>{"new", "newer here", "newer there"}));
}

// An equal entry is no merge, and a tombstone here keeps a deleted tag from coming back, even with
// an updated of 9. Both are ordinary in an exchange and so write no warning.
TEST_F(Intake, SkipsEntriesEqualOrDeletedHereSilently) {
  put_tag(a_, id_of(1), "same", 5);
  ASSERT_TRUE(a_.store().put_tombstone(db::Tombstone{id_of(2), ItemKind::Tag, 1}));
  CapturedLog log;
  ReconcileCounts counts;
  ASSERT_TRUE(apply_catalogue(a_.vault(), b_.id(), std::vector{tag_entry(id_of(1), "same", 5), tag_entry(id_of(2), "gone", 9)},
                              counts));
  EXPECT_EQ(counts.merged, 0u);
  EXPECT_FALSE(exists(a_, id_of(2)));
  EXPECT_TRUE(log.lines.empty());
}

// Each of the three entries is skipped for its own reason while the call succeeds, so one bad
// entry doesn't stop the page. Kind 2 is known but not taken from a catalogue, so its line gives
// the kind's name; kind 9 can only be given as a number.
TEST_F(Intake, LogsEntriesOfOtherKindsAndEntriesThatAreNoTag) {
  CapturedLog log;
  ReconcileCounts counts;
  const std::vector<CatalogueEntry> entries = {
      {hex(1), 2, json::Value::Object{}},
      {hex(2), 9, json::Value::Object{}},
      {hex(3), 4, json::Value::Object{{"name", "no colour"}}},
  };
  ASSERT_TRUE(apply_catalogue(a_.vault(), b_.id(), entries, counts));
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], fmt::format("WARN|{}|sync: ignoring a catalogue entry of kind Snapshot", kTarget));
  EXPECT_EQ(log.lines[1], fmt::format("WARN|{}|sync: ignoring a catalogue entry of unknown kind 9", kTarget));
  // Only the start is compared, since the rest of the line is the decoder's own account of what is
  // wrong.
  EXPECT_TRUE(log.lines[2].starts_with(fmt::format("WARN|{}|sync: skipping a received tag {} that does not read as one: ",
                                                   kTarget, hex(3))))
      << log.lines[2];
  EXPECT_FALSE(exists(a_, id_of(3)));
  EXPECT_TRUE(notes::list_tag_records(a_.vault())) << "the tag list still reads";
}

// The counterpart of tag_entry for kind 5; created is a parameter so that a test can send a date
// that does not read as a time.
CatalogueEntry template_entry(const ItemId& id, std::string name, std::vector<std::string> fields,
                              std::string created = "2024-01-01T00:00:00Z") {
  vault::TemplateMeta meta{1, std::move(name), std::move(fields), std::move(created), 1};
  return CatalogueEntry{item_id_hex(id), 5,
                        vault::meta_value_from_json(bytes_of(vault::encode_template_meta(meta))).value()};
}

// A paired device's tag or template is held to what create_tag or create_template would store; a
// record that falls short is skipped with a warning, and the records beside it are taken.
TEST_F(Intake, SkipsAReceivedTagOrTemplateALocalCommandWouldRefuse) {
  // Built by hand because tag_entry always fills in a valid created.
  const vault::TagMeta undated{1, "dated", "#000", "not a date", 1};
  const CatalogueEntry undated_tag{hex(4), 4,
                                   vault::meta_value_from_json(bytes_of(vault::encode_tag_meta(undated))).value()};
  struct Forged {
    CatalogueEntry entry;
    std::string fault;
  };
  // The order matters: the loop below matches case i with log line i. The name of five million
  // characters must be answered with the limit, not with the name itself, or the log would take it
  // in whole.
  const Forged cases[] = {
      {tag_entry(id_of(1), "xss", 1, "<img src=x onerror=alert(1)>"), "\"<img src=x onerror=alert(1)>\" is not a colour"},
      {tag_entry(id_of(2), "", 1), "Tag name cannot be empty"},
      {tag_entry(id_of(3), std::string(5'000'000, 'n'), 1), "Tag name cannot exceed 256 characters"},
      {undated_tag, "its created \"not a date\" is not a time"},
      {template_entry(id_of(5), "", {}), "Template name cannot be empty"},
      {template_entry(id_of(6), "fields", {std::string(300, 'f')}), "Template field cannot exceed 256 characters"},
      {template_entry(id_of(7), "dated", {}, "2024-13-01T00:00:00Z"), "its created \"2024-13-01T00:00:00Z\" is not a time"},
  };
  std::vector<CatalogueEntry> entries;
  for (const auto& c : cases) entries.push_back(c.entry);
  // The valid tag comes last, so it is stored only if the intake carries on past all the refused
  // ones.
  entries.push_back(tag_entry(id_of(8), "fine", 1, "#89b4fa"));
  CapturedLog log;
  ReconcileCounts counts;
  ASSERT_TRUE(apply_catalogue(a_.vault(), b_.id(), entries, counts));
  ASSERT_EQ(log.lines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const CatalogueEntry& entry = cases[i].entry;
    SCOPED_TRACE(cases[i].fault);
    EXPECT_EQ(log.lines[i], fmt::format("WARN|{}|sync: skipping a received {} {}: {}", kTarget,
                                        entry.kind == 4 ? "tag" : "template", entry.id, cases[i].fault));
    EXPECT_FALSE(exists(a_, parse_item_id(entry.id).value()));
  }
  EXPECT_EQ(counts.merged, 1u);
  EXPECT_TRUE(exists(a_, id_of(8)));
}

// One page of items of an unknown kind writes a few warnings and one count, not a line each, so
// that the log keeps its older lines.
TEST_F(Intake, AFloodOfUnknownItemsWritesAFewWarnings) {
  // Split evenly into 150,000 deletions and 150,000 catalogue entries, which together may write at
  // most ten lines.
  constexpr std::size_t kItems = 300'000;
  std::vector<Deletion> unknown_deletions;
  std::vector<CatalogueEntry> unknown_entries;
  for (std::size_t n = 0; n < kItems / 2; ++n) {
    unknown_deletions.push_back(Deletion{hex(1), n + 1, 77});
    unknown_entries.push_back(CatalogueEntry{hex(2), 77, json::Value::Object{}});
  }
  CapturedLog log;
  ReconcileCounts counts;
  deletions(unknown_deletions, counts);
  ASSERT_TRUE(apply_catalogue(a_.vault(), b_.id(), unknown_entries, counts));
  EXPECT_LE(log.lines.size(), 10u);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], fmt::format("WARN|{}|sync: ignoring a deletion of unknown kind 77", kTarget));
}

// Both devices hold one tag in two versions with equal times, and each created a tag named alike.
TEST_F(Intake, LeavesBothDevicesWithTheSameTagsAfterTiesAndDuplicateNames) {
  // With updated at 5 on both sides, time cannot decide. The test doesn't say which colour wins,
  // only that both devices choose the same one.
  put_tag(a_, id_of(1), "shared", 5, "#111");
  put_tag(b_, id_of(1), "shared", 5, "#222");
  put_tag(a_, id_of(0x20), "work", 1);
  put_tag(b_, id_of(0x10), "work", 2);
  testing::reconcile(a_, b_, true);
  EXPECT_EQ(tags(a_), tags(b_));
  const auto listed = tags(a_);
  // Sorted by name, "shared" comes first and "work" second, so index 1 is the survivor of the two
  // tags named alike.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].id, hex(0x10)) << "of two tags named alike the smaller id stays";
  // Device b_ never created 0x20, yet it must hold the tombstone too, or the two devices would not
  // agree on the removal.
  for (Device* device : {&a_, &b_}) {
    const auto tombstones = device->tombstones();
    ASSERT_EQ(tombstones.size(), 1u);
    EXPECT_EQ(tombstones[0].item, id_of(0x20));
  }
  // The tombstone carries the removal on to the next exchange.
  EXPECT_EQ(deletions_since(a_.vault(), 0)->size(), 1u);
}

// A deletes a note that B edited since they last agreed: B keeps it and offers it back, A takes it
// again, and both end with the note and no tombstone of it.
TEST_F(Intake, ANoteDeletedOnOneDeviceAndEditedOnTheOtherSurvivesOnBoth) {
  for (Device* device : {&a_, &b_}) device->put_note(id_of(1), note_meta("Note"), "agreed\n");
  ASSERT_TRUE(notes::delete_note_item(a_.vault(), id_of(1)));
  ASSERT_TRUE(notes::write_note_text(b_.vault(), id_of(1), "Note", "edited\n"));
  const auto [counts_a, counts_b] = testing::reconcile(a_, b_, false);
  // The one note a_ receives is the one it had deleted; b_ refuses the deletion because its text
  // has changed.
  EXPECT_EQ(counts_a.received, 1u);
  EXPECT_EQ(counts_b.deleted, 0u);
  for (Device* device : {&a_, &b_}) {
    SCOPED_TRACE(device->name());
    EXPECT_EQ(device->text(id_of(1)), "edited\n");
    EXPECT_TRUE(device->tombstones().empty());
  }
}

// Builds a manual snapshot of note 0x99. Most tests here never store that note, so a snapshot is
// taken even when its note is missing.
SnapshotPayload snapshot_payload(const ItemId& id, std::uint64_t seq, std::string content) {
  SnapshotPayload payload{item_id_hex(id), {}, std::move(content)};
  payload.meta.note = hex(0x99);
  payload.meta.seq = seq;
  payload.meta.created = "2024-01-01T00:00:00Z";
  payload.meta.kind = vault::SnapshotKind::Manual;
  return payload;
}

// Snapshots do not change once stored. Item 1 arrives again with seq 50 and other text and keeps
// "first", but its 50 still counts towards the highest seq.
TEST_F(Intake, StoresSnapshotsThisVaultLacksAndAnswersTheHighestSeq) {
  SnapshotRun run;
  ReconcileCounts counts;
  EXPECT_EQ(apply_snapshots(a_.vault(), b_.id(), {}, run, counts).value(), 0u);
  ASSERT_TRUE(apply_snapshots(a_.vault(), b_.id(), std::vector{snapshot_payload(id_of(1), 5, "first")}, run, counts));
  const auto highest = apply_snapshots(
      a_.vault(), b_.id(), std::vector{snapshot_payload(id_of(1), 50, "changed"), snapshot_payload(id_of(2), 7, "x")}, run,
      counts);
  EXPECT_EQ(highest.value(), 50u);
  const auto stored = a_.snapshots();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(*vault::load_note_body(a_.vault(), id_of(1)).value(), "first") << "a snapshot here is not replaced";
  // The sender's seq stays in the stored meta, unlike that of a tombstone, which this device
  // numbers itself.
  EXPECT_EQ(vault::load_snapshot_meta(a_.vault(), id_of(2)).value()->seq, 7u);
  EXPECT_EQ(counts, ReconcileCounts{});
  EXPECT_EQ(run.acknowledged(50), 50u) << "nothing was left for later";
}

// The bound is inclusive: with announced at 100, seq 99 and 100 are passed over and 101 is stored.
TEST_F(Intake, StoresNoSnapshotNumberedAtOrBelowWhatThisDeviceSaidItHolds) {
  SnapshotRun run;
  run.announced = 100;
  ReconcileCounts counts;
  const auto highest = apply_snapshots(
      a_.vault(), b_.id(), std::vector{snapshot_payload(id_of(1), 99, "old"), snapshot_payload(id_of(2), 100, "old"),
                              snapshot_payload(id_of(3), 101, "new")}, run, counts);
  ASSERT_TRUE(highest) << highest.error();
  EXPECT_EQ(*highest, 101u);
  EXPECT_FALSE(exists(a_, id_of(1)));
  EXPECT_FALSE(exists(a_, id_of(2)));
  EXPECT_TRUE(exists(a_, id_of(3)));
}

// Forged snapshots of one note, more than a run takes: those past the limit are left, and the
// acknowledged seq stays below them, so that a genuine history comes in over later exchanges.
TEST_F(Intake, StoresAtMostTheLimitOfNewSnapshotsOfOneNoteInARun) {
  constexpr std::size_t kSent = kMaxSnapshotsPerNoteAndRun + 44;
  std::vector<SnapshotPayload> forged;
  // Fresh ids make every snapshot a new one, and rising seqs from 1000 let the acknowledged seq
  // show exactly where storing stopped.
  for (std::size_t n = 0; n < kSent; ++n) forged.push_back(snapshot_payload(new_item_id().value(), 1000 + n, "forged"));
  forged.push_back(snapshot_payload(id_of(7), 5000, "another note"));
  forged.back().meta.note = hex(0x98);
  SnapshotRun run;
  ReconcileCounts counts;
  const std::size_t half = kSent / 2;
  // The page is split so that the limit is reached in the second call; a tally kept per call
  // rather than in run would let all of them in.
  ASSERT_TRUE(apply_snapshots(a_.vault(), b_.id(), std::span(forged).first(half), run, counts));
  const auto highest = apply_snapshots(a_.vault(), b_.id(), std::span(forged).subspan(half), run, counts);
  ASSERT_TRUE(highest) << highest.error();
  EXPECT_EQ(*highest, 5000u);
  EXPECT_EQ(a_.snapshots().size(), kMaxSnapshotsPerNoteAndRun + 1) << "the limit holds across the pages of a run";
  // With a limit of L, seqs 1000 to 1000 + L - 1 are stored and 1000 + L is the first one left.
  // Acknowledging 5000 instead would tell the sender that the 44 left out had arrived.
  EXPECT_EQ(run.acknowledged(*highest), 1000 + kMaxSnapshotsPerNoteAndRun - 1);
  EXPECT_TRUE(exists(a_, id_of(7))) << "another note's snapshot is not held back";

  // A new run starts its tally at zero. The snapshots already here are not counted again, so the
  // 44 left over fit and nothing holds the acknowledged seq back.
  SnapshotRun next;
  ASSERT_TRUE(apply_snapshots(a_.vault(), b_.id(), forged, next, counts));
  EXPECT_EQ(a_.snapshots().size(), kSent + 1) << "the next run takes the rest; those stored count for nothing";
  EXPECT_EQ(next.acknowledged(5000), 5000u);
}

// The other device found a conflict after its run, with text typed there: the snapshot it kept
// tells this device too, once.
TEST_F(Intake, CountsAConflictSnapshotNewHereOfANoteHere) {
  // The note itself must be stored, since a conflict snapshot counts only when its note is here.
  a_.put_note(id_of(0x99), note_meta("held here"));
  auto conflict = [](const ItemId& id, std::uint8_t note) {
    SnapshotPayload payload = snapshot_payload(id, 3, "their version");
    payload.meta.kind = vault::SnapshotKind::Conflict;
    payload.meta.note = hex(note);
    return payload;
  };
  struct Case {
    const char* what;
    std::vector<SnapshotPayload> page;
    std::uint64_t conflicted;
  };
  // The cases share one vault and run in order: the second counts nothing because the first has
  // already stored item 10. The last shows that snapshots are counted, not notes.
  const Case cases[] = {
      {"a conflict snapshot of a note here", {conflict(id_of(10), 0x99)}, 1},
      {"the same snapshot again", {conflict(id_of(10), 0x99)}, 0},
      {"a manual snapshot", {snapshot_payload(id_of(11), 4, "kept")}, 0},
      {"a conflict snapshot of a note not here", {conflict(id_of(12), 0x98)}, 0},
      {"two conflict snapshots of one note", {conflict(id_of(13), 0x99), conflict(id_of(14), 0x99)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapshotRun run;
    ReconcileCounts counts;
    ASSERT_TRUE(apply_snapshots(a_.vault(), b_.id(), c.page, run, counts));
    EXPECT_EQ(counts.conflicted, c.conflicted);
    // Comparing the whole struct also shows that no other count moved.
    EXPECT_EQ(counts, (ReconcileCounts{.conflicted = c.conflicted}));
  }
}

}  // namespace
}  // namespace tsl::sync
