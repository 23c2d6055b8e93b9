#pragma once
// The note-syntax cases that the front end's tests read too (the file TSL_SYNTAX_CASES names): the
// stored forms of markers and blocks that both sides of the application must agree on.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json/record.h"
#include "json/value.h"

namespace tsl::testing {

inline const json::Value& syntax_cases() {
  static const json::Value cases = [] {
    std::ifstream in(TSL_SYNTAX_CASES, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = json::parse<json::Value>(text.str());
    EXPECT_TRUE(parsed) << TSL_SYNTAX_CASES << ": " << (parsed ? "" : parsed.error());
    return parsed ? std::move(*parsed) : json::Value();
  }();
  return cases;
}

// A member of an object, null when it is absent.
inline const json::Value& member(const json::Value& object, std::string_view key) {
  static const json::Value none;
  const json::ObjectView members = object.as_object();
  const auto found = members.find(key);
  return found == members.end() ? none : found->value();
}

inline std::string text_of(const json::Value& value) {
  return std::string(value.as_string().value_or(""));
}

// The elements of an array, none for any other value; they live as long as the value.
inline json::ArrayView elements(const json::Value& value) { return value.as_array(); }

// One section of the cases file.
inline json::ArrayView syntax_section(std::string_view name) { return elements(member(syntax_cases(), name)); }

struct MarkerRead {
  std::string name;
  std::string payload;
};

// A reading of the cases: [name, payload] pairs in text order; none for "text".
inline std::vector<MarkerRead> marker_reading(const json::Value& reading) {
  std::vector<MarkerRead> markers;
  for (const json::Value& pair : elements(reading)) {
    markers.push_back(MarkerRead{text_of(elements(pair)[0]), text_of(elements(pair)[1])});
  }
  return markers;
}

}  // namespace tsl::testing
