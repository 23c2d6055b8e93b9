/*
 * Changes single attributes of a stored note through one path of load, compare and write. Each
 * setter hands replace_attributes a small function that edits a copy of the record, and the colour
 * setters check their values before that. An unchanged copy ends the call without a write; a
 * changed one gets a new time, is sealed and goes to the store as a marked write.
 */
#include "notes/attributes.h"

#include <functional>

#include "base/clock.h"
#include "notes/field_checks.h"
#include "sync_store/marked_writes.h"
#include "vault/codecs.h"

namespace tsl::notes {
namespace {

// Copies the text, since the record must not point into the caller's buffer.
std::optional<std::string> owned(OptionalText text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Loads the note, lets `replace` change a copy, and writes the copy only when it differs from the
// stored record: comparing whole records compares exactly the fields `replace` touched.
Result<void> replace_attributes(vault::Vault& vault, const ItemId& note,
                                const std::function<void(vault::NoteMeta&)>& replace) {
  auto row = vault.connection().get_item_meta_row(note);
  if (!row) return row.failure();
  if (!*row) return fail("Note not found");
  auto stored = vault::open_note_meta(vault, **row);
  if (!stored) return stored.failure();

  vault::NoteMeta changed = *stored;
  replace(changed);
  if (changed == *stored) return {};

  // Set only after the comparison: a new time before it would make the copies differ even when the
  // attributes are equal.
  changed.updated = now_utc();
  auto sealed = vault::seal_note_meta(vault, note, ItemKind::Note, changed);
  if (!sealed) return sealed.failure();
  return sync_store::update_item_metas_marked(vault, std::span<const db::ItemMetaRow>(&*sealed, 1));
}

}  // namespace

Result<void> set_note_tags(vault::Vault& vault, const ItemId& note, const TagList& tags) {
  return replace_attributes(vault, note, [&](vault::NoteMeta& meta) { meta.tags = tags; });
}

Result<void> set_note_color(vault::Vault& vault, const ItemId& note, OptionalText color, OptionalText treatment) {
  // Both checks come before the load, so a refused treatment leaves the stored colour untouched as
  // well.
  if (auto checked = check_color(color); !checked) return checked;
  if (auto checked = check_color_treatment(treatment); !checked) return checked;
  return replace_attributes(vault, note, [&](vault::NoteMeta& meta) {
    meta.note_color = owned(color);
    meta.note_color_treatment = owned(treatment);
  });
}

Result<void> set_note_leaf_color(vault::Vault& vault, const ItemId& note, OptionalText color) {
  if (auto checked = check_color(color); !checked) return checked;
  return replace_attributes(vault, note, [&](vault::NoteMeta& meta) { meta.leaf_color = owned(color); });
}

}  // namespace tsl::notes
