/*
 * Turns stored snapshots into the records and lists the page asks for, and takes and labels
 * snapshots. Each command does its work inside with_open_vault and passes the first failure on as
 * its answer. The listing commands start from snapshot metadata, either of one history or of the
 * whole vault, and then filter, group or count it in memory. Only get_note_snapshots goes on to
 * load the text of each snapshot. Live note ids separate existing notes from deleted histories
 * where that matters.
 */
#include "notes/history_commands.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/orders.h"
#include "base/unicode.h"
#include "json/record.h"
#include "notes/snapshots.h"
#include "state/vault_gate.h"

namespace tsl::notes {

namespace {

// Counted in Unicode scalars after trimming, not in bytes.
constexpr std::size_t kMaxLabelChars = 120;

using vault::ItemList;
using vault::SnapshotKind;
using vault::SnapshotMeta;

// The label without White_Space at either end; none when nothing is left.
Result<std::optional<std::string>> normalize_label(std::optional<std::string_view> label) {
  if (!label) return std::optional<std::string>{};
  const std::string_view text = *label;
  // These starting values mean "nothing found": text made only of white space never changes them,
  // so begin stays at or above end and the label counts as none.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // next_scalar moves pos past the scalar it reads, so start is its first byte and pos the byte
    // after it. For " ab " begin settles at 1 and end at 3, which leaves "ab"; white space between
    // other characters is kept.
    if (!is_white_space(next_scalar(text, pos))) {
      begin = std::min(begin, start);
      end = pos;
    }
  }
  if (begin >= end) return std::optional<std::string>{};
  const std::string_view trimmed = text.substr(begin, end - begin);
  for (std::size_t pos = 0; pos < trimmed.size(); ++chars) next_scalar(trimmed, pos);
  // Exactly 120 scalars pass and 121 fail.
  if (chars > kMaxLabelChars) return fail("Snapshot label cannot exceed {} characters", kMaxLabelChars);
  return std::optional<std::string>{std::string(trimmed)};
}

// The text is stored under the snapshot's own id, not the note's. When there is none the content
// is empty rather than a failure. The initialiser is positional, so it must follow the member
// order of Snapshot, where the history id appears twice.
Result<Snapshot> snapshot_record(vault::Vault& vault, const ItemId& id, const SnapshotMeta& meta) {
  auto text = vault::load_note_body(vault, id);
  if (!text) return text.failure();
  return Snapshot{item_id_hex(id), meta.note,
                  meta.note,       meta.created,
                  meta.label,      meta.kind,
                  meta.note_title, text->value_or(std::string()),
                  meta.parent,     meta.parent_breadcrumb};
}

// The snapshots of every history, each history's in snapshot_order.
std::map<std::string, ItemList<SnapshotMeta>> group_by_history(ItemList<SnapshotMeta> snapshots) {
  std::map<std::string, ItemList<SnapshotMeta>> groups;
  // The key is looked up, and copied if new, before push_back moves the row, so the note is still
  // intact when it is read.
  for (auto& row : snapshots) groups[row.second.note].push_back(std::move(row));
  for (auto& [history, group] : groups) sort_in_snapshot_order(group);
  return groups;
}

}  // namespace

// The unnamed pointer only selects the overload for the type. The description is built on the
// first call and shared afterwards.
const json::Record& json_record(const Snapshot*) {
  static const json::Record record(
      "struct Snapshot", json::required("id", &Snapshot::id), json::required("history_id", &Snapshot::history_id),
      json::required("note_id", &Snapshot::note_id), json::required("created_at", &Snapshot::created_at),
      json::optional("label", &Snapshot::label), json::required("kind", &Snapshot::kind),
      json::required("title", &Snapshot::title), json::required("content", &Snapshot::content),
      json::optional("parent_id", &Snapshot::parent_id),
      json::required("parent_breadcrumb", &Snapshot::parent_breadcrumb));
  return record;
}

const json::Record& json_record(const HistoryCounts*) {
  static const json::Record record("struct HistoryCounts", json::required("history_id", &HistoryCounts::history_id),
                                   json::required("count", &HistoryCounts::count),
                                   json::required("logical_bytes", &HistoryCounts::logical_bytes));
  return record;
}

const json::Record& json_record(const DeletedHistory*) {
  static const json::Record record(
      "struct DeletedHistory", json::required("history_id", &DeletedHistory::history_id),
      json::required("title", &DeletedHistory::title),
      json::required("parent_breadcrumb", &DeletedHistory::parent_breadcrumb),
      json::required("deleted_at", &DeletedHistory::deleted_at),
      json::required("snapshot_count", &DeletedHistory::snapshot_count));
  return record;
}

Result<std::string> create_note_snapshot(AppState& state, std::string_view note_id) {
  // The id is parsed before the vault is asked for, so a malformed id is reported first.
  auto note = parse_item_id(note_id);
  if (!note) return note.failure();
  return with_open_vault(state, [&](vault::Vault& vault) { return take_note_snapshot(vault, *note, SnapshotKind::Manual); });
}

Result<void> set_note_snapshot_label(AppState& state, std::string_view snapshot_id,
                                     std::optional<std::string_view> label) {
  auto normalized = normalize_label(label);
  if (!normalized) return normalized.failure();
  auto snapshot = parse_item_id(snapshot_id);
  if (!snapshot) return snapshot.failure();
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto meta = vault::load_snapshot_meta(vault, *snapshot);
    if (!meta) return meta.failure();
    // A failed load and a missing snapshot are different cases: the outer result carries the
    // error, the inner optional is empty when nothing was found.
    if (!*meta) return fail("Snapshot not found");
    (*meta)->label = std::move(*normalized);
    // The whole metadata is written back as loaded, with only the label replaced.
    return vault::update_snapshot_meta(vault, *snapshot, ItemKind::Snapshot, **meta);
  });
}

Result<std::vector<Snapshot>> get_note_snapshots(AppState& state, std::string_view history_id) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<std::vector<Snapshot>> {
    auto snapshots = history_snapshots(vault, history_id);
    if (!snapshots) return snapshots.failure();
    std::vector<Snapshot> records;
    records.reserve(snapshots->size());
    for (const auto& [id, meta] : *snapshots) {
      auto record = snapshot_record(vault, id, meta);
      // One unreadable text fails the whole call; no partial list is returned.
      if (!record) return record.failure();
      records.push_back(std::move(*record));
    }
    return records;
  });
}

Result<std::optional<std::string>> get_latest_snapshot_created_at(AppState& state, std::string_view history_id) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<std::optional<std::string>> {
    auto snapshots = history_snapshots(vault, history_id);
    if (!snapshots) return snapshots.failure();
    // An empty history is a success without a value. It must be ruled out before front() is read.
    if (snapshots->empty()) return std::optional<std::string>{};
    // The list comes newest first, so the front holds the latest time. No snapshot text is loaded
    // for this.
    return std::optional<std::string>{std::move(snapshots->front().second.created)};
  });
}

Result<std::vector<DeletedHistory>> get_deleted_note_histories(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) -> Result<std::vector<DeletedHistory>> {
    auto live = live_note_ids(vault);
    if (!live) return live.failure();
    auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
    if (!snapshots) return snapshots.failure();
    // Dropping live histories first means each group formed below belongs to a note that no longer
    // exists.
    std::erase_if(*snapshots, [&](const auto& row) { return live->contains(row.second.note); });
    std::vector<DeletedHistory> histories;
    for (auto& [history, group] : group_by_history(std::move(*snapshots))) {
      // Each group is in snapshot_order, newest first, so the first deletion found is the newest
      // one.
      auto deletion = std::ranges::find(group, SnapshotKind::Deletion, [](const auto& row) { return row.second.kind; });
      // A history without a deletion snapshot has no title or deletion time to show and is left
      // out.
      if (deletion == group.end()) continue;
      SnapshotMeta& newest = deletion->second;
      // The count covers the whole group, not just deletions: one deletion and four manual
      // snapshots give 5. The strings can be moved out because the group is not used again.
      histories.push_back(DeletedHistory{history, std::move(newest.note_title), std::move(newest.parent_breadcrumb),
                                         std::move(newest.created), static_cast<std::int64_t>(group.size())});
    }
    // Grouping left the histories in id order. The key orders them by deletion time and carries
    // the history id as well, so equal times can still be told apart.
    stable_sort_by(
        histories,
        [](const DeletedHistory& h) { return DeletedHistoryOrderKey{h.deleted_at, h.history_id}; },
        deleted_history_order);
    return histories;
  });
}

Result<std::vector<HistoryCounts>> history_snapshot_counts(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) -> Result<std::vector<HistoryCounts>> {
    auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
    if (!snapshots) return snapshots.failure();
    std::map<std::string, HistoryCounts> totals;
    for (const auto& [id, meta] : *snapshots) {
      // The first snapshot of a history creates an entry with zero counts. Its history_id stays
      // empty until the loop below fills it in from the map key.
      HistoryCounts& counts = totals[meta.note];
      counts.count += 1;
      // Wrapping, as in the logical size itself.
      counts.logical_bytes = static_cast<std::int64_t>(static_cast<std::uint64_t>(counts.logical_bytes) +
                                                       static_cast<std::uint64_t>(snapshot_logical_size(meta)));
    }
    std::vector<HistoryCounts> answer;
    answer.reserve(totals.size());
    for (auto& [history, counts] : totals) {
      counts.history_id = history;
      answer.push_back(std::move(counts));
    }
    stable_sort_by(answer, &HistoryCounts::history_id, history_count_order);
    return answer;
  });
}

Result<std::vector<std::string>> notes_with_conflicts(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) -> Result<std::vector<std::string>> {
    auto live = live_note_ids(vault);
    if (!live) return live.failure();
    auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
    if (!snapshots) return snapshots.failure();
    std::vector<std::string> notes;
    for (auto& [id, meta] : *snapshots) {
      // Conflicts of deleted notes are skipped. The note is moved out only after both tests have
      // read it.
      if (meta.kind == SnapshotKind::Conflict && live->contains(meta.note)) notes.push_back(std::move(meta.note));
    }
    stable_sort_by(notes, std::identity{}, text_order);
    // unique drops only neighbouring duplicates, so the sort has to come first: b, a, b becomes a,
    // b, b and then a, b.
    notes.erase(std::ranges::unique(notes).begin(), notes.end());
    return notes;
  });
}

}  // namespace tsl::notes
