#pragma once
// Tags and templates are the same kind of thing: small items with a name that is unique among
// the items of their kind by exact bytes, and one more member beside it. The steps their bodies
// share, for tags.cpp and templates.cpp only; each gives its kind's parts as a traits type:
//
//   struct Traits {
//     using Meta = ...;                     // TagMeta or TemplateMeta
//     using Record = ...;                   // what the page receives
//     static constexpr vault::ItemKind kKind;
//     static constexpr std::string_view kNotFound;
//     static Failure name_taken_failure(std::string_view name);
//     static Result<vault::ItemList<Meta>> list(vault::Vault&);
//     static Result<std::optional<Meta>> load(vault::Vault&, const vault::ItemId&);
//     static Result<void> put(vault::Vault&, const vault::ItemId&, const Meta&);
//     static Result<void> update(vault::Vault&, const vault::ItemId&, const Meta&);
//     static Result<void> remove(db::Connection&, const vault::ItemId&);
//     static Result<void> check(const Meta&);  // its name and own member, before anything is read
//     static Record record(const vault::ItemId&, Meta&&);
//   };
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/ids.h"
#include "base/orders.h"
#include "base/result.h"
#include "state/app_state.h"
#include "state/vault_gate.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::notes::named {

template <class Traits>
Result<bool> name_taken(vault::Vault& vault, std::string_view name, const std::optional<ItemId>& excluded) {
  auto items = Traits::list(vault);
  if (!items) return items.failure();
  return std::ranges::any_of(*items,
                             [&](const auto& item) { return item.second.name == name && item.first != excluded; });
}

// `meta` carries the name and the kind's own member; the rest is stamped here.
template <class Traits>
Result<std::string> insert_new(vault::Vault& vault, typename Traits::Meta meta) {
  if (auto checked = Traits::check(meta); !checked) return checked.failure();
  auto taken = name_taken<Traits>(vault, meta.name, std::nullopt);
  if (!taken) return taken.failure();
  if (*taken) return Traits::name_taken_failure(meta.name);
  auto id = new_item_id();
  if (!id) return id.failure();
  meta.v = 1;
  meta.created = now_utc();
  meta.updated = now_unix_nanos();
  auto put = Traits::put(vault, *id, meta);
  if (!put) return put.failure();
  return item_id_hex(*id);
}

// Every item of the kind as the page receives it, in name_order.
template <class Traits>
Result<std::vector<typename Traits::Record>> list_records(vault::Vault& vault) {
  auto items = Traits::list(vault);
  if (!items) return items.failure();
  std::vector<typename Traits::Record> records;
  records.reserve(items->size());
  for (auto& [id, meta] : *items) records.push_back(Traits::record(id, std::move(meta)));
  stable_sort_by(records, &Traits::Record::name, name_order);
  return records;
}

template <class Traits>
Result<std::string> create(AppState& state, typename Traits::Meta meta) {
  return with_open_vault(state, [&](vault::Vault& vault) { return insert_new<Traits>(vault, std::move(meta)); });
}

// `change` sets the kind's own member; the version and creation time stay as stored.
template <class Traits, class Change>
Result<void> update(AppState& state, std::string_view id_text, std::string_view name, Change&& change) {
  auto id = parse_item_id(id_text);
  if (!id) return id.failure();
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto stored = Traits::load(vault, *id);
    if (!stored) return stored.failure();
    if (!*stored) return fail(std::string(Traits::kNotFound));
    typename Traits::Meta meta = std::move(**stored);
    meta.name = std::string(name);
    change(meta);
    if (auto checked = Traits::check(meta); !checked) return checked;
    auto taken = name_taken<Traits>(vault, name, *id);
    if (!taken) return taken.failure();
    if (*taken) return Traits::name_taken_failure(name);
    meta.updated = now_unix_nanos();
    return Traits::update(vault, *id, meta);
  });
}

// An id that no item of this kind bears changes nothing and answers success: a stale id must
// not remove (and tombstone) a note or anything else that happens to carry it.
template <class Traits>
Result<void> remove(AppState& state, std::string_view id_text) {
  auto id = parse_item_id(id_text);
  if (!id) return id.failure();
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    auto row = vault.connection().get_item_meta_row(*id);
    if (!row) return row.failure();
    if (!*row || (*row)->kind != Traits::kKind) return {};
    return Traits::remove(vault.connection(), *id);
  });
}

template <class Traits>
Result<std::vector<typename Traits::Record>> get_all(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) { return list_records<Traits>(vault); });
}

}  // namespace tsl::notes::named
