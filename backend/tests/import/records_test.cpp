/*
 * Pins the JSON form of the import records in both directions. Previews, results and progress are
 * encoded and compared as exact strings, so a renamed or reordered member shows up at once.
 * Options and plans are parsed from text, first with input that must be refused, then with input
 * that leaves members out or sets them. The import format's names are checked at the end.
 */
#include "import/records.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/record.h"
#include "state/app_state.h"

namespace tsl::import_ {
namespace {

TEST(ImportPreview, IsWrittenWithEveryMemberInOrder) {
  ImportPreview preview;
  preview.source_name = "Notes";
  preview.source_display = "/home/u/Notes";
  preview.profile = "plain";
  // Positional order is key, title, source, has_content, image_count, children; a node without
  // children is written with an empty array.
  preview.roots = {ImportTreeNode{0, "A", "A/", false, 0, {ImportTreeNode{1, "B", "A/B.md", true, 2, {}}}}};
  preview.counts = ImportCounts{2, 2, 300, 1, 1, 1};
  preview.warnings = {ImportIssue{"unreadable_file", "A/c.md", "x"}};
  // The hint was never set and is still written, as null.
  EXPECT_EQ(json::encode(preview),
            R"({"sourceName":"Notes","sourceDisplay":"/home/u/Notes","profile":"plain","roots":[)"
            R"({"key":0,"title":"A","source":"A/","hasContent":false,"imageCount":0,"children":[)"
            R"({"key":1,"title":"B","source":"A/B.md","hasContent":true,"imageCount":2,"children":[]}]}],)"
            R"("counts":{"notes":2,"images":2,"imageBytes":300,"tags":1,"newTags":1,"warnings":1},)"
            R"("warnings":[{"kind":"unreadable_file","source":"A/c.md","detail":"x"}],"hint":null})");
}

TEST(Records, RequestsAreReadStrictly) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Options must be complete once they are given, a target needs its kind, and a note target its
  // id as well. Variant names are case-sensitive, keys can't be negative, and a repeated member is
  // an error instead of the last one winning.
  const Case cases[] = {
      {R"({"stripNumericPrefixes":true,"dropComments":false})", "missing field `frontmatterTitle`"},
      {R"({"options":{"stripNumericPrefixes":true,"dropComments":true,"frontmatterTitle":1}})", "invalid type"},
      {R"({"defaultTarget":{"kind":"Root"}})", "unknown variant `Root`, expected `root` or `note`"},
      {R"({"defaultTarget":{"kind":"note"}})", "missing field `id`"},
      {R"({"defaultTarget":{"id":"x"}})", "missing field `kind`"},
      {R"({"excluded":[1],"excluded":[2]})", "duplicate field `excluded`"},
      {R"({"overrides":[{"key":3}]})", "missing field `target`"},
      {R"({"excluded":[-1]})", "invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the first case starts with `{"strip` and is read as bare options; the second wraps its
    // options in a plan.
    auto plan = c.text.starts_with(R"({"strip)") ? json::parse<ImportOptions>(c.text).failure()
                                                 : json::parse<ImportPlan>(c.text).failure();
    // Looks for a part of the message, so the words around it are not fixed here.
    EXPECT_NE(plan.text.find(c.error), std::string::npos) << plan.text;
  }
}

TEST(Records, AnEmptyPlanTakesTheDefaults) {
  // An unknown member is ignored, and null for an optional member means the same as leaving it
  // out.
  auto plan = json::parse<ImportPlan>(R"({"unknown":1,"createImportRoot":null})");
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->options, (ImportOptions{false, true, true}));
  EXPECT_TRUE(plan->excluded.empty() && plan->overrides.empty());
  EXPECT_FALSE(plan->default_target || plan->create_import_root || plan->when_local);

  // Each option is set to the opposite of its default, so one that was not read would show. Both
  // overrides for key 3 are kept in their order; choosing between them is left to the run.
  auto full = json::parse<ImportPlan>(
      R"({"options":{"stripNumericPrefixes":true,"dropComments":false,"frontmatterTitle":false},"excluded":[4],)"
      R"("overrides":[{"key":3,"target":{"kind":"root"}},{"key":3,"target":{"kind":"note","id":"ab"}}],)"
      R"("defaultTarget":{"kind":"root","extra":true},"createImportRoot":"Import","whenLocal":"05.01.2024 14:30"})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->options, (ImportOptions{true, false, false}));
  ASSERT_EQ(full->overrides.size(), 2u);
  EXPECT_EQ(full->overrides[1].target, ImportTarget(NoteTarget{"ab"}));
  EXPECT_EQ(full->default_target, ImportTarget(RootTarget{}));
}

TEST(Records, AnswersAreWrittenInTheirMemberOrder) {
  ImportResult result;
  result.created_ids = {"a"};
  result.report_note_id = "r";
  result.notes = 1;
  // Lists that were not filled are written as [], an unset id as null.
  EXPECT_EQ(json::encode(result),
            R"({"createdIds":["a"],"branchHeadIds":[],"reportNoteId":"r","primaryNoteId":null,"notes":1,)"
            R"("images":0,"skipped":0,"warnings":0})");
  EXPECT_EQ(json::encode(ImportProgress{"images", 2, 5}), R"({"phase":"images","done":2,"total":5})");
  EXPECT_EQ(import_format_text(*parse_import_format("joplin")), "joplin");
  // Format names are lower case only, so "Obsidian" is refused.
  EXPECT_EQ(parse_import_format("Obsidian").error(), "Unknown import format: Obsidian");
}

}  // namespace
}  // namespace tsl::import_
