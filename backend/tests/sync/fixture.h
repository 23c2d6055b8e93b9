/*
 * Builds devices on real vault files and reconciles two of them by direct calls, with no
 * connection between them. A Device seals and stores records through its vault and reads them
 * back, reporting failures to the running test. TwoDevices pairs two of them, and reconcile()
 * collects what each side sends into an Outgoing before either vault takes anything in. The
 * intakes, the removal of bases and the blobs then follow in that order, working from those
 * collected lists. Pairing has to come first, since the intake looks up the paired peers.
 */
#pragma once
// Devices for reconcile tests: each a real vault file paired with the others, with the few ways
// the tests put notes, tags and snapshots into it and read them back, and one exchange between two
// devices run step by step as the exchange driver runs it, minus the messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "notes/fixture.h"
#include "notes/peers.h"
#include "support/temp_dir.h"

#include "db/changes.h"
#include "db/store.h"
#include "sync/exchange/apply_note.h"
#include "sync/exchange/blobs_intake.h"
#include "sync/exchange/counts.h"
#include "sync/exchange/intake.h"
#include "sync/exchange/offers.h"
#include "sync_store/bases.h"
#include "sync_store/codecs.h"
#include "sync_store/records.h"
#include "vault/codecs.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::sync::testing {

using vault::NoteMeta;

using notes::testing::hex;
using notes::testing::id_of;
using notes::testing::note_meta;
using notes::testing::peer_of;

// The note's metadata with another updated time.
inline NoteMeta stamped(NoteMeta meta, std::string updated) {
  meta.updated = std::move(updated);
  return meta;
}

// The fields are filled by position, so this list must keep the order in which NoteBody declares
// them.
inline NoteBody body_of(const ItemId& id, const NoteMeta& meta, std::string content) {
  return NoteBody{item_id_hex(id), meta.title, std::move(content), meta.parent, meta.sort,
                         meta.created, meta.updated, meta.leaf_color, meta.note_color,
                         meta.note_color_treatment, meta.tags};
}

// One device: a vault file of its own and its own device id.
class Device {
 public:
  // The file is named after the device, "laptop" giving laptop.vault, so two devices in one
  // directory need different names. Passing another vault's addressing key creates this vault with
  // that same key. A vault that cannot be created throws out of the constructor through value().
  Device(const tsl::testing::TempDir& dir, std::string_view name, std::uint8_t id,
         std::optional<ByteView> addressing_key = std::nullopt,
         std::optional<std::string_view> passphrase = std::nullopt)
      : name_(name),
        id_(peer_of(id)),
        vault_(vault::create_vault(dir / (std::string(name) + ".vault"), passphrase, std::nullopt, addressing_key)
                   .value()) {}

  vault::Vault& vault() { return vault_; }
  db::Connection& store() { return vault_.connection(); }
  const PeerId& id() const { return id_; }
  const std::string& name() const { return name_; }

  // Pairing is one-way: it writes a record into this device's vault only, so both devices must
  // call it to know each other.
  void pair(const Device& other) { pair(other.id(), other.name()); }
  void pair(const PeerId& peer, std::string name) {
    sync_store::PeerRecord record;
    record.name = std::move(name);
    record.paired_at = "2024-01-01T00:00:00Z";
    // The record is sealed with this device's vault before it is stored. Only the name and a fixed
    // pairing time are set, and the other fields keep their defaults.
    auto row = sync_store::seal_peer_record(vault_, peer, record);
    ASSERT_TRUE(row) << row.error();
    auto put = store().put_sync_peer_row(*row);
    ASSERT_TRUE(put) << put.error();
  }

  void put_note(const ItemId& id, const NoteMeta& meta, std::string_view text = "") {
    auto put = vault::put_note_item(vault_, id, meta, text);
    // A failed ASSERT leaves this helper but not the test that called it, which goes on without
    // the note.
    ASSERT_TRUE(put) << put.error();
  }

  // The base of the note for `peer`, written as the notes operations would have written it.
  void put_base(const ItemId& note, const PeerId& peer, std::string title, std::string content) {
    auto row = sync_store::seal_sync_base(vault_, note, peer, sync_store::BaseRecord{1, std::move(title), std::move(content)});
    ASSERT_TRUE(row) << row.error();
    auto put = store().put_sync_base_row(*row);
    ASSERT_TRUE(put) << put.error();
  }

  // A missing base answers nullopt quietly. A row that cannot be read or opened also answers
  // nullopt, but fails the test as well.
  std::optional<sync_store::BaseRecord> base(const ItemId& note, const PeerId& peer) {
    auto row = store().get_sync_base_row(note, peer);
    EXPECT_TRUE(row) << row.error();
    if (!row || !*row) return std::nullopt;
    auto record = sync_store::open_sync_base(vault_, **row);
    EXPECT_TRUE(record) << record.error();
    return record ? std::optional(*record) : std::nullopt;
  }

  std::optional<NoteMeta> meta(const ItemId& id) {
    auto loaded = vault::load_note_meta(vault_, id);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::nullopt;
  }

  // A note with no stored body and one with an empty text both answer an empty string. Use meta()
  // to tell whether the note exists.
  std::string text(const ItemId& id) {
    auto loaded = vault::load_note_body(vault_, id);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded && *loaded ? **loaded : std::string();
  }

  vault::ItemList<vault::SnapshotMeta> snapshots() {
    auto listed = vault::list_snapshots(vault_, ItemKind::Snapshot);
    EXPECT_TRUE(listed) << listed.error();
    return listed ? *listed : vault::ItemList<vault::SnapshotMeta>{};
  }

  std::vector<db::Tombstone> tombstones() {
    auto listed = store().tombstones_since(0);
    EXPECT_TRUE(listed) << listed.error();
    return listed ? *listed : std::vector<db::Tombstone>{};
  }

  // Takes in a single note outside a full exchange. The peers other than the sender are read anew
  // on each call, so pairings made between calls are seen. The counts start from zero each time
  // and cover this note alone.
  ReconcileCounts apply(const PeerId& sender, const NoteBody& body, bool first_reconcile) {
    ReconcileCounts counts;
    auto others = sync_store::paired_peers_except(vault_, sender);
    EXPECT_TRUE(others) << others.error();
    if (!others) return counts;
    auto applied = apply_note_body(vault_, sender, body, first_reconcile, *others, counts);
    EXPECT_TRUE(applied) << applied.error();
    return counts;
  }

 private:
  std::string name_;
  PeerId id_;
  vault::Vault vault_;
};

// Two devices paired with each other, each with a vault file of its own.
class TwoDevices : public ::testing::Test {
 protected:
  TwoDevices() : a_(dir_, "laptop", 0xA1), b_(dir_, "desktop", 0xB2) {
    a_.pair(b_);
    b_.pair(a_);
  }

  // Declared before the devices, so the directory exists when their files are created and is
  // destroyed only after both vaults.
  tsl::testing::TempDir dir_;
  Device a_;
  Device b_;
};

// What one side put on the wire for the other.
struct Outgoing {
  // The ids of all notes offered, also those the other side did not want. They are kept because
  // the bases are removed by this list and not by `notes`.
  std::vector<std::string> offered;
  std::vector<NoteBody> notes;
  std::vector<Deletion> deletions;
  std::vector<SnapshotPayload> snapshots;
  std::vector<CatalogueEntry> catalogue;
};

// One exchange between two paired devices in the driver's order, every page at once: offers,
// wants, what each sends, the intake on both sides (deletions, catalogue, notes, snapshots), the
// offered notes' bases, then the blobs. Answers the counts of `a` and of `b`.
inline std::pair<ReconcileCounts, ReconcileCounts> reconcile(Device& a, Device& b, bool first_reconcile) {
  // The other vault is asked directly which of the offered notes it wants, which stands in for the
  // Want message. Only those notes are loaded, so `notes` can be shorter than `offered`.
  auto prepare = [&](Device& self, Device& other, const std::vector<OfferedNote>& mine_offered) {
    Outgoing out;
    out.offered = offered_ids(mine_offered);
    auto wanted_by_other = want_ids(other.vault(), mine_offered);
    EXPECT_TRUE(wanted_by_other) << wanted_by_other.error();
    auto notes = notes_for_want(self.vault(), *wanted_by_other);
    EXPECT_TRUE(notes) << notes.error();
    // Ordered so that the intake meets a parent before its children.
    out.notes = parents_first(*notes);
    // Counting from 0 takes the whole history, as no mark from an earlier exchange is kept here.
    out.deletions = deletions_since(self.vault(), 0).value();
    out.snapshots = snapshots_since(self.vault(), 0).value();
    out.catalogue = catalogue_entries(self.vault()).value();
    return out;
  };
  auto offer_a = offer_notes(a.vault(), b.id(), first_reconcile).value().notes;
  auto offer_b = offer_notes(b.vault(), a.id(), first_reconcile).value().notes;
  // Both sides are collected before either takes anything in. If a holds only X and b only Y, a
  // sends X and b sends Y. Collected after an intake, a side could send back what it had just
  // received.
  const Outgoing from_a = prepare(a, b, offer_a);
  const Outgoing from_b = prepare(b, a, offer_b);

  // One ReconcileCounts passes through all the steps, so each adds to what the earlier ones
  // counted.
  auto take_in = [&](Device& self, const Device& sender, const Outgoing& in, const Outgoing& mine) {
    ReconcileCounts counts;
    auto deleted = apply_deletions(self.vault(), sender.id(), in.deletions, counts);
    EXPECT_TRUE(deleted) << deleted.error();
    auto catalogue = apply_catalogue(self.vault(), sender.id(), in.catalogue, counts);
    EXPECT_TRUE(catalogue) << catalogue.error();
    auto others = sync_store::paired_peers_except(self.vault(), sender.id());
    EXPECT_TRUE(others) << others.error();
    // The notes cannot be applied without the list of other peers, so the intake stops here with
    // the counts reached so far.
    if (!others) return counts;
    for (const auto& note : in.notes) {
      auto applied = apply_note_body(self.vault(), sender.id(), note, first_reconcile, *others, counts);
      EXPECT_TRUE(applied) << applied.error();
    }
    SnapshotRun run;
    auto snapshots = apply_snapshots(self.vault(), sender.id(), in.snapshots, run, counts);
    EXPECT_TRUE(snapshots) << snapshots.error();
    // The intake calls see only what arrives, so the number sent is taken from this side's own
    // outgoing notes.
    counts.sent = mine.notes.size();
    return counts;
  };
  const ReconcileCounts counts_a = take_in(a, b, from_b, from_a);
  const ReconcileCounts counts_b = take_in(b, a, from_a, from_b);

  // Runs after both intakes, so the bases are still in place while notes are applied. It removes
  // only this side's bases for the other device, and those kept for further peers stay.
  auto agree = [&](Device& self, const Device& other, const Outgoing& mine) {
    for (const auto& id : mine.offered) {
      auto removed = db::tx_delete_sync_base(self.store(), parse_item_id(id).value(), other.id());
      EXPECT_TRUE(removed) << removed.error();
    }
  };
  agree(a, b, from_a);
  agree(b, a, from_b);

  auto fetch = [&](Device& self, Device& sender, const Outgoing& in) {
    auto wanted = blobs_to_fetch(self.vault(), in.notes);
    EXPECT_TRUE(wanted) << wanted.error();
    // The loop has no step of its own: next_blob_page moves `next` past the blobs it has put on
    // the page.
    for (std::size_t next = 0; next < wanted->size();) {
      auto payloads = next_blob_page(sender.vault(), *wanted, next);
      // Leaving on a failed page also keeps the loop from asking for the same page again without
      // end.
      ASSERT_TRUE(payloads) << payloads.error();
      auto applied = apply_blobs(self.vault(), *payloads);
      EXPECT_TRUE(applied) << applied.error();
    }
  };
  fetch(a, b, from_b);
  fetch(b, a, from_a);
  return {counts_a, counts_b};
}

}  // namespace tsl::sync::testing
