/*
 * Pins the exact JSON text of an import preview, so a renamed, reordered or dropped member fails
 * the comparison.
 */
#include "import_export/records.h"

#include <gtest/gtest.h>

#include <string>

#include "json/record.h"

namespace tsl::import_export {
namespace {

TEST(ImportPreview, IsWrittenWithEveryMemberInOrder) {
  ImportPreview preview;
  preview.source_name = "Notes";
  preview.source_display = "/home/u/Notes";
  preview.profile = "plain";
  preview.roots = {ImportTreeNode{0, "A", "A/", false, 0, {ImportTreeNode{1, "B", "A/B.md", true, 2, {}}}}};
  preview.counts = ImportCounts{2, 2, 300, 1, 1, 1};
  preview.warnings = {ImportIssue{"unreadable_file", "A/c.md", "x"}};
  // The hint was never set and is still written, as null, and the childless node B still writes an
  // empty children list. A reader of this JSON can count on both members being there.
  EXPECT_EQ(json::encode(preview),
            R"({"sourceName":"Notes","sourceDisplay":"/home/u/Notes","profile":"plain","roots":[)"
            R"({"key":0,"title":"A","source":"A/","hasContent":false,"imageCount":0,"children":[)"
            R"({"key":1,"title":"B","source":"A/B.md","hasContent":true,"imageCount":2,"children":[]}]}],)"
            R"("counts":{"notes":2,"images":2,"imageBytes":300,"tags":1,"newTags":1,"warnings":1},)"
            R"("warnings":[{"kind":"unreadable_file","source":"A/c.md","detail":"x"}],"hint":null})");
}

}  // namespace
}  // namespace tsl::import_export
