#pragma once
// The three KeePassHTTP exchanges the application needs. Each blocks until KeePass answers or a
// time-out passes, sends one request over a client of its own, and keeps nothing afterwards.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "keepasshttp/credential.h"
#include "keepasshttp/transport.h"

namespace tsl::keepasshttp {

// One entry of a get-logins answer, decrypted.
struct KeePassEntry {
  std::string name;
  SecureString login;
  SecureString password;
  std::vector<std::pair<std::string, SecureString>> string_fields;  // in KeePass's order
};

// Pairs with KeePass under a new key; KeePass asks its user to approve it.
Result<KeePassCredential> keepass_associate(const Endpoint& endpoint = {});

// Whether KeePass still accepts the pairing.
Result<void> keepass_test_associate(const KeePassCredential& credential,
                                    const Endpoint& endpoint = {});

// The entries whose URL matches `entry_key`, in KeePass's order; possibly none.
Result<std::vector<KeePassEntry>> keepass_get_logins(const KeePassCredential& credential,
                                                     std::string_view entry_key,
                                                     const Endpoint& endpoint = {});

}  // namespace tsl::keepasshttp
