/*
 * Settles the metadata of a note held on both sides, one group of fields at a time: placement,
 * leaf colour, note colour with its treatment, tags. Each group is a Stage of plain functions, and
 * run_stage puts every one through the same sequence: skip equal values, let the later update time
 * win, break an equal time by value, check, record the bases, write. The tie rules look only at
 * the two values, so two devices that swap the same pair settle on the same one. Stages share no
 * memory; each reads the note again and so sees what the one before it wrote.
 */
#include "sync/exchange/field_stages.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "base/orders.h"
#include "notes/note_records.h"
#include "sync/exchange/apply_note.h"
#include "sync/exchange/note_text.h"
#include "sync_store/bases.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

using vault::NoteMeta;
using OptionalText = std::optional<std::string>;

// Placement: an absent parent before any present one; present ids in byte order of their texts.
std::strong_ordering parent_order(const OptionalText& a, const OptionalText& b) {
  // Comparing the presence flags puts absent first, as false orders before true; two absent
  // parents come out equal, which leaves the decision to the sort value.
  if (!a || !b) return a.has_value() <=> b.has_value();
  return text_order(*a, *b);
}

// The colour tie-break: a present value beats an absent one, and of two the smaller wins.
bool present_and_smaller(const OptionalText& received, const OptionalText& stored) {
  // With "b" stored and "a" received, "a" is taken; the other device, holding "a" and receiving
  // "b", keeps "a".
  return received && (!stored || text_order(*received, *stored) < 0);
}

struct Stage {
  bool (*equal)(const NoteMeta& stored, const NoteBody& received);
  // Asked only when the values differ and the update times are equal.
  bool (*received_wins_tie)(const NoteMeta& stored, const NoteBody& received);
  void (*take)(NoteMeta& stored, const NoteBody& received);
  // Whether the received value may be applied at all; none for stages that need no check.
  Result<bool> (*allowed)(vault::Vault& vault, const ItemId& note, const NoteBody& received);
};

// A new parent must exist here and must not be the note itself or one of its descendants.
Result<bool> placement_allowed(vault::Vault& vault, const ItemId& note, const NoteBody& received) {
  if (!received.parent) return true;
  auto parent = parse_item_id(*received.parent);
  if (!parent) return parent.failure();
  auto exists = vault.connection().item_exists(*parent);
  if (!exists) return exists.failure();
  // False drops the placement quietly and the later stages still run, whereas an id that does not
  // parse fails the whole call.
  if (!*exists) return false;
  auto notes = notes::load_notes_sorted(vault);
  if (!notes) return notes.failure();
  return !creates_parent_cycle(*notes, *parent, note);
}

constexpr Stage kPlacement{
    [](const NoteMeta& s, const NoteBody& r) { return s.parent == r.parent && s.sort == r.sort; },
    [](const NoteMeta& s, const NoteBody& r) {
      const auto parent = parent_order(r.parent, s.parent);
      return parent < 0 || (parent == 0 && r.sort < s.sort);
    },
    [](NoteMeta& s, const NoteBody& r) {
      s.parent = r.parent;
      s.sort = r.sort;
    },
    placement_allowed,
};

constexpr Stage kLeafColor{
    [](const NoteMeta& s, const NoteBody& r) { return s.leaf_color == r.leaf_color; },
    [](const NoteMeta& s, const NoteBody& r) { return present_and_smaller(r.leaf_color, s.leaf_color); },
    [](NoteMeta& s, const NoteBody& r) { s.leaf_color = r.leaf_color; },
    nullptr,
};

constexpr Stage kNoteColor{
    [](const NoteMeta& s, const NoteBody& r) {
      return s.note_color == r.note_color && s.note_color_treatment == r.note_color_treatment;
    },
    [](const NoteMeta& s, const NoteBody& r) {
      // The treatment decides only between equal colours, and both fields are taken together, so
      // one side's colour is never paired with the other's treatment.
      if (s.note_color != r.note_color) return present_and_smaller(r.note_color, s.note_color);
      return present_and_smaller(r.note_color_treatment, s.note_color_treatment);
    },
    [](NoteMeta& s, const NoteBody& r) {
      s.note_color = r.note_color;
      s.note_color_treatment = r.note_color_treatment;
    },
    nullptr,
};

constexpr Stage kTags{
    [](const NoteMeta& s, const NoteBody& r) { return s.tags == r.tags; },
    [](const NoteMeta& s, const NoteBody& r) {
      if (!r.tags) return false;
      if (!s.tags) return true;
      // Element by element; a list that is a prefix of the other is the smaller.
      return std::lexicographical_compare_three_way(r.tags->begin(), r.tags->end(), s.tags->begin(),
                                                    s.tags->end(), text_order) < 0;
    },
    [](NoteMeta& s, const NoteBody& r) { s.tags = r.tags; },
    nullptr,
};

constexpr Stage kStages[] = {kPlacement, kLeafColor, kNoteColor, kTags};

Result<void> run_stage(const Stage& stage, vault::Vault& vault, const ItemId& note, const PeerId& sender,
                       const NoteBody& body, std::string_view stored_updated, ReconcileCounts& counts) {
  auto loaded = vault::load_note_meta(vault, note);
  if (!loaded) return loaded.failure();
  if (!*loaded) return {};
  NoteMeta meta = std::move(**loaded);
  if (stage.equal(meta, body)) return {};
  // Compared with the time the caller passed in, not with meta.updated: a stage that wins stores
  // the received time, so a newer note would look like a tie to every stage after it and could
  // lose its colour or tags there.
  const auto times = text_order(body.updated, stored_updated);
  if (!(times > 0 || (times == 0 && stage.received_wins_tie(meta, body)))) return {};
  // Checked only once the received value has won, which spares loading all notes for a placement
  // that would not be taken.
  if (stage.allowed) {
    auto allowed = stage.allowed(vault, note, body);
    if (!allowed) return allowed.failure();
    if (!*allowed) return {};
  }
  auto text = load_note_text(vault, note);
  if (!text) return text.failure();
  // Recorded before the write, so a failure here leaves the note's fields as they were.
  if (auto bases = sync_store::record_sync_bases(vault, note, meta.title, text->view(), sender); !bases) return bases.failure();
  stage.take(meta, body);
  meta.updated = body.updated;
  if (auto updated = vault::update_note_meta(vault, note, ItemKind::Note, meta); !updated) {
    return updated.failure();
  }
  // Counts stages, not notes: one note that takes both a new parent and new tags adds two.
  ++counts.merged;
  return {};
}

}  // namespace

Result<void> reconcile_fields(vault::Vault& vault, const ItemId& note, const PeerId& sender, const NoteBody& body,
                              std::string_view stored_updated, ReconcileCounts& counts) {
  for (const Stage& stage : kStages) {
    // The first failure ends the loop; what earlier stages wrote is left for the caller to keep or
    // roll back.
    if (auto ran = run_stage(stage, vault, note, sender, body, stored_updated, counts); !ran) return ran.failure();
  }
  return {};
}

}  // namespace tsl::sync
