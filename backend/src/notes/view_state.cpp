/*
 * Changes the view state of a note by rewriting it whole. An update command passes a small change
 * to one shared routine, which holds the vault lock while it loads the sealed JSON, parses it,
 * applies the change, writes the JSON again and seals it into the note's row. Reading and writing
 * agree on defaults: what the writer leaves out, the record description fills in again when the
 * text is parsed.
 */
#include "notes/view_state.h"

#include <span>
#include <utility>

#include "base/bytes.h"
#include "base/unicode.h"
#include "json/record.h"
#include "json/writer.h"
#include "state/vault_gate.h"

namespace tsl::notes {

namespace {

// Read, change and write under one hold of the vault, so that two updates of one note cannot
// interleave. A stored state that does not read is dropped without a word.
template <class Change>
Result<void> update_view_state(AppState& state, const ItemId& note, Change change) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    // Checked first because a missing row reads as "{}" further down; without this an unknown id
    // would get a state of its own.
    auto exists = vault.connection().item_exists(note);
    if (!exists) return exists.failure();
    if (!*exists) return fail("Note not found");
    auto stored = load_view_state_json(vault, note);
    if (!stored) return stored.failure();
    // Only text that does not parse falls back to the default state. A row that cannot be read or
    // opened has already ended the update above, so it is not overwritten.
    auto read = view_state_from_json(*stored);
    ViewState view = read ? std::move(*read) : ViewState{};
    change(view);
    auto row = vault::seal_view_state(vault, note, bytes_of(view_state_to_json(view)));
    if (!row) return row.failure();
    return vault.connection().put_view_state_row(*row);
  });
}

}  // namespace

const json::Record& json_record(const ViewState*) {
  // Each member is declared as defaulted, so "{}" parses to a default ViewState.
  static const json::Record record("struct ViewState", json::defaulted("folds", &ViewState::folds),
                                   json::defaulted("position", &ViewState::position),
                                   json::defaulted("filters", &ViewState::filters),
                                   json::defaulted("filters_enabled", &ViewState::filters_enabled),
                                   json::defaulted("folds_enabled", &ViewState::folds_enabled));
  return record;
}

Result<ViewState> view_state_from_json(std::string_view text) { return json::parse<ViewState>(text); }

Result<std::string> open_view_state_json(vault::Vault& vault, const db::ViewStateRow& row) {
  const db::SealedRow& sealed = row.sealed;
  // The view borrows the row's bytes, which outlive the call below; a row without a nonce passes
  // none.
  std::optional<ByteView> nonce;
  if (sealed.nonce) nonce = ByteView(*sealed.nonce);
  auto opened = crypto::open_sealed(vault.sealing_keys(), sealed.payload, nonce, sealed.enc, row.note.bytes,
                                    crypto::SealDomain::NoteViewState);
  if (!opened) return opened.failure();
  if (!is_valid_utf8(opened->text())) return fail("fold state is not valid UTF-8");
  return std::string(opened->text());
}

Result<std::string> load_view_state_json(vault::Vault& vault, const ItemId& note) {
  auto row = vault.connection().get_view_state_row(note);
  if (!row) return row.failure();
  // The outer result tells of a failed read, the inner optional of a note with no stored state.
  if (!*row) return std::string("{}");
  return open_view_state_json(vault, **row);
}

std::string view_state_to_json(const ViewState& state) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("folds");
  writer.begin_object();
  for (const auto& [key, collapsed] : state.folds) {
    writer.key(key);
    writer.boolean(collapsed);
  }
  writer.end_object();
  // The optional is tested, not the value in it: a position holding null is still written, as
  // null.
  if (state.position) {
    writer.key("position");
    writer.value(*state.position);
  }
  if (!state.filters.empty()) {
    writer.key("filters");
    writer.begin_object();
    for (const auto& [key, filter] : state.filters) {
      writer.key(key);
      writer.value(filter);
    }
    writer.end_object();
  }
  // Written only when true, since a missing flag reads as false. A default state thus comes out as
  // an object with nothing but an empty "folds".
  if (state.filters_enabled) {
    writer.key("filters_enabled");
    writer.boolean(true);
  }
  if (state.folds_enabled) {
    writer.key("folds_enabled");
    writer.boolean(true);
  }
  writer.end_object();
  return out;
}

Result<void> update_note_fold_state(AppState& state, std::string_view note_id, std::string_view key,
                                    bool collapsed) {
  auto note = parse_item_id(note_id);
  if (!note) return note.failure();
  return update_view_state(state, *note, [&](ViewState& view) {
    // Unfolding removes the key instead of storing false, so the map does not grow with notes
    // parts that were folded once and opened again.
    if (collapsed) {
      view.folds.insert_or_assign(std::string(key), true);
    } else {
      view.folds.erase(std::string(key));
    }
  });
}

Result<void> update_note_filter_state(AppState& state, const ItemId& note, std::string_view key,
                                      std::optional<json::Value> filter) {
  return update_view_state(state, note, [&](ViewState& view) {
    // A JSON null removes the key just as no filter does.
    if (!filter || filter->is_null()) {
      view.filters.erase(std::string(key));
    } else {
      view.filters.insert_or_assign(std::string(key), std::move(*filter));
    }
  });
}

Result<void> update_note_folds_enabled(AppState& state, const ItemId& note, bool enabled) {
  return update_view_state(state, note, [&](ViewState& view) {
    view.folds_enabled = enabled;
    // Switching on leaves the map as it is. With two folds stored, off and then on again ends with
    // the flag set and no folds.
    if (!enabled) view.folds.clear();
  });
}

Result<void> update_note_filters_enabled(AppState& state, const ItemId& note, bool enabled) {
  return update_view_state(state, note, [&](ViewState& view) {
    view.filters_enabled = enabled;
    if (!enabled) view.filters.clear();
  });
}

Result<void> update_note_view_position(AppState& state, const ItemId& note, json::Value position) {
  return update_view_state(state, note, [&](ViewState& view) { view.position = std::move(position); });
}

}  // namespace tsl::notes
