#include "sync/exchange/fingerprint.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "base/bytes.h"
#include "base/hex.h"
#include "sync/exchange/note_text.h"
#include "vault/codecs.h"

namespace tsl::sync {
namespace {

// SHA-256 fed piece by piece, so that no record is assembled in one buffer before it is hashed.
// OpenSSL's, for its use of the processor's SHA instructions: the first exchange hashes every
// note's text, and libsodium's portable SHA-256 took half of that pass. The context has seen note
// text; OpenSSL clears it when it is freed.
class Digest {
 public:
  static constexpr std::size_t kSha256Bytes = 32;

  Digest() : context_(EVP_MD_CTX_new()) {
    // OpenSSL fails here only when it cannot allocate.
    if (!context_ || EVP_DigestInit_ex2(context_.get(), sha256(), nullptr) != 1) throw std::bad_alloc();
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  Digest& add(std::span<const std::uint8_t> bytes) {
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
    return *this;
  }
  Digest& add(std::string_view text) { return add(bytes_of(text)); }
  Digest& add_byte(std::uint8_t byte) { return add(std::span(&byte, 1)); }
  // 0x00 when absent, 0x01 and the text when present.
  Digest& add_optional(const std::optional<std::string>& text) {
    if (!text) return add_byte(0x00);
    return add_byte(0x01).add(*text);
  }

  std::array<std::uint8_t, kSha256Bytes> finish() {
    std::array<std::uint8_t, kSha256Bytes> digest{};
    EVP_DigestFinal_ex(context_.get(), digest.data(), nullptr);
    return digest;
  }
  std::string finish_hex() { return hex_string(finish()); }

 private:
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };

  // Fetched once: an implicit fetch at every note costs a lookup under OpenSSL's locks.
  static const EVP_MD* sha256() {
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (md == nullptr) throw std::bad_alloc();
    return md;
  }

  std::unique_ptr<EVP_MD_CTX, Free> context_;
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
