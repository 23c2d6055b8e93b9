/*
 * Ties the members of three structs to their JSON names and parses the settings through one of
 * these records. Each record is a local static, built on the first call and shared by later ones.
 */
#include "spelling/records.h"

#include "json/record.h"
#include "spelling/spelling.h"

namespace tsl::spelling {

// The unnamed pointer only selects the overload by type; its value is not used.
const json::Record& json_record(const DictionaryEntry*) {
  static const json::Record record("struct DictionaryEntry", json::required("name", &DictionaryEntry::name),
                                   json::required("active", &DictionaryEntry::active));
  return record;
}

const json::Record& json_record(const SpellingStatus*) {
  static const json::Record record("struct SpellingStatus",
                                   json::required("dictionaries", &SpellingStatus::dictionaries),
                                   json::required("personal", &SpellingStatus::personal));
  return record;
}

const json::Record& json_record(const Stored*) {
  // Both members are declared defaulted, unlike the required ones of the status records.
  static const json::Record record("struct Stored", json::defaulted("inactive", &Stored::inactive),
                                   json::defaulted("personal", &Stored::personal));
  return record;
}

Result<Stored> spelling_settings_from_json(std::span<const std::uint8_t> bytes) { return json::parse<Stored>(bytes); }

}  // namespace tsl::spelling
