// Any input: reading never crashes; whatever reads as a value or a record is written and read
// back to the same thing, and a record read from buffered content equals the one read directly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "json/record.h"

namespace tsl::json::fuzz {
namespace {

enum class Kind { Manual, Automatic, Deletion, Conflict };

// The unnamed pointer only selects the overload by type. The names stand in the order of the
// enumerators, so a change to one list needs the same change in the other.
const Choice& json_choice(const Kind*) {
  static const Choice choice{"manual", "automatic", "deletion", "conflict"};
  return choice;
}

// Mixes integer widths, nested optionals, containers and a raw Value so that one record exercises
// many field types. A new field needs an entry in json_record too: without one it would keep its
// default in both parses and compare equal untested.
struct Meta {
  std::uint32_t v = 0;
  std::string title;
  std::optional<std::string> parent;
  std::int64_t sort = 0;
  std::uint64_t updated = 0;
  bool pinned = false;
  std::vector<std::string> blobs;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::uint16_t> port;
  std::optional<std::array<std::uint8_t, 16>> id;
  std::set<std::string> words;
  std::map<std::string, bool> folds;
  Value position;
  Kind kind = Kind::Manual;

  bool operator==(const Meta&) const = default;
};

// Built once on the first call, so the returned reference stays valid for the whole run.
const Record& json_record(const Meta*) {
  static const Record record(
      "struct Meta", required("v", &Meta::v), required("title", &Meta::title),
      defaulted("parent", &Meta::parent), required("sort", &Meta::sort),
      defaulted("updated", &Meta::updated), required("pinned", &Meta::pinned),
      defaulted("blobs", &Meta::blobs), defaulted("tags", &Meta::tags),
      optional("port", &Meta::port), defaulted("id", &Meta::id), defaulted("words", &Meta::words),
      defaulted("folds", &Meta::folds), defaulted("position", &Meta::position),
      defaulted("kind", &Meta::kind));
  return record;
}

struct Plain {
  std::string vault;
  std::vector<std::uint8_t> secret;
  std::optional<std::uint16_t> port;
  bool operator==(const Plain&) const = default;
};

struct Sealed {
  std::vector<std::uint8_t> nonce;
  std::vector<Meta> metas;
  std::optional<std::pair<std::string, std::string>> pair;
  bool operator==(const Sealed&) const = default;
};

const Record& json_record(const Plain*) {
  static const Record record("struct variant Entry::Plain", required("vault", &Plain::vault),
                             required("secret", &Plain::secret), optional("port", &Plain::port));
  return record;
}

const Record& json_record(const Sealed*) {
  static const Record record("struct variant Entry::Sealed", required("nonce", &Sealed::nonce),
                             defaulted("metas", &Sealed::metas), defaulted("pair", &Sealed::pair));
  return record;
}

using Entry = std::variant<Plain, Sealed>;

// The tags follow the order of the variant's alternatives: "plain" goes with Plain, "sealed" with
// Sealed.
const Union& json_union(const Entry*) {
  static const Union entry =
      tagged<Entry>("kind", "internally tagged enum Entry", {"plain", "sealed"});
  return entry;
}

// Aborts instead of using assert, so the check also holds in builds with NDEBUG.
void check(bool holds) {
  if (!holds) std::abort();
}

// A refused input must still come with an error text. An accepted one is compared by value and by
// its second encoding, not with the input, whose spacing may differ from what encode writes.
template <class T>
void round_trip(std::span<const std::uint8_t> input) {
  const auto direct = parse<T>(input);
  if (!direct) {
    check(!direct.error().empty());
    return;
  }
  const std::string text = encode(*direct);
  const auto again = parse<T>(text);
  check(again && *again == *direct && encode(*again) == text);
  if (const auto content = parse<Content>(input)) {
    const auto buffered = parse<T>(*content);
    // Buffered reading may refuse what direct reading accepted; only a different value aborts.
    check(!buffered || *buffered == *direct);
  }
}

}  // namespace
}  // namespace tsl::json::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::json;
  const std::span<const std::uint8_t> input(data, size);
  // The same bytes go through all three types, since input refused as a Meta or an Entry can still
  // be a plain Value.
  fuzz::round_trip<Value>(input);
  fuzz::round_trip<fuzz::Meta>(input);
  fuzz::round_trip<fuzz::Entry>(input);
  return 0;
}
