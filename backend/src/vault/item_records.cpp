/*
 * Reads and writes item metadata as JSON through one static declaration per type, which pairs each
 * JSON name with a member pointer. The encode and parse wrappers at the end only choose the type;
 * json::encode and json::parse do the work. A change to a declaration therefore alters both what
 * is written and which stored metadata can still be read.
 */
#include "vault/item_records.h"

#include "json/record.h"

namespace tsl::vault {

// Every member that is not required is defaulted rather than merely optional: an array form may
// stop before any of them, and a note of two values is short at `sort`, not at `parent`.

const json::Record& json_record(const NoteMeta*) {
  // Built on the first call and shared from then on; C++ lets only one thread run that
  // construction. The order of the entries is also the order of the array form, so one inserted in
  // the middle shifts the meaning of the values behind it.
  static const json::Record record(
      "struct NoteMeta", json::required("v", &NoteMeta::v),
      json::required("title", &NoteMeta::title), json::defaulted("parent", &NoteMeta::parent),
      json::required("sort", &NoteMeta::sort), json::required("created", &NoteMeta::created),
      json::required("updated", &NoteMeta::updated),
      json::required("auto_checkpoint", &NoteMeta::auto_checkpoint),
      json::defaulted("blobs", &NoteMeta::blobs),
      json::defaulted("leaf_color", &NoteMeta::leaf_color),
      json::defaulted("note_color", &NoteMeta::note_color),
      json::defaulted("note_color_treatment", &NoteMeta::note_color_treatment),
      json::defaulted("tags", &NoteMeta::tags));
  return record;
}

// The pointer is never read: its type alone picks the overload. Only `updated` may be missing, and
// it then becomes 0, the lowest version there is.
const json::Record& json_record(const TagMeta*) {
  static const json::Record record(
      "struct TagMeta", json::required("v", &TagMeta::v), json::required("name", &TagMeta::name),
      json::required("color", &TagMeta::color), json::required("created", &TagMeta::created),
      json::defaulted("updated", &TagMeta::updated));
  return record;
}

const json::Record& json_record(const TemplateMeta*) {
  static const json::Record record("struct TemplateMeta", json::required("v", &TemplateMeta::v),
                                   json::required("name", &TemplateMeta::name),
                                   json::required("fields", &TemplateMeta::fields),
                                   json::required("created", &TemplateMeta::created),
                                   json::defaulted("updated", &TemplateMeta::updated));
  return record;
}

const json::Choice& json_choice(const SnapshotKind*) {
  // The names follow the order of the enumerators: "deletion" is third here, as
  // SnapshotKind::Deletion is third with value 2. A new kind has to take the same place in both
  // lists.
  static const json::Choice kinds{"manual", "automatic", "deletion", "conflict"};
  return kinds;
}

// An array of three values fills v, note and created, passes over the defaulted seq and label, and
// falls short at kind.
const json::Record& json_record(const SnapshotMeta*) {
  static const json::Record record(
      "struct SnapshotMeta", json::required("v", &SnapshotMeta::v),
      json::required("note", &SnapshotMeta::note),
      json::required("created", &SnapshotMeta::created), json::defaulted("seq", &SnapshotMeta::seq),
      json::defaulted("label", &SnapshotMeta::label), json::required("kind", &SnapshotMeta::kind),
      json::required("note_title", &SnapshotMeta::note_title),
      json::defaulted("parent", &SnapshotMeta::parent),
      json::defaulted("parent_breadcrumb", &SnapshotMeta::parent_breadcrumb),
      json::defaulted("bytes", &SnapshotMeta::bytes),
      json::defaulted("blobs", &SnapshotMeta::blobs));
  return record;
}

const json::Record& json_record(const BlobMeta*) {
  // No member is defaulted, so the array form needs all four values.
  static const json::Record record(
      "struct BlobMeta", json::required("v", &BlobMeta::v), json::required("mime", &BlobMeta::mime),
      json::required("bytes", &BlobMeta::bytes), json::required("created", &BlobMeta::created));
  return record;
}

std::string encode_note_meta(const NoteMeta& meta) { return json::encode(meta); }
std::string encode_tag_meta(const TagMeta& meta) { return json::encode(meta); }
std::string encode_template_meta(const TemplateMeta& meta) { return json::encode(meta); }
std::string encode_snapshot_meta(const SnapshotMeta& meta) { return json::encode(meta); }
std::string encode_blob_meta(const BlobMeta& meta) { return json::encode(meta); }

Result<NoteMeta> note_meta_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<NoteMeta>(bytes);
}

Result<TagMeta> tag_meta_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<TagMeta>(bytes);
}

Result<TemplateMeta> template_meta_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<TemplateMeta>(bytes);
}

Result<SnapshotMeta> snapshot_meta_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<SnapshotMeta>(bytes);
}

Result<BlobMeta> blob_meta_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<BlobMeta>(bytes);
}

// Asks for a plain Value, so no record's required members are checked: metadata that
// note_meta_from_json refuses for a missing title can still be read here.
Result<json::Value> meta_value_from_json(std::span<const std::uint8_t> bytes) {
  return json::parse<json::Value>(bytes);
}

// Uses the same declaration as snapshot_meta_from_json, so both sources answer to one set of
// required members.
Result<SnapshotMeta> snapshot_meta_from_content(const json::Content& content) {
  return json::parse<SnapshotMeta>(content);
}

Result<BlobMeta> blob_meta_from_content(const json::Content& content) {
  return json::parse<BlobMeta>(content);
}

}  // namespace tsl::vault
