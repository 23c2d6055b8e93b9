#pragma once
// Item identifiers and kinds, and the encryption state stored beside every payload.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tsl {

// 16 opaque bytes naming one item; equality and order are those of the bytes.
struct ItemId {
  std::array<std::uint8_t, 16> bytes{};

  std::span<const std::uint8_t, 16> view() const { return bytes; }
  auto operator<=>(const ItemId&) const = default;
};

// A paired device's id: the first 16 bytes of SHA-256 of its static public key.
struct PeerId {
  std::array<std::uint8_t, 16> bytes{};

  std::span<const std::uint8_t, 16> view() const { return bytes; }
  auto operator<=>(const PeerId&) const = default;
};

// A vault's id is drawn like an item id.
using VaultId = ItemId;
// Any 16-byte id a record is bound to: an item, a note, a device, a vault or a fixed row id.
using IdView = std::span<const std::uint8_t, 16>;

// Fresh ids come from the operating system's random source.
Result<ItemId> new_item_id();
// Exactly 32 hex digits, either case.
Result<ItemId> parse_item_id(std::string_view text);
// 32 lower-case hex digits.
std::string item_id_hex(const ItemId& id);

enum class ItemKind : std::int64_t {
  Note = 1,
  Snapshot = 2,
  Blob = 3,
  Tag = 4,
  Template = 5,
};

// The stored integer back to a kind; nothing for an integer no kind has.
std::optional<ItemKind> item_kind_from_int(std::int64_t value);
// "note", "snapshot" …: the kind's text in reports and messages.
std::string_view item_kind_name(ItemKind kind);
// "Note", "Snapshot" …: the kind's text in log lines.
std::string_view item_kind_log_form(ItemKind kind);

// The `enc` column beside every stored payload.
enum class EncState : std::int64_t {
  Plain = 0,   // no nonce
  Sealed = 1,  // a nonce is stored
};

// 0 or 1; anything else is "unrecognized item encryption state: {}".
Result<EncState> enc_state_from_int(std::int64_t value);

}  // namespace tsl
