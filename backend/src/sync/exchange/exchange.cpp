// The reconcile exchange, step by step as both devices run it.
#include "sync/exchange/exchange.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/clock.h"
#include "base/secure.h"
#include "db/changes.h"
#include "db/gathered_transaction.h"
#include "sync/devices/peers.h"
#include "sync/exchange/blobs_intake.h"
#include "sync/exchange/list_checks.h"
#include "sync/exchange/offers.h"
#include "sync/exchange/page_intake.h"
#include "sync/exchange/page_steps.h"
#include "sync/wire/pages.h"
#include "sync/wire/wire.h"

namespace tsl::sync {

namespace {

SyncError local(const Failure& failure) { return sync_error::Local{failure.text}; }

// The exchange commits what it applied at the latest this often, and always before it
// acknowledges it: the other device forgets its merge bases once acknowledged, and a page lost
// before its commit is sent again only while they stay.
constexpr std::chrono::milliseconds kCommitInterval{2000};

// The received message as the step's variant, or the protocol error that names what came instead
// in its shortened form.
template <class Expected>
Result<Expected, SyncError> expect(Message received, std::string_view name) {
  if (auto* wanted = std::get_if<Expected>(&received)) return std::move(*wanted);
  return sync_error::Unexpected{fmt::format("expected {}, got {}", name, describe_message(received))};
}

template <class Expected>
asio::awaitable<Result<Expected, SyncError>> step(SecureChannel& channel, bool initiator,
                                                   const Message& message, std::string_view name) {
  auto received = co_await round_trip(channel, initiator, message);
  if (!received) co_return std::move(received).error();
  co_return expect<Expected>(std::move(*received), name);
}

// The offered ids that this device holds alike, in their order: those `want_ids` left out.
std::vector<std::string> offered_but_not_wanted(std::span<const OfferedNote> offered,
                                                std::span<const std::string> wanted) {
  const std::unordered_set<std::string_view> asked(wanted.begin(), wanted.end());
  std::vector<std::string> held;
  for (const auto& [id, fingerprint] : offered) {
    if (!asked.contains(id)) held.push_back(id);
  }
  return held;
}

// The notes this device's deletions remove on the other device: a note of them that this device
// wanted is not sent.
std::unordered_set<std::string> deleted_notes(std::span<const Deletion> deletions) {
  std::unordered_set<std::string> notes;
  for (const auto& deletion : deletions) {
    if (item_kind_from_int(deletion.kind) == ItemKind::Note) notes.insert(deletion.id);
  }
  return notes;
}

// A page that says more follow carries something: else a peer could send pages for ever.
template <class Page>
bool empty_yet_more(const Page& page) {
  if constexpr (std::is_same_v<Page, message::Send>) {
    return page.more && page.notes.empty() && page.snapshots.empty();
  } else {
    return page.more && page.blobs.empty();
  }
}

constexpr std::string_view kEmptyYetMore = "a page with nothing on it said more pages would follow";

// The wanted notes that never came, other than those this device's deletions removed there.
Result<void> check_all_came(const AwaitedNotes& awaited, const std::unordered_set<std::string>& deleted,
                            std::uint64_t wanted) {
  std::uint64_t missing = 0;
  const std::string* first = nullptr;
  for (const std::string& id : awaited) {
    if (deleted.contains(id)) continue;
    ++missing;
    if (first == nullptr || id < *first) first = &id;
  }
  if (missing == 0) return {};
  return fail("it sent {} of the {} notes asked for; note {} never came", wanted - missing, wanted,
              first->substr(0, 64));
}

std::uint64_t counted_bytes(std::span<const NoteBody> notes) {
  std::uint64_t bytes = 0;
  for (const auto& note : notes) bytes += page_size(note);
  return bytes;
}

std::uint64_t counted_bytes(std::span<const SnapshotPayload> snapshots) {
  std::uint64_t bytes = 0;
  for (const auto& snapshot : snapshots) bytes += page_size(snapshot);
  return bytes;
}

std::uint64_t counted_bytes(std::span<const BlobPayload> blobs) {
  std::uint64_t bytes = 0;
  for (const auto& blob : blobs) bytes += page_size(blob);
  return bytes;
}

// The images that the notes held alike link and this vault lacks. After an offer of every note
// its links stand for the stored texts, which a first exchange would otherwise read all again;
// otherwise the few notes offered are read.
Result<std::vector<std::string>> images_missing_for(vault::Vault& vault, std::span<const std::string> held,
                                                    const OfferedNotes& mine) {
  if (!mine.every_note) {
    auto notes = notes_for_want(vault, held);
    if (!notes) return notes.failure();
    return blobs_to_fetch(vault, *notes);
  }
  std::set<std::string> missing;
  for (const std::string& id_text : held) {
    auto id = parse_item_id(id_text);
    if (!id) return id.failure();
    const auto links = mine.links.find(item_id_hex(*id));
    if (links == mine.links.end()) continue;
    for (const std::string& ref : links->second) {
      auto blob = parse_item_id(ref);
      if (!blob) return blob.failure();
      auto exists = vault.connection().item_exists(*blob);
      if (!exists) return exists.failure();
      if (!*exists) missing.insert(ref);
    }
  }
  return std::vector<std::string>(missing.begin(), missing.end());
}

Result<std::uint64_t> max_tombstone(vault::Vault& vault) {
  auto max = vault.connection().max_tombstone_seq();
  if (!max) return max.failure();
  return max->value_or(0);
}

asio::awaitable<Result<void, SyncError>> send_text(SecureChannel& channel, const SecureString& text) {
  auto sent = co_await send_bytes(channel, bytes_of(text.view()));
  if (!sent) co_return sync_error::Link{std::move(sent).error()};
  co_return Result<void, SyncError>{};
}

// round_trip with the message written out already.
asio::awaitable<Result<Message, SyncError>> round_trip_text(SecureChannel& channel, bool initiator,
                                                             const SecureString& text) {
  if (initiator) {
    auto sent = co_await send_text(channel, text);
    if (!sent) co_return std::move(sent).error();
    co_return co_await recv_message(channel);
  }
  auto received = co_await recv_message(channel);
  if (!received) co_return received;
  auto sent = co_await send_text(channel, text);
  if (!sent) co_return std::move(sent).error();
  co_return received;
}

}  // namespace

asio::awaitable<Result<Message, SyncError>> round_trip(SecureChannel& channel, bool initiator,
                                                        const Message& message) {
  // Written out before the wait: the answer, often the next page, is ready when the other
  // device's message arrives, and its preparing overlaps the other device's intake.
  const SecureString text = SecureString::take(write_message(message));
  co_return co_await round_trip_text(channel, initiator, text);
}

std::uint64_t next_ack_watermark(std::uint64_t recorded, std::uint64_t acknowledged,
                                 std::uint64_t a, std::uint64_t b) {
  const std::uint64_t m = std::max(recorded, acknowledged);
  return (a < b && m >= a) ? std::max(m, b) : m;
}

asio::awaitable<Result<ReconcileCounts, SyncError>> run_reconcile(
    vault::Vault& vault, SecureChannel& channel, const PeerId& peer,
    std::optional<std::uint16_t> sync_port, bool initiator, const ProgressReporter& report,
    std::optional<std::uint16_t>* their_port) {
  db::GatheredTransaction writes(vault.connection(), kCommitInterval);
  if (auto opened = writes.open(); !opened) co_return local(opened.failure());
  auto loaded = load_peer(vault, peer);
  if (!loaded) co_return local(loaded.failure());
  if (!*loaded) co_return sync_error::Unexpected{"this device is not paired with us"};
  const sync_store::PeerRecord record = **loaded;
  const bool first_reconcile = !record.last_reconciled.has_value();

  auto offered = offer_notes(vault, peer, first_reconcile);
  if (!offered) co_return local(offered.failure());
  const std::vector<std::string> offered_list = offered_ids(offered->notes);
  // Every message is a named local: GCC 12 destroys a temporary of a co_await expression twice.
  // An offer of every note keeps its list: its fingerprints are this device's for the wants.
  const Message offer = message::Offer{1, offered->every_note ? offered->notes : std::move(offered->notes),
                                       record.applied_watermark, record.applied_snapshot_seq, sync_port};
  auto their_offer = co_await step<message::Offer>(channel, initiator, offer, "Offer");
  if (!their_offer) co_return std::move(their_offer).error();
  if (their_port != nullptr) *their_port = their_offer->sync_port;
  if (auto checked = check_offer(vault, their_offer->notes); !checked) {
    co_return sync_error::Unexpected{checked.error()};
  }

  auto wanted = want_ids(vault, their_offer->notes, &*offered);
  if (!wanted) co_return local(wanted.failure());
  const std::vector<std::string> held_alike = offered_but_not_wanted(their_offer->notes, *wanted);
  const std::uint64_t wanted_count = wanted->size();
  AwaitedNotes awaited(wanted->begin(), wanted->end());
  const Message want = message::Want{1, std::move(*wanted)};
  auto their_want = co_await step<message::Want>(channel, initiator, want, "Want");
  if (!their_want) co_return std::move(their_want).error();
  if (auto checked = check_want(their_want->ids, offered_list); !checked) {
    co_return sync_error::Unexpected{checked.error()};
  }

  TransferProgress progress{TransferPhase::Notes, 0, wanted_count, 0, their_want->ids.size()};
  report(progress);
  auto a = max_tombstone(vault);
  if (!a) co_return local(a.failure());
  auto order = send_order(vault, their_want->ids, offered->parents);
  if (!order) co_return local(order.failure());
  std::size_t next_note = 0;
  std::size_t next_snapshot = 0;
  ReconcileCounts counts;
  counts.sent = order->size();
  auto snapshots = snapshots_since(vault, their_offer->applied_snapshot_seq);
  if (!snapshots) co_return local(snapshots.failure());
  // The history travels in the same pages and counts with the notes, so that the line moves while
  // it goes: a first exchange sends every snapshot, which can take longer than the notes. Those the
  // other device sends are counted as they come, as no message says beforehand how many.
  progress.to_send += snapshots->size();
  auto deletions = deletions_since(vault, their_offer->applied_watermark);
  if (!deletions) co_return local(deletions.failure());
  const std::unordered_set<std::string> deleted_there = deleted_notes(*deletions);
  // A deletion is sent as much as a note is: a run that only deleted says so on this side too.
  counts.sent += deletions->size();
  auto catalogue = catalogue_entries(vault);
  if (!catalogue) co_return local(catalogue.failure());
  std::uint64_t received_deletion_seq = 0;
  std::uint64_t received_snapshot_seq = 0;
  SnapshotRun snapshot_run;
  snapshot_run.announced = record.applied_snapshot_seq;
  // The images the received notes link and this vault lacks, gathered page by page.
  std::set<std::string> to_fetch;

  // The next page this device sends, written out; the first carries the deletions and the
  // catalogue.
  bool first_page = true;
  PageSteps send_steps;
  send_steps.build = [&]() -> Result<OutgoingPage, SyncError> {
    message::Send page;
    auto read = next_note_page(vault, *order, next_note);
    if (!read) return local(read.failure());
    page.notes = std::move(*read);
    page.snapshots = take_page(std::span(*snapshots), next_snapshot);
    if (first_page) {
      page.deletions = std::move(*deletions);
      page.catalogue = std::move(*catalogue);
      first_page = false;
    }
    page.more = next_note < order->size() || next_snapshot < snapshots->size();
    const bool page_more = page.more;
    const std::uint64_t items = page.notes.size() + page.snapshots.size();
    // This device's own history counts as well: what it sends is bounded by what it holds.
    const std::uint64_t credited = counted_bytes(page.notes) + counted_bytes(page.snapshots);
    return OutgoingPage{SecureString::take(write_message(Message(std::move(page)))), page_more, items, credited};
  };
  // The other device's first page carries its deletions, and a note they delete here is not
  // sent: the later pages are read only once it is taken in.
  send_steps.ahead_before_first_answer = false;
  send_steps.take_in = [&](Message received, std::uint64_t sent_items) -> Result<bool, SyncError> {
    auto theirs = expect<message::Send>(std::move(received), "Send");
    if (!theirs) return std::move(theirs).error();
    if (empty_yet_more(*theirs)) return sync_error::Unexpected{std::string(kEmptyYetMore)};
    if (auto checked = check_page(vault, *theirs, awaited); !checked) {
      return sync_error::Unexpected{checked.error()};
    }
    // The notes asked for, each once; snapshots are the other device's to announce and are not
    // counted, so that forged ones cannot stretch the run.
    channel.stream().credit_exchange(counted_bytes(theirs->notes));
    auto applied = apply_page(vault, peer, *theirs, first_reconcile, counts, snapshot_run);
    if (!applied) return local(applied.failure());
    received_deletion_seq = std::max(received_deletion_seq, applied->deletion_seq);
    received_snapshot_seq = std::max(received_snapshot_seq, applied->snapshot_seq);
    auto linked = blobs_to_fetch(vault, theirs->notes);
    if (!linked) return local(linked.failure());
    to_fetch.insert(linked->begin(), linked->end());
    if (auto due = writes.commit_when_due(); !due) return local(due.failure());
    progress.received += theirs->notes.size() + theirs->snapshots.size();
    progress.to_receive += theirs->snapshots.size();
    progress.sent += sent_items;
    report(progress);
    return theirs->more;
  };
  if (auto paged = co_await run_page_steps(channel, send_steps); !paged) co_return std::move(paged).error();
  if (auto all = check_all_came(awaited, deleted_there, wanted_count); !all) {
    co_return sync_error::Unexpected{all.error()};
  }

  auto b = max_tombstone(vault);
  if (!b) co_return local(b.failure());

  // An exchange that failed after the pages and before the images left those images missing
  // here; the other device, which still holds the notes' bases, offers them again, and this
  // device, holding them alike, wants none of them: their links are looked at once more now.
  auto held_links = images_missing_for(vault, held_alike, *offered);
  if (!held_links) co_return local(held_links.failure());
  to_fetch.insert(held_links->begin(), held_links->end());
  const std::uint64_t fetch_count = to_fetch.size();
  const Message fetch = message::Fetch{1, std::vector<std::string>(to_fetch.begin(), to_fetch.end())};
  auto their_fetch = co_await step<message::Fetch>(channel, initiator, fetch, "Fetch");
  if (!their_fetch) co_return std::move(their_fetch).error();
  if (auto checked = check_fetch(their_fetch->blobs); !checked) co_return sync_error::Unexpected{checked.error()};
  progress = TransferProgress{TransferPhase::Images, 0, fetch_count, 0, their_fetch->blobs.size()};
  const bool report_images = progress.to_receive + progress.to_send != 0;
  if (report_images) report(progress);
  std::size_t next_blob = 0;
  std::set<std::string> awaited_blobs = to_fetch;  // those not yet received
  PageSteps blob_steps;
  blob_steps.build = [&]() -> Result<OutgoingPage, SyncError> {
    message::Blobs page;
    auto read = next_blob_page(vault, their_fetch->blobs, next_blob);
    if (!read) return local(read.failure());
    page.blobs = std::move(*read);
    page.more = next_blob < their_fetch->blobs.size();
    const bool page_more = page.more;
    const std::uint64_t items = page.blobs.size();
    const std::uint64_t credited = counted_bytes(page.blobs);
    return OutgoingPage{SecureString::take(write_message(Message(std::move(page)))), page_more, items, credited};
  };
  blob_steps.take_in = [&](Message received, std::uint64_t sent_items) -> Result<bool, SyncError> {
    auto theirs = expect<message::Blobs>(std::move(received), "Blobs");
    if (!theirs) return std::move(theirs).error();
    if (empty_yet_more(*theirs)) return sync_error::Unexpected{std::string(kEmptyYetMore)};
    std::unordered_set<std::string_view> on_page;
    for (const auto& blob : theirs->blobs) {
      const std::string shown = blob.id.substr(0, 64);
      if (!on_page.insert(blob.id).second) {
        return sync_error::Unexpected{fmt::format("image {} came twice on one page", shown)};
      }
      if (awaited_blobs.erase(blob.id) == 0) {
        const std::string_view fault = to_fetch.contains(blob.id) ? "came twice" : "was not asked for";
        return sync_error::Unexpected{fmt::format("image {} {}", shown, fault)};
      }
    }
    channel.stream().credit_exchange(counted_bytes(theirs->blobs));
    auto applied = apply_blobs(vault, theirs->blobs);
    if (!applied) return local(applied.failure());
    if (auto due = writes.commit_when_due(); !due) return local(due.failure());
    if (report_images) {
      progress.received += theirs->blobs.size();
      progress.sent += sent_items;
      report(progress);
    }
    return theirs->more;
  };
  if (auto paged = co_await run_page_steps(channel, blob_steps); !paged) co_return std::move(paged).error();

  const std::uint64_t applied_watermark = std::max(record.applied_watermark, received_deletion_seq);
  const std::uint64_t applied_snapshot_seq =
      std::max(record.applied_snapshot_seq, snapshot_run.acknowledged(received_snapshot_seq));
  // On disk before the other device hears of it: it forgets its bases once acknowledged.
  if (auto committed = writes.commit(); !committed) co_return local(committed.failure());
  if (auto opened = writes.open(); !opened) co_return local(opened.failure());
  const Message ack = message::Ack{1, applied_watermark, applied_snapshot_seq};
  auto their_ack = co_await step<message::Ack>(channel, initiator, ack, "Ack");
  if (!their_ack) co_return std::move(their_ack).error();

  // Only now has the other device taken in every page: forgetting a base earlier would lose the
  // change when it fails while applying one, as it then holds no base to offer the note back.
  // Only the offered notes changed here have one; on a first exchange that is few of them.
  auto with_base = vault.connection().sync_base_notes_of_peer(peer);
  if (!with_base) co_return local(with_base.failure());
  const std::set<ItemId> changed_here(with_base->begin(), with_base->end());
  for (const std::string& id : offered_list) {
    auto note = parse_item_id(id);
    if (!note) co_return local(note.failure());
    if (!changed_here.contains(*note)) continue;
    auto removed = vault.connection().delete_sync_base_row(*note, peer);
    if (!removed) co_return local(removed.failure());
  }

  auto reloaded = load_peer(vault, peer);
  if (!reloaded) co_return local(reloaded.failure());
  sync_store::PeerRecord updated = reloaded->value_or(record);
  updated.applied_watermark = applied_watermark;
  updated.applied_snapshot_seq = applied_snapshot_seq;
  updated.last_reconciled = now_utc();
  updated.ack_watermark =
      next_ack_watermark(updated.ack_watermark, their_ack->applied_watermark, *a, *b);
  auto saved = save_peer(vault, peer, updated);
  if (!saved) co_return local(saved.failure());
  auto trimmed = trim_tombstones(vault);
  if (!trimmed) co_return local(trimmed.failure());
  if (auto committed = writes.commit(); !committed) co_return local(committed.failure());
  co_return counts;
}

}  // namespace tsl::sync
