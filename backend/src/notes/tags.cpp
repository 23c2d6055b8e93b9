/*
 * Stores, checks and lists tags by plugging tag-specific steps into the shared `named` templates.
 * Calls go two ways: functions taking an AppState serve the commands, while those taking a Vault
 * work on one the caller already holds. Both reach storage through TagTraits, except
 * load_tag_names, which lists the tags directly.
 */
#include "notes/tags.h"

#include "db/changes.h"
#include "json/record.h"
#include "notes/field_checks.h"
#include "notes/named_items.h"
#include "vault/codecs.h"
#include "vault/item_records.h"

namespace tsl::notes {
namespace {

// The hooks through which the `named` templates handle a tag. Their names and signatures are a
// contract with those templates, so changing one here means changing its use there.
struct TagTraits {
  using Meta = vault::TagMeta;
  using Record = Tag;
  static constexpr ItemKind kKind = ItemKind::Tag;
  static constexpr std::string_view kNotFound = "Tag not found";

  static Failure name_taken_failure(std::string_view name) { return fail("A tag named \"{}\" already exists", name); }
  static Result<vault::ItemList<Meta>> list(vault::Vault& vault) { return vault::list_tags(vault, kKind); }
  static Result<std::optional<Meta>> load(vault::Vault& vault, const ItemId& id) {
    return vault::load_tag_meta(vault, id);
  }
  static Result<void> put(vault::Vault& vault, const ItemId& id, const Meta& meta) {
    return vault::put_tag_item(vault, id, kKind, meta, std::nullopt);
  }
  static Result<void> update(vault::Vault& vault, const ItemId& id, const Meta& meta) {
    return vault::update_tag_meta(vault, id, kKind, meta);
  }
  // Takes the connection, unlike the other storage hooks, because the delete works by id and needs
  // nothing opened from the vault.
  static Result<void> remove(db::Connection& connection, const ItemId& id) {
    return db::tx_delete_tag_item(connection, id);
  }
  static Result<void> check(const Meta& meta) { return check_tag_fields(meta.name, meta.color); }
  // Empties `meta` into the record, so the caller cannot use its strings afterwards.
  static Tag record(const ItemId& id, Meta&& meta) {
    return Tag{item_id_hex(id), std::move(meta.name), std::move(meta.color), std::move(meta.created)};
  }
};

// Sets the name and color only; `created` and the rest keep their defaults at this point.
vault::TagMeta new_meta(std::string_view name, std::string_view color) {
  vault::TagMeta meta;
  meta.name = std::string(name);
  meta.color = std::string(color);
  return meta;
}

}  // namespace

// The pointer is unnamed and never read; its type alone selects this overload. The static is built
// on the first call and shared by later ones.
const json::Record& json_record(const Tag*) {
  static const json::Record record("struct Tag", json::required("id", &Tag::id), json::required("name", &Tag::name),
                                   json::required("color", &Tag::color),
                                   json::required("created_at", &Tag::created_at));
  return record;
}

Result<void> check_tag_fields(std::string_view name, std::string_view color) {
  // The name is checked first, so when both values are bad the caller sees the name's failure.
  if (auto checked = check_name("Tag name", name); !checked) return checked;
  return check_color(color);
}

Result<bool> tag_name_taken(vault::Vault& vault, std::string_view name, const std::optional<ItemId>& excluded) {
  return named::name_taken<TagTraits>(vault, name, excluded);
}

Result<std::string> insert_new_tag(vault::Vault& vault, std::string_view name, std::string_view color) {
  return named::insert_new<TagTraits>(vault, new_meta(name, color));
}

Result<std::vector<Tag>> list_tag_records(vault::Vault& vault) { return named::list_records<TagTraits>(vault); }

// Gives the names as stored, without folding case, so "Work" and "work" are two entries, while
// equal names collapse into one. The names are moved out of the local list, which is then dropped.
Result<std::unordered_set<std::string>> load_tag_names(vault::Vault& vault) {
  auto tags = vault::list_tags(vault, ItemKind::Tag);
  if (!tags) return tags.failure();
  std::unordered_set<std::string> names;
  for (auto& [id, meta] : *tags) names.insert(std::move(meta.name));
  return names;
}

Result<std::string> create_tag(AppState& state, std::string_view name, std::string_view color) {
  return named::create<TagTraits>(state, new_meta(name, color));
}

Result<void> update_tag(AppState& state, std::string_view id, std::string_view name, std::string_view color) {
  // The new name is passed on its own and the color as a change to the metadata, since the shared
  // update knows names but not colors.
  return named::update<TagTraits>(state, id, name, [&](vault::TagMeta& meta) { meta.color = std::string(color); });
}

Result<void> delete_tag(AppState& state, std::string_view id) { return named::remove<TagTraits>(state, id); }

Result<std::vector<Tag>> get_tags(AppState& state) { return named::get_all<TagTraits>(state); }

}  // namespace tsl::notes
