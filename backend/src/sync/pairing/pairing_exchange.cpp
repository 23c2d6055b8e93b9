// The five pairing steps, and the checks on what each device receives: the version of every
// record, the seal of every role, the device id of each identity and the length of every key.
#include "sync/pairing/pairing_exchange.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "json/record.h"
#include "sync/devices/device_id.h"
#include "sync/pairing/pairing_errors.h"
#include "sync/pairing/pairing_seal.h"

namespace tsl::sync {

namespace {

std::string other_version(std::uint32_t v) {
  return fmt::format(
      "the other device runs a different Tessaline version (its sync protocol is {}, this one uses {}); "
      "update both to the same version",
      v, kPairingVersion);
}

// The detail when a key received is not 32 bytes.
std::optional<std::string> wrong_key_length(std::string_view whose, std::size_t length) {
  if (length == kKeyBytes) return std::nullopt;
  return fmt::format("{} has {} bytes, expected {}", whose, length, kKeyBytes);
}

// A record read from bytes: the reader's text, or the version text, as the detail.
template <class T>
Result<T> read_record(ByteSpan bytes) {
  auto read = json::parse<T>(bytes);
  if (!read) return pairing_malformed(read.error());
  // The version is looked at only after the whole record has parsed, so a record of another
  // version with a different shape gives the reader's text instead of this one.
  if (read->v != kPairingVersion) return pairing_malformed(other_version(read->v));
  return read;
}

std::vector<std::uint8_t> bytes_of_json(const std::string& text) { return {text.begin(), text.end()}; }

// Seals a record's compact JSON, whose copy in the clear is wiped once sealed.
template <class T>
Result<pairing::Sealed> seal_record(const SharedKey& key, std::string_view label, const T& record) {
  // The text in the clear is wiped whether or not the sealing succeeded, as the result is handed
  // on unexamined.
  std::string plain = json::encode(record);
  auto sealed = seal_pairing_record(key, label, bytes_of(plain));
  wipe(plain);
  return sealed;
}

// Both devices pass the role labels in the same order, holder first, whichever side they play.
// SPAKE2 binds the identities into the key, so a different order on one device would give two
// different keys.
Result<SpakeState> start_side(SpakeSide side, std::string_view code) {
  auto started = start_spake(side, bytes_of(code), bytes_of(kHolderRoleLabel), bytes_of(kJoinerRoleLabel));
  if (!started) return pairing_malformed(started.error());
  return started;
}

// Consumes the state, which serves one exchange. Differing codes are not noticed here: each device
// simply derives another key, and that shows when a sealed record is opened.
Result<SharedKey> finish_side(SpakeState state, ByteSpan peer_message) {
  auto key = finish_spake(std::move(state), peer_message);
  if (!key) return pairing_malformed(key.error());
  return key;
}

}  // namespace

// The lifetime counts from the `now` passed in. The header and the holder's identity are kept with
// the code for the answers to come.
Result<PairingCode> make_pairing_code(HeaderClone header_clone, DeviceIdentity holder_identity, std::uint64_t now) {
  auto code = draw_pairing_code();
  if (!code) return code.failure();
  return PairingCode{SecureString::take(std::move(*code)), std::move(header_clone), std::move(holder_identity),
                     code_limits_from(now)};
}

// The joiner plays side B. Hello carries only the version and the SPAKE message, as there is no
// shared key yet to seal an identity with; the identity waits in JoinerPending for
// joiner_answer_offer.
Result<JoinerHello> joiner_hello(std::string_view code, DeviceIdentity joiner_identity) {
  auto spake = start_side(SpakeSide::B, code);
  if (!spake) return spake.failure();
  // Copied out before the state is moved into JoinerPending.
  const SpakeMessage message = spake->message();
  pairing::Hello hello{kPairingVersion, {message.begin(), message.end()}};
  return JoinerHello{JoinerPending{std::move(*spake), std::move(joiner_identity)}, bytes_of_json(json::encode(hello))};
}

// The code is taken by reference and not used up: its attempt count changes in place, and each
// further Hello within the limits gets a fresh SPAKE state and so its own key.
Result<HolderOffer> holder_answer_hello(PairingCode& code, ByteSpan hello_bytes, std::uint64_t now) {
  // Comes before parsing, so a malformed Hello costs an attempt as well.
  if (auto taken = take_in_hello(code.limits, now); !taken) return taken.failure();
  auto hello = read_record<pairing::Hello>(hello_bytes);
  if (!hello) return hello.failure();
  auto spake = start_side(SpakeSide::A, code.code.view());
  if (!spake) return spake.failure();
  // Has to be read before finish_side consumes the state, since the Offer still needs it.
  const SpakeMessage message = spake->message();
  auto key = finish_side(std::move(*spake), hello->spake);
  if (!key) return key.failure();
  auto header = seal_record(*key, kHeaderLabel, code.header_clone);
  if (!header) return header.failure();
  pairing::Offer offer{kPairingVersion, {message.begin(), message.end()}, std::move(*header)};
  // The holder's own identity is not sent yet; it waits with the key until the joiner's Accept has
  // opened.
  return HolderOffer{bytes_of_json(json::encode(offer)), HolderPending{code.holder_identity, std::move(*key)}};
}

// Opening the header is the joiner's first proof that both devices hold the same key. The joiner's
// identity is sealed only after that and the checks on the header, so a joiner with the wrong code
// sends no identity.
Result<JoinerAccept> joiner_answer_offer(JoinerPending pending, ByteSpan offer_bytes) {
  auto offer = read_record<pairing::Offer>(offer_bytes);
  if (!offer) return offer.failure();
  auto key = finish_side(std::move(pending.spake), offer->spake);
  if (!key) return key.failure();
  auto plain = open_pairing_record(*key, kHeaderLabel, offer->header);
  if (!plain) return plain.failure();
  auto clone = read_record<HeaderClone>(plain->view());
  if (!clone) return clone.failure();
  // read_record checks the form and the version but not this length, so it is checked before the
  // clone can reach a vault.
  if (auto wrong = wrong_key_length("the vault's addressing key", clone->addressing_key.size())) {
    return pairing_malformed(*wrong);
  }
  auto identity = seal_record(*key, kJoinerIdentityLabel, pending.joiner_identity);
  if (!identity) return identity.failure();
  pairing::Accept accept{kPairingVersion, std::move(*identity)};
  // The key goes back to the caller, who needs it once more for joiner_read_welcome.
  return JoinerAccept{std::move(*clone), bytes_of_json(json::encode(accept)), std::move(*key)};
}

// An Accept that opens shows that the joiner derived the same key. Only then is the holder's
// identity sealed, under a label for its own role, and the joiner's identity handed back.
Result<HolderWelcome> holder_answer_accept(HolderPending pending, ByteSpan accept_bytes) {
  auto accept = read_record<pairing::Accept>(accept_bytes);
  if (!accept) return accept.failure();
  auto plain = open_pairing_record(pending.shared_key, kJoinerIdentityLabel, accept->identity);
  if (!plain) return plain.failure();
  auto joiner = decode_device_identity(plain->view());
  // decode_device_identity returns bare texts, so the "malformed" wrapping is added here, once.
  if (!joiner) return pairing_malformed(joiner.error());
  auto identity = seal_record(pending.shared_key, kHolderIdentityLabel, pending.holder_identity);
  if (!identity) return identity.failure();
  pairing::Welcome welcome{kPairingVersion, std::move(*identity)};
  return HolderWelcome{std::move(*joiner), bytes_of_json(json::encode(welcome))};
}

// The joiner's last step, with no message to answer. The key is moved into a local and ends with
// this call.
Result<DeviceIdentity> joiner_read_welcome(SharedKey shared_key, ByteSpan welcome_bytes) {
  const SharedKey key = std::move(shared_key);
  auto welcome = read_record<pairing::Welcome>(welcome_bytes);
  if (!welcome) return welcome.failure();
  auto plain = open_pairing_record(key, kHolderIdentityLabel, welcome->identity);
  if (!plain) return plain.failure();
  auto holder = decode_device_identity(plain->view());
  if (!holder) return pairing_malformed(holder.error());
  return holder;
}

// The texts here become the detail of a malformed message.
Result<DeviceIdentity> decode_device_identity(ByteSpan bytes) {
  auto identity = json::parse<DeviceIdentity>(bytes);
  if (!identity) return identity.failure();
  if (identity->v != kPairingVersion) return fail(other_version(identity->v));
  // Must precede the fixed-size span below, which would reach past the end of a shorter key.
  if (auto wrong = wrong_key_length("the device's static key", identity->static_key.size())) return fail(*wrong);
  const auto id = peer_id_of_key(std::span<const std::uint8_t, kKeyBytes>(identity->static_key.data(), kKeyBytes));
  // The id is computed again from the key, so an identity cannot pair its own key with another
  // device's id.
  if (id.bytes != identity->device_id) return fail("the device id is not the one of its static key");
  return identity;
}

Result<HeaderClone> header_clone_of_vault(const vault::Vault& vault) {
  auto check = vault::make_key_check(vault);
  if (!check) return check.failure();
  const vault::VaultHeader& header = vault.header();
  // Filled by position, so the order must follow the fields of HeaderClone; two swapped values of
  // one type would still compile. The first value is the pairing version, separate from the
  // vault's format version.
  return HeaderClone{kPairingVersion,      header.format_version, header.vault_id.bytes, header.addressing_key,
                     header.encrypted,     header.kdf_salt,       header.kdf_params,     std::move(*check)};
}

// Leaves out the pairing version and the key check. The check is passed to adopt_vault_header on
// its own, which lets create_joined_vault_file withhold it. A field added to the header has to be
// carried both here and in header_clone_of_vault.
vault::VaultHeader header_from_clone(const HeaderClone& clone) {
  vault::VaultHeader header;
  header.format_version = clone.format_version;
  header.vault_id.bytes = clone.vault_id;
  header.addressing_key = clone.addressing_key;
  header.encrypted = clone.encrypted;
  header.kdf_salt = clone.kdf_salt;
  header.kdf_params = clone.kdf_params;
  return header;
}

}  // namespace tsl::sync
