// The import's chips against the note-syntax cases that the front end's tests read: every marker
// the import writes is in the stored form the front end writes.
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "import/fixture.h"
#include "support/syntax_cases.h"

#include "base/unicode.h"
#include "import/transform.h"

namespace tsl::import_ {
namespace {

using tsl::testing::elements;
using tsl::testing::marker_reading;
using tsl::testing::member;
using tsl::testing::syntax_section;
using tsl::testing::text_of;

// One note "Note.md" of a source that also holds "Target.md" (its front matter giving the title
// `target_title`) and "photo.png"; the target's id reads as `id` in the text.
std::string imported(std::string_view text, ImportFormat format, std::string_view target_title = "Target",
                     std::string_view id = "") {
  std::string escaped;
  for (char c : target_title) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  const ScanBatch batch = testing::scan_of({{"Note.md", std::string(text)},
                                            {"Target.md", fmt::format("---\ntitle: \"{}\"\n---\n", escaped)},
                                            {"photo.png", "png"}});
  const ImportOptions options;
  const std::vector<ScanNode> nodes = walk_source_tree(batch, options);
  const LinkIndex index = build_link_index(batch, nodes);
  const TransformContext context{batch, nodes, index, options, format};
  for (const ScanNode& node : nodes) {
    if (node.source != "Note.md") continue;
    std::string out = transform_note(context, node.title, &batch.notes[*node.note]).text;
    const std::string& target = batch.ids.at("Target.md");
    for (auto at = out.find(target); !id.empty() && at != std::string::npos; at = out.find(target)) {
      out.replace(at, target.size(), id);
    }
    return out;
  }
  ADD_FAILURE() << "no node for Note.md";
  return {};
}

std::string number_of(const json::Value& value) {
  if (const auto n = value.as_u64()) return std::to_string(*n);
  return {};
}

TEST(SyntaxCases, ImportWritesEachMarkerInItsStoredForm) {
  std::size_t checked = 0;
  for (const json::Value& c : syntax_section("write")) {
    const std::string marker = text_of(member(c, "marker"));
    const std::string written = text_of(member(c, "text"));
    const json::Value& value = member(c, "value");
    SCOPED_TRACE(written);
    if (marker == "#tag") {
      // Front-matter tags become chips with the name as written.
      EXPECT_EQ(imported(fmt::format("---\ntags: [{}]\n---\nbody", text_of(value)), ImportFormat::Plain),
                fmt::format("body\n\n{}\n", written));
      ++checked;
    } else if (marker == "@rel" && text_of(member(value, "heading")).empty() && !text_of(member(value, "title")).empty()) {
      // A link without text shows the title the target's front matter gives it.
      const std::string id = text_of(member(value, "id"));
      EXPECT_EQ(imported("see [](Target.md)", ImportFormat::Plain, text_of(member(value, "title")), id),
                fmt::format("see {}\n", written));
      ++checked;
    } else if (marker == "!status") {
      const std::string key = text_of(value);
      const char glyph = key == "in-progress" ? '/' : key == "cancelled" ? '-' : '>';
      EXPECT_EQ(imported(fmt::format("- [{}] Call", glyph), ImportFormat::Obsidian), fmt::format("- [ ] Call {}\n", written));
      ++checked;
    } else if (marker == "!deadline") {
      const std::string precision = text_of(member(value, "precision"));
      if (precision != "day" && precision != "time") continue;  // the import writes these two only
      const std::string time = precision == "time" ? text_of(member(value, "time")) + ":15" : "00:00:00";
      const std::string due = fmt::format("{:0>4}-{:0>2}-{:0>2} {}", number_of(member(value, "year")),
                                          number_of(member(value, "month")), number_of(member(value, "day")), time);
      const std::string out = imported(fmt::format("---\ncompleted?: no\ndue: {}\n---\n", due), ImportFormat::Joplin);
      EXPECT_EQ(out.substr(0, out.find('\n')), fmt::format("- [ ] Note {}", written));
      ++checked;
    } else if (text_of(member(c, "block")) == "image" && text_of(member(value, "src")) == "tsl-blob:{{att:0}}") {
      const std::string caption = text_of(member(value, "caption"));
      const std::string embed = caption.empty() ? "![[photo.png]]" : fmt::format("![[photo.png|{}]]", caption);
      EXPECT_EQ(imported(fmt::format("before {} after", embed), ImportFormat::Obsidian),
                fmt::format("before  after\n\n{}\n", written));
      ++checked;
    }
  }
  EXPECT_GE(checked, 15u);
}

}  // namespace
}  // namespace tsl::import_
