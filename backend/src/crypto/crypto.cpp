#include "crypto/crypto.h"

#include <argon2.h>
#include <sodium.h>

#include <cstring>
#include <limits>

#include "base/random.h"

namespace tsl::crypto {

namespace {

constexpr std::size_t kLengthPrefixBytes = 4;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kMaxAssociatedBytes = 16 + 16 + 1 + 16;

// Costs come from vault files and from the headers that peers send while pairing, so they are
// bounded well below Argon2's own limits: an untrusted header must not make this device reserve
// gigabytes, start thousands of threads or compute for minutes before the passphrase is even
// tested. The default tier is 64 MiB and the maximum tier 512 MiB, both one lane.
constexpr std::uint32_t kMaxMemoryKib = 1048576;
constexpr std::uint32_t kMaxTimeCost = 16;
constexpr std::uint32_t kMaxLanes = 16;

static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

// Lets libsodium pick the fastest ChaCha20 and Poly1305 code for this processor; without it the
// portable code runs. Repeated calls are harmless.
void init_sodium() {
  [[maybe_unused]] static const int ready = sodium_init();
}

std::size_t padding_multiple(SealDomain domain) {
  return domain == SealDomain::ItemBody || domain == SealDomain::SyncBase ? 4096 : 256;
}

struct AssociatedData {
  std::array<std::uint8_t, kMaxAssociatedBytes> bytes{};
  std::size_t size = 0;
};

AssociatedData associated_data(IdView vault, IdView row, SealDomain domain, std::optional<IdView> second) {
  AssociatedData ad;
  auto append = [&ad](std::span<const std::uint8_t> part) {
    std::memcpy(ad.bytes.data() + ad.size, part.data(), part.size());
    ad.size += part.size();
  };
  append(vault);
  append(row);
  ad.bytes[ad.size++] = static_cast<std::uint8_t>(domain);
  if (second) append(*second);
  return ad;
}

Result<void> check_costs(const KdfParams& params) {
  auto invalid = [](std::string_view reason) {
    return fail("invalid Argon2id parameters: {}", reason);
  };
  if (params.m_cost_kib < 8) return invalid("memory cost is too small");
  if (params.p_cost == 0) return invalid("not enough threads");
  // Argon2 itself allows up to 16777215 lanes; our bound is far lower and gives the same reason.
  if (params.p_cost > kMaxLanes) return invalid("too many threads");
  if (params.m_cost_kib < 8 * params.p_cost) return invalid("memory cost is too small");
  if (params.m_cost_kib > kMaxMemoryKib) return invalid("memory cost is too large");
  if (params.t_cost == 0) return invalid("time cost is too small");
  if (params.t_cost > kMaxTimeCost) return invalid("time cost is too large");
  return {};
}

}  // namespace

Result<VaultKey> derive_key(std::string_view passphrase, std::span<const std::uint8_t, kSaltBytes> salt,
                            const KdfParams& params) {
  if (auto costs = check_costs(params); !costs) return costs.failure();
  if (passphrase.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("key derivation failed: {}", argon2_error_message(ARGON2_PWD_TOO_LONG));
  }

  // Argon2 writes the tag straight into the key and wipes its own working memory, so no copy of
  // the key is left behind. The password is left as it is (no clearing flag): the caller owns it.
  VaultKey key;
  argon2_context context{};
  context.out = key.span().data();
  context.outlen = kKeyBytes;
  context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(passphrase.data()));
  context.pwdlen = static_cast<std::uint32_t>(passphrase.size());
  context.salt = const_cast<std::uint8_t*>(salt.data());
  context.saltlen = kSaltBytes;
  context.t_cost = params.t_cost;
  context.m_cost = params.m_cost_kib;
  context.lanes = params.p_cost;
  context.threads = params.p_cost;
  context.version = ARGON2_VERSION_13;
  context.flags = ARGON2_DEFAULT_FLAGS;

  int rc = argon2_ctx(&context, Argon2_id);
  if (rc == ARGON2_MEMORY_ALLOCATION_ERROR) return fail("key derivation failed: out of memory");
  if (rc != ARGON2_OK) return fail("key derivation failed: {}", argon2_error_message(rc));
  return key;
}

Result<SealedPayload> seal_item(ByteView value, const VaultKey& key, IdView vault, IdView row,
                                std::optional<IdView> second, SealDomain domain) {
  init_sodium();
  SealedPayload sealed;
  if (auto drawn = fill_random(sealed.nonce); !drawn) {
    return fail("failed to generate nonce: {}", drawn.error());
  }
  if (value.size() > std::numeric_limits<std::uint32_t>::max()) return fail("item is too large to store");

  // Length prefix, value, zeros: the padded size hides the exact length of the value. The padded
  // plaintext is built in the ciphertext's own buffer and encrypted in place, so on success no
  // copy of the plaintext is left anywhere; a failure wipes it before the buffer is released.
  std::size_t multiple = padding_multiple(domain);
  std::size_t padded_size = (kLengthPrefixBytes + value.size() + multiple - 1) / multiple * multiple;
  std::vector<std::uint8_t>& buffer = sealed.ciphertext;
  buffer.resize(padded_size + kTagBytes);
  auto length = static_cast<std::uint32_t>(value.size());
  for (std::size_t i = 0; i < kLengthPrefixBytes; ++i) buffer[i] = static_cast<std::uint8_t>(length >> (8 * i));
  if (!value.empty()) std::memcpy(buffer.data() + kLengthPrefixBytes, value.data(), value.size());

  AssociatedData ad = associated_data(vault, row, domain, second);
  unsigned long long written = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(buffer.data(), &written, buffer.data(), padded_size,
                                                      ad.bytes.data(), ad.size, nullptr, sealed.nonce.data(),
                                                      key.view().data());
  if (rc != 0 || written != buffer.size()) {
    wipe(buffer);
    return fail("item encryption failed");
  }
  return sealed;
}

Result<SecureBytes> open_item(ByteView ciphertext, ByteView nonce, const VaultKey& key, IdView vault,
                              IdView row, std::optional<IdView> second, SealDomain domain) {
  init_sodium();
  if (nonce.size() != kNonceBytes) return fail("item nonce has the wrong length");
  // Too short to hold a tag is an authentication failure like any other.
  if (ciphertext.size() < kTagBytes) return fail("failed to decrypt item");

  AssociatedData ad = associated_data(vault, row, domain, second);
  SecureBytes plain(ciphertext.size() - kTagBytes);
  unsigned long long plain_size = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_size, nullptr, ciphertext.data(),
                                                      ciphertext.size(), ad.bytes.data(), ad.size,
                                                      nonce.data(), key.view().data());
  if (rc != 0) return fail("failed to decrypt item");

  if (plain.size() < kLengthPrefixBytes) return fail("item payload is truncated");
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < kLengthPrefixBytes; ++i) {
    length |= static_cast<std::uint64_t>(plain.data()[i]) << (8 * i);
  }
  if (kLengthPrefixBytes + length > plain.size()) {
    return fail("item payload claims a length past its own end");
  }
  // The value moves to the front of the one decrypted buffer; the cut-off tail is wiped.
  std::memmove(plain.data(), plain.data() + kLengthPrefixBytes, length);
  plain.truncate(length);
  return plain;
}

Result<StoredPayload> seal_if_keyed(const SealingKeys& keys, ByteView value, IdView row, SealDomain domain) {
  StoredPayload stored;
  if (keys.key == nullptr) {
    stored.payload.assign(value.begin(), value.end());
    return stored;
  }
  auto sealed = seal_item(value, *keys.key, keys.vault_id.bytes, row, std::nullopt, domain);
  if (!sealed) return sealed.failure();
  stored.enc = EncState::Sealed;
  stored.nonce = sealed->nonce;
  stored.payload = std::move(sealed->ciphertext);
  return stored;
}

Result<SecureBytes> open_sealed(const SealingKeys& keys, ByteView payload, std::optional<ByteView> nonce,
                                EncState enc, IdView row, SealDomain domain) {
  if (enc == EncState::Plain) return SecureBytes(payload);
  // The key is tested before the nonce: a locked vault says so whatever the row holds.
  if (keys.key == nullptr) return fail("this item is encrypted and the vault is locked");
  if (!nonce) return fail("encrypted item has no nonce");
  return open_item(payload, *nonce, *keys.key, keys.vault_id.bytes, row, std::nullopt, domain);
}

ItemId keyed_content_hash(ByteView key, ByteView data) {
  init_sodium();
  // The multi-part interface takes a key of any length; a key over 64 bytes is hashed first.
  // The state holds the key's pads: an addressing key is not secret, but the key may be another.
  SecureArray<sizeof(crypto_auth_hmacsha256_state)> state_bytes;
  auto* state = state_bytes.as<crypto_auth_hmacsha256_state>();
  SecureArray<crypto_auth_hmacsha256_BYTES> tag;
  crypto_auth_hmacsha256_init(state, key.data(), key.size());
  crypto_auth_hmacsha256_update(state, data.data(), data.size());
  crypto_auth_hmacsha256_final(state, tag.data());
  ItemId id;
  std::memcpy(id.bytes.data(), tag.data(), id.bytes.size());
  return id;
}

}  // namespace tsl::crypto
