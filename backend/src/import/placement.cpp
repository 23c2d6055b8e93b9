/*
 * Decides for each kept node whether it hangs under another imported node or heads a branch at a
 * destination. A single pass climbs the parent links, using a key both as a position in `nodes`
 * and to search the exclusions and overrides, so keys must equal positions.
 */
#include "import/placement.h"

namespace tsl::import_ {

Destination destination_of(const ImportTarget& target) {
  if (const auto* note = std::get_if<NoteTarget>(&target)) return note->id;
  return std::nullopt;
}

Result<std::vector<ImportPlacement>> place_nodes(const std::vector<ScanNode>& nodes,
                                                 const std::set<std::uint32_t>& excluded,
                                                 const std::map<std::uint32_t, Destination>& overrides,
                                                 const std::optional<Destination>& default_target) {
  std::vector<ImportPlacement> placements;
  std::size_t without_destination = 0;
  // An empty outer optional means no destination; one holding an empty Destination means the top
  // level.
  auto head_under = [&](std::uint32_t key, const std::optional<Destination>& target) {
    if (!target) {
      ++without_destination;
      return;
    }
    placements.push_back(ImportPlacement{key, true, *target, std::nullopt});
  };
  for (const ScanNode& node : nodes) {
    // Tested before the node's own override, which then still serves its descendants.
    if (excluded.contains(node.key)) continue;
    if (auto own = overrides.find(node.key); own != overrides.end()) {
      head_under(node.key, own->second);
      continue;
    }
    // Up past excluded ancestors: the first kept one takes the node, an excluded one with an
    // override of its own sends it there, and past the top the default target takes it.
    std::optional<std::uint32_t> ancestor = node.parent;
    // With A over excluded B over C, C goes under A, unless B has an override.
    for (; ancestor; ancestor = nodes[*ancestor].parent) {
      if (!excluded.contains(*ancestor)) {
        placements.push_back(ImportPlacement{node.key, false, std::nullopt, *ancestor});
        break;
      }
      if (auto passed = overrides.find(*ancestor); passed != overrides.end()) {
        head_under(node.key, passed->second);
        break;
      }
    }
    // Empty only when the climb passed the top.
    if (!ancestor) head_under(node.key, default_target);
  }
  if (without_destination > 0) {
    return fail("{} notes have no destination \u2014 choose a default target or assign one per branch",
                without_destination);
  }
  return placements;
}

}  // namespace tsl::import_
