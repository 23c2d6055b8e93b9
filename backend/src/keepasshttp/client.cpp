/*
 * Runs the pairing, test and get-logins exchanges with KeePass over HTTP. Each call makes a fresh
 * nonce and verifier under the key, fills a request record and passes it through request_body to
 * exchange, which posts it, reads the answer and has check_seal test it before the caller sees any
 * of it. The caller then turns a refusal into an error text, or takes the Id or the encrypted
 * entries from the answer. Secrets travel in SecureString or are wiped once used.
 */
#include "keepasshttp/client.h"

#include <optional>

#include "base/base64.h"
#include "base/bytes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "json/record.h"
#include "json/value.h"
#include "keepasshttp/crypto.h"
#include "keepasshttp/records.h"

namespace tsl::keepasshttp {

namespace {

// Counted in characters and not in bytes, and applied to text already made valid UTF-8.
constexpr std::size_t kQuotedBodyChars = 200;

constexpr std::string_view kWrongVerifier =
    "KeePass answered with a wrong verifier — is something else listening on port 19455?";

// The requests, members in the order the plug-in documents; every value is a string.
struct AssociateRequest {
  std::string request_type = "associate";
  std::string key;  // the new key in the clear: wiped with the request
  std::string nonce;
  std::string verifier;

  // Runs on every way out of keepass_associate, so the base64 text of the key is also wiped when
  // the exchange fails.
  ~AssociateRequest() { wipe(key); }
};

struct TestAssociateRequest {
  std::string request_type = "test-associate";
  std::string id;
  std::string nonce;
  std::string verifier;
};

// Both flags are the text "true" and not JSON booleans, and url and submit_url carry the same
// ciphertext.
struct GetLoginsRequest {
  std::string request_type = "get-logins";
  std::string sort_selection = "true";
  std::string trigger_unlock = "true";
  std::string id;
  std::string nonce;
  std::string verifier;
  std::string url;
  std::string submit_url;
};

// The pointer only selects the overload for its type and is never read; the record is built on the
// first call and shared by later ones.
const json::Record& json_record(const AssociateRequest*) {
  static const json::Record record("struct AssociateRequest",
                                   json::required("RequestType", &AssociateRequest::request_type),
                                   json::required("Key", &AssociateRequest::key),
                                   json::required("Nonce", &AssociateRequest::nonce),
                                   json::required("Verifier", &AssociateRequest::verifier));
  return record;
}

const json::Record& json_record(const TestAssociateRequest*) {
  static const json::Record record(
      "struct TestAssociateRequest",
      json::required("RequestType", &TestAssociateRequest::request_type),
      json::required("Id", &TestAssociateRequest::id),
      json::required("Nonce", &TestAssociateRequest::nonce),
      json::required("Verifier", &TestAssociateRequest::verifier));
  return record;
}

const json::Record& json_record(const GetLoginsRequest*) {
  static const json::Record record("struct GetLoginsRequest",
                                   json::required("RequestType", &GetLoginsRequest::request_type),
                                   json::required("SortSelection", &GetLoginsRequest::sort_selection),
                                   json::required("TriggerUnlock", &GetLoginsRequest::trigger_unlock),
                                   json::required("Id", &GetLoginsRequest::id),
                                   json::required("Nonce", &GetLoginsRequest::nonce),
                                   json::required("Verifier", &GetLoginsRequest::verifier),
                                   json::required("Url", &GetLoginsRequest::url),
                                   json::required("SubmitUrl", &GetLoginsRequest::submit_url));
  return record;
}

// The Nonce and Verifier an answer may carry of its own, read whatever their JSON type so that
// a malformed one is refused as a wrong verifier rather than skipped.
struct AnswerSeal {
  std::optional<json::Value> nonce;
  std::optional<json::Value> verifier;
};

const json::Record& json_record(const AnswerSeal*) {
  static const json::Record record("struct AnswerSeal", json::optional("Nonce", &AnswerSeal::nonce),
                                   json::optional("Verifier", &AnswerSeal::verifier));
  return record;
}

// The plug-in proves it holds our key by sending its Nonce encrypted under it. Without the check
// any process on the port could pass for KeePass, so a successful answer must carry both; the
// plug-in sends none when it refuses, and a refusal grants nothing.
Result<void> check_seal(std::string_view body, KeyView key, bool success) {
  // Parses the same text a second time, apart from the typed answer, because only here may the two
  // fields have any JSON type.
  auto seal = json::parse<AnswerSeal>(body);
  if (!seal) return fail(kWrongVerifier);
  // Only a refusal may lack a verifier. One that does carry a verifier is checked like a success,
  // so a bad verifier hides the error text of the refusal.
  if (!seal->verifier) {
    if (success) return fail(kWrongVerifier);
    return {};
  }
  const std::optional<std::string_view> nonce = seal->nonce ? seal->nonce->as_string() : std::nullopt;
  const std::optional<std::string_view> verifier = seal->verifier->as_string();
  // Reached with a verifier present, so a missing nonce, or either of them not being a string,
  // fails even for a refusal.
  if (!nonce || !verifier) return fail(kWrongVerifier);
  auto iv = base64_decode(*nonce);
  if (!iv) return fail(kWrongVerifier);
  auto plain = keepass_decrypt(*verifier, key, iv->view());
  // The decrypted text is compared with the nonce as it was sent, in base64, and not with the
  // decoded bytes that served as the initialization vector.
  if (!plain || plain->view() != *nonce) return fail(kWrongVerifier);
  return {};
}

template <class Request>
SecureString request_body(const Request& request) {
  std::string text = json::encode(request);
  SecureString body(text);
  // The encoded text may hold the new key in the clear, so this plain copy is wiped once the
  // SecureString has its own.
  wipe(text);
  return body;
}

// One POST and its answer read strictly as `Answer`; the HTTP status only shows in the error
// of a body that does not read.
template <class Answer>
Result<Answer> exchange(const Endpoint& endpoint, const SecureString& body, KeyView key,
                        Result<Answer> (*read)(std::string_view)) {
  auto client = keepass_http_client(endpoint);
  if (!client) return client.failure();
  auto answer = client->post(body.view());
  if (!answer) return answer.failure();
  // Bytes that are not UTF-8 are replaced first, so the reader, the seal check and the quoted
  // error text all work on the same valid text.
  const std::string text = lossy_utf8(answer->body);
  auto record = read(text);
  if (!record) {
    // A stranger's body may be long: the text quotes enough of it to tell what answered.
    return fail("Unexpected response (status {}): {}\nBody: {}", http_status_text(answer->status),
                record.error(), truncate_chars(text, kQuotedBodyChars));
  }
  // Comes before the record is returned, so callers may act on success, the Id or the entries
  // without checking the seal themselves.
  if (auto sealed = check_seal(text, key, record->success); !sealed) return sealed.failure();
  return record;
}

}  // namespace

Result<KeePassCredential> keepass_associate(const Endpoint& endpoint) {
  auto key = keepass_random_bytes(kKeySize);
  if (!key) return key.failure();
  // A view into the bytes of key, which is why key is moved into the credential only after the
  // exchange has finished with the view.
  const KeyView key_view(key->data(), kKeySize);
  auto nonce = keepass_nonce_verifier(key_view);
  if (!nonce) return nonce.failure();
  const AssociateRequest request{
      .key = base64_encode(key->view()), .nonce = nonce->nonce, .verifier = nonce->verifier};
  auto answer = exchange(endpoint, request_body(request), key_view, &associate_response_from_json);
  if (!answer) return answer.failure();
  if (answer->success) {
    // Later requests name the pairing by this Id, so a success without one gives no usable
    // credential.
    if (!answer->id) return fail("KeePassHttp did not return an Id after a successful associate");
    return KeePassCredential{std::move(*answer->id), std::move(*key)};
  }
  // KeePass's own error text goes first; the fixed sentence only stands in when the refusal came
  // without one.
  if (answer->error) return fail(std::move(*answer->error));
  return fail("KeePass declined the pairing request");
}

Result<void> keepass_test_associate(const KeePassCredential& credential, const Endpoint& endpoint) {
  const KeyView key = credential.key_view();
  auto nonce = keepass_nonce_verifier(key);
  if (!nonce) return nonce.failure();
  const TestAssociateRequest request{
      .id = credential.id, .nonce = nonce->nonce, .verifier = nonce->verifier};
  auto answer = exchange(endpoint, request_body(request), key, &test_associate_response_from_json);
  if (!answer) return answer.failure();
  // The seal has been checked by now, so success means that the answer came from a holder of this
  // key, not merely from something on the port.
  if (answer->success) return {};
  if (answer->error) return fail(std::move(*answer->error));
  return fail("KeePass rejected this credential");
}

Result<std::vector<KeePassEntry>> keepass_get_logins(const KeePassCredential& credential,
                                                     std::string_view entry_key,
                                                     const Endpoint& endpoint) {
  const KeyView key = credential.key_view();
  auto nonce = keepass_nonce_verifier(key);
  if (!nonce) return nonce.failure();
  // Encrypted under the raw nonce of this same request, whose text form is sent along so that the
  // plug-in can decrypt the URL. A new nonce here would need a new verifier as well.
  auto url = keepass_encrypt(bytes_of(entry_key), key, nonce->raw);
  if (!url) return url.failure();
  const GetLoginsRequest request{.id = credential.id,
                                 .nonce = nonce->nonce,
                                 .verifier = nonce->verifier,
                                 .url = *url,
                                 .submit_url = *url};
  auto answer = exchange(endpoint, request_body(request), key, &get_logins_response_from_json);
  if (!answer) return answer.failure();
  if (!answer->success) {
    if (answer->error) return fail(std::move(*answer->error));
    return fail("KeePassHttp reported failure for get-logins");
  }
  // The answer's fields are encrypted under the answer's own nonce, so the one made for the
  // request cannot decrypt them.
  if (!answer->nonce) return fail("get-logins response had no Nonce to decrypt with");
  // Its length is left to the first field's decryption, so an answer without entries still reads.
  auto iv = base64_decode(*answer->nonce);
  if (!iv) return iv.failure();

  std::vector<KeePassEntry> entries;
  // A successful answer without an entries member means no match and gives an empty list, not an
  // error.
  if (!answer->entries) return entries;
  entries.reserve(answer->entries->size());
  // One field that does not decrypt fails the whole call: entries already decrypted are dropped,
  // and a partial list is never returned.
  for (const RawEntry& raw : *answer->entries) {
    auto name = keepass_decrypt(raw.name, key, iv->view());
    if (!name) return name.failure();
    auto login = keepass_decrypt(raw.login, key, iv->view());
    if (!login) return login.failure();
    auto password = keepass_decrypt(raw.password, key, iv->view());
    if (!password) return password.failure();
    // The name becomes an ordinary string, while the login and password stay in SecureString and
    // are moved, which leaves no extra plain copy.
    KeePassEntry entry{std::string(name->view()), std::move(*login), std::move(*password), {}};
    if (raw.string_fields) {
      for (const RawStringField& field : *raw.string_fields) {
        auto field_key = keepass_decrypt(field.key, key, iv->view());
        if (!field_key) return field_key.failure();
        auto value = keepass_decrypt(field.value, key, iv->view());
        if (!value) return value.failure();
        // Kept as a list of pairs and not a map, so the order of the answer and repeated keys both
        // survive; the key is an ordinary string and only the value is held as a secret.
        entry.string_fields.emplace_back(std::string(field_key->view()), std::move(*value));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tsl::keepasshttp
