/*
 * Binds templates to the generic named-item functions in notes/named_items.h, which supply create,
 * update, delete, list and the name check. The public functions here hold almost no logic: they
 * pass TemplateTraits, through which the generic code reaches the vault's template storage, the
 * field check, the error texts and the page's record. A new or changed template travels as a
 * vault::TemplateMeta and becomes a Template only when it is listed for the page.
 */
#include "notes/templates.h"

#include "db/changes.h"
#include "json/record.h"
#include "notes/field_checks.h"
#include "notes/named_items.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::notes {
namespace {

// The members form the compile-time interface that the named:: templates call, so a renamed member
// or a changed signature has to match them.
struct TemplateTraits {
  using Meta = vault::TemplateMeta;
  using Record = Template;
  static constexpr ItemKind kKind = ItemKind::Template;
  static constexpr std::string_view kNotFound = "Template not found";

  static Failure name_taken_failure(std::string_view name) {
    return fail("A template named \"{}\" already exists", name);
  }
  static Result<vault::ItemList<Meta>> list(vault::Vault& vault) { return vault::list_templates(vault, kKind); }
  static Result<std::optional<Meta>> load(vault::Vault& vault, const ItemId& id) {
    return vault::load_template_meta(vault, id);
  }
  static Result<void> put(vault::Vault& vault, const ItemId& id, const Meta& meta) {
    return vault::put_template_item(vault, id, kKind, meta, std::nullopt);
  }
  static Result<void> update(vault::Vault& vault, const ItemId& id, const Meta& meta) {
    return vault::update_template_meta(vault, id, kKind, meta);
  }
  static Result<void> remove(db::Connection& connection, const ItemId& id) {
    return db::tx_delete_template_item(connection, id);
  }
  static Result<void> check(const Meta& meta) { return check_template_fields(meta.name, meta.fields); }
  // Moves the strings out of the meta, which is spent afterwards. The id is not part of the meta,
  // so it is passed in and turned to hex here.
  static Template record(const ItemId& id, Meta&& meta) {
    return Template{item_id_hex(id), std::move(meta.name), std::move(meta.fields), std::move(meta.created)};
  }
};

// Fills the name and fields and leaves the rest at their defaults, so the creation time is not set
// here.
vault::TemplateMeta new_meta(std::string_view name, std::span<const std::string> fields) {
  vault::TemplateMeta meta;
  meta.name = std::string(name);
  meta.fields.assign(fields.begin(), fields.end());
  return meta;
}

}  // namespace

const json::Record& json_record(const Template*) {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The pointer parameter just picks the overload by type and is not read.
  static const json::Record record("struct Template", json::required("id", &Template::id),
                                   json::required("name", &Template::name),
                                   json::required("fields", &Template::fields),
                                   json::required("created_at", &Template::created_at));
  return record;
}

// Stops at the first failure, the name before the fields, so a bad name hides a bad field.
Result<void> check_template_fields(std::string_view name, std::span<const std::string> fields) {
  if (auto checked = check_name("Template name", name); !checked) return checked;
  for (const auto& field : fields) {
    // With the fields "Date", "" and "Place", check_name runs for the first and the last.
    if (field.empty()) continue;
    if (auto checked = check_name("Template field", field); !checked) return checked;
  }
  return {};
}

Result<bool> template_name_taken(vault::Vault& vault, std::string_view name, const std::optional<ItemId>& excluded) {
  return named::name_taken<TemplateTraits>(vault, name, excluded);
}

Result<std::string> insert_new_template(vault::Vault& vault, std::string_view name,
                                        std::span<const std::string> fields) {
  return named::insert_new<TemplateTraits>(vault, new_meta(name, fields));
}

Result<std::vector<Template>> list_template_records(vault::Vault& vault) {
  return named::list_records<TemplateTraits>(vault);
}

Result<std::string> create_template(AppState& state, std::string_view name, std::span<const std::string> fields) {
  return named::create<TemplateTraits>(state, new_meta(name, fields));
}

Result<void> update_template(AppState& state, std::string_view id, std::string_view name,
                             std::span<const std::string> fields) {
  // The callback replaces the whole field list instead of merging: a template with A and B updated
  // with B alone keeps just B.
  return named::update<TemplateTraits>(
      state, id, name, [&](vault::TemplateMeta& meta) { meta.fields.assign(fields.begin(), fields.end()); });
}

Result<void> delete_template(AppState& state, std::string_view id) { return named::remove<TemplateTraits>(state, id); }

Result<std::vector<Template>> get_templates(AppState& state) { return named::get_all<TemplateTraits>(state); }

}  // namespace tsl::notes
