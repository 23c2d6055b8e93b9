#pragma once
// The messages two paired devices exchange in a sync, and the payload records they carry. A
// message is one JSON object tagged by "t" (written first, then "v"); item ids are texts of 32
// lower-case hex digits and blob bytes Base64 text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/ids.h"
#include "base/result.h"
#include "json/value.h"
#include "vault/item_records.h"

namespace tsl::json {
class Union;
}

namespace tsl::sync {

// A note with its text; members mean what they mean in NoteMeta.
struct NoteBody {
  std::string id;
  std::string title;
  std::string content;
  std::optional<std::string> parent;
  std::int64_t sort = 0;
  std::string created;
  std::string updated;
  std::optional<std::string> leaf_color;
  std::optional<std::string> note_color;
  std::optional<std::string> note_color_treatment;
  std::optional<std::vector<std::string>> tags;

  bool operator==(const NoteBody&) const = default;
};

// One tombstone.
struct Deletion {
  std::string id;
  std::uint64_t seq = 0;
  std::int64_t kind = static_cast<std::int64_t>(ItemKind::Note);  // an ItemKind

  bool operator==(const Deletion&) const = default;
};

// A tag or template, which travels by its metadata alone, kept as the value it came as.
struct CatalogueEntry {
  std::string id;
  std::int64_t kind = 0;  // an ItemKind
  json::Value meta;

  bool operator==(const CatalogueEntry&) const = default;
};

struct SnapshotPayload {
  std::string id;
  vault::SnapshotMeta meta;
  std::string content;

  bool operator==(const SnapshotPayload&) const = default;
};

struct BlobPayload {
  std::string id;
  vault::BlobMeta meta;
  std::string bytes_base64;  // standard alphabet with padding

  bool operator==(const BlobPayload&) const = default;
};

namespace message {

// Opens an exchange; Ready answers it.
struct Begin {
  std::uint32_t v = 1;
  bool operator==(const Begin&) const = default;
};
struct Ready {
  std::uint32_t v = 1;
  bool operator==(const Ready&) const = default;
};
// The sender's notes as (id, fingerprint) pairs, its applied marks and its listening port.
struct Offer {
  std::uint32_t v = 1;
  std::vector<std::pair<std::string, std::string>> notes;
  std::uint64_t applied_watermark = 0;
  std::uint64_t applied_snapshot_seq = 0;
  std::optional<std::uint16_t> sync_port;
  bool operator==(const Offer&) const = default;
};
// The offered notes the receiver asks for.
struct Want {
  std::uint32_t v = 1;
  std::vector<std::string> ids;
  bool operator==(const Want&) const = default;
};
// One page of changes; `more` says another page follows.
struct Send {
  std::uint32_t v = 1;
  std::vector<NoteBody> notes;
  std::vector<Deletion> deletions;
  std::vector<SnapshotPayload> snapshots;
  std::vector<CatalogueEntry> catalogue;
  bool more = false;
  bool operator==(const Send&) const = default;
};
// The blobs asked for, by id.
struct Fetch {
  std::uint32_t v = 1;
  std::vector<std::string> blobs;
  bool operator==(const Fetch&) const = default;
};
// One page of blobs.
struct Blobs {
  std::uint32_t v = 1;
  std::vector<BlobPayload> blobs;
  bool more = false;
  bool operator==(const Blobs&) const = default;
};
// The applied marks after the exchange.
struct Ack {
  std::uint32_t v = 1;
  std::uint64_t applied_watermark = 0;
  std::uint64_t applied_snapshot_seq = 0;
  bool operator==(const Ack&) const = default;
};

}  // namespace message

// The variants in the order of their tags: Begin, Ready, Offer, Want, Send, Fetch, Blobs, Ack.
using Message = std::variant<message::Begin, message::Ready, message::Offer, message::Want,
                             message::Send, message::Fetch, message::Blobs, message::Ack>;

// Compact JSON: "t", then "v", then the variant's members; the writer cannot fail.
std::string write_message(const Message& message);
// The most elements a message may hold in all its lists: more than a message of the largest size
// holds when it means something, and few enough that decoding a message of small elements
// (whose records take more room than their text) stays within a few times its size.
inline constexpr std::size_t kMaxMessageElements = std::size_t{1} << 20;

// An upper bound of the elements of the lists in a JSON text: its opening brackets and commas
// outside strings.
std::size_t element_bound(std::span<const std::uint8_t> bytes);

// One whole message from a received frame; the error is the reader's text with its place, or
// the count of elements over the limit, found before anything is decoded.
Result<Message> message_from_json(std::span<const std::uint8_t> bytes);

// One line naming the variant and every member with its value, for "expected X, got {}" texts
// that reach the log and the user. Note texts and Base64 image data longer than 64 characters
// show only their first 64 and "…(N bytes)" with their full length: the whole text of a note of
// an encrypted vault must never land in a log file.
std::string describe_message(const Message& message);

namespace message {
// Found where a Message is read or written.
const json::Union& json_union(const Message*);
}  // namespace message

}  // namespace tsl::sync
