// The reader's own copies of what it reads are zeroed before the heap gets them back: a string
// with escapes goes through the reader's scratch buffer, and a tagged union holds its members
// back until the tag is known. Either may be a title, a text or a secret.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/secure.h"
#include "json/reader.h"
#include "json/record.h"
#include "support/freed_memory.h"

namespace tsl::json {
namespace {

constexpr std::string_view kMarker = "plaintext-that-must-not-outlive-its-read";

struct Note {
  std::uint32_t v = 0;
};

const Record& json_record(const Note*) {
  static const Record record("struct variant Item::Note", required("v", &Note::v));
  return record;
}

using Item = std::variant<Note>;

const Union& json_union(const Item*) {
  static const Union item = tagged<Item>("kind", "internally tagged enum Item", {"note"});
  return item;
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(FreedCopies, AStringWithEscapesLeavesNoCopyInTheScratchBuffer) {
  std::string text = "\"\\\"";
  for (int i = 0; i < 40; ++i) text += std::string(kMarker) + "\\n";
  text += "\"";
  const std::vector<std::uint8_t> input = bytes(text);
  tsl::testing::FreedMemoryWatch watch(kMarker);
  {
    Reader reader(input);
    std::string out;
    ASSERT_TRUE(reader.read(out)) << reader.error_text();
    // Compared in place: a temporary copy would itself be freed holding the marker.
    EXPECT_EQ(std::string_view(out).substr(0, 1 + kMarker.size()).substr(1), kMarker);
    EXPECT_EQ(out.size(), 1 + 40 * (kMarker.size() + 1));
    wipe(out);
  }
  EXPECT_FALSE(watch.seen());
}

TEST(FreedCopies, HeldBackMembersOfATaggedUnionAreZeroed) {
  const std::vector<std::uint8_t> input =
      bytes(R"({"skipped":")" + std::string(kMarker) + R"(","v":1,"kind":"note"})");
  tsl::testing::FreedMemoryWatch watch(kMarker);
  {
    auto item = parse<Item>(std::span<const std::uint8_t>(input));
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(std::get<Note>(*item).v, 1u);
  }
  EXPECT_FALSE(watch.seen());
}

// A text short enough to sit inside its string object moves with it, byte for byte, when the list
// holding it grows, and a moved-from string keeps all but its first byte. Both the elements of a
// held-back list and the members of a held-back object are watched.
TEST(FreedCopies, ShortHeldBackTextsLeaveNoCopyWhenTheirListGrows) {
  constexpr std::string_view kShort = "pw-0123456789ab";
  std::string list;
  std::string members;
  for (int i = 0; i < 40; ++i) {
    list += (i ? ",\"" : "\"") + std::string(kShort) + "\"";
    members += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":\"" + std::string(kShort) + "\"";
  }
  const std::vector<std::uint8_t> input =
      bytes(R"({"list":[)" + list + R"(],"members":{)" + members + R"(},"v":1,"kind":"note"})");
  tsl::testing::FreedMemoryWatch watch(kShort.substr(1));
  {
    auto item = parse<Item>(std::span<const std::uint8_t>(input));
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(std::get<Note>(*item).v, 1u);
  }
  EXPECT_FALSE(watch.seen());
}

}  // namespace
}  // namespace tsl::json
