/*
 * Checks that wiping a parsed JSON value zeroes the memory of its strings, member names included.
 * Pointers to the strings are collected first and read again after the wipe, so wipe_content must
 * empty the strings in place: removing list items or members would leave the pointers dangling.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/content.h"
#include "json/record.h"

namespace tsl::json {
namespace {

// Every byte a text of the value owns, up to its capacity.
void collect_texts(Content& content, std::vector<std::string*>& texts) {
  if (auto* text = std::get_if<std::string>(&content.data)) {
    texts.push_back(text);
  } else if (auto* items = std::get_if<Content::Seq>(&content.data)) {
    for (Content& item : *items) collect_texts(item, texts);
  } else if (auto* members = std::get_if<Content::Map>(&content.data)) {
    for (auto& [name, value] : *members) {
      texts.push_back(&name);
      collect_texts(value, texts);
    }
  }
}

TEST(WipeContent, ZeroesEveryTextAndMemberNameOverItsCapacity) {
  auto content = parse<Content>(
      R"({"passphrase":"correct horse battery staple, long enough for the heap",)"
      R"("refs":[{"entry":"e","field":"a secret that is longer than a short string"}],"n":7})");
  ASSERT_TRUE(content) << content.error();
  std::vector<std::string*> texts;
  collect_texts(*content, texts);
  // Guards the walk itself: a string missed by collect_texts would otherwise go unchecked. The
  // number 7 owns no text.
  ASSERT_EQ(texts.size(), 8u);  // five member names, three texts

  wipe_content(*content);

  for (std::string* text : texts) {
    EXPECT_TRUE(text->empty());
    const std::string_view owned(text->data(), text->capacity());
    EXPECT_EQ(owned.find_first_not_of('\0'), std::string_view::npos) << "a text kept bytes";
  }
}

}  // namespace
}  // namespace tsl::json
