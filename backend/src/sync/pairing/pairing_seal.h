#pragma once
// The pairing seal: every record a pairing hands over travels under XChaCha20-Poly1305 with the
// key that SPAKE2 gave for the code, bound to a fixed label naming the record's role. The label is
// not sent; the receiver supplies the one its step expects, so a record shown in another role
// does not open.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "sync/devices/pairing_records.h"
#include "sync/pairing/spake2.h"

namespace tsl::sync {

// Fixed for every device that speaks pairing version 1: changing one breaks pairing with them.
inline constexpr std::string_view kHolderRoleLabel = "tessaline pair holder v1";
inline constexpr std::string_view kJoinerRoleLabel = "tessaline pair joiner v1";
inline constexpr std::string_view kHeaderLabel = "tessaline pair header v1";
inline constexpr std::string_view kJoinerIdentityLabel = "tessaline pair joiner identity v1";
inline constexpr std::string_view kHolderIdentityLabel = "tessaline pair holder identity v1";

inline constexpr std::size_t kPairingNonceBytes = 24;

// {"nonce":[…],"ciphertext":[…]}: the nonce as received (its length is checked on opening) and
// the ciphertext with the 16-byte tag at its end.
using Sealed = pairing::Sealed;

// Seals under a fresh random nonce; "malformed pairing message: no randomness: {}" when the
// random source fails.
Result<Sealed> seal_pairing_record(const SharedKey& key, std::string_view label, ByteSpan plaintext);
// The plaintext; "malformed pairing message: nonce has the wrong length" for a nonce that is not
// 24 bytes, "the codes did not match" for anything that does not open.
Result<SecureBytes> open_pairing_record(const SharedKey& key, std::string_view label,
                                        const Sealed& sealed);

}  // namespace tsl::sync
