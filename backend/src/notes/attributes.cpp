#include "notes/attributes.h"

#include <functional>

#include "base/clock.h"
#include "notes/field_checks.h"
#include "sync_store/bases.h"
#include "vault/codecs.h"

namespace tsl::notes {
namespace {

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

  auto bases = record_current_sync_bases(vault, note, stored->title);
  if (!bases) return bases;
  changed.updated = now_utc();
  auto sealed = vault::seal_note_meta(vault, note, ItemKind::Note, changed);
  if (!sealed) return sealed.failure();
  return vault.connection().update_item_meta_row(*sealed);
}

}  // namespace

Result<void> record_current_sync_bases(vault::Vault& vault, const ItemId& note, std::string_view stored_title) {
  auto text = vault::load_note_body(vault, note);
  if (!text) return text.failure();
  auto recorded = sync_store::record_sync_bases(vault, note, stored_title, text->value_or(std::string()));
  if (!recorded) return recorded.failure();
  return {};
}

Result<void> set_note_tags(vault::Vault& vault, const ItemId& note, const TagList& tags) {
  return replace_attributes(vault, note, [&](vault::NoteMeta& meta) { meta.tags = tags; });
}

Result<void> set_note_color(vault::Vault& vault, const ItemId& note, OptionalText color, OptionalText treatment) {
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
