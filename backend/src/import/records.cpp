// The JSON declarations of the import records and the text forms of the import profile.
#include "import/records.h"

#include <array>

#include "json/record.h"

namespace tsl::import_ {
namespace {

// A text's position is the numeric value of its ImportFormat, and both conversions below rely on
// that, so the order must follow the enum.
constexpr std::array<std::string_view, 3> kFormatTexts = {"plain", "obsidian", "joplin"};

}  // namespace

// The match is exact and case-sensitive: "obsidian" is accepted, "Obsidian" fails with the text
// quoted in the error.
Result<ImportFormat> parse_import_format(std::string_view text) {
  for (std::size_t i = 0; i < kFormatTexts.size(); ++i) {
    if (kFormatTexts[i] == text) return static_cast<ImportFormat>(i);
  }
  return fail("Unknown import format: {}", text);
}

// Indexes without a check, so `format` must be one of the three listed values.
std::string_view import_format_text(ImportFormat format) { return kFormatTexts[static_cast<std::size_t>(format)]; }

// The pointer parameter is unnamed and unused; its type alone picks the overload. The record is
// built on the first call and, being static, the returned reference stays valid afterwards. The
// overloads below work the same way.
const json::Record& json_record(const ImportOptions*) {
  static const json::Record record("struct ImportOptions",
                                   json::required("stripNumericPrefixes", &ImportOptions::strip_numeric_prefixes),
                                   json::required("dropComments", &ImportOptions::drop_comments),
                                   json::required("frontmatterTitle", &ImportOptions::frontmatter_title));
  return record;
}

// With no member pointer to deduce the type from, type_identity names it.
const json::Record& json_record(const RootTarget*) {
  static const json::Record record("unit variant ImportTarget::Root", std::type_identity<RootTarget>());
  return record;
}

// The id is the one destination_of() hands on as the place to put a branch.
const json::Record& json_record(const NoteTarget*) {
  static const json::Record record("struct variant ImportTarget::Note", json::required("id", &NoteTarget::id));
  return record;
}

// The member "kind" tells the alternatives apart, as "root" or "note". These strings are part of
// the JSON form, so changing one breaks data already written with it.
const json::Union& json_union(const ImportTarget*) {
  static const json::Union target =
      json::tagged<ImportTarget>("kind", "internally tagged enum ImportTarget", {"root", "note"});
  return target;
}

// Pairs a node's key with the target that its branch goes to.
const json::Record& json_record(const ImportOverride*) {
  static const json::Record record("struct ImportOverride", json::required("key", &ImportOverride::key),
                                   json::required("target", &ImportOverride::target));
  return record;
}

// No member is declared required here, unlike in the records around it: three are defaulted and
// three optional.
const json::Record& json_record(const ImportPlan*) {
  static const json::Record record("struct ImportPlan", json::defaulted("options", &ImportPlan::options),
                                   json::defaulted("excluded", &ImportPlan::excluded),
                                   json::defaulted("overrides", &ImportPlan::overrides),
                                   json::optional("defaultTarget", &ImportPlan::default_target),
                                   json::optional("createImportRoot", &ImportPlan::create_import_root),
                                   json::optional("whenLocal", &ImportPlan::when_local));
  return record;
}

// Every member is required, `children` included, so a leaf is no exception.
const json::Record& json_record(const ImportTreeNode*) {
  static const json::Record record("struct ImportTreeNode", json::required("key", &ImportTreeNode::key),
                                   json::required("title", &ImportTreeNode::title),
                                   json::required("source", &ImportTreeNode::source),
                                   json::required("hasContent", &ImportTreeNode::has_content),
                                   json::required("imageCount", &ImportTreeNode::image_count),
                                   json::required("children", &ImportTreeNode::children));
  return record;
}

// The JSON names are spelled out apart from the C++ members, so renaming a member leaves the JSON
// as it was, while editing a string changes it.
const json::Record& json_record(const ImportCounts*) {
  static const json::Record record(
      "struct ImportCounts", json::required("notes", &ImportCounts::notes),
      json::required("images", &ImportCounts::images), json::required("imageBytes", &ImportCounts::image_bytes),
      json::required("tags", &ImportCounts::tags), json::required("newTags", &ImportCounts::new_tags),
      json::required("warnings", &ImportCounts::warnings));
  return record;
}

// For issues raised while rewriting links, `source` is the note's path and `detail` the link as
// written or the attached file's path.
const json::Record& json_record(const ImportIssue*) {
  static const json::Record record("struct ImportIssue", json::required("kind", &ImportIssue::kind),
                                   json::required("source", &ImportIssue::source),
                                   json::required("detail", &ImportIssue::detail));
  return record;
}

// `hint` is the one member that is not required.
const json::Record& json_record(const ImportPreview*) {
  static const json::Record record(
      "struct ImportPreview", json::required("sourceName", &ImportPreview::source_name),
      json::required("sourceDisplay", &ImportPreview::source_display),
      json::required("profile", &ImportPreview::profile), json::required("roots", &ImportPreview::roots),
      json::required("counts", &ImportPreview::counts), json::required("warnings", &ImportPreview::warnings),
      json::optional("hint", &ImportPreview::hint));
  return record;
}

// `primaryNoteId` is optional while `reportNoteId` is required, so code that builds a result has
// to supply a report note.
const json::Record& json_record(const ImportResult*) {
  static const json::Record record(
      "struct ImportResult", json::required("createdIds", &ImportResult::created_ids),
      json::required("branchHeadIds", &ImportResult::branch_head_ids),
      json::required("reportNoteId", &ImportResult::report_note_id),
      json::optional("primaryNoteId", &ImportResult::primary_note_id),
      json::required("notes", &ImportResult::notes), json::required("images", &ImportResult::images),
      json::required("skipped", &ImportResult::skipped), json::required("warnings", &ImportResult::warnings));
  return record;
}

}  // namespace tsl::import_
