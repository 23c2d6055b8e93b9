#pragma once
// The rows the vault's tables hold, as bytes and integers: nothing here is sealed or opened.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/ids.h"
#include "base/result.h"

namespace tsl::db {

using Bytes = std::vector<std::uint8_t>;


struct ItemBody {
  std::optional<Bytes> body_nonce;
  Bytes body;

  bool operator==(const ItemBody&) const = default;
};

// A whole `items` row; one `enc` governs meta and body alike.
struct ItemRow {
  ItemId id;
  ItemKind kind = ItemKind::Note;
  EncState enc = EncState::Plain;
  std::optional<Bytes> meta_nonce;
  Bytes meta;
  // Absent for items stored without a body (tags, templates): both body columns are NULL.
  std::optional<ItemBody> body;

  bool operator==(const ItemRow&) const = default;
};

struct ItemMetaRow {
  ItemId id;
  ItemKind kind = ItemKind::Note;
  EncState enc = EncState::Plain;
  std::optional<Bytes> meta_nonce;
  Bytes meta;

  bool operator==(const ItemMetaRow&) const = default;
};

struct ItemBodyRow {
  EncState enc = EncState::Plain;
  std::optional<Bytes> body_nonce;
  Bytes body;

  bool operator==(const ItemBodyRow&) const = default;
};

// The three stored columns of every sealed row outside `items`.
struct SealedRow {
  EncState enc = EncState::Plain;
  std::optional<Bytes> nonce;  // absent when plain
  Bytes payload;

  bool operator==(const SealedRow&) const = default;
};

struct PeerRow {
  PeerId id;
  SealedRow sealed;

  bool operator==(const PeerRow&) const = default;
};

struct BaseRow {
  ItemId note;
  PeerId peer;
  SealedRow sealed;

  bool operator==(const BaseRow&) const = default;
};

struct ViewStateRow {
  ItemId note;
  SealedRow sealed;

  bool operator==(const ViewStateRow&) const = default;
};

// Stored plain so that `seq` can be range-queried. A seq is bound as at most 2^63 - 1.
struct Tombstone {
  ItemId item;
  ItemKind kind = ItemKind::Note;
  std::uint64_t seq = 0;

  bool operator==(const Tombstone&) const = default;
};

}  // namespace tsl::db
