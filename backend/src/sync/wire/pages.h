#pragma once
// Pages: the front run of a list that goes into one Send or Blobs message. At most 64 items; past
// 1,048,575 counted bytes the item that crossed the mark ends the page, so one large item still
// travels, alone or last.
#include <cstddef>
#include <iterator>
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

// Removes the next page from the front of `list` and answers it; the rest stays for later pages.
template <class Item, class Size>
std::vector<Item> take_page(std::vector<Item>& list, Size size_of) {
  std::size_t taken = 0;
  std::size_t total = 0;
  while (taken < list.size() && (taken == 0 || (taken < kPageItems && total <= kPageBytes))) {
    total += size_of(list[taken]);
    ++taken;
  }
  std::vector<Item> page(std::make_move_iterator(list.begin()),
                         std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(taken)));
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken));
  return page;
}

// The same with the item's own page size.
template <class Item>
std::vector<Item> take_page(std::vector<Item>& list) {
  return take_page(list, [](const Item& item) { return page_size(item); });
}

}  // namespace tsl::sync
