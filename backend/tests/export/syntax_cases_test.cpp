// The export's marker passes against the note-syntax cases that the front end's tests read: the
// export converts every marker the front end reads from stored text.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/syntax_cases.h"

#include "base/unicode.h"
#include "export/export_body.h"
#include "export/export_spaces.h"

namespace tsl::export_ {
namespace {

using tsl::testing::elements;
using tsl::testing::marker_reading;
using tsl::testing::member;
using tsl::testing::syntax_section;
using tsl::testing::text_of;

// The export's form of one marker the syntax reads, by the export's table of conversions.
std::string exported_marker(const tsl::testing::MarkerRead& marker, std::vector<std::string>& tags) {
  if (marker.name == "#tag") {
    const std::string name(trim_white_space(marker.payload));
    if (!name.empty() && std::ranges::find(tags, name) == tags.end()) tags.push_back(name);
    return {};
  }
  if (marker.name == "@rel") {
    std::string title;
    for (std::size_t start = 0;;) {
      const std::size_t bar = marker.payload.find('|', start);
      const std::string_view field = std::string_view(marker.payload).substr(start, bar == std::string::npos ? bar : bar - start);
      if (field.starts_with("title=")) title = field.substr(6);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    return title.empty() ? std::string() : fmt::format("[[{}]]", title);
  }
  if (marker.name == "!when" || marker.name == "@secret") return fmt::format("{}[{}]", marker.name, marker.payload);
  return fmt::format("[{}]", marker.payload);
}

TEST(SyntaxCases, ExportConvertsEveryMarkerThatStoredTextReadersRead) {
  const ExportLinkTargets links;
  const std::map<std::string, std::string> attachments;
  const ExportBodyContext context{links, attachments, 0};
  const auto& cases = syntax_section("inline");
  ASSERT_GT(cases.size(), 50u);
  for (const json::Value& c : cases) {
    const std::string text = text_of(member(c, "text"));
    SCOPED_TRACE(text);
    const json::Value& stored = member(c, "stored");
    std::vector<std::string> tags;
    std::string expected;
    std::size_t done = 0;
    for (const auto& marker : marker_reading(stored.is_null() ? member(c, "read") : stored)) {
      std::size_t at = text.find(fmt::format("{}[{}]", marker.name, marker.payload), done);
      std::size_t length = marker.name.size() + marker.payload.size() + 2;
      if (at == std::string::npos) {
        at = text.find(fmt::format("{}\\[{}]", marker.name, marker.payload), done);
        ++length;
      }
      ASSERT_NE(at, std::string::npos) << marker.name << " " << marker.payload;
      expected += text.substr(done, at - done);
      expected += exported_marker(marker, tags);
      done = at + length;
    }
    expected += text.substr(done);
    const ExportBody body = export_convert_body(text, context);
    // Where the export's own rules convert a payload that the syntax does not read, the case
    // says what the export makes of it.
    const json::Value& own = member(c, "export");
    EXPECT_EQ(body.text, own.is_null() ? collapse_text_spaces(expected) : text_of(own));
    if (own.is_null()) {
      EXPECT_EQ(body.tags, tags);
    }
  }
}

}  // namespace
}  // namespace tsl::export_
