// The reconcile exchange between two real vault files over a loopback TCP pair after a real
// handshake: both sides converge, the progress they report, and the acknowledged tombstone number.
#include "sync/exchange/exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "base/hex.h"
#include "blobs/blobs.h"
#include "diagnostics/capture.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "support/items.h"
#include "sync/devices/peers.h"
#include "sync/exchange/intake.h"
#include "sync/fixture.h"
#include "sync/holdings.h"
#include "sync/loopback.h"
#include "sync/paired_devices.h"
#include "sync/wire/wire.h"

namespace tsl::sync {
namespace {

using testing::Device;
using testing::expect_converged;
using testing::holdings;
using testing::hex;
using testing::id_of;
using testing::note_meta;
using tsl::testing::bytes_of;

// Runs the exchange of two paired test devices, laptop and desktop, and compares what each side
// returned, reported and stored. A test fills the vaults, then the fixture opens a fresh
// connection, performs the handshake and drives both coroutines together, gathering results and
// progress in one record. Other tests replace the desktop by a scripted peer that answers message
// by message, to show what the laptop refuses and how much of a bad page reaches its vault. Vault
// contents persist between the exchanges of one test, so later runs build on earlier ones, while
// each run gets its own channel.
struct BothSides {
  Result<ReconcileCounts, SyncError> initiator;
  Result<ReconcileCounts, SyncError> responder;
  std::vector<TransferProgress> initiator_progress;
  std::vector<TransferProgress> responder_progress;
};

// GoogleTest builds a new fixture for each test, so no test sees another's vaults. The laptop
// dials and passes true to run_reconcile; the desktop accepts and passes false, as a scripted peer
// in its place does to round_trip.
class Exchange : public ::testing::Test {
 protected:
  // A handshake on a fresh connection: `a_` dials.
  std::tuple<Result<SecureChannel, LinkError>, Result<SecureChannel, LinkError>> handshake() {
    auto sockets = testing::socket_pair(io_);
    const VaultId vault = a_.vault().vault_id();
    // Both halves have to run at once, because each waits for a message of the other; run one
    // after the other, the handshake could not finish.
    return testing::run_all(
        io_, open_secure_channel(FramedStream(std::move(sockets.near)), a_key_, b_key_.public_key(), vault),
        accept_secure_channel(FramedStream(std::move(sockets.far)), b_key_, vault, {a_key_.public_key()}));
  }

  // The exchange on both sides at once after a handshake.
  BothSides reconcile() {
    auto [opened, accepted] = handshake();
    EXPECT_TRUE(opened && accepted);
    // The progress callbacks refer to this record, so it has to exist before the coroutines start
    // and outlive them. Its zero counts are overwritten once both sides have ended.
    BothSides run{ReconcileCounts{}, ReconcileCounts{}, {}, {}};
    // EXPECT_TRUE goes on after a failure, and ASSERT_TRUE cannot be used in a function that
    // returns a value. Without this return the lines below would dereference a channel that was
    // not opened.
    if (!opened || !accepted) return run;
    auto [initiator, responder] = testing::run_all(
        io_,
        run_reconcile(a_.vault(), *opened, b_.id(), 4711, true,
                      [&](const TransferProgress& p) { run.initiator_progress.push_back(p); }),
        run_reconcile(b_.vault(), *accepted, a_.id(), std::nullopt, false,
                      [&](const TransferProgress& p) { run.responder_progress.push_back(p); }));
    run.initiator = std::move(initiator);
    run.responder = std::move(responder);
    // The streamed text is evaluated just when the check fails, so error() is not called on a
    // successful result.
    EXPECT_TRUE(run.initiator) << error_text(run.initiator.error());
    EXPECT_TRUE(run.responder) << error_text(run.responder.error());
    return run;
  }

  // `a_`'s exchange against a hostile peer that offers `offer` and pushes `page` (push_page).
  Result<ReconcileCounts, SyncError> against_pushed_page(message::Offer offer, message::Send page);

  sync_store::PeerRecord peer_record(Device& self, const Device& other) {
    return load_peer(self.vault(), other.id()).value().value();
  }

  asio::io_context io_;
  testing::PairedDevices devices_;
  // These four names are references into devices_, so devices_ has to stay declared above them.
  Device& a_ = devices_.laptop;
  Device& b_ = devices_.desktop;
  const SecretKey& a_key_ = devices_.laptop_key;
  const SecretKey& b_key_ = devices_.desktop_key;
};

TEST_F(Exchange, TwoVaultsConvergeOverTheChannelAndLaterChangesFollow) {
  // First exchange: notes of each side, a child under its parent, an image, a tag, a template and
  // a snapshot.
  const std::string blob = blobs::store_blob(a_.vault(), bytes_of("png bytes"), "image/png").value();
  a_.put_note(id_of(1), note_meta("Parent"), "parent text\n");
  a_.put_note(id_of(2), note_meta("Child", hex(1)), "![](tsl-blob:" + blob + ")\n");
  b_.put_note(id_of(3), note_meta("Theirs"), "theirs\n");
  b_.put_note(id_of(4), note_meta("Shared"), "agreed\n");
  vault::TagMeta tag;
  tag.name = "work";
  tag.color = "#123";
  tag.created = "2024-01-01T00:00:00Z";
  tag.updated = 3;
  ASSERT_TRUE(vault::put_tag_item(a_.vault(), id_of(5), ItemKind::Tag, tag, std::nullopt));
  vault::TemplateMeta template_meta;
  template_meta.name = "Meeting";
  template_meta.created = "2024-01-01T00:00:00Z";
  ASSERT_TRUE(vault::put_template_item(b_.vault(), id_of(6), ItemKind::Template, template_meta, std::nullopt));
  vault::SnapshotMeta snapshot = notes::testing::snapshot_meta(hex(1), "2024-01-02T00:00:00Z", 1, vault::SnapshotKind::Manual);
  auto row = vault::seal_item_row(a_.vault(), id_of(7), ItemKind::Snapshot,
                                  bytes_of(vault::encode_snapshot_meta(snapshot)), bytes_of("old parent\n"));
  ASSERT_TRUE(row && a_.store().put_item_row(*row));

  const BothSides first = reconcile();
  ASSERT_TRUE(first.initiator && first.responder);
  // The count covers notes and deletions: the laptop also holds a tag, a snapshot and an image,
  // and the desktop a template, yet each side has sent 2.
  EXPECT_EQ(first.initiator->sent, 2u);
  EXPECT_EQ(first.responder->sent, 2u);
  EXPECT_EQ(first.initiator->received, 2u);
  expect_converged(a_, b_);
  EXPECT_EQ(holdings(a_).blobs.size(), 1u);
  EXPECT_TRUE(peer_record(a_, b_).last_reconciled.has_value());

  // Second exchange: both edit one note apart (a conflict), one deletes a note, one edits another.
  ASSERT_TRUE(notes::write_note_text(a_.vault(), id_of(4), "Shared", "laptop's words\n"));
  ASSERT_TRUE(notes::write_note_text(b_.vault(), id_of(4), "Shared", "desktop's words\n"));
  ASSERT_TRUE(notes::delete_note_item(b_.vault(), id_of(3)));
  ASSERT_TRUE(notes::write_note_text(b_.vault(), id_of(1), "Parent", "parent text\nmore\n"));
  const BothSides second = reconcile();
  ASSERT_TRUE(second.initiator && second.responder);
  // The one note edited on both sides yields 2 over the two runs together; the check leaves open
  // how the count is split between them.
  EXPECT_EQ(second.initiator->conflicted + second.responder->conflicted, 2u);
  // The desktop deleted note 3; the side that applies a deletion counts it here, which is the
  // laptop.
  EXPECT_EQ(second.initiator->deleted, 1u);
  // The deletion snapshot the laptop's intake wrote travels with the next exchange, as every item
  // written while an exchange runs.
  ASSERT_TRUE(reconcile().initiator);
  expect_converged(a_, b_);
  EXPECT_EQ(a_.text(id_of(1)), "parent text\nmore\n");
  EXPECT_FALSE(a_.meta(id_of(3)).has_value());
  for (Device* device : {&a_, &b_}) {
    const auto& other = device == &a_ ? b_ : a_;
    // A completed exchange leaves no merge base for the surviving notes 1, 2 and 4. Its
    // counterpart is the test where the peer is lost before the acknowledgement: there the base
    // must stay.
    for (std::uint8_t note : {1, 2, 4}) EXPECT_FALSE(device->base(id_of(note), other.id())) << device->name();
  }
  // Both acknowledged every deletion, so no tombstone is left.
  EXPECT_TRUE(a_.tombstones().empty());
  EXPECT_TRUE(b_.tombstones().empty());
}

// Nothing changed: one empty page each way, no blob progress, and the notes progress twice.
TEST_F(Exchange, AnEmptyExchangeReportsTheNotesProgressTwice) {
  ASSERT_TRUE(reconcile().initiator);
  const BothSides run = reconcile();
  ASSERT_TRUE(run.initiator && run.responder);
  // A side reports once before the first page and once after each page. An empty exchange still
  // has one page, so there are two reports, both with zero counts.
  const std::vector<TransferProgress> zeros(2, TransferProgress{});
  EXPECT_EQ(run.initiator_progress, zeros);
  EXPECT_EQ(run.responder_progress, zeros);
  EXPECT_EQ(*run.initiator, ReconcileCounts{});
}

TEST_F(Exchange, PagesOfSixtyFourAndTheirProgress) {
  // 130 notes make pages of 64, 64 and 2. The counter is a uint8_t, so the bound must stay at 255
  // or below: with 256 it would wrap to 0 and the loop would not end.
  for (std::uint8_t i = 0; i < 130; ++i) a_.put_note(id_of(i, 0x22), note_meta("n"), "x");
  const BothSides run = reconcile();
  ASSERT_TRUE(run.initiator && run.responder);
  auto notes = [](std::uint64_t received, std::uint64_t to_receive, std::uint64_t sent, std::uint64_t to_send) {
    return TransferProgress{TransferPhase::Notes, received, to_receive, sent, to_send};
  };
  // The total stands in the first report already, then each page adds one: 0, 64, 128 and 130 of
  // 130. The responder shows the same steps in its receiving pair.
  EXPECT_EQ(run.initiator_progress, (std::vector{notes(0, 0, 0, 130), notes(0, 0, 64, 130),
                                                 notes(0, 0, 128, 130), notes(0, 0, 130, 130)}));
  EXPECT_EQ(run.responder_progress, (std::vector{notes(0, 130, 0, 0), notes(64, 130, 0, 0),
                                                 notes(128, 130, 0, 0), notes(130, 130, 0, 0)}));
  expect_converged(a_, b_);
}

// Both hold the note alike, so only its history travels: 70 snapshots from the laptop in pages of
// 64 and 6, which both lines count as they go, the receiving one as each page arrives.
TEST_F(Exchange, HistoryAloneMovesBothProgressLines) {
  for (Device* device : {&a_, &b_}) device->put_note(id_of(1), note_meta("Kept"), "same\n");
  for (std::uint8_t i = 0; i < 70; ++i) {
    const vault::SnapshotMeta snapshot =
        notes::testing::snapshot_meta(hex(1), "2024-01-02T00:00:00Z", i + 1u, vault::SnapshotKind::Manual);
    auto row = vault::seal_item_row(a_.vault(), id_of(i, 0x33), ItemKind::Snapshot,
                                    bytes_of(vault::encode_snapshot_meta(snapshot)), bytes_of("older\n"));
    ASSERT_TRUE(row && a_.store().put_item_row(*row));
  }
  const BothSides run = reconcile();
  ASSERT_TRUE(run.initiator && run.responder);
  auto notes = [](std::uint64_t received, std::uint64_t to_receive, std::uint64_t sent, std::uint64_t to_send) {
    return TransferProgress{TransferPhase::Notes, received, to_receive, sent, to_send};
  };
  // Unlike notes, snapshots are missing from the first report, where the totals are still 0. The
  // sender then shows the full 70 at once, while the receiver's total grows with the pages: 64 of
  // 64, then 70 of 70.
  EXPECT_EQ(run.initiator_progress, (std::vector{notes(0, 0, 0, 0), notes(0, 0, 64, 70), notes(0, 0, 70, 70)}));
  EXPECT_EQ(run.responder_progress, (std::vector{notes(0, 0, 0, 0), notes(64, 64, 0, 0), notes(70, 70, 0, 0)}));
  EXPECT_EQ(run.initiator->sent, 0u) << "no note and no deletion was sent";
  expect_converged(a_, b_);
}

// A deletion alone is what the sender sent, on its side of the run as on the other.
TEST_F(Exchange, ADeletionAloneCountsAsSent) {
  a_.put_note(id_of(1), note_meta("Gone soon"), "text");
  // The desktop must hold the note before it is deleted on the laptop, or there would be nothing
  // for it to delete below.
  ASSERT_TRUE(reconcile().initiator);
  ASSERT_TRUE(notes::delete_note_item(a_.vault(), id_of(1)));
  const BothSides run = reconcile();
  ASSERT_TRUE(run.initiator && run.responder);
  EXPECT_EQ(run.initiator->sent, 1u);
  EXPECT_EQ(run.responder->deleted, 1u);
  EXPECT_FALSE(b_.meta(id_of(1)).has_value());
}

TEST_F(Exchange, AnImageFetchReportsTheImagesPhase) {
  const std::string blob = blobs::store_blob(a_.vault(), bytes_of("gif"), "image/gif").value();
  a_.put_note(id_of(1), note_meta("Picture"), "![](tsl-blob:" + blob + ")\n");
  const BothSides run = reconcile();
  ASSERT_TRUE(run.initiator && run.responder);
  // One page of notes gives two reports in the notes phase, then the image adds 0 of 1 and 1 of 1.
  // The indexes 2 and 3 below rest on this order, and ASSERT_EQ ends the test before they are read
  // if the count differs.
  ASSERT_EQ(run.responder_progress.size(), 4u);
  EXPECT_EQ(run.responder_progress[2], (TransferProgress{TransferPhase::Images, 0, 1, 0, 0}));
  EXPECT_EQ(run.responder_progress[3], (TransferProgress{TransferPhase::Images, 1, 1, 0, 0}));
  EXPECT_EQ(run.initiator_progress[3], (TransferProgress{TransferPhase::Images, 0, 0, 1, 1}));
}

TEST_F(Exchange, AnUnpairedDeviceEndsTheRunBeforeAnythingIsSent) {
  // The handshake still succeeds without this row, because the fixture hands it the keys itself,
  // so the refusal has to come from run_reconcile.
  ASSERT_TRUE(b_.store().delete_sync_peer_row(a_.id()));
  auto [opened, accepted] = handshake();
  ASSERT_TRUE(opened && accepted);
  // The laptop's end stays open but sends nothing, so this side has to refuse without waiting for
  // a first message.
  auto refused = testing::run_one(io_, run_reconcile(b_.vault(), *accepted, a_.id(), std::nullopt, false,
                                                     [](const TransferProgress&) {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()), "the other device sent something unexpected: this device is not paired with us");
}

TEST_F(Exchange, AnotherVariantInPlaceOfTheOfferIsNamedShortened) {
  auto [opened, accepted] = handshake();
  ASSERT_TRUE(opened && accepted);
  message::Send page;
  NoteBody long_note;
  long_note.id = hex(1);
  long_note.content = std::string(500, 'z');
  page.notes.push_back(long_note);
  // The laptop's end sends one raw message instead of running the exchange, so the desktop finds a
  // Send where it expects the Offer.
  auto [sent, refused] = testing::run_all(
      io_, send_message(*opened, page),
      run_reconcile(b_.vault(), *accepted, a_.id(), std::nullopt, false, [](const TransferProgress&) {}));
  ASSERT_TRUE(sent);
  ASSERT_FALSE(refused);
  const std::string text = error_text(refused.error());
  EXPECT_TRUE(text.starts_with("the other device sent something unexpected: expected Offer, got Send")) << text;
  // The note text is 500 times the same letter, so finding no 65 in a row shows that at most 64
  // consecutive ones are quoted.
  EXPECT_EQ(text.find(std::string(65, 'z')), std::string::npos) << "the note text is shortened";
}

// The other device answers the pages and then goes away: this side keeps the merge bases of the
// notes it offered, so the next exchange offers them again, and its peer record is unchanged.
asio::awaitable<bool> answer_pages_then_close(SecureChannel channel) {
  // Locals of a coroutine live in its frame, so these stay valid across each co_await while the
  // loop points at them.
  const Message offer = message::Offer{};
  const Message want = message::Want{};
  const Message page = message::Send{};
  // The peer stops after Offer, Want and Send, so the laptop never gets its acknowledgement. The
  // empty Want asks for no note.
  for (const Message* answer : {&offer, &want, &page}) {
    if (!co_await round_trip(channel, false, *answer)) co_return false;
  }
  co_return true;  // dropping the channel closes the connection
}

TEST_F(Exchange, APeerLostBeforeTheAcknowledgementLeavesTheOfferedBasesAndThePeerRecord) {
  sync_store::PeerRecord record = peer_record(a_, b_);
  // A date of the test's own makes an update visible: a run that wrote last_reconciled would fail
  // the comparison at the end.
  record.last_reconciled = "2024-01-02T00:00:00Z";
  ASSERT_TRUE(save_peer(a_.vault(), b_.id(), record));
  a_.put_note(id_of(1), note_meta("Changed"), "changed here\n");
  // The base holds a text agreed earlier, and the note has moved on since; without the base a
  // later merge would lack that common ground.
  a_.put_base(id_of(1), b_.id(), "Changed", "agreed\n");
  auto [opened, accepted] = handshake();
  ASSERT_TRUE(opened && accepted);
  auto [initiator, responder] = testing::run_all(
      io_, run_reconcile(a_.vault(), *opened, b_.id(), std::nullopt, true, [](const TransferProgress&) {}),
      answer_pages_then_close(std::move(*accepted)));
  ASSERT_TRUE(responder);
  ASSERT_FALSE(initiator);
  EXPECT_TRUE(std::holds_alternative<sync_error::Link>(initiator.error())) << error_text(initiator.error());
  EXPECT_TRUE(a_.base(id_of(1), b_.id()).has_value());
  EXPECT_EQ(peer_record(a_, b_), record);
}

// A hostile peer: it answers the Offer and the Want as it likes, then pushes one page.
asio::awaitable<bool> push_page(SecureChannel channel, message::Offer offered, message::Send pushed) {
  const Message offer = std::move(offered);
  const Message want = message::Want{};
  const Message page = std::move(pushed);
  // The Want stays empty whatever the laptop offered, and the page goes out without regard to what
  // the laptop asked for, so a test can push items nobody requested.
  for (const Message* answer : {&offer, &want, &page}) {
    if (!co_await round_trip(channel, false, *answer)) co_return false;
  }
  co_return true;
}

// Defined outside the class because it needs push_page, which is declared after it. The peer's own
// outcome is dropped: its last round trip may fail when the laptop refuses the page, so the
// laptop's result is the one that counts.
Result<ReconcileCounts, SyncError> Exchange::against_pushed_page(message::Offer offer, message::Send page) {
  auto [opened, accepted] = handshake();
  EXPECT_TRUE(opened && accepted);
  if (!opened || !accepted) return SyncError{sync_error::Local{"no channel"}};
  auto [initiator, responder] = testing::run_all(
      io_, run_reconcile(a_.vault(), *opened, b_.id(), std::nullopt, true, [](const TransferProgress&) {}),
      push_page(std::move(*accepted), std::move(offer), std::move(page)));
  // A structured binding is not moved from implicitly on return, so the move is spelled out.
  return std::move(initiator);
}

TEST_F(Exchange, AnUnrequestedNoteInASendIsRefusedAndNothingIsStored) {
  message::Send page;
  page.notes.push_back(testing::body_of(id_of(5), note_meta("Pushed"), std::string(4096, 'p')));
  // The empty offer names no note, so the laptop has asked for none and the pushed one is
  // unrequested.
  auto initiator = against_pushed_page(message::Offer{}, std::move(page));
  ASSERT_FALSE(initiator);
  EXPECT_EQ(error_text(initiator.error()),
            "the other device sent something unexpected: note " + hex(5) + " was not asked for");
  EXPECT_FALSE(a_.meta(id_of(5)).has_value());
  EXPECT_EQ(peer_record(a_, b_).last_reconciled, std::nullopt);
}

TEST_F(Exchange, ATagEntryCarryingANotesIdIsRefusedAndTheNoteUnchanged) {
  a_.put_note(id_of(3), note_meta("Kept"), "kept text\n");
  vault::TagMeta tag{1, "hijack", "#000", "2024-01-01T00:00:00Z", 999999};
  message::Send page;
  // The entry claims to be a tag but carries the id of stored note 3. The stored kind has to be
  // compared before anything is written, or the tag could take the note's place.
  page.catalogue.push_back(CatalogueEntry{
      hex(3), static_cast<std::int64_t>(ItemKind::Tag),
      vault::meta_value_from_json(tsl::testing::bytes_of(vault::encode_tag_meta(tag))).value()});
  auto initiator = against_pushed_page(message::Offer{}, std::move(page));
  ASSERT_FALSE(initiator);
  EXPECT_EQ(error_text(initiator.error()),
            "the other device sent something unexpected: tag " + hex(3) + ": it names a stored note, not a tag");
  auto row = a_.store().get_item_meta_row(id_of(3)).value();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->kind, ItemKind::Note);
  EXPECT_EQ(a_.meta(id_of(3))->title, "Kept");
  EXPECT_EQ(a_.text(id_of(3)), "kept text\n");
  EXPECT_TRUE(a_.snapshots().empty());
}

TEST_F(Exchange, AWantedNoteWithABadFieldIsRefusedWithThePageAndNothingIsStored) {
  NoteBody bad = testing::body_of(id_of(6), note_meta("Bad"), "bad\n");
  bad.leaf_color = "<script>";
  message::Send page;
  // The good note stands before the bad one: if notes were stored one by one as they are checked,
  // note 7 would be left behind when note 6 is refused.
  page.notes = {testing::body_of(id_of(7), note_meta("Fine"), "fine\n"), bad};
  message::Offer offer;
  // Both notes are offered and the laptop holds neither, so it asks for them. Without the offer
  // the page would be refused as unrequested, and the colour would not be what is tested.
  offer.notes = {{hex(7), std::string(64, '0')}, {hex(6), std::string(64, '0')}};
  auto initiator = against_pushed_page(std::move(offer), std::move(page));
  ASSERT_FALSE(initiator);
  EXPECT_EQ(error_text(initiator.error()),
            "the other device sent something unexpected: note " + hex(6) + ": \"<script>\" is not a colour");
  EXPECT_FALSE(a_.meta(id_of(6)).has_value());
  EXPECT_FALSE(a_.meta(id_of(7)).has_value()) << "refused whole";
}

json::Value meta_of(const vault::TagMeta& tag) {
  return vault::meta_value_from_json(tsl::testing::bytes_of(vault::encode_tag_meta(tag))).value();
}

TEST_F(Exchange, ForgedTagsInAPushedPageAreNotStored) {
  message::Send page;
  // Each tag is wrong in one field: markup for a colour, a creation time that is no date, a name
  // of 5,000,000 characters, an empty name.
  const vault::TagMeta forged[] = {
      {1, "xss", "<img src=x onerror=alert(1)>", "2024-01-01T00:00:00Z", 1},
      {1, "undated", "#000", "not a date", 1},
      {1, std::string(5'000'000, 'n'), "#000", "2024-01-01T00:00:00Z", 1},
      {1, "", "#000", "2024-01-01T00:00:00Z", 1},
  };
  std::uint8_t id = 0x40;
  for (const auto& tag : forged) {
    page.catalogue.push_back(CatalogueEntry{hex(++id), static_cast<std::int64_t>(ItemKind::Tag), meta_of(tag)});
  }
  (void)against_pushed_page(message::Offer{}, std::move(page));
  // The result of the run is ignored above: the test demands that no tag is stored, whether the
  // page is refused or its entries are dropped.
  EXPECT_TRUE(vault::list_tags(a_.vault(), ItemKind::Tag).value().empty());
}

TEST_F(Exchange, TwoThousandForgedSnapshotsOfOneNoteStoreNoMoreThanTheLimit) {
  a_.put_note(id_of(1), note_meta("Kept"), "kept text\n");
  message::Send page;
  for (std::uint64_t n = 0; n < 2'000; ++n) {
    // Each snapshot gets a fresh id, so none can be passed over as a duplicate, and all name note
    // 1, which the laptop holds.
    SnapshotPayload forged{item_id_hex(new_item_id().value()), {}, "forged\n"};
    forged.meta = notes::testing::snapshot_meta(hex(1), "2024-01-02T00:00:00Z", 1'000 + n, vault::SnapshotKind::Manual);
    page.snapshots.push_back(std::move(forged));
  }
  (void)against_pushed_page(message::Offer{}, std::move(page));
  // Equality demands that the limit is reached as well as kept, so the number pushed, 2,000, must
  // not fall below kMaxSnapshotsPerNoteAndRun.
  EXPECT_EQ(a_.snapshots().size(), kMaxSnapshotsPerNoteAndRun);
}

TEST_F(Exchange, APageOfItemsOfAnUnknownKindWritesAFewWarnings) {
  message::Send page;
  for (std::uint64_t n = 0; n < 200'000; ++n) page.deletions.push_back(Deletion{hex(1), n + 1, 77});
  // The capture has to exist before the run, so that it collects the lines the run writes.
  diagnostics::testing::CapturedLog log;
  (void)against_pushed_page(message::Offer{}, std::move(page));
  const auto about_the_page = std::ranges::count_if(
      log.lines, [](const std::string& line) { return line.find("of unknown kind") != std::string::npos; });
  EXPECT_GE(about_the_page, 1);
  // The bound shows that the warnings do not grow with the page: 200,000 entries may cause ten
  // lines at most.
  EXPECT_LE(about_the_page, 10);
}

TEST(AckWatermark, CountsThisExchangesOwnTombstonesOnceEverythingBeforeIsAcknowledged) {
  struct Case {
    std::uint64_t recorded, acknowledged, a, b, expected;
  };
  // The larger of the first two numbers decides. In 5, 10, 10, 15 it is 10 and reaches the third,
  // so the result moves on to 15; in 12, 3, 10, 15 the recorded 12 does the same. In 7, 7, 10, 15
  // it falls short, and the result stays 7, as the numbers between are not acknowledged yet. In 0,
  // 20, 10, 15 it is already past 15 and stays 20, so the result does not go back.
  for (const Case& c : {Case{5, 10, 10, 15, 15}, Case{7, 7, 10, 15, 7}, Case{0, 20, 10, 15, 20},
                        Case{0, 10, 10, 10, 10}, Case{12, 3, 10, 15, 15}}) {
    EXPECT_EQ(next_ack_watermark(c.recorded, c.acknowledged, c.a, c.b), c.expected)
        << c.recorded << " " << c.acknowledged << " " << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace tsl::sync
