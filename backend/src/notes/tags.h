#pragma once
// Tags: named colours that notes carry by id. Names are unique among the tags of a vault by
// exact bytes (Work and work are two tags) and never trimmed; a name must be non-empty and within
// kMaxNameChars, a colour one the page can draw, whether a command or a paired device gives it.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

// One tag as the page receives it; compact JSON in this member order.
struct Tag {
  std::string id;
  std::string name;
  std::string color;
  std::string created_at;

  bool operator==(const Tag&) const = default;
};
const json::Record& json_record(const Tag*);

// check_name's "Tag name …" texts, then check_color's.
Result<void> check_tag_fields(std::string_view name, std::string_view color);

// On the open vault, with the "vault" lock held.
// Whether a tag other than `excluded` bears exactly this name.
Result<bool> tag_name_taken(vault::Vault& vault, std::string_view name, const std::optional<ItemId>& excluded);
// The new tag's id in hex; "A tag named \"{}\" already exists" when the name is taken.
Result<std::string> insert_new_tag(vault::Vault& vault, std::string_view name, std::string_view color);
// Every tag in name_order.
Result<std::vector<Tag>> list_tag_records(vault::Vault& vault);
// The exact names of every tag, for an import's count of the tags it would add.
Result<std::unordered_set<std::string>> load_tag_names(vault::Vault& vault);

// The command bodies; each holds the "vault" lock while it runs.
Result<std::string> create_tag(AppState& state, std::string_view name, std::string_view color);
// "Tag not found" when no item has the id.
Result<void> update_tag(AppState& state, std::string_view id, std::string_view name, std::string_view color);
// An id that names no tag changes nothing.
Result<void> delete_tag(AppState& state, std::string_view id);
Result<std::vector<Tag>> get_tags(AppState& state);

}  // namespace tsl::notes
