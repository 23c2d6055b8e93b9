#pragma once
// The metadata records of the five item kinds and their JSON form: written compactly with every
// member in declaration order, read strictly from the whole input (object or array form).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace tsl::json {
class Record;
class Choice;
class Value;
struct Content;
}  // namespace tsl::json

namespace tsl::vault {

// Item ids inside records are texts of 32 lower-case hex digits, kept as given.
struct NoteMeta {
  std::uint32_t v = 1;
  std::string title;
  std::optional<std::string> parent;  // none at the root of the tree
  std::int64_t sort = 0;
  std::string created;
  std::string updated;  // UTC text, unlike the nanosecond counts of tags and templates
  bool auto_checkpoint = false;
  std::vector<std::string> blobs;
  std::optional<std::string> leaf_color;
  std::optional<std::string> note_color;
  std::optional<std::string> note_color_treatment;
  std::optional<std::vector<std::string>> tags;  // none is not the same as an empty list

  bool operator==(const NoteMeta&) const = default;
};

struct TagMeta {
  std::uint32_t v = 1;
  std::string name;
  std::string color;
  std::string created;
  std::uint64_t updated = 0;  // nanoseconds since the epoch; sync keeps the later version

  bool operator==(const TagMeta&) const = default;
};

struct TemplateMeta {
  std::uint32_t v = 1;
  std::string name;
  std::vector<std::string> fields;
  std::string created;
  std::uint64_t updated = 0;  // nanoseconds since the epoch, as for tags

  bool operator==(const TemplateMeta&) const = default;
};

// Why a snapshot exists; written as its name.
enum class SnapshotKind { Manual, Automatic, Deletion, Conflict };

struct SnapshotMeta {
  std::uint32_t v = 1;
  std::string note;
  std::string created;
  std::uint64_t seq = 0;  // nanoseconds of the same clock reading as `created`
  std::optional<std::string> label;
  SnapshotKind kind = SnapshotKind::Manual;
  std::string note_title;
  std::optional<std::string> parent;
  std::string parent_breadcrumb;
  std::int64_t bytes = 0;  // signed: a negative length read is kept
  std::vector<std::string> blobs;

  bool operator==(const SnapshotMeta&) const = default;
};

struct BlobMeta {
  std::uint32_t v = 1;
  std::string mime;
  std::int64_t bytes = 0;
  std::string created;

  bool operator==(const BlobMeta&) const = default;
};

// Compact JSON, every member every time; the writer cannot fail on these records.
std::string encode_note_meta(const NoteMeta& meta);
std::string encode_tag_meta(const TagMeta& meta);
std::string encode_template_meta(const TemplateMeta& meta);
std::string encode_snapshot_meta(const SnapshotMeta& meta);
std::string encode_blob_meta(const BlobMeta& meta);

// The stored (opened) metadata: exactly one JSON value with white space around it at most. The
// error is the reader's text with its line and column.
Result<NoteMeta> note_meta_from_json(std::span<const std::uint8_t> bytes);
Result<TagMeta> tag_meta_from_json(std::span<const std::uint8_t> bytes);
Result<TemplateMeta> template_meta_from_json(std::span<const std::uint8_t> bytes);
Result<SnapshotMeta> snapshot_meta_from_json(std::span<const std::uint8_t> bytes);
Result<BlobMeta> blob_meta_from_json(std::span<const std::uint8_t> bytes);
// Any item's metadata without its record type: objects sorted by name, integers exact.
Result<json::Value> meta_value_from_json(std::span<const std::uint8_t> bytes);

// The same records from a value a sync message buffered before its variant was known; the
// errors carry no position, and a kind may also be {"name":{}}.
Result<SnapshotMeta> snapshot_meta_from_content(const json::Content& content);
Result<BlobMeta> blob_meta_from_content(const json::Content& content);

// The declarations, for records that hold these as members (the sync payloads).
const json::Record& json_record(const NoteMeta*);
const json::Record& json_record(const TagMeta*);
const json::Record& json_record(const TemplateMeta*);
const json::Record& json_record(const SnapshotMeta*);
const json::Record& json_record(const BlobMeta*);
const json::Choice& json_choice(const SnapshotKind*);

}  // namespace tsl::vault
