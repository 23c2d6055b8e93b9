/*
 * Makes, reads back and names item ids, and maps stored integers to kinds and encryption states.
 * Integers and texts from outside are checked before they become typed values, so a bad one ends
 * as an error or as nothing.
 */
#include "base/ids.h"

#include "base/hex.h"
#include "base/random.h"

namespace tsl {

Result<ItemId> new_item_id() {
  ItemId id;
  if (auto drawn = fill_random(id.bytes); !drawn) {
    return fail("failed to generate id: {}", drawn.error());
  }
  return id;
}

Result<ItemId> parse_item_id(std::string_view text) {
  if (text.size() != 32) {
    return fail("item id must be {} hex characters, got {}", 32, text.size());
  }
  ItemId id;
  for (std::size_t i = 0; i < 16; ++i) {
    // The length check above keeps 2 * i + 1 within the text, at most 31. "a7" gives 10 and 7, and
    // 10 << 4 | 7 is 0xa7.
    int high = hex_digit_value(text[2 * i]);
    int low = hex_digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return fail("item id is not valid hex: {}", text);
    id.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return id;
}

std::string item_id_hex(const ItemId& id) { return hex_string(id.bytes); }

std::optional<ItemKind> item_kind_from_int(std::int64_t value) {
  // These bounds mirror ItemKind, so a kind added there needs the upper bound raised here, or its
  // stored integer reads back as nothing.
  if (value < 1 || value > 5) return std::nullopt;
  return static_cast<ItemKind>(value);
}

std::string_view item_kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Note: return "note";
    case ItemKind::Snapshot: return "snapshot";
    case ItemKind::Blob: return "blob";
    case ItemKind::Tag: return "tag";
    case ItemKind::Template: return "template";
  }
  return "unknown";
}

std::string_view item_kind_log_form(ItemKind kind) {
  switch (kind) {
    case ItemKind::Note: return "Note";
    case ItemKind::Snapshot: return "Snapshot";
    case ItemKind::Blob: return "Blob";
    case ItemKind::Tag: return "Tag";
    case ItemKind::Template: return "Template";
  }
  return "Unknown";
}

Result<EncState> enc_state_from_int(std::int64_t value) {
  if (value == 0) return EncState::Plain;
  if (value == 1) return EncState::Sealed;
  return fail("unrecognized item encryption state: {}", value);
}

}  // namespace tsl
