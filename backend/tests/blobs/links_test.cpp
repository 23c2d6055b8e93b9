/*
 * Checks how blob links are found in plain text and returned as a set or as a sorted list. A link
 * is the lower-case prefix followed by a run of exactly 32 lower-case hex digits. Markdown
 * structure plays no part.
 */
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "blobs/blobs.h"

namespace tsl::blobs {
namespace {

const std::string kId = "0123456789abcdef0123456789abcdef";
const std::string kOther = "00000000000000000000000000000001";

struct LinkCase {
  std::string name;
  std::string text;
  std::unordered_set<std::string> refs;
};

TEST(ExtractBlobRefs, TakesExactlyThirtyTwoLowerCaseDigits) {
  // A run of 33 digits is refused whole, not cut to its first 32. An upper-case F ends the run,
  // leaving 31. In back-to-back links the "t" of the second prefix ends the first run.
  const LinkCase cases[] = {
      {"ended by )", "![](tsl-blob:" + kId + ")", {kId}},
      {"ended by a non-hex letter", "tsl-blob:" + kId + "G", {kId}},
      {"ended by the text", "tsl-blob:" + kId, {kId}},
      {"31 digits", "tsl-blob:" + kId.substr(1) + ")", {}},
      {"33 digits", "tsl-blob:" + kId + "a)", {}},
      {"one upper-case digit", "tsl-blob:" + kId.substr(0, 31) + "F)", {}},
      {"upper-case prefix", "TSL-BLOB:" + kId, {}},
      {"doubled prefix", "tsl-blob:tsl-blob:" + kId, {kId}},
      {"inside a code block", "```\ntsl-blob:" + kId + "\n```", {kId}},
      {"repeated link", "tsl-blob:" + kId + " tsl-blob:" + kId + " tsl-blob:" + kId, {kId}},
      {"two links back to back", "tsl-blob:" + kId + "tsl-blob:" + kOther, {kId, kOther}},
      {"after a refused run", "tsl-blob:" + kId + "0 tsl-blob:" + kOther, {kOther}},
      {"prefix alone", "tsl-blob:", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_blob_refs(c.text), c.refs);
  }
}

TEST(SortedBlobRefs, GivesEachIdOnceInByteOrder) {
  const std::string text = "tsl-blob:" + kId + " tsl-blob:" + kOther + " tsl-blob:" + kId + " tsl-blob:" + kId;
  // The text names kId first, but kOther starts with "00" and kId with "01", so kOther leads.
  EXPECT_EQ(sorted_blob_refs(text), (std::vector<std::string>{kOther, kId}));
  EXPECT_TRUE(sorted_blob_refs("no links").empty());
}

}  // namespace
}  // namespace tsl::blobs
