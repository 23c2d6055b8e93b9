/*
 * Resolves the link targets of imported notes to positions in the node list or in the batch's file
 * list. build_link_index enters every key by full path and by last component, once as spelled and
 * once lower-cased. resolve_note_target and resolve_file_target normalise the target and pass it
 * to resolve, which tries paths before names and exact spelling before lower case. Keys and
 * targets must be shaped alike, with "/" between components and note extensions removed, or
 * lookups miss.
 */
#include "import/link_index.h"

#include <algorithm>
#include <array>

#include "import/file_types.h"
#include "base/hex.h"
#include "base/unicode.h"

namespace tsl::import_ {
namespace {

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The part before the last "."; the whole text when there is none.
std::string_view without_extension(std::string_view path) {
  // Callers check is_note_file first, which ensures that this dot lies in the last component;
  // "a.b/c" would be cut to "a".
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

void add_name(TextMap<std::vector<std::size_t>>& names, std::string_view key, std::size_t position) {
  const std::string_view name = last_component(key);
  auto found = names.find(name);
  if (found == names.end()) found = names.emplace(std::string(name), std::vector<std::size_t>()).first;
  std::vector<std::size_t>& positions = found->second;
  // A node can add the same name twice, for its folder and for its note; listing it once keeps it
  // from being ambiguous with itself.
  if (std::ranges::find(positions, position) == positions.end()) positions.push_back(position);
}

// Decides who holds a path that two positions claim. The name table is not affected: it keeps
// both, which makes the name ambiguous.
enum class Claim { FirstKeeps, LaterTakes };

void add_key(PathKeys& keys, std::string key, std::size_t position, Claim claim) {
  // This must run before the key is moved into the path table.
  add_name(keys.names, key, position);
  if (claim == Claim::FirstKeeps) {
    keys.paths.try_emplace(std::move(key), position);
  } else {
    keys.paths.insert_or_assign(std::move(key), position);
  }
}

Resolution by_name(const TextMap<std::vector<std::size_t>>& names, std::string_view name) {
  const auto found = names.find(name);
  if (found == names.end()) return {};
  // Several holders give no pick at all; the 0 is only a filler.
  if (found->second.size() > 1) return Resolution{Resolution::Result::Ambiguous, 0};
  return Resolution{Resolution::Result::Found, found->second.front()};
}

using Fold = std::string (*)(std::string_view);
std::string as_spelled(std::string_view text) { return std::string(text); }
std::string lower_cased(std::string_view text) { return to_lower(text); }

// The key by path from the top, then from the note's folder.
std::optional<std::size_t> by_path(const TextMap<std::size_t>& paths, const std::string& key, std::string_view folder,
                                   Fold fold) {
  if (auto found = paths.find(key); found != paths.end()) return found->second;
  // `key` is already folded but `folder` is not, so the joined path is folded again. From folder
  // "Trips/2024", "../plan" is looked up as "Trips/plan" or, folded, "trips/plan".
  if (auto joined = join_relative_path(folder, key)) {
    if (auto found = paths.find(fold(*joined)); found != paths.end()) return found->second;
  }
  return std::nullopt;
}

// Holds a reference into the index, so it must not outlive it; here it lives for one resolve call.
struct Spellings {
  const PathKeys& keys;
  Fold fold;
};

// As spelled first, so that a name differing from another only in letter case finds its own.
std::array<Spellings, 2> spellings(const PathKeys& exact, const PathKeys& folded) {
  return {Spellings{exact, as_spelled}, Spellings{folded, lower_cased}};
}

// By path in each spelling, then by `name` in each: absent for a note target with folders,
// which has no fallback by name.
Resolution resolve(const std::array<Spellings, 2>& order, std::string_view key, std::string_view folder,
                   std::optional<std::string_view> name) {
  for (const Spellings& spelling : order) {
    if (auto found = by_path(spelling.keys.paths, spelling.fold(key), folder, spelling.fold)) {
      return Resolution{Resolution::Result::Found, *found};
    }
  }
  if (!name) return {};
  for (const Spellings& spelling : order) {
    const Resolution found = by_name(spelling.keys.names, spelling.fold(*name));
    // An ambiguous result ends the search too. With "Note" and "note" in different folders, a link
    // to "Note" finds its own through the exact table, while "NOTE" reaches the folded one and is
    // ambiguous.
    if (found.outcome != Resolution::Result::Unresolved) return found;
  }
  return {};
}

}  // namespace

LinkIndex build_link_index(const ScanBatch& batch, const std::vector<ScanNode>& nodes) {
  LinkIndex index;
  auto add_node_key = [&](std::string_view key, std::size_t position) {
    // When two nodes share a path, the earlier one keeps it. In the lower-cased table this also
    // settles "Note" against "note".
    add_key(index.exact_nodes, std::string(key), position, Claim::FirstKeeps);
    add_key(index.nodes, to_lower(key), position, Claim::FirstKeeps);
  };
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    const ScanNode& node = nodes[position];
    if (node.folder) add_node_key(*node.folder, position);
    if (node.note) {
      const std::string& path = batch.notes[*node.note].path;
      // Only a note extension is cut; a path with another ending keeps it as part of its key.
      add_node_key(is_note_file(path) ? without_extension(path) : std::string_view(path), position);
    }
  }
  for (std::size_t i = 0; i < batch.files.size(); ++i) {
    // For files the later entry takes a repeated path, the reverse of the rule for nodes.
    add_key(index.exact_files, batch.files[i].path, i, Claim::LaterTakes);
    add_key(index.files, to_lower(batch.files[i].path), i, Claim::LaterTakes);
  }
  return index;
}

Resolution resolve_note_target(const LinkIndex& index, std::string_view target, std::string_view folder) {
  std::string normalised = normalise_link_target(target);
  if (normalised.empty()) return {};
  // "Ideas.md" and "Ideas" become the same key, while "Plan 1.5" stays whole because "5" is no
  // note extension.
  const std::string_view key = is_note_file(normalised) ? without_extension(normalised) : std::string_view(normalised);
  const bool has_folders = key.find('/') != std::string_view::npos;
  return resolve(spellings(index.exact_nodes, index.nodes), key, folder,
                 has_folders ? std::nullopt : std::optional(key));
}

Resolution resolve_file_target(const LinkIndex& index, std::string_view target, std::string_view folder) {
  const std::string key = normalise_link_target(target);
  if (key.empty()) return {};
  // Files fall back to the last component even when the target has folders: "img/a.png" not found
  // by path is looked up as "a.png".
  return resolve(spellings(index.exact_files, index.files), key, folder, last_component(key));
}

std::string normalise_link_target(std::string_view text) {
  // Decoding comes first so that an encoded separator is treated like a written one:
  // ".\img%5Ca.png" ends as "img/a.png". A target of only slashes ends up empty, which the callers
  // report as unresolved.
  std::string target = percent_decode(trim_white_space(text));
  std::ranges::replace(target, '\\', '/');
  if (target.starts_with("./")) target.erase(0, 2);
  while (target.ends_with('/')) target.pop_back();
  return target;
}

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so "100%" and a trailing "%2" stay as written. "%20"
    // gives 2 * 16 + 0 = 32, a space.
    const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (text[i] == '%' && high >= 0 && low >= 0) {
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  // If the decoded bytes are not valid UTF-8, the whole text comes back undecoded, including
  // escapes that were fine by themselves.
  if (!is_valid_utf8(decoded)) return std::string(text);
  return decoded;
}

std::optional<std::string> join_relative_path(std::string_view folder, std::string_view target) {
  std::vector<std::string_view> parts;
  auto each_component = [](std::string_view path, auto&& visit) {
    // Without this an empty folder, the top level, would add one empty component that ".." could
    // then remove.
    if (path.empty()) return true;
    for (std::size_t start = 0;;) {
      const std::size_t slash = path.find('/', start);
      if (!visit(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start))) {
        return false;
      }
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  };
  each_component(folder, [&](std::string_view part) {
    parts.push_back(part);
    return true;
  });
  const bool climbed = each_component(target, [&](std::string_view part) {
    if (part.empty() || part == ".") return true;
    if (part == "..") {
      // The target climbs above the top: from folder "a", "../b" gives "b", but "../../b" gives
      // none.
      if (parts.empty()) return false;
      parts.pop_back();
      return true;
    }
    parts.push_back(part);
    return true;
  });
  if (!climbed) return std::nullopt;
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

}  // namespace tsl::import_
