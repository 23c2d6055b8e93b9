#pragma once
// The KeePassHTTP plug-in's answers, read by the same strict rules as the vault's own records.
// Each reader takes the whole input: one JSON value with nothing but white space around it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tsl::json {
class Record;
}

namespace tsl::keepasshttp {

// KeePassHTTP answers, with the member names the protocol capitalises. Name, Login and Password
// arrive encrypted under the association key (Base64 text), never in the clear.
struct AssociateResponse {
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> id;

  bool operator==(const AssociateResponse&) const = default;
};

struct TestAssociateResponse {
  bool success = false;
  std::optional<std::string> error;

  bool operator==(const TestAssociateResponse&) const = default;
};

struct RawStringField {
  std::string key;
  std::string value;

  bool operator==(const RawStringField&) const = default;
};

struct RawEntry {
  std::string name;
  std::string login;
  std::string password;
  std::optional<std::vector<RawStringField>> string_fields;

  bool operator==(const RawEntry&) const = default;
};

struct GetLoginsResponse {
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> nonce;
  std::optional<std::vector<RawEntry>> entries;

  bool operator==(const GetLoginsResponse&) const = default;
};

Result<AssociateResponse> associate_response_from_json(std::string_view text);
Result<TestAssociateResponse> test_associate_response_from_json(std::string_view text);
Result<GetLoginsResponse> get_logins_response_from_json(std::string_view text);

const json::Record& json_record(const AssociateResponse*);
const json::Record& json_record(const TestAssociateResponse*);
const json::Record& json_record(const RawStringField*);
const json::Record& json_record(const RawEntry*);
const json::Record& json_record(const GetLoginsResponse*);

}  // namespace tsl::keepasshttp
