// Notes, their view state, tags and templates. Every body takes the "vault" lock itself.
#include "notes/rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "notes/attributes.h"
#include "notes/note_records.h"
#include "notes/tags.h"
#include "notes/templates.h"
#include "notes/text_updates.h"
#include "notes/tree_operations.h"
#include "notes/view_state.h"
#include "state/vault_gate.h"

namespace tsl::notes {

// Appends one row per command to `table`, leaving what is already there in place. A row pairs the
// command's name with a body and then with one descriptor per body parameter after `state`, in the
// same order, so reordering either list alone binds arguments to the wrong parameters. Bodies come
// in two shapes: functions that work on an open vault go through on_open_vault, which is given the
// function and its arguments, and the others are called with the AppState itself.
void add_rows(std::vector<dispatch::Command>& table) {
  using dispatch::CheckedId;
  using dispatch::sync_row;
  using dispatch::arg::Id;
  using dispatch::arg::Optional;
  using dispatch::arg::OptionalId;
  using dispatch::arg::OptionalIds;
  using dispatch::arg::Required;
  using Text = Required<std::string>;
  using Texts = Required<std::vector<std::string>>;
  using Bool = Required<bool>;
  using OptionalText = Optional<std::string>;
  // Bodies that take a new parent get the text as it arrived, once it is known to be an id.
  const auto text_of = [](const std::optional<CheckedId>& id) -> std::optional<std::string_view> {
    // No parent stays none. Otherwise the view points into the CheckedId passed in, so it holds
    // only while that object lives; the move bodies own theirs as a parameter until the call has
    // returned.
    if (!id) return std::nullopt;
    return id->text;
  };

  table.push_back(sync_row(
      "create_note",
      [](AppState& state, std::string title, std::optional<std::string> parent, std::optional<bool> auto_checkpoint) {
        // Leaving out autoCheckpointEnabled means true, although a default-built Note record has
        // false. The parent is declared as plain text here, not as an id as in the move rows, so
        // create_note_item gets whatever string arrived.
        return on_open_vault(state, create_note_item, title, parent, auto_checkpoint.value_or(true));
      },
      Text{"title"}, OptionalText{"parentId"}, Optional<bool>{"autoCheckpointEnabled"}));
  table.push_back(sync_row(
      "create_tag", [](AppState& state, std::string name, std::string color) { return create_tag(state, name, color); },
      Text{"name"}, Text{"color"}));
  table.push_back(sync_row(
      "create_template",
      [](AppState& state, std::string name, std::vector<std::string> fields) {
        return create_template(state, name, fields);
      },
      Text{"name"}, Texts{"fields"}));
  table.push_back(sync_row(
      "delete_note", [](AppState& state, CheckedId note) { return on_open_vault(state, delete_note_item, note.id); },
      Id{"id"}));
  table.push_back(sync_row(
      "delete_note_subtree",
      [](AppState& state, CheckedId note) { return on_open_vault(state, delete_note_subtree_items, note.id); },
      Id{"id"}));
  // Tag and template ids are declared as text, so this row does not check their form; the string
  // goes on to delete_tag as it came.
  table.push_back(sync_row(
      "delete_tag", [](AppState& state, std::string id) { return delete_tag(state, id); }, Text{"id"}));
  table.push_back(sync_row(
      "delete_template", [](AppState& state, std::string id) { return delete_template(state, id); }, Text{"id"}));

  // The answer is JSON already written by encode_all_notes, not a vector of records, so the notes
  // are not all held as records at once before encoding.
  table.push_back(sync_row("get_all_notes", [](AppState& state) { return on_open_vault(state, encode_all_notes); }));
  // An id that names no item is a success holding none, not a failure, so callers must tell the
  // two apart.
  table.push_back(sync_row(
      "get_note", [](AppState& state, CheckedId id) { return on_open_vault(state, load_note_record, id.id); },
      Id{"id"}));
  // Every note is listed, but the content is blank for a note without a reference entry: "see
  // #ref[x]" arrives whole, while "plain text" arrives as "". The content must therefore not be
  // saved back as the note's text.
  table.push_back(sync_row("get_notes_for_ref_lookup",
                           [](AppState& state) { return on_open_vault(state, list_notes_for_ref_lookup); }));
  table.push_back(sync_row("get_tags", [](AppState& state) { return get_tags(state); }));
  table.push_back(sync_row("get_templates", [](AppState& state) { return get_templates(state); }));
  // The body captures `text_of` by copy because it runs after add_rows has returned, when a
  // reference to that local would dangle.
  table.push_back(sync_row(
      "move_note",
      [text_of](AppState& state, CheckedId note, std::optional<CheckedId> parent, std::int64_t sort) {
        return on_open_vault(state, move_note_item, note.id, text_of(parent), sort);
      },
      Id{"noteId"}, OptionalId{"newParentId"}, Required<std::int64_t>{"newSortOrder"}));
  // Takes the same arguments as move_note; only the function that does the move differs.
  table.push_back(sync_row(
      "move_note_as_leaf",
      [text_of](AppState& state, CheckedId note, std::optional<CheckedId> parent, std::int64_t sort) {
        return on_open_vault(state, move_note_item_as_leaf, note.id, text_of(parent), sort);
      },
      Id{"noteId"}, OptionalId{"newParentId"}, Required<std::int64_t>{"newSortOrder"}));
  table.push_back(sync_row(
      "set_note_auto_checkpoint_enabled",
      [](AppState& state, CheckedId note, bool enabled) {
        return set_note_auto_checkpoint_enabled(state, note.id, enabled);
      },
      Id{"noteId"}, Bool{"enabled"}));
  // Title and content are both required, so a caller that changes one must send the other along
  // with it.
  table.push_back(sync_row(
      "update_note",
      [](AppState& state, CheckedId note, std::string title, std::string content) {
        return update_note(state, note.id, title, content);
      },
      Id{"id"}, Text{"title"}, Text{"content"}));
  // Color and treatment are optional independently of each other, and each one left out reaches
  // set_note_color as none.
  table.push_back(sync_row(
      "update_note_color",
      [](AppState& state, CheckedId note, std::optional<std::string> color, std::optional<std::string> treatment) {
        return on_open_vault(state, set_note_color, note.id, color, treatment);
      },
      Id{"noteId"}, OptionalText{"color"}, OptionalText{"treatment"}));
  table.push_back(sync_row(
      "update_note_filter_state",
      [](AppState& state, CheckedId note, std::string key, std::optional<json::Value> filter) {
        return update_note_filter_state(state, note.id, key, std::move(filter));
      },
      Id{"noteId"}, Text{"key"}, Optional<json::Value>{"filter"}));
  table.push_back(sync_row(
      "update_note_filters_enabled",
      [](AppState& state, CheckedId note, bool enabled) {
        return update_note_filters_enabled(state, note.id, enabled);
      },
      Id{"noteId"}, Bool{"enabled"}));
  // The note id is text here, unlike in the neighbouring view state rows, so its form is left to
  // update_note_fold_state.
  table.push_back(sync_row(
      "update_note_fold_state",
      [](AppState& state, std::string note, std::string key, bool collapsed) {
        return update_note_fold_state(state, note, key, collapsed);
      },
      Text{"noteId"}, Text{"key"}, Bool{"collapsed"}));
  table.push_back(sync_row(
      "update_note_folds_enabled",
      [](AppState& state, CheckedId note, bool enabled) { return update_note_folds_enabled(state, note.id, enabled); },
      Id{"noteId"}, Bool{"enabled"}));
  table.push_back(sync_row(
      "update_note_leaf_color",
      [](AppState& state, CheckedId note, std::optional<std::string> color) {
        return on_open_vault(state, set_note_leaf_color, note.id, color);
      },
      Id{"noteId"}, OptionalText{"color"}));
  table.push_back(sync_row(
      "update_note_tags",
      [](AppState& state, CheckedId note, std::optional<std::vector<CheckedId>> tags) {
        std::optional<std::vector<std::string>> texts;
        if (tags) {
          // Engages the optional before the loop so that an empty list stays an empty list: no
          // `tags` gives none, [] gives an engaged vector of size 0, and two tags give two texts.
          // Without this step the push_back below would have no vector to write to.
          texts.emplace();
          // The tag's text goes on as it arrived rather than rebuilt from the parsed id. It can be
          // moved out because the body owns `tags` and does not read it again.
          for (CheckedId& tag : *tags) texts->push_back(std::move(tag.text));
        }
        return on_open_vault(state, set_note_tags, note.id, texts);
      },
      Id{"noteId"}, OptionalIds{"tags"}));
  table.push_back(sync_row(
      "update_note_view_position",
      [](AppState& state, CheckedId note, json::Value position) {
        return update_note_view_position(state, note.id, std::move(position));
      },
      Id{"noteId"}, Required<json::Value>{"position"}));
  table.push_back(sync_row(
      "update_tag",
      [](AppState& state, std::string id, std::string name, std::string color) {
        return update_tag(state, id, name, color);
      },
      Text{"id"}, Text{"name"}, Text{"color"}));
  table.push_back(sync_row(
      "update_template",
      [](AppState& state, std::string id, std::string name, std::vector<std::string> fields) {
        return update_template(state, id, name, fields);
      },
      Text{"id"}, Text{"name"}, Texts{"fields"}));
}

}  // namespace tsl::notes
