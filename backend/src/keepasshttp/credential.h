#pragma once
// One pairing with KeePass and its text form "{id}:{Base64 of the 32-byte key}", which the front
// end keeps and hands back with every secret command.
#include <cassert>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/secure.h"
#include "keepasshttp/crypto.h"

namespace tsl::keepasshttp {

struct KeePassCredential {
  std::string id;   // the association id KeePass returned
  SecureBytes key;  // the AES-256 key we drew when pairing; always 32 bytes

  KeyView key_view() const {
    assert(key.size() == kKeySize);
    return KeyView(key.data(), kKeySize);
  }
};

// Reads the text form, untrimmed; every fault is "Malformed KeePass credential".
Result<KeePassCredential> parse_keepass_credential(std::string_view text);

// The text form; a secret, since it carries the key.
SecureString keepass_credential_text(const KeePassCredential& credential);

}  // namespace tsl::keepasshttp
