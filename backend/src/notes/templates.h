#pragma once
// Templates: named lists of field names from which the page builds structured entries. Names are
// unique among the templates of a vault by exact bytes (a tag may share one); fields are kept as
// given, in their order, unchecked.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "state/app_state.h"
#include "vault/vault.h"

namespace tsl::json {
class Record;
}

namespace tsl::notes {

// check_name's "Template name …" texts, then "Template field …" for a field name past the limit;
// an empty field name is kept, as it always was.
Result<void> check_template_fields(std::string_view name, std::span<const std::string> fields);

// One template as the page receives it; compact JSON in this member order.
struct Template {
  std::string id;
  std::string name;
  std::vector<std::string> fields;
  std::string created_at;

  bool operator==(const Template&) const = default;
};
const json::Record& json_record(const Template*);

// On the open vault, with the "vault" lock held.
// Whether a template other than `excluded` bears exactly this name.
Result<bool> template_name_taken(vault::Vault& vault, std::string_view name, const std::optional<ItemId>& excluded);
// The new template's id in hex; "A template named \"{}\" already exists" when the name is taken.
Result<std::string> insert_new_template(vault::Vault& vault, std::string_view name,
                                        std::span<const std::string> fields);
// Every template in name_order.
Result<std::vector<Template>> list_template_records(vault::Vault& vault);

// The command bodies; each holds the "vault" lock while it runs.
Result<std::string> create_template(AppState& state, std::string_view name, std::span<const std::string> fields);
// "Template not found" when no item has the id.
Result<void> update_template(AppState& state, std::string_view id, std::string_view name,
                             std::span<const std::string> fields);
// An id that names no template changes nothing.
Result<void> delete_template(AppState& state, std::string_view id);
Result<std::vector<Template>> get_templates(AppState& state);

}  // namespace tsl::notes
