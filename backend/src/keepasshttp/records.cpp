/*
 * Maps the plug-in's capitalised JSON members onto the answer structs and parses whole answers
 * into them. Each struct has a json_record overload whose pointer argument only selects the type
 * and is never read. The three readers return the parse result as it is and do not look at
 * Success, so a caller must test that field itself.
 */
#include "keepasshttp/records.h"

#include "json/record.h"

namespace tsl::keepasshttp {

// The record is built on the first call and shared by later ones; C++ makes that first
// initialisation thread-safe.
const json::Record& json_record(const AssociateResponse*) {
  static const json::Record record("struct AssociateResponse", json::required("Success", &AssociateResponse::success),
                                   json::optional("Error", &AssociateResponse::error),
                                   json::optional("Id", &AssociateResponse::id));
  return record;
}

const json::Record& json_record(const TestAssociateResponse*) {
  static const json::Record record("struct TestAssociateResponse",
                                   json::required("Success", &TestAssociateResponse::success),
                                   json::optional("Error", &TestAssociateResponse::error));
  return record;
}

const json::Record& json_record(const RawStringField*) {
  static const json::Record record("struct RawStringField", json::required("Key", &RawStringField::key),
                                   json::required("Value", &RawStringField::value));
  return record;
}

// StringFields is optional and stays a std::optional vector, so an entry without custom fields can
// be told from one with an empty list.
const json::Record& json_record(const RawEntry*) {
  static const json::Record record(
      "struct RawEntry", json::required("Name", &RawEntry::name), json::required("Login", &RawEntry::login),
      json::required("Password", &RawEntry::password), json::optional("StringFields", &RawEntry::string_fields));
  return record;
}

// Entries nests RawEntry, which in turn nests RawStringField, so those two overloads describe
// parts of this answer and have no reader of their own.
const json::Record& json_record(const GetLoginsResponse*) {
  static const json::Record record("struct GetLoginsResponse", json::required("Success", &GetLoginsResponse::success),
                                   json::optional("Error", &GetLoginsResponse::error),
                                   json::optional("Nonce", &GetLoginsResponse::nonce),
                                   json::optional("Entries", &GetLoginsResponse::entries));
  return record;
}

Result<AssociateResponse> associate_response_from_json(std::string_view text) {
  return json::parse<AssociateResponse>(text);
}

Result<TestAssociateResponse> test_associate_response_from_json(std::string_view text) {
  return json::parse<TestAssociateResponse>(text);
}

Result<GetLoginsResponse> get_logins_response_from_json(std::string_view text) {
  return json::parse<GetLoginsResponse>(text);
}

}  // namespace tsl::keepasshttp
