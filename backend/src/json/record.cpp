/*
 * Writes declared records and tagged unions from their member tables, and reads byte strings into
 * secure storage. A record writes each key and lets that member's operations find the value
 * through an untyped pointer, which must therefore point to the struct the table was declared for.
 * A union gets the index and address of its current alternative from two callbacks and puts its
 * tag and that record's members into one object.
 */
#include "json/record.h"

#include <algorithm>

#include <fmt/format.h>

namespace tsl::json {

namespace {

template <class Source>
bool read_secret_bytes(Source& source, SecureBytes& out) {
  std::vector<std::uint8_t> buffer;
  const bool ok = detail::read_elements(source, detail::kExpectSequence, [&buffer](Source& s) {
    std::uint8_t b = 0;
    if (!s.read(b)) return false;
    if (buffer.size() == buffer.capacity()) {
      // Grow by hand: a vector's own growth would free the old bytes unwiped.
      std::vector<std::uint8_t> bigger;
      // Room for 32 bytes at first, then twice the former capacity, so the push_back below never
      // reallocates by itself.
      bigger.reserve(std::max<std::size_t>(32, buffer.capacity() * 2));
      bigger.assign(buffer.begin(), buffer.end());
      wipe(buffer);
      buffer.swap(bigger);
    }
    buffer.push_back(b);
    return true;
  });
  if (ok) out = SecureBytes(buffer);
  // Wiped after a failure as well, since the bytes read before it are still in the buffer.
  wipe(buffer);
  return ok;
}

}  // namespace

void Record::finish() {
  // Seen members are tracked in one 64-bit word.
  assert(members_.size() <= 64);
  counting_ = fmt::format("{} with {} element{}", expecting_, members_.size(),
                          members_.size() == 1 ? "" : "s");
}

std::optional<std::size_t> Record::find(std::string_view name) const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].name() == name) return i;
  }
  return std::nullopt;
}

void Record::write(Writer& out, const void* record) const {
  out.begin_object();
  write_members(out, record);
  out.end_object();
}

void Record::write_members(Writer& out, const void* record) const {
  for (const Member& member : members_) {
    out.key(member.name());
    member.ops().write(out, record);
  }
}

Union::Union(std::string_view tag, std::string_view expecting, std::vector<Variant> variants,
             std::size_t (*index)(const void*), const void* (*current)(const void*))
    : tag_(tag),
      expecting_(expecting),
      variants_(std::move(variants)),
      index_(index),
      current_(current) {
  // Only views are kept, so the texts must outlive the union, as string literals do.
  for (const Variant& variant : variants_) names_.push_back(variant.name);
}

void Union::write(Writer& out, const void* value) const {
  // The index is used as it comes, so the variants must be listed in the order of the
  // alternatives.
  const Variant& variant = variants_[index_(value)];
  out.begin_object();
  out.key(tag_);
  out.string(variant.name);
  variant.record().write_members(out, current_(value));
  out.end_object();
}

bool detail::read_secret(Reader& source, SecureBytes& out) {
  return read_secret_bytes(source, out);
}

bool detail::read_secret(ContentReader& source, SecureBytes& out) {
  return read_secret_bytes(source, out);
}

}  // namespace tsl::json
