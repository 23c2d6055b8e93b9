/*
 * Checks lists of note and image ids, stopping at the first bad entry with a failure that names
 * it; an empty list passes. The sets hold views into the caller's strings, which must stay
 * unchanged during the call.
 */
#include "sync/exchange/list_checks.h"

#include <string_view>
#include <unordered_set>

#include "sync/exchange/intake.h"

namespace tsl::sync {

Result<void> check_offer(vault::Vault& vault, std::span<const OfferedNote> offered) {
  std::unordered_set<std::string_view> seen;
  for (const auto& [id_text, fingerprint] : offered) {
    // Cut before parsing, as the text may have any length; a shorter one is shown whole.
    const std::string_view shown = std::string_view(id_text).substr(0, 64);
    auto id = parse_item_id(id_text);
    if (!id) return fail("the offered note {}: {}", shown, id.error());
    if (!seen.insert(id_text).second) return fail("note {} was offered twice", shown);
    // An id with nothing stored passes; one stored as another kind does not.
    if (auto kind = check_stored_kind(vault, *id, ItemKind::Note); !kind) {
      return fail("the offered note {}: {}", shown, kind.error());
    }
  }
  return {};
}

Result<void> check_want(std::span<const std::string> wanted, std::span<const std::string> offered) {
  const std::unordered_set<std::string_view> ours(offered.begin(), offered.end());
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : wanted) {
    const std::string_view shown = std::string_view(id).substr(0, 64);
    // With a and b offered, asking for c fails here, while asking for a, a fails below at the
    // second.
    if (!ours.contains(id)) return fail("note {} was asked for, but this device did not offer it", shown);
    if (!seen.insert(id).second) return fail("note {} was asked for twice", shown);
  }
  return {};
}

// Only repeats are refused here; the form of an id is not looked at.
Result<void> check_fetch(std::span<const std::string> images) {
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : images) {
    if (!seen.insert(id).second) return fail("image {} was asked for twice", std::string_view(id).substr(0, 64));
  }
  return {};
}

}  // namespace tsl::sync
