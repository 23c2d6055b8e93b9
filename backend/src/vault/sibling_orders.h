#pragma once
// The parent and sort number of every note of the open vault, read from the sealed rows once and
// then kept from the rows its connection writes, so that placing a new note last among its
// siblings does not open every note's metadata again.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/ids.h"
#include "base/result.h"

namespace tsl::vault {

class Vault;

class SiblingOrders {
 public:
  // The largest sort number among the notes under `parent` (none: the roots); none when it has no
  // notes. Brings the index up to date first: every note on the first call or after another
  // connection committed to the file, else only the rows written since the last call.
  Result<std::optional<std::int64_t>> largest_sort_under(Vault& vault, std::optional<std::string_view> parent);

 private:
  using Parent = std::optional<std::string>;
  struct Place {
    Parent parent;
    std::int64_t sort = 0;
  };

  Result<void> refresh(Vault& vault);
  Result<void> rebuild(Vault& vault);
  Result<void> reread(Vault& vault, const ItemId& id);
  void forget(const ItemId& id);
  void place(const ItemId& id, Place place);

  bool built_ = false;
  std::int64_t data_version_ = 0;
  std::map<ItemId, Place> places_;
  std::map<Parent, std::multiset<std::int64_t>> sorts_under_;
};

}  // namespace tsl::vault
