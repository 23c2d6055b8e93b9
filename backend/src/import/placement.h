#pragma once
// Where each node of an import lands: under the note made for its nearest kept ancestor, or as
// the head of a branch under a destination (its own override, an excluded ancestor's override,
// or the default target).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/records.h"
#include "import/tree.h"
#include "base/result.h"

namespace tsl::import_ {

// A destination in the vault: none for the top level, else the id of the note to go under.
using Destination = std::optional<std::string>;

Destination destination_of(const ImportTarget& target);

struct ImportPlacement {
  std::uint32_t key = 0;
  bool head = false;
  Destination target;                   // heads only
  std::optional<std::uint32_t> parent;  // the imported node it goes under, when not a head
};

// One placement per imported node, in node order; "{} notes have no destination — …" when a
// branch is left without one.
Result<std::vector<ImportPlacement>> place_nodes(const std::vector<ScanNode>& nodes,
                                                 const std::set<std::uint32_t>& excluded,
                                                 const std::map<std::uint32_t, Destination>& overrides,
                                                 const std::optional<Destination>& default_target);

}  // namespace tsl::import_
