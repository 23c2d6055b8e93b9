#include "json/record.h"
#include "spelling/spelling.h"

namespace tsl::spelling {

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

}  // namespace tsl::spelling
