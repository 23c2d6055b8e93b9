/*
 * Carries out the secret reference commands on top of the KeePass client. Each command first turns
 * the credential text into a credential, and only authentication can go on without one, by
 * pairing. Resolving and validating then fetch the entries for an entry key and share find_field
 * to pick the value, so both agree on what a field name means. Secrets leave as ordinary strings
 * in result records, whose destructors wipe them.
 */
#include "keepasshttp/commands.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>

#include "base/secure.h"
#include "base/unicode.h"
#include "json/record.h"
#include "keepasshttp/client.h"
#include "keepasshttp/credential.h"

namespace tsl::keepasshttp {

namespace {

// Unicode white space off both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
  // Begin starts past the end and end at zero, so blank or empty text leaves begin >= end and
  // gives an empty view. For " ab ", begin becomes 1 and end 3, which gives "ab"; white space
  // between other characters is kept.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (!is_white_space(next_scalar(text, pos))) {
      begin = std::min(begin, start);
      end = pos;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

KeePassAuthResult auth_result(const KeePassCredential& credential, bool freshly_paired) {
  KeePassAuthResult result;
  // Copied out of the SecureString into a plain string, which the record's destructor wipes.
  result.credential = std::string(keepass_credential_text(credential).view());
  result.freshly_paired = freshly_paired;
  return result;
}

// Where the field's value is in what KeePass found, or nothing. "login" and "password" are the
// first entry's; any other name (also one that differs from those only in case) is a string
// field's key.
const SecureString* find_field(const std::vector<KeePassEntry>& entries, std::string_view field) {
  // The pointer answered points into entries and holds only as long as they do.
  if (entries.empty()) return nullptr;
  if (field == "login") return &entries.front().login;
  if (field == "password") return &entries.front().password;
  // String fields are searched through all entries and the first match wins, so a key missing from
  // the first entry may be found in the second. A string field named "login" or "password" is
  // never reached.
  for (const KeePassEntry& entry : entries) {
    for (const auto& [key, value] : entry.string_fields) {
      if (key == field) return &value;
    }
  }
  return nullptr;
}

// What one get-logins request for an entry gave: its entries or its error text.
using Outcome = std::variant<std::vector<KeePassEntry>, std::string>;

}  // namespace

ResolvedSecret::~ResolvedSecret() {
  // Each copy of a record owns its own string, so each one wipes its own.
  if (value) wipe(*value);
}

KeePassAuthResult::~KeePassAuthResult() { wipe(credential); }

Result<KeePassAuthResult> keepass_authenticate(std::optional<std::string_view> existing,
                                               const Endpoint& endpoint) {
  // Missing and blank text both end up empty and lead to a new pairing; text that is not blank but
  // does not parse is an error and starts none.
  const std::string_view given = existing ? trim_white_space(*existing) : std::string_view();
  if (!given.empty()) {
    auto credential = parse_keepass_credential(given);
    if (!credential) return credential.failure();
    // A rejected credential is reported, never silently replaced by a new pairing.
    if (auto accepted = keepass_test_associate(*credential, endpoint); !accepted) {
      return accepted.failure();
    }
    return auth_result(*credential, false);
  }
  auto credential = keepass_associate(endpoint);
  if (!credential) return credential.failure();
  return auth_result(*credential, true);
}

Result<std::vector<ResolvedSecret>> resolve_secrets(std::string_view credential_text,
                                                    std::span<const SecretRef> refs,
                                                    const Endpoint& endpoint) {
  // A credential that does not parse is the only failure of the whole call; whatever goes wrong
  // later is reported in the item it concerns.
  auto credential = parse_keepass_credential(credential_text);
  if (!credential) return credential.failure();
  // Several fields of one entry cost one request, and a failed one is not repeated.
  std::unordered_map<std::string, Outcome> outcomes;
  std::vector<ResolvedSecret> answer;
  answer.reserve(refs.size());
  for (const SecretRef& ref : refs) {
    // References to (a, login), (a, password) and (b, login) make two requests and three items.
    // Entry keys are compared exactly, so spellings that differ in case are asked for separately.
    auto cached = outcomes.find(ref.entry);
    if (cached == outcomes.end()) {
      auto logins = keepass_get_logins(*credential, ref.entry, endpoint);
      Outcome outcome = logins ? Outcome(std::move(*logins)) : Outcome(logins.error());
      cached = outcomes.emplace(ref.entry, std::move(outcome)).first;
    }
    ResolvedSecret& item = answer.emplace_back();
    item.entry = ref.entry;
    item.field = ref.field;
    if (const auto* error = std::get_if<std::string>(&cached->second)) {
      item.error = *error;
    } else if (const SecureString* value =
                   find_field(std::get<std::vector<KeePassEntry>>(cached->second), ref.field)) {
      // Copied and not moved, since a later reference may name the same entry and field and is
      // answered from the same cached outcome.
      item.value = std::string(value->view());
    } else {
      item.error = fmt::format("Field \"{}\" not found on entry \"{}\"", ref.field, ref.entry);
    }
  }
  return answer;
}

Result<bool> validate_secret(std::string_view credential_text, std::string_view entry,
                             std::string_view field, const Endpoint& endpoint) {
  auto credential = parse_keepass_credential(credential_text);
  if (!credential) return credential.failure();
  auto entries = keepass_get_logins(*credential, entry, endpoint);
  if (!entries) return entries.failure();
  // An entry or field that is not there gives false, while a failed exchange is an error, so
  // callers can tell "no such secret" from "could not ask".
  return find_field(*entries, field) != nullptr;
}

const json::Record& json_record(const SecretRef*) {
  static const json::Record record("struct SecretRef", json::required("entry", &SecretRef::entry),
                                   json::required("field", &SecretRef::field));
  return record;
}

// Value and error are optional here because resolve_secrets sets just one of them in each item.
const json::Record& json_record(const ResolvedSecret*) {
  static const json::Record record("struct ResolvedSecret",
                                   json::required("entry", &ResolvedSecret::entry),
                                   json::required("field", &ResolvedSecret::field),
                                   json::optional("value", &ResolvedSecret::value),
                                   json::optional("error", &ResolvedSecret::error));
  return record;
}

const json::Record& json_record(const KeePassAuthResult*) {
  static const json::Record record(
      "struct KeePassAuthResult", json::required("credential", &KeePassAuthResult::credential),
      json::required("freshlyPaired", &KeePassAuthResult::freshly_paired));
  return record;
}

}  // namespace tsl::keepasshttp
