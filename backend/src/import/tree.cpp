/*
 * Builds the node list in two stages. The batch is first indexed by folder path: which folders
 * have a note somewhere beneath them, what lies directly in each, and which note speaks for its
 * folder. A recursive walk from the empty path, which stands for the source itself, then turns the
 * tables into nodes and links them by list position. The tables hold references and views into the
 * batch and options, which must stay unchanged during the walk, while the nodes own their strings.
 */
#include "import/tree.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "import/dates.h"
#include "base/orders.h"
#include "base/unicode.h"
#include "base/clock.h"

namespace tsl::import_ {
namespace {

// A path without "/" gives the empty path, which is the key of the top level in the tables and
// ends the climb through a note's ancestors.
std::string_view parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The last component up to its last "."; the whole component when that "." is its first character.
std::string_view stem_of(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// "01 Intro" gives "Intro"; digits alone, or digits and separators before nothing but white
// space, stay as they are.
std::string_view strip_numeric_prefix(std::string_view title) {
  std::size_t pos = 0;
  while (pos < title.size() && title[pos] >= '0' && title[pos] <= '9') ++pos;
  if (pos == 0) return title;
  const std::size_t digits = pos;
  while (pos < title.size() && std::string_view(" -._").find(title[pos]) != std::string_view::npos) ++pos;
  // One number is removed at most: "01 - Intro" gives "Intro", "1.2 Setup" gives "2 Setup", and
  // "3D" stays, having no separator after its digits.
  if (pos == digits || is_blank(title.substr(pos))) return title;
  return title.substr(pos);
}

// Indices sorted by the import name key of their paths, stable.
template <class PathOf>
std::vector<std::size_t> sorted_by_name(std::vector<std::size_t> indices, PathOf path_of) {
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(indices.size());
  // Each key is made once here, not again at every comparison of the sort.
  for (std::size_t index : indices) keyed.emplace_back(import_name_key(path_of(index)), index);
  // Stability matters for equal keys: they keep the batch's order, so the same batch puts its
  // nodes in the same positions each time.
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::size_t>::first);
  for (std::size_t i = 0; i < keyed.size(); ++i) indices[i] = keyed[i].second;
  return indices;
}

struct Tables {
  const ScanBatch& batch;
  const ImportOptions& options;
  std::unordered_map<std::string_view, std::vector<std::size_t>> child_folders;  // folder indices
  std::unordered_map<std::string_view, std::vector<std::size_t>> notes_in;       // note indices
  std::unordered_map<std::string_view, std::size_t> folder_note;                 // note index
  // The values of `folder_note` once more, for a quick test whether a note is already used up by
  // its folder.
  std::unordered_set<std::size_t> folder_notes;
};

// The first path with an id in the batch wins, so callers list their paths by preference; a new id
// is made only if none has one.
std::string id_for(const ScanBatch& batch, std::initializer_list<std::string_view> paths) {
  for (std::string_view path : paths) {
    if (auto found = batch.ids.find(path); found != batch.ids.end()) return found->second;
  }
  return new_import_id();
}

std::optional<std::size_t> find_folder_note(const Tables& tables, std::string_view folder) {
  const auto notes = tables.notes_in.find(folder);
  if (notes == tables.notes_in.end()) return std::nullopt;
  const std::array<std::string, 4> candidates = {to_lower(last_component(folder)), "index", "_index", "readme"};
  std::vector<std::string> keys;
  keys.reserve(notes->second.size());
  for (std::size_t note : notes->second) keys.push_back(import_name_key(tables.batch.notes[note].path));
  // Candidates form the outer loop, so the name decides and not the position: a note named like
  // its folder beats "index", then come "_index" and "readme". Among equal keys the first in the
  // batch is taken.
  for (const std::string& candidate : candidates) {
    if (auto found = std::ranges::find(keys, candidate); found != keys.end()) {
      // `keys` runs parallel to the folder's note list, so the position found in one is valid in
      // the other.
      return notes->second[static_cast<std::size_t>(found - keys.begin())];
    }
  }
  return std::nullopt;
}

// Leaves `key` and `children` at their defaults; append sets the key, and children exist only
// below folders.
ScanNode note_node(const Tables& tables, std::size_t index, std::optional<std::uint32_t> parent) {
  const ScannedNote& note = tables.batch.notes[index];
  NoteDates dates = front_matter_dates(note);
  ScanNode node;
  node.note = index;
  node.title = front_matter_title(tables.options, stem_of(note.path), &note);
  node.source = note.path;
  node.id = id_for(tables.batch, {note.path});
  node.created = std::move(dates.created);
  node.updated = std::move(dates.updated);
  node.parent = parent;
  return node;
}

ScanNode folder_node(const Tables& tables, std::string_view folder, std::optional<std::uint32_t> parent) {
  ScanNode node;
  const auto folder_note = tables.folder_note.find(folder);
  const ScannedNote* note = nullptr;
  if (folder_note != tables.folder_note.end()) {
    note = &tables.batch.notes[folder_note->second];
    NoteDates dates = front_matter_dates(*note);
    node.note = folder_note->second;
    node.source = note->path;
    // The note's own id is preferred, and the folder's is used only when the note has none.
    node.id = id_for(tables.batch, {note->path, folder});
    node.created = std::move(dates.created);
    node.updated = std::move(dates.updated);
  } else {
    node.source = std::string(folder) + "/";
    node.id = id_for(tables.batch, {folder});
    // There is no note to take dates from, so the current time is used, read once so that both
    // dates are equal.
    node.created = now_utc();
    node.updated = node.created;
  }
  // A folder note can supply a front-matter title, but the fallback is the folder's name and not
  // the note's file name: "Guide/index.md" without a title gives "Guide". A null `note` goes
  // straight to that name.
  node.title = front_matter_title(tables.options, last_component(folder), note);
  node.folder = std::string(folder);
  node.parent = parent;
  return node;
}

void append(std::vector<ScanNode>& nodes, ScanNode node, std::optional<std::uint32_t> parent) {
  node.key = static_cast<std::uint32_t>(nodes.size());
  // The parent must already be in the list. It is reached by index because push_back may move the
  // nodes, which would leave a kept pointer or reference dangling.
  if (parent) nodes[*parent].children.push_back(node.key);
  nodes.push_back(std::move(node));
}

void walk_folder(std::string_view folder, std::optional<std::uint32_t> parent, const Tables& tables,
                 std::vector<ScanNode>& nodes) {
  const ScanBatch& batch = tables.batch;
  if (auto children = tables.child_folders.find(folder); children != tables.child_folders.end()) {
    for (std::size_t index :
         sorted_by_name(children->second, [&](std::size_t i) -> std::string_view { return batch.folders[i]; })) {
      const std::string_view child = batch.folders[index];
      append(nodes, folder_node(tables, child, parent), parent);
      // The last node is the folder just appended, and it becomes the parent of the level below.
      // Descending before the next sibling is added is what gives the pre-order.
      walk_folder(child, static_cast<std::uint32_t>(nodes.size() - 1), tables, nodes);
    }
  }
  if (auto notes = tables.notes_in.find(folder); notes != tables.notes_in.end()) {
    std::vector<std::size_t> own;
    for (std::size_t note : notes->second) {
      // A folder note's content already sits in its folder's node, so listing it here would import
      // it twice.
      if (!tables.folder_notes.contains(note)) own.push_back(note);
    }
    for (std::size_t index :
         sorted_by_name(std::move(own), [&](std::size_t i) -> std::string_view { return batch.notes[i].path; })) {
      append(nodes, note_node(tables, index, parent), parent);
    }
  }
}

}  // namespace

std::string front_matter_title(const ImportOptions& options, std::string_view name, const ScannedNote* note) {
  std::string_view candidate = name;
  if (options.frontmatter_title && note != nullptr && note->front_matter) {
    const std::vector<std::string>* title = front_matter_lookup(*note->front_matter, "title");
    // Only the first value counts, and an empty one falls back to `name`.
    if (title != nullptr && !title->empty() && !title->front().empty()) candidate = title->front();
  }
  if (options.strip_numeric_prefixes) candidate = strip_numeric_prefix(candidate);
  candidate = trim_white_space(candidate);
  // If trimming leaves nothing, as with a title of spaces, the name is returned untouched.
  return std::string(candidate.empty() ? name : candidate);
}

std::vector<ScanNode> walk_source_tree(const ScanBatch& batch, const ImportOptions& options) {
  Tables tables{batch, options, {}, {}, {}, {}};
  std::unordered_set<std::string_view> with_notes;
  for (const ScannedNote& note : batch.notes) {
    for (std::string_view folder = parent_of(note.path); !folder.empty(); folder = parent_of(folder)) {
      // A folder already in the set has had its ancestors added by an earlier climb, so the rest
      // of the way up can be skipped.
      if (!with_notes.insert(folder).second) break;
    }
  }
  for (std::size_t i = 0; i < batch.folders.size(); ++i) {
    // Needs the finished set from the loop above. A folder with no note at any depth is left out
    // here and so never becomes a node.
    if (with_notes.contains(batch.folders[i])) tables.child_folders[parent_of(batch.folders[i])].push_back(i);
  }
  for (std::size_t i = 0; i < batch.notes.size(); ++i) tables.notes_in[parent_of(batch.notes[i].path)].push_back(i);
  for (const std::string& folder : batch.folders) {
    // Relies on `notes_in` being complete, and has to finish before the walk, which asks for
    // folder notes on every level.
    if (auto note = find_folder_note(tables, folder)) {
      tables.folder_note.emplace(folder, *note);
      tables.folder_notes.insert(*note);
    }
  }
  std::vector<ScanNode> nodes;
  // The source itself gets no node; what lies directly in it has no parent.
  walk_folder("", std::nullopt, tables, nodes);
  return nodes;
}

}  // namespace tsl::import_
