#pragma once
// The spelling settings file "spelling.json": the dictionaries switched off and the personal
// word list. Its reader takes the whole input: one JSON value with nothing but white space around
// it.
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "base/result.h"

namespace tsl::json {
class Record;
}

namespace tsl::spelling {

struct Stored {
  std::set<std::string> inactive;  // sorted, each word once, whatever the file held
  std::set<std::string> personal;

  bool operator==(const Stored&) const = default;
};

const json::Record& json_record(const Stored*);
Result<Stored> spelling_settings_from_json(std::span<const std::uint8_t> bytes);

}  // namespace tsl::spelling
