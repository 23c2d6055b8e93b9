#include "json/array_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::json {
namespace {

// The elements joined in `order`, checked against the array written the ordinary way.
TEST(ArrayParts, JoinsTheElementsInTheGivenOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> elements;
    std::vector<std::size_t> order;
  };
  // Long enough that the third element starts a piece of its own.
  const std::string long_text(17u << 20, 'x');
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"one", {"only"}, {0}},
      {"reversed, with escapes", {"a\"b", "line\nbreak", "c\\d"}, {2, 1, 0}},
      {"across pieces", {long_text, "short", long_text + "y", "last"}, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayParts parts;
    for (const std::string& element : c.elements) parts.add(element);
    ASSERT_EQ(parts.size(), c.elements.size());
    std::vector<std::string> ordered;
    for (std::size_t at : c.order) ordered.push_back(c.elements[at]);
    const std::string joined = parts.join(c.order).text;
    EXPECT_EQ(joined.size(), encode(ordered).size());
    EXPECT_TRUE(joined == encode(ordered));
  }
}

}  // namespace
}  // namespace tsl::json
