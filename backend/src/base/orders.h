#pragma once
// The named orders of every sorted list, as comparisons of their key values, and one stable sort.
// Texts compare as unsigned bytes; lower-cased forms use the full Unicode lower-case mapping.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

namespace tsl {

// The 16 bytes of an item id, compared as unsigned bytes from the first.
using IdBytes = std::span<const std::uint8_t, 16>;

struct NoteOrderKey {
  std::int64_t sort;
  IdBytes id;
};
struct NoteListOrderKey {
  std::int64_t sort_order;
  std::string_view id;  // 32 lower-case hex digits
};
struct SnapshotOrderKey {
  std::string_view created;
  std::uint64_t seq;
  IdBytes id;
};
struct DeletedHistoryOrderKey {
  std::string_view deleted_at;
  std::string_view history_id;
};
struct LogFileOrderKey {
  std::filesystem::file_time_type last_write;
  const std::filesystem::path& path;
};
struct TagNameIdOrderKey {
  std::string_view name;
  IdBytes id;
};

// Tags and templates: lower-cased name, then the exact name.
std::strong_ordering name_order(std::string_view a, std::string_view b);
// Stored note rows: sort ascending, then id bytes.
std::strong_ordering note_order(NoteOrderKey a, NoteOrderKey b);
// Note records: the same sequence as note_order, on the id texts.
std::strong_ordering note_list_order(NoteListOrderKey a, NoteListOrderKey b);
// Snapshots newest first: created, seq and id, each descending.
std::strong_ordering snapshot_order(SnapshotOrderKey a, SnapshotOrderKey b);
// Most recently deleted first, then history id ascending.
std::strong_ordering deleted_history_order(DeletedHistoryOrderKey a, DeletedHistoryOrderKey b);
// History counts by history id.
std::strong_ordering history_count_order(std::string_view a, std::string_view b);
// Log files older first, then by path component by component.
std::strong_ordering log_file_order(LogFileOrderKey a, LogFileOrderKey b);
// Relative paths of the import scan by name key only: the last path component without its final
// extension, lower-cased. Paths with equal keys are equivalent.
std::weak_ordering import_name_order(std::string_view a, std::string_view b);
// Snapshot payloads by seq ascending.
std::strong_ordering snapshot_seq_order(std::uint64_t a, std::uint64_t b);
// Stored tags by exact name, then id bytes: tags of one name become neighbours.
std::strong_ordering tag_name_id_order(TagNameIdOrderKey a, TagNameIdOrderKey b);
// Plain texts in byte order.
std::strong_ordering text_order(std::string_view a, std::string_view b);

// The key import_name_order compares: the last path component without its final extension (a
// leading dot starts no extension), lower-cased.
std::string import_name_key(std::string_view path);

// a strictly before b under name_order.
bool name_less_casefold(std::string_view a, std::string_view b);
// a strictly before b under import_name_order.
bool path_name_less(std::string_view a, std::string_view b);
// Entry i strictly before entry j under import_name_order of their relative paths.
bool scan_entry_index_less(std::size_t i, std::size_t j, std::span<const std::string> relative_paths);

// Sorts in place by `order` over the keys `key_of` gives; records equal under it keep their order.
// `key_of` may answer keys that view into the record.
template <std::ranges::random_access_range Range, class KeyOf, class Order>
void stable_sort_by(Range&& items, KeyOf key_of, Order order) {
  std::ranges::stable_sort(items, [&](const auto& a, const auto& b) { return order(a, b) < 0; }, key_of);
}

}  // namespace tsl
