#include "sync/exchange/intake.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/orders.h"
#include "blobs/blobs.h"
#include "db/changes.h"
#include "db/store.h"
#include "json/writer.h"
#include "notes/field_checks.h"
#include "notes/tags.h"
#include "notes/templates.h"
#include "notes/tree_operations.h"
#include "base/hex.h"
#include "sync/channel/quiet_log.h"
#include "sync/devices/peers.h"
#include "sync/exchange/fingerprint.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::sync {
namespace {

constexpr std::string_view kLogTarget = "tessaline_lib::sync::reconcile";

// A paired device decides how many of these warnings one page causes; as many lines a minute as
// a stranger's connects may write, for each of the few devices a vault is paired with.
constexpr std::size_t kPeerWarningLines = 10;
constexpr auto kPeerWarningInterval = std::chrono::seconds(60);
constexpr std::size_t kPeerWarningSources = 8;

QuietLog& peer_warnings() {
  static QuietLog log(kLogTarget, "a paired device's records", kPeerWarningLines, kPeerWarningInterval,
                      kPeerWarningSources);
  return log;
}

template <class... Args>
void warn_of_peer(const PeerId& peer, fmt::format_string<Args...> format, Args&&... args) {
  peer_warnings().warn(fmt::format("device {}", hex_string(peer.bytes)),
                       fmt::format(format, std::forward<Args>(args)...));
}

// Deletes the item because the sender deleted it; answers whether it counts as deleted.
Result<bool> delete_received(vault::Vault& vault, const PeerId& peer, const ItemId& id, ItemKind kind) {
  switch (kind) {
    case ItemKind::Note:
      if (auto deleted = notes::delete_note_item(vault, id); !deleted) return deleted.failure();
      return true;
    case ItemKind::Snapshot: {
      const ItemId ids[] = {id};
      if (auto deleted = db::tx_delete_snapshot_items(vault.connection(), ids); !deleted) return deleted.failure();
      if (auto swept = blobs::sweep_orphaned_blobs(vault); !swept) return swept.failure();
      return true;
    }
    case ItemKind::Blob:
      warn_of_peer(peer, "sync: ignoring a blob deletion, which is derived rather than exchanged");
      return false;
    case ItemKind::Tag:
      if (auto deleted = db::tx_delete_tag_item(vault.connection(), id); !deleted) return deleted.failure();
      return true;
    case ItemKind::Template:
      if (auto deleted = db::tx_delete_template_item(vault.connection(), id); !deleted) return deleted.failure();
      return true;
  }
  return false;
}

// The compact text of a value with every object's members in byte order of their names.
std::string canonical_text(const json::Value& value) {
  std::string text;
  json::Writer(text).value(value);
  return text;
}

// The member "updated" as an unsigned integer; anything else counts as 0.
std::uint64_t updated_of(const json::Value& meta) {
  const json::ObjectView object = meta.as_object();
  const auto found = object.find("updated");
  if (found == object.end()) return 0;
  return found->value().as_u64().value_or(0);
}

// The first failure of the checks, for the skip's log line.
std::optional<std::string> first_fault(std::initializer_list<Result<void>> checks) {
  for (const auto& checked : checks) {
    if (!checked) return ": " + checked.error();
  }
  return std::nullopt;
}

// A tag or template is kept only when it reads as its record: stored as any value, one malformed
// entry would make every later listing of its kind fail, in each exchange and in the page. And
// only when a local command would store its fields: a name it can list, a colour the page can
// draw, a time. Answers the end of the skip's log line, or nothing for a record that is kept.
std::optional<std::string> skip_reason(ItemKind kind, const json::Value& meta) {
  const std::string text = canonical_text(meta);
  if (kind == ItemKind::Tag) {
    auto tag = vault::tag_meta_from_json(bytes_of(text));
    if (!tag) return " that does not read as one: " + tag.error();
    return first_fault({notes::check_tag_fields(tag->name, tag->color), notes::check_time("created", tag->created)});
  }
  auto template_meta = vault::template_meta_from_json(bytes_of(text));
  if (!template_meta) return " that does not read as one: " + template_meta.error();
  return first_fault({notes::check_template_fields(template_meta->name, template_meta->fields),
                      notes::check_time("created", template_meta->created)});
}

// Whether the received version replaces the local one: the later "updated" wins, and on equal
// times the smaller fingerprint of id and canonical text, so both devices keep the same version.
bool received_wins(const std::string& id_text, const json::Value& local, const json::Value& received) {
  const std::uint64_t local_updated = updated_of(local);
  const std::uint64_t received_updated = updated_of(received);
  if (local_updated != received_updated) return local_updated < received_updated;
  return text_order(version_fingerprint(id_text, canonical_text(local)),
                    version_fingerprint(id_text, canonical_text(received))) > 0;
}

Result<void> take_entry(vault::Vault& vault, const PeerId& peer, const CatalogueEntry& entry, ItemKind kind,
                        const std::set<ItemId>& deleted_here, ReconcileCounts& counts) {
  auto id = parse_item_id(entry.id);
  if (!id) return id.failure();
  // A tag or template deleted here does not come back.
  if (deleted_here.contains(*id)) return {};
  if (auto skipped = skip_reason(kind, entry.meta)) {
    warn_of_peer(peer, "sync: skipping a received {} {}{}", item_kind_name(kind), entry.id, *skipped);
    return {};
  }
  if (auto same = check_stored_kind(vault, *id, kind); !same) return same;
  auto local = vault::load_meta_value(vault, *id);
  if (!local) return local.failure();
  if (*local && (**local == entry.meta || !received_wins(item_id_hex(*id), **local, entry.meta))) return {};
  if (auto put = vault::put_item_value(vault, *id, kind, entry.meta, std::nullopt); !put) return put.failure();
  ++counts.merged;
  return {};
}

// Of several tags with one name the one with the smallest id stays, on every device alike; the
// tombstones of the others carry their removal on.
Result<void> remove_duplicate_tag_names(vault::Vault& vault, ReconcileCounts& counts) {
  auto tags = vault::list_tags(vault, ItemKind::Tag);
  if (!tags) return tags.failure();
  stable_sort_by(
      *tags, [](const auto& tag) { return TagNameIdOrderKey{tag.second.name, tag.first.view()}; }, tag_name_id_order);
  for (std::size_t i = 1; i < tags->size(); ++i) {
    if ((*tags)[i].second.name != (*tags)[i - 1].second.name) continue;
    if (auto deleted = db::tx_delete_tag_item(vault.connection(), (*tags)[i].first); !deleted) {
      return deleted.failure();
    }
    ++counts.merged;
  }
  return {};
}

}  // namespace

Result<void> check_stored_kind(vault::Vault& vault, const ItemId& id, ItemKind kind) {
  auto row = vault.connection().get_item_meta_row(id);
  if (!row) return row.failure();
  if (*row && (*row)->kind != kind) {
    return fail("it names a stored {}, not a {}", item_kind_name((*row)->kind), item_kind_name(kind));
  }
  return {};
}

Result<std::uint64_t> apply_deletions(vault::Vault& vault, const PeerId& peer,
                                      std::span<const Deletion> deletions, ReconcileCounts& counts) {
  std::uint64_t highest = 0;
  for (const auto& deletion : deletions) {
    highest = std::max(highest, deletion.seq);
    auto id = parse_item_id(deletion.id);
    if (!id) return id.failure();
    const auto kind = item_kind_from_int(deletion.kind);
    if (!kind) {
      warn_of_peer(peer, "sync: ignoring a deletion of unknown kind {}", deletion.kind);
      continue;
    }
    if (*kind == ItemKind::Note) {
      // Changed here since the last agreement with the sender: it stays and is offered back.
      auto base = load_sync_base(vault, *id, peer);
      if (!base) return base.failure();
      if (*base) continue;
    }
    if (auto same = check_stored_kind(vault, *id, *kind); !same) return same.failure();
    auto stored = vault.connection().item_exists(*id);
    if (!stored) return stored.failure();
    if (!*stored) continue;
    auto deleted = delete_received(vault, peer, *id, *kind);
    if (!deleted) return deleted.failure();
    if (*deleted) ++counts.deleted;
  }
  return highest;
}

Result<void> apply_catalogue(vault::Vault& vault, const PeerId& peer, std::span<const CatalogueEntry> entries,
                             ReconcileCounts& counts) {
  auto tombstones = vault.connection().tombstones_since(0);
  if (!tombstones) return tombstones.failure();
  std::set<ItemId> deleted_here;
  for (const auto& tombstone : *tombstones) deleted_here.insert(tombstone.item);
  for (const auto& entry : entries) {
    const auto kind = item_kind_from_int(entry.kind);
    if (!kind) {
      warn_of_peer(peer, "sync: ignoring a catalogue entry of unknown kind {}", entry.kind);
      continue;
    }
    if (*kind != ItemKind::Tag && *kind != ItemKind::Template) {
      warn_of_peer(peer, "sync: ignoring a catalogue entry of kind {}", item_kind_log_form(*kind));
      continue;
    }
    if (auto taken = take_entry(vault, peer, entry, *kind, deleted_here, counts); !taken) return taken.failure();
  }
  return remove_duplicate_tag_names(vault, counts);
}

std::uint64_t SnapshotRun::acknowledged(std::uint64_t highest) const {
  if (!lowest_left) return highest;
  return std::min(highest, *lowest_left == 0 ? 0 : *lowest_left - 1);
}

Result<std::uint64_t> apply_snapshots(vault::Vault& vault, const PeerId& peer,
                                      std::span<const SnapshotPayload> payloads,
                                      SnapshotRun& run, ReconcileCounts& counts) {
  std::uint64_t highest = 0;
  for (const auto& payload : payloads) {
    highest = std::max(highest, payload.meta.seq);
    auto id = parse_item_id(payload.id);
    if (!id) return id.failure();
    // Here already: a conflict snapshot both devices derived is one of these.
    auto exists = vault.connection().item_exists(*id);
    if (!exists) return exists.failure();
    if (*exists) continue;
    if (payload.meta.seq <= run.announced) {
      warn_of_peer(peer, "sync: skipping a received snapshot {} numbered {}, not above the {} this device holds up to",
                   payload.id, payload.meta.seq, run.announced);
      continue;
    }
    std::size_t& stored = run.stored_per_note[payload.meta.note];
    if (stored == kMaxSnapshotsPerNoteAndRun) {
      run.lowest_left = std::min(run.lowest_left.value_or(payload.meta.seq), payload.meta.seq);
      continue;
    }
    ++stored;
    const std::string meta = vault::encode_snapshot_meta(payload.meta);
    auto row = vault::seal_item_row(vault, *id, ItemKind::Snapshot, bytes_of(meta), bytes_of(payload.content));
    if (!row) return row.failure();
    if (auto put = db::tx_put_item(vault.connection(), *row); !put) return put.failure();
    if (payload.meta.kind != vault::SnapshotKind::Conflict) continue;
    auto note = parse_item_id(payload.meta.note);
    if (!note) return note.failure();
    auto held = vault.connection().item_exists(*note);
    if (!held) return held.failure();
    if (*held) ++counts.conflicted;
  }
  return highest;
}

std::vector<Deletion> deletions_from_tombstones(std::span<const db::Tombstone> tombstones) {
  std::vector<Deletion> deletions;
  for (const auto& tombstone : tombstones) {
    if (tombstone.kind == ItemKind::Blob) continue;
    deletions.push_back(
        Deletion{item_id_hex(tombstone.item), tombstone.seq, static_cast<std::int64_t>(tombstone.kind)});
  }
  return deletions;
}

}  // namespace tsl::sync
