#include "json/array_parts.h"

#include <cstring>
#include <thread>

#include "base/secure.h"

namespace tsl::json {

namespace {

// Above the allocator's largest threshold for mapping blocks of their own (32 MiB), so that a
// freed piece goes back to the system at once instead of staying in the heap of the process.
// Only the pages written count: a short list touches little of its piece.
constexpr std::size_t kPieceBytes = std::size_t{32} << 20;

// From this size on, the join copies with two threads.
constexpr std::size_t kTwoThreadBytes = std::size_t{16} << 20;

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
  const auto length = [&](std::size_t i) { return elements_[order[i]].end - elements_[order[i]].begin; };
  std::size_t bytes = 2 + (elements_.empty() ? 0 : elements_.size() - 1);
  for (const Element& element : elements_) bytes += element.end - element.begin;
  // The elements from `from` on, each after its comma but the first, written from `at`.
  const auto copy = [&](char* data, std::size_t from, std::size_t to, std::size_t at) {
    for (std::size_t i = from; i < to; ++i) {
      if (i > 0) data[at++] = ',';
      const Element& element = elements_[order[i]];
      std::memcpy(data + at, pieces_[element.piece].data() + element.begin, element.end - element.begin);
      at += element.end - element.begin;
    }
  };
  Encoded out;
  // The size is ours, not the one passed in: GCC 12's library passes one byte more.
  out.text.resize_and_overwrite(bytes, [&](char* data, std::size_t) {
    const std::size_t size = bytes;
    data[0] = '[';
    data[size - 1] = ']';
    // A long answer is copied by two threads, each into its half: most of the time goes to the
    // pages the copy touches first, which two cores take in half the time.
    std::size_t half = 0;
    std::size_t at = 1;
    if (size >= kTwoThreadBytes) {
      while (half < order.size() && at < size / 2) at += length(half++) + 1;
      if (half > 0) --at;  // back to the comma before the second half, which its copy writes
    }
    {
      std::jthread second;
      if (half > 0) second = std::jthread([&] { copy(data, half, order.size(), at); });
      copy(data, 0, half > 0 ? half : order.size(), 1);
    }
    return size;
  });
  wipe_written(pieces_);
  elements_.clear();
  return out;
}

}  // namespace tsl::json
