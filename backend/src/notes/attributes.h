#pragma once
// A note's tags, colours and tree colour: metadata that changes without its text. A value equal
// to the stored one writes nothing; a different one records the merge bases of paired devices
// first, then replaces the value and moves `updated`. Each runs on the open vault its caller holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "vault/vault.h"

namespace tsl::notes {

using OptionalText = std::optional<std::string_view>;
// None is no tag list at all, which differs from an empty one.
using TagList = std::optional<std::vector<std::string>>;

// "Note not found" when no item has the id. Order and repeats of the tags count.
Result<void> set_note_tags(vault::Vault& vault, const ItemId& note, const TagList& tags);
// The colour and its treatment are compared and replaced together.
Result<void> set_note_color(vault::Vault& vault, const ItemId& note, OptionalText color, OptionalText treatment);
Result<void> set_note_leaf_color(vault::Vault& vault, const ItemId& note, OptionalText color);

}  // namespace tsl::notes
