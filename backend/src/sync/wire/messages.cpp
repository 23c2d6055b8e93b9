/*
 * Translates sync messages to and from JSON and renders them as a one-line diagnostic text. The
 * first half lists, type by type, the members the JSON layer reads and writes; encoding and
 * parsing work from those lists, and a quick count of elements comes before any parsing. The
 * second half is a family of show overloads that call one another down the structure and append to
 * one shared string, with private texts wrapped as Cut or Size on the way. A new member or variant
 * has to be entered in both halves.
 */
#include "sync/wire/messages.h"

#include <fmt/format.h>

#include <concepts>
#include <iterator>

#include "base/secure.h"
#include "json/record.h"
#include "json/writer.h"

namespace tsl::sync {

// The payload records, found by the message's declarations.

const json::Record& json_record(const NoteBody*) {
  // Members that read as none when absent are merely optional: an array form must give them.
  static const json::Record record(
      "struct NoteBody", json::required("id", &NoteBody::id),
      json::required("title", &NoteBody::title), json::required("content", &NoteBody::content),
      json::optional("parent", &NoteBody::parent), json::required("sort", &NoteBody::sort),
      json::required("created", &NoteBody::created), json::required("updated", &NoteBody::updated),
      json::optional("leaf_color", &NoteBody::leaf_color),
      json::optional("note_color", &NoteBody::note_color),
      json::optional("note_color_treatment", &NoteBody::note_color_treatment),
      json::optional("tags", &NoteBody::tags));
  // The record is built on the first call and lives until the program ends, so the reference stays
  // valid. The same holds for the functions below.
  return record;
}

// The pointer parameter has no name and is never read: its type alone picks the overload.
const json::Record& json_record(const Deletion*) {
  static const json::Record record("struct Deletion", json::required("id", &Deletion::id),
                                   json::required("seq", &Deletion::seq),
                                   json::defaulted("kind", &Deletion::kind));
  return record;
}

// The metadata is declared as a plain JSON value, so its members are not checked against a record
// here.
const json::Record& json_record(const CatalogueEntry*) {
  static const json::Record record(
      "struct CatalogueEntry", json::required("id", &CatalogueEntry::id),
      json::required("kind", &CatalogueEntry::kind), json::required("meta", &CatalogueEntry::meta));
  return record;
}

const json::Record& json_record(const SnapshotPayload*) {
  static const json::Record record("struct SnapshotPayload",
                                   json::required("id", &SnapshotPayload::id),
                                   json::required("meta", &SnapshotPayload::meta),
                                   json::required("content", &SnapshotPayload::content));
  return record;
}

const json::Record& json_record(const BlobPayload*) {
  static const json::Record record("struct BlobPayload", json::required("id", &BlobPayload::id),
                                   json::required("meta", &BlobPayload::meta),
                                   json::required("bytes_base64", &BlobPayload::bytes_base64));
  return record;
}

namespace message {

const json::Record& json_record(const Begin*) {
  // The version is listed first in each variant, as the message format wants it directly after the
  // tag.
  static const json::Record record("struct variant Message::Begin", json::required("v", &Begin::v));
  return record;
}

const json::Record& json_record(const Ready*) {
  static const json::Record record("struct variant Message::Ready", json::required("v", &Ready::v));
  return record;
}

const json::Record& json_record(const Offer*) {
  static const json::Record record(
      "struct variant Message::Offer", json::required("v", &Offer::v),
      json::required("notes", &Offer::notes),
      json::required("applied_watermark", &Offer::applied_watermark),
      json::required("applied_snapshot_seq", &Offer::applied_snapshot_seq),
      json::optional("sync_port", &Offer::sync_port));
  return record;
}

const json::Record& json_record(const Want*) {
  static const json::Record record("struct variant Message::Want", json::required("v", &Want::v),
                                   json::required("ids", &Want::ids));
  return record;
}

// Of the lists only catalogue is declared defaulted; the struct starts it empty. The others must
// be present even when they hold nothing.
const json::Record& json_record(const Send*) {
  static const json::Record record(
      "struct variant Message::Send", json::required("v", &Send::v),
      json::required("notes", &Send::notes), json::required("deletions", &Send::deletions),
      json::required("snapshots", &Send::snapshots), json::defaulted("catalogue", &Send::catalogue),
      json::required("more", &Send::more));
  return record;
}

const json::Record& json_record(const Fetch*) {
  static const json::Record record("struct variant Message::Fetch", json::required("v", &Fetch::v),
                                   json::required("blobs", &Fetch::blobs));
  return record;
}

const json::Record& json_record(const Blobs*) {
  static const json::Record record("struct variant Message::Blobs", json::required("v", &Blobs::v),
                                   json::required("blobs", &Blobs::blobs),
                                   json::required("more", &Blobs::more));
  return record;
}

const json::Record& json_record(const Ack*) {
  static const json::Record record(
      "struct variant Message::Ack", json::required("v", &Ack::v),
      json::required("applied_watermark", &Ack::applied_watermark),
      json::required("applied_snapshot_seq", &Ack::applied_snapshot_seq));
  return record;
}

// Message is an alias of std::variant, so argument-dependent lookup searches the namespaces of its
// alternatives. That is why this function has to stand in namespace message to be found by the
// JSON templates.
const json::Union& json_union(const Message*) {
  static const json::Union tagged =
      json::tagged<Message>("t", "internally tagged enum Message",
                            {"Begin", "Ready", "Offer", "Want", "Send", "Fetch", "Blobs", "Ack"});
  return tagged;
}

}  // namespace message

namespace {

// The diagnostic line: `Name { member: value, … }`, texts quoted, absent values as None; it
// reaches the log, so what is private is shown cut or by its size alone.

constexpr std::size_t kShownCharacters = 64;

// A text that may be long and private: shown cut.
struct Cut {
  const std::string& text;
};

// A private text that the line must not show at all (a title, a label, a breadcrumb, a tag's or
// template's metadata): shown by its size.
struct Size {
  std::size_t bytes;
};

// All overloads are declared before the first template that calls show. Strings, integers and the
// vault's types do not bring this namespace into argument-dependent lookup, so a template would
// miss an overload declared only after it.
void show(std::string& out, const std::string& text);
void show(std::string& out, Cut cut);
void show(std::string& out, Size size);
Size size_of(const std::string& text) { return Size{text.size()}; }
std::optional<Size> size_of(const std::optional<std::string>& text);
std::optional<std::vector<Size>> size_of(const std::optional<std::vector<std::string>>& texts);
Size size_of(const json::Value& value);
void show(std::string& out, bool value);
template <std::integral I>
requires(!std::same_as<I, bool>) void show(std::string& out, I value);
void show(std::string& out, vault::SnapshotKind kind);
void show(std::string& out, const vault::SnapshotMeta& meta);
void show(std::string& out, const vault::BlobMeta& meta);
void show(std::string& out, const NoteBody& note);
void show(std::string& out, const Deletion& deletion);
void show(std::string& out, const CatalogueEntry& entry);
void show(std::string& out, const SnapshotPayload& snapshot);
void show(std::string& out, const BlobPayload& blob);
template <class T>
void show(std::string& out, const std::optional<T>& value);
template <class T>
void show(std::string& out, const std::vector<T>& items);
template <class A, class B>
void show(std::string& out, const std::pair<A, B>& pair);

// Writes `Name { a: 1, b: 2 }`; every record shown has members.
class Fields {
 public:
  // Keeps a reference to the output string, which must outlive this object. The opening brace
  // waits for the first member.
  Fields(std::string& out, std::string_view name) : out_(out) { out_ += name; }

  // Called once per member in the order wanted, then end() once to close the brace. For a Want
  // with one id the calls build up Want { v: 1, ids: ["ab"] }.
  template <class T>
  void operator()(std::string_view name, const T& value) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    show(out_, value);
  }

  void end() { out_ += " }"; }

 private:
  std::string& out_;
  bool first_ = true;
};

// Quoted, with what would break the line or the quotes escaped as in a JSON string.
void show_quoted(std::string& out, std::string_view text) { json::append_string(text, out); }

void show(std::string& out, const std::string& text) { show_quoted(out, text); }

void show(std::string& out, Cut cut) {
  // Counted in characters, so the cut never splits one: continuation bytes are 10xxxxxx.
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < cut.text.size(); ++end) {
    // Continuation bytes are passed over before the limit is tested, so the tail bytes of the 64th
    // character are still taken in. With 65 two-byte characters the loop stops at byte 128, the
    // start of the 65th; with 64 it runs to the end and nothing is cut.
    if ((static_cast<unsigned char>(cut.text[end]) & 0xC0) == 0x80) continue;
    if (characters == kShownCharacters) break;
    ++characters;
  }
  show_quoted(out, std::string_view(cut.text).substr(0, end));
  // True only when the loop broke off early. The number given is the size of the whole text, 130
  // bytes for those 65 characters, not of the part left out.
  if (end < cut.text.size())
    fmt::format_to(std::back_inserter(out), "…({} bytes)", cut.text.size());
}

// Written without quotes, so a size can't be taken for a text: a 12-byte label shows as (12
// bytes), or Some((12 bytes)) inside an optional.
void show(std::string& out, Size size) { fmt::format_to(std::back_inserter(out), "({} bytes)", size.bytes); }

// Keeps absence visible: None stays None, while an empty text becomes Some((0 bytes)).
std::optional<Size> size_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return size_of(*text);
}

// One size per text in the same order, so the line still tells how many tags there are. The tags
// "ab" and "c" show as Some([(2 bytes), (1 bytes)]).
std::optional<std::vector<Size>> size_of(const std::optional<std::vector<std::string>>& texts) {
  if (!texts) return std::nullopt;
  std::vector<Size> sizes;
  for (const std::string& text : *texts) sizes.push_back(size_of(text));
  return sizes;
}

// The size of its compact JSON text; the text itself is wiped once measured.
Size size_of(const json::Value& value) {
  std::string text;
  json::append(value, text);
  // Measured before the wipe, since the string's contents are given up there.
  const Size size{text.size()};
  wipe(text);
  return size;
}

void show(std::string& out, bool value) { out += value ? "true" : "false"; }

// Takes the integer types apart from bool. Without it a number would convert to bool and be shown
// as true or false.
template <std::integral I>
requires(!std::same_as<I, bool>) void show(std::string& out, I value) {
  fmt::format_to(std::back_inserter(out), "{}", value);
}

void show(std::string& out, vault::SnapshotKind kind) {
  // The enumerator's number is the index, so the names must follow the numbering of SnapshotKind,
  // and a new kind needs its name added here.
  constexpr std::string_view kNames[] = {"Manual", "Automatic", "Deletion", "Conflict"};
  out += kNames[static_cast<std::size_t>(kind)];
}

// Ids, times and counts are shown as they are, but the label, the note's title and the breadcrumb
// are the user's words and go through size_of. A new member holding such text needs the same
// wrapping.
void show(std::string& out, const vault::SnapshotMeta& meta) {
  Fields shown(out, "SnapshotMeta");
  shown("v", meta.v);
  shown("note", meta.note);
  shown("created", meta.created);
  shown("seq", meta.seq);
  shown("label", size_of(meta.label));
  shown("kind", meta.kind);
  shown("note_title", size_of(meta.note_title));
  shown("parent", meta.parent);
  shown("parent_breadcrumb", size_of(meta.parent_breadcrumb));
  shown("bytes", meta.bytes);
  shown("blobs", meta.blobs);
  shown.end();
}

void show(std::string& out, const vault::BlobMeta& meta) {
  Fields shown(out, "BlobMeta");
  shown("v", meta.v);
  shown("mime", meta.mime);
  shown("bytes", meta.bytes);
  shown("created", meta.created);
  shown.end();
}

void show(std::string& out, const NoteBody& note) {
  Fields shown(out, "NoteBody");
  shown("id", note.id);
  // Passing the title directly would pick the string overload and print it in full; the wrapper
  // type is what selects the reduced form.
  shown("title", size_of(note.title));
  // Cut holds a reference to the note's text, which is fine because the temporary is used up
  // within this call.
  shown("content", Cut{note.content});
  shown("parent", note.parent);
  shown("sort", note.sort);
  shown("created", note.created);
  shown("updated", note.updated);
  shown("leaf_color", note.leaf_color);
  shown("note_color", note.note_color);
  shown("note_color_treatment", note.note_color_treatment);
  shown("tags", size_of(note.tags));
  shown.end();
}

void show(std::string& out, const Deletion& deletion) {
  Fields shown(out, "Deletion");
  shown("id", deletion.id);
  shown("seq", deletion.seq);
  shown("kind", deletion.kind);
  shown.end();
}

void show(std::string& out, const CatalogueEntry& entry) {
  Fields shown(out, "CatalogueEntry");
  shown("id", entry.id);
  shown("kind", entry.kind);
  // Unlike the snapshot and blob metadata, this value has no fixed members to choose from, so it
  // is reduced to its size as a whole.
  shown("meta", size_of(entry.meta));
  shown.end();
}

void show(std::string& out, const SnapshotPayload& snapshot) {
  Fields shown(out, "SnapshotPayload");
  shown("id", snapshot.id);
  shown("meta", snapshot.meta);
  shown("content", Cut{snapshot.content});
  shown.end();
}

void show(std::string& out, const BlobPayload& blob) {
  Fields shown(out, "BlobPayload");
  shown("id", blob.id);
  shown("meta", blob.meta);
  shown("bytes_base64", Cut{blob.bytes_base64});
  shown.end();
}

// The inner value goes back through show, so nested types work: an absent port gives None and port
// 8080 gives Some(8080).
template <class T>
void show(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  show(out, *value);
  out += ')';
}

// Shows each item with its own overload; an empty list gives [].
template <class T>
void show(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    show(out, items[i]);
  }
  out += ']';
}

// Used for the offered notes, where each id and fingerprint appears as ("id", "fingerprint").
template <class A, class B>
void show(std::string& out, const std::pair<A, B>& pair) {
  out += '(';
  show(out, pair.first);
  out += ", ";
  show(out, pair.second);
  out += ')';
}

// The visitor in describe_message needs a show_variant for each alternative of Message, so a
// variant added without one fails to compile.
void show_variant(std::string& out, const message::Begin& m) {
  Fields shown(out, "Begin");
  shown("v", m.v);
  shown.end();
}

void show_variant(std::string& out, const message::Ready& m) {
  Fields shown(out, "Ready");
  shown("v", m.v);
  shown.end();
}

void show_variant(std::string& out, const message::Offer& m) {
  Fields shown(out, "Offer");
  shown("v", m.v);
  shown("notes", m.notes);
  shown("applied_watermark", m.applied_watermark);
  shown("applied_snapshot_seq", m.applied_snapshot_seq);
  shown("sync_port", m.sync_port);
  shown.end();
}

void show_variant(std::string& out, const message::Want& m) {
  Fields shown(out, "Want");
  shown("v", m.v);
  shown("ids", m.ids);
  shown.end();
}

// The note and snapshot texts in the lists are not wrapped here; the overloads for NoteBody and
// SnapshotPayload cut them, and this function relies on that.
void show_variant(std::string& out, const message::Send& m) {
  Fields shown(out, "Send");
  shown("v", m.v);
  shown("notes", m.notes);
  shown("deletions", m.deletions);
  shown("snapshots", m.snapshots);
  shown("catalogue", m.catalogue);
  shown("more", m.more);
  shown.end();
}

void show_variant(std::string& out, const message::Fetch& m) {
  Fields shown(out, "Fetch");
  shown("v", m.v);
  shown("blobs", m.blobs);
  shown.end();
}

void show_variant(std::string& out, const message::Blobs& m) {
  Fields shown(out, "Blobs");
  shown("v", m.v);
  shown("blobs", m.blobs);
  shown("more", m.more);
  shown.end();
}

void show_variant(std::string& out, const message::Ack& m) {
  Fields shown(out, "Ack");
  shown("v", m.v);
  shown("applied_watermark", m.applied_watermark);
  shown("applied_snapshot_seq", m.applied_snapshot_seq);
  shown.end();
}

}  // namespace

std::string write_message(const Message& message) { return json::encode(message); }

// A list of n elements has one opening bracket and n - 1 commas, which makes n; an empty list
// counts as 1. Commas between object members are counted too, so {"v":1,"ids":["a"]} gives 2 for a
// single element. The result can be too high for valid JSON but not too low.
std::size_t element_bound(std::span<const std::uint8_t> bytes) {
  std::size_t elements = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t byte = bytes[i];
    if (in_string) {
      if (byte == '\\') {
        ++i;
      } else if (byte == '"') {
        in_string = false;
      }
    } else if (byte == '"') {
      in_string = true;
    } else if (byte == '[' || byte == ',') {
      ++elements;
    }
  }
  return elements;
}

Result<Message> message_from_json(std::span<const std::uint8_t> bytes) {
  // A count equal to the limit still passes. The scan allocates nothing and does not judge whether
  // the text is valid JSON; that is left to the parser.
  if (const std::size_t elements = element_bound(bytes); elements > kMaxMessageElements) {
    return fail(fmt::format("the message holds up to {} elements, over the {} limit", elements, kMaxMessageElements));
  }
  return json::parse<Message>(bytes);
}

std::string describe_message(const Message& message) {
  std::string out;
  // The visitor hands over the concrete alternative, and overload resolution picks the matching
  // function. A Begin of version 1 gives Begin { v: 1 }.
  std::visit([&out](const auto& variant) { show_variant(out, variant); }, message);
  return out;
}

}  // namespace tsl::sync
