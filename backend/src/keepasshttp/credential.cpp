#include "keepasshttp/credential.h"

#include "base/base64.h"

namespace tsl::keepasshttp {

Result<KeePassCredential> parse_keepass_credential(std::string_view text) {
  const Failure malformed = fail("Malformed KeePass credential");
  // The first colon splits: an id that holds one cannot be read back, a key that holds one
  // fails to decode.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return malformed;
  auto key = base64_decode(text.substr(colon + 1));
  if (!key || key->size() != kKeySize) return malformed;
  return KeePassCredential{std::string(text.substr(0, colon)), std::move(*key)};
}

SecureString keepass_credential_text(const KeePassCredential& credential) {
  std::string text = credential.id;
  text += ':';
  std::string key = base64_encode(credential.key.view());
  text += key;
  wipe(key);
  SecureString out(text);
  wipe(text);
  return out;
}

}  // namespace tsl::keepasshttp
