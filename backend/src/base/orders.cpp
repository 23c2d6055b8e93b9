/*
 * Each order compares its keys in turn: the first that differs decides, and later ones only break
 * ties. Descending keys are compared with the two sides swapped. The bool forms answer true only
 * for strictly before, so equal entries give false both ways, as sorting requires.
 */
#include "base/orders.h"

#include "base/unicode.h"

namespace tsl {

namespace {

// char_traits<char> compares as unsigned char, so the texts' views order by their bytes.
std::strong_ordering bytes(std::string_view a, std::string_view b) { return a <=> b; }

// std::span has no comparison of its own, so the ranges are compared element by element.
std::strong_ordering bytes(IdBytes a, IdBytes b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::strong_ordering name_order(std::string_view a, std::string_view b) {
  // "Work" and "work" tie here and fall to the exact bytes, where 'W' (0x57) precedes 'w' (0x77).
  if (const auto c = bytes(to_lower(a), to_lower(b)); c != 0) return c;
  return bytes(a, b);
}

std::strong_ordering note_order(NoteOrderKey a, NoteOrderKey b) {
  if (const auto c = a.sort <=> b.sort; c != 0) return c;
  return bytes(a.id, b.id);
}

std::strong_ordering note_list_order(NoteListOrderKey a, NoteListOrderKey b) {
  if (const auto c = a.sort_order <=> b.sort_order; c != 0) return c;
  // In ASCII the digits come before 'a' to 'f', so lower-case hex texts sort as their bytes do.
  return bytes(a.id, b.id);
}

std::strong_ordering snapshot_order(SnapshotOrderKey a, SnapshotOrderKey b) {
  if (const auto c = bytes(b.created, a.created); c != 0) return c;
  // Sides swapped: for seq 7 against 5 this compares 5 with 7 and answers less, so 7 comes first.
  if (const auto c = b.seq <=> a.seq; c != 0) return c;
  return bytes(b.id, a.id);
}

std::strong_ordering deleted_history_order(DeletedHistoryOrderKey a, DeletedHistoryOrderKey b) {
  if (const auto c = bytes(b.deleted_at, a.deleted_at); c != 0) return c;
  return bytes(a.history_id, b.history_id);
}

std::strong_ordering history_count_order(std::string_view a, std::string_view b) { return bytes(a, b); }

std::strong_ordering log_file_order(LogFileOrderKey a, LogFileOrderKey b) {
  if (const auto c = a.last_write <=> b.last_write; c != 0) return c;
  // path's own comparison goes root name, root directory, then each name, each by its bytes.
  return a.path <=> b.path;
}

std::string import_name_key(std::string_view path) {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // A leading dot marks a hidden file, not an extension.
  if (const auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return to_lower(path);
}

std::weak_ordering import_name_order(std::string_view a, std::string_view b) {
  return bytes(import_name_key(a), import_name_key(b));
}

std::strong_ordering snapshot_seq_order(std::uint64_t a, std::uint64_t b) { return a <=> b; }

std::strong_ordering tag_name_id_order(TagNameIdOrderKey a, TagNameIdOrderKey b) {
  if (const auto c = bytes(a.name, b.name); c != 0) return c;
  return bytes(a.id, b.id);
}

std::strong_ordering text_order(std::string_view a, std::string_view b) { return bytes(a, b); }

bool name_less_casefold(std::string_view a, std::string_view b) { return name_order(a, b) < 0; }

bool path_name_less(std::string_view a, std::string_view b) { return import_name_order(a, b) < 0; }

bool scan_entry_index_less(std::size_t i, std::size_t j, std::span<const std::string> relative_paths) {
  // Neither index is checked here; both must be below relative_paths.size().
  return path_name_less(relative_paths[i], relative_paths[j]);
}

}  // namespace tsl
