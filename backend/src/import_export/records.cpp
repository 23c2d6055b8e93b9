/*
 * Maps the import preview structs to JSON, pairing each camelCase name with a pointer to the
 * member that holds its value. The json_record overloads are chosen by pointer type alone: the
 * parameter has no name and is never read, so a typed null pointer is enough. Each table is a
 * function-local static, built on the first call, initialised once even when threads race, and
 * then shared by reference.
 */
#include "import_export/records.h"

#include "json/record.h"

namespace tsl::import_export {

const json::Record& json_record(const ImportTreeNode*) {
  static const json::Record record("struct ImportTreeNode", json::required("key", &ImportTreeNode::key),
                                   json::required("title", &ImportTreeNode::title),
                                   json::required("source", &ImportTreeNode::source),
                                   json::required("hasContent", &ImportTreeNode::has_content),
                                   json::required("imageCount", &ImportTreeNode::image_count),
                                   json::required("children", &ImportTreeNode::children));
  return record;
}

const json::Record& json_record(const ImportCounts*) {
  // The quoted names are what the page sees, so renaming a C++ member must leave its string as it
  // is.
  static const json::Record record(
      "struct ImportCounts", json::required("notes", &ImportCounts::notes),
      json::required("images", &ImportCounts::images), json::required("imageBytes", &ImportCounts::image_bytes),
      json::required("tags", &ImportCounts::tags), json::required("newTags", &ImportCounts::new_tags),
      json::required("warnings", &ImportCounts::warnings));
  return record;
}

const json::Record& json_record(const ImportIssue*) {
  static const json::Record record("struct ImportIssue", json::required("kind", &ImportIssue::kind),
                                   json::required("source", &ImportIssue::source),
                                   json::required("detail", &ImportIssue::detail));
  return record;
}

const json::Record& json_record(const ImportPreview*) {
  // Only hint is registered as optional, matching its std::optional type; the other six are
  // required.
  static const json::Record record(
      "struct ImportPreview", json::required("sourceName", &ImportPreview::source_name),
      json::required("sourceDisplay", &ImportPreview::source_display),
      json::required("profile", &ImportPreview::profile), json::required("roots", &ImportPreview::roots),
      json::required("counts", &ImportPreview::counts), json::required("warnings", &ImportPreview::warnings),
      json::optional("hint", &ImportPreview::hint));
  return record;
}

}  // namespace tsl::import_export
