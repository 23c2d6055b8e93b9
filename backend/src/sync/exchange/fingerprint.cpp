#include "sync/exchange/fingerprint.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "base/hex.h"
#include "base/secure_array.h"
#include "sync/exchange/note_text.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

// SHA-256 fed piece by piece, so that no record is assembled in one buffer before it is hashed.
class Digest {
 public:
  Digest() { crypto_hash_sha256_init(state()); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  Digest& add(std::span<const std::uint8_t> bytes) {
    crypto_hash_sha256_update(state(), bytes.data(), bytes.size());
    return *this;
  }
  Digest& add(std::string_view text) { return add(bytes_of(text)); }
  Digest& add_byte(std::uint8_t byte) { return add(std::span(&byte, 1)); }
  // 0x00 when absent, 0x01 and the text when present.
  Digest& add_optional(const std::optional<std::string>& text) {
    if (!text) return add_byte(0x00);
    return add_byte(0x01).add(*text);
  }

  std::array<std::uint8_t, crypto_hash_sha256_BYTES> finish() {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(state(), digest.data());
    return digest;
  }
  std::string finish_hex() { return hex_string(finish()); }

 private:
  crypto_hash_sha256_state* state() { return state_.as<crypto_hash_sha256_state>(); }

  SecureArray<sizeof(crypto_hash_sha256_state)> state_;  // has seen note text
};

constexpr std::string_view kConflictLabel = "tsl-conflict-v1";

}  // namespace

std::string version_fingerprint(std::string_view title, std::string_view content) {
  return Digest().add(title).add_byte(0x00).add(content).finish_hex();
}

ItemId conflict_snapshot_id(const ItemId& note, std::string_view winner_fingerprint,
                                   std::string_view loser_fingerprint) {
  const auto digest =
      Digest().add(kConflictLabel).add(note.view()).add(winner_fingerprint).add(loser_fingerprint).finish();
  ItemId id;
  std::memcpy(id.bytes.data(), digest.data(), id.bytes.size());
  return id;
}

std::string note_fingerprint(const vault::NoteMeta& meta, std::string_view text) {
  Digest digest;
  digest.add(meta.title).add_byte(0x00).add(text).add_byte(0x00);
  // The parent's text alone, no marker: an absent parent and an empty one hash alike.
  if (meta.parent) digest.add(*meta.parent);
  digest.add_byte(0x00);
  std::array<std::uint8_t, 8> sort{};
  for (std::size_t i = 0; i < sort.size(); ++i) {
    sort[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(meta.sort) >> (8 * i));
  }
  digest.add(sort).add_byte(0x00);
  digest.add_optional(meta.leaf_color).add_byte(0x00);
  digest.add_optional(meta.note_color).add_byte(0x00);
  digest.add_optional(meta.note_color_treatment).add_byte(0x00);
  if (!meta.tags) {
    digest.add_byte(0x00);
  } else {
    digest.add_byte(0x01);
    for (const auto& tag : *meta.tags) digest.add(tag).add_byte(0x00);
  }
  return digest.finish_hex();
}

Result<std::optional<std::string>> stored_note_fingerprint(vault::Vault& vault, const ItemId& note) {
  auto meta = vault::load_note_meta(vault, note);
  if (!meta) return meta.failure();
  if (!*meta) return std::optional<std::string>{};
  auto text = load_note_text(vault, note);
  if (!text) return text.failure();
  return std::optional<std::string>{note_fingerprint(**meta, text->view())};
}

}  // namespace tsl::sync
