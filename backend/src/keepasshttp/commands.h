#pragma once
// The secret reference command bodies. The backend keeps no pairing: the front end holds the
// credential text and sends it with every call; nothing of a call is logged or kept.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "keepasshttp/transport.h"

namespace tsl::json {
class Record;
}

namespace tsl::keepasshttp {

// One reference the front end found in a note: an entry key and "login", "password" or the key
// of one of the entry's string fields. Read from {"entry", "field"} or [entry, field].
struct SecretRef {
  std::string entry;
  std::string field;

  bool operator==(const SecretRef&) const = default;
};

// Exactly one of value and error is set. The value is a secret: it is wiped with the record.
struct ResolvedSecret {
  std::string entry;
  std::string field;
  std::optional<std::string> value;
  std::optional<std::string> error;

  ResolvedSecret() = default;
  ResolvedSecret(const ResolvedSecret&) = default;
  ResolvedSecret(ResolvedSecret&&) = default;
  ResolvedSecret& operator=(const ResolvedSecret&) = default;
  ResolvedSecret& operator=(ResolvedSecret&&) = default;
  ~ResolvedSecret();

  bool operator==(const ResolvedSecret&) const = default;
};

// The credential text carries the key: it is wiped with the record.
struct KeePassAuthResult {
  std::string credential;
  bool freshly_paired = false;

  KeePassAuthResult() = default;
  KeePassAuthResult(const KeePassAuthResult&) = default;
  KeePassAuthResult(KeePassAuthResult&&) = default;
  KeePassAuthResult& operator=(const KeePassAuthResult&) = default;
  KeePassAuthResult& operator=(KeePassAuthResult&&) = default;
  ~KeePassAuthResult();

  bool operator==(const KeePassAuthResult&) const = default;
};

// Confirms a non-blank `existing` credential with KeePass and answers it again, or pairs anew.
Result<KeePassAuthResult> keepass_authenticate(std::optional<std::string_view> existing,
                                               const Endpoint& endpoint = {});

// One item per reference, in order; one get-logins request per distinct entry.
Result<std::vector<ResolvedSecret>> resolve_secrets(std::string_view credential,
                                                    std::span<const SecretRef> refs,
                                                    const Endpoint& endpoint = {});

// Whether KeePass has the entry and the entry has the field.
Result<bool> validate_secret(std::string_view credential, std::string_view entry,
                             std::string_view field, const Endpoint& endpoint = {});

const json::Record& json_record(const SecretRef*);
const json::Record& json_record(const ResolvedSecret*);
const json::Record& json_record(const KeePassAuthResult*);

}  // namespace tsl::keepasshttp
