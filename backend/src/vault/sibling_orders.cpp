/*
 * Keeps two maps in step: places_ gives each note's parent and sort number, sorts_under_ the sort
 * numbers under each parent. A query refreshes them first, by a full rebuild or by rereading the
 * written rows, and then takes the largest number from the parent's set.
 */
#include "vault/sibling_orders.h"

#include <utility>

#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::vault {

namespace {

// Beyond this share of the notes rewritten, one pass over them all costs less than a lookup each.
constexpr std::size_t kRereadDivisor = 4;

}  // namespace

Result<std::optional<std::int64_t>> SiblingOrders::largest_sort_under(Vault& vault,
                                                                       std::optional<std::string_view> parent) {
  if (auto fresh = refresh(vault); !fresh) return fresh.failure();
  // An empty Parent is the key of the roots, distinct from a parent whose text is empty.
  const auto sorts = parent ? sorts_under_.find(Parent(*parent)) : sorts_under_.find(Parent());
  if (sorts == sorts_under_.end()) return std::optional<std::int64_t>();
  // rbegin needs a set with something in it, which holds because forget drops a parent's set with
  // its last number.
  return std::optional<std::int64_t>(*sorts->second.rbegin());
}

Result<void> SiblingOrders::refresh(Vault& vault) {
  db::Connection& connection = vault.connection();
  auto version = connection.data_version();
  if (!version) return version.failure();
  std::set<ItemId> written = connection.take_written_items();
  // With 40 notes, up to 10 written items are reread singly and 11 cause a rebuild; below 4 notes
  // the quotient is 0, so any write does.
  if (!built_ || *version != data_version_ || written.size() > places_.size() / kRereadDivisor) {
    // This version was read before the notes are, so a commit by another connection in between
    // shows as a change next time.
    data_version_ = *version;
    return rebuild(vault);
  }
  for (const ItemId& id : written) {
    if (auto read = reread(vault, id); !read) {
      // What was not read again must not be trusted the next time either.
      built_ = false;
      return read;
    }
  }
  return {};
}

Result<void> SiblingOrders::rebuild(Vault& vault) {
  built_ = false;
  places_.clear();
  sorts_under_.clear();
  auto notes = list_notes(vault, ItemKind::Note);
  if (!notes) return notes.failure();
  for (auto& [id, meta] : *notes) place(id, Place{std::move(meta.parent), meta.sort});
  built_ = true;
  return {};
}

Result<void> SiblingOrders::reread(Vault& vault, const ItemId& id) {
  // Forgetting first covers a row that was deleted, and takes a moved note out from under its old
  // parent.
  forget(id);
  auto row = vault.connection().get_item_meta_row(id);
  if (!row) return row.failure();
  if (!*row || (*row)->kind != ItemKind::Note) return {};
  auto meta = open_note_meta(vault, **row);
  if (!meta) return meta.failure();
  place(id, Place{std::move(meta->parent), meta->sort});
  return {};
}

void SiblingOrders::forget(const ItemId& id) {
  const auto found = places_.find(id);
  if (found == places_.end()) return;
  const auto sorts = sorts_under_.find(found->second.parent);
  // Erasing through find removes one copy; erasing by value would also drop siblings with the same
  // number.
  sorts->second.erase(sorts->second.find(found->second.sort));
  if (sorts->second.empty()) sorts_under_.erase(sorts);
  places_.erase(found);
}

// The id must not be placed already, or its old number would stay in sorts_under_.
void SiblingOrders::place(const ItemId& id, Place place) {
  sorts_under_[place.parent].insert(place.sort);
  places_.insert_or_assign(id, std::move(place));
}

}  // namespace tsl::vault
