#pragma once
// Pages: the front run of a list that goes into one Send or Blobs message. At most 64 items; past
// 1,048,575 counted bytes the item that crossed the mark ends the page, so one large item still
// travels, alone or last.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "sync/wire/messages.h"

namespace tsl::sync {

inline constexpr std::size_t kPageItems = 64;
inline constexpr std::size_t kPageBytes = 0xFFFFF;

// The bytes an item counts for on its page: the texts that make it large, nothing of its ids,
// metadata or punctuation.
inline std::size_t page_size(const NoteBody& note) { return note.title.size() + note.content.size(); }
inline std::size_t page_size(const SnapshotPayload& snapshot) { return snapshot.content.size(); }
inline std::size_t page_size(const BlobPayload& blob) { return blob.bytes_base64.size(); }

// Whether a page of `items` items counting `counted` bytes is full: the next item starts another.
inline bool page_full(std::size_t items, std::size_t counted) {
  return items == kPageItems || counted > kPageBytes;
}

// Moves the next page out of `list`, from `next` on, and answers it; `next` moves past the page.
// The list itself keeps its length, so that taking every page costs one pass over it.
template <class Item, class Size>
std::vector<Item> take_page(std::span<Item> list, std::size_t& next, Size size_of) {
  std::vector<Item> page;
  std::size_t counted = 0;
  for (; next < list.size() && !page_full(page.size(), counted); ++next) {
    counted += size_of(list[next]);
    page.push_back(std::move(list[next]));
  }
  return page;
}

// The same with the item's own page size.
template <class Item>
std::vector<Item> take_page(std::span<Item> list, std::size_t& next) {
  return take_page(list, next, [](const Item& item) { return page_size(item); });
}

}  // namespace tsl::sync
