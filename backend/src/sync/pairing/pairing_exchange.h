#pragma once
// The pairing exchange, as steps that turn the bytes received and a state into the bytes to send
// and the next state, with no input or output of their own:
//   joiner → holder  Hello {v, spake}
//   holder → joiner  Offer {v, spake, header}    the holder's HeaderClone, sealed
//   joiner → holder  Accept {v, identity}        the joiner's DeviceIdentity, sealed
//   holder → joiner  Welcome {v, identity}       the holder's DeviceIdentity, sealed
// Every failure is a pairing verdict (pairing_errors.h). Every key a device receives here must be
// 32 bytes: one stored key of another length would break every later handshake of the vault.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "sync/devices/pairing_records.h"
#include "sync/pairing/pairing_code.h"
#include "sync/pairing/spake2.h"
#include "vault/vault.h"

namespace tsl::sync {

inline constexpr std::uint32_t kPairingVersion = 1;

// The holder's state for one code, from its draw until the pairing host ends.
struct PairingCode {
  SecureString code;  // six ASCII digits
  HeaderClone header_clone;
  DeviceIdentity holder_identity;
  CodeLimits limits;
};
// `now` in nanoseconds since the epoch; "failed to generate pairing code: {}" when the random
// source fails.
Result<PairingCode> make_pairing_code(HeaderClone header_clone, DeviceIdentity holder_identity,
                                      std::uint64_t now);

// The holder between sending Offer and reading Accept; the key is wiped when it goes.
struct HolderPending {
  DeviceIdentity holder_identity;
  SharedKey shared_key;
};

// The joiner between sending Hello and reading Offer.
struct JoinerPending {
  SpakeState spake;
  DeviceIdentity joiner_identity;
};

struct JoinerHello {
  JoinerPending pending;
  std::vector<std::uint8_t> hello;
};
struct HolderOffer {
  std::vector<std::uint8_t> offer;
  HolderPending pending;
};
struct JoinerAccept {
  HeaderClone header_clone;
  std::vector<std::uint8_t> accept;
  SharedKey shared_key;
};
struct HolderWelcome {
  DeviceIdentity joiner_identity;
  std::vector<std::uint8_t> welcome;
};

// `code` is taken exactly as typed.
Result<JoinerHello> joiner_hello(std::string_view code, DeviceIdentity joiner_identity);
// Expiry first, then attempts, and one attempt is spent before the Hello is even read.
Result<HolderOffer> holder_answer_hello(PairingCode& code, ByteSpan hello, std::uint64_t now);
// A wrong code shows here, as "the codes did not match".
Result<JoinerAccept> joiner_answer_offer(JoinerPending pending, ByteSpan offer);
Result<HolderWelcome> holder_answer_accept(HolderPending pending, ByteSpan accept);
// The key goes with the call, whatever the outcome.
Result<DeviceIdentity> joiner_read_welcome(SharedKey shared_key, ByteSpan welcome);

// Version 1, a 32-byte static key and the device id of that key, or the reason it is not.
Result<DeviceIdentity> decode_device_identity(ByteSpan bytes);

// The open vault's header values and its key check (none without a key), as pairing hands them over.
Result<HeaderClone> header_clone_of_vault(const vault::Vault& vault);
vault::VaultHeader header_from_clone(const HeaderClone& clone);

}  // namespace tsl::sync
