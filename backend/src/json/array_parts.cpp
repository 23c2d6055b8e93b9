#include "json/array_parts.h"

#include "base/secure.h"

namespace tsl::json {

namespace {

// Above the allocator's largest threshold for mapping blocks of their own (32 MiB), so that a
// freed piece goes back to the system at once instead of staying in the heap of the process.
// Only the pages written count: a short list touches little of its piece.
constexpr std::size_t kPieceBytes = std::size_t{32} << 20;

// Only the bytes written: the rest of a piece's room was never touched, and wiping it would
// write every page of it.
void wipe_written(std::vector<std::string>& pieces) {
  for (std::string& piece : pieces) wipe_memory(piece.data(), piece.size());
  pieces.clear();
}

}  // namespace

ArrayParts::~ArrayParts() { wipe_written(pieces_); }

std::string& ArrayParts::piece_for_next() {
  if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) {
    pieces_.emplace_back().reserve(kPieceBytes + kPieceBytes / 4);
  }
  return pieces_.back();
}

Encoded ArrayParts::join(std::span<const std::size_t> order) {
  std::size_t bytes = 2 + (elements_.empty() ? 0 : elements_.size() - 1);
  for (const Element& element : elements_) bytes += element.end - element.begin;
  Encoded out;
  out.text.reserve(bytes);
  out.text.push_back('[');
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Element& element = elements_[order[i]];
    if (i > 0) out.text.push_back(',');
    out.text.append(pieces_[element.piece], element.begin, element.end - element.begin);
  }
  out.text.push_back(']');
  wipe_written(pieces_);
  elements_.clear();
  return out;
}

}  // namespace tsl::json
