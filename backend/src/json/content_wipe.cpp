/*
 * Walks a Content tree depth first and wipes its strings and member names; numbers, booleans and
 * nulls keep their values, and lists their lengths.
 */
#include "json/content.h"

#include "base/secure.h"

namespace tsl::json {

void wipe_content(Content& content) {
  if (auto* text = std::get_if<std::string>(&content.data)) {
    tsl::wipe(*text);
  } else if (auto* items = std::get_if<Content::Seq>(&content.data)) {
    for (Content& item : *items) wipe_content(item);
  } else if (auto* members = std::get_if<Content::Map>(&content.data)) {
    for (auto& [name, value] : *members) {
      tsl::wipe(name);
      wipe_content(value);
    }
  }
}

}  // namespace tsl::json
