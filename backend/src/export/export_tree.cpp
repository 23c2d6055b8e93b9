#include "export/export_tree.h"

#include <algorithm>
#include <string_view>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "export/export_body.h"
#include "export/export_front_matter.h"
#include "export/export_links.h"
#include "export/export_names.h"
#include "base/bytes.h"
#include "base/fd.h"
#include "base/orders.h"

namespace tsl::export_ {
namespace {

namespace fs = std::filesystem;

// One folder being written: the notes it holds and the names they get.
struct Level {
  fs::path folder;
  std::string relative;  // from the export's folder, "/"-joined; "" at the top
  std::size_t depth;
  const std::vector<std::size_t>& members;
  std::vector<std::string> names;  // by member
  std::size_t next = 0;
};

std::string joined(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
}

// The names of one folder's notes. They are given in the order in which an import lists the
// files it reads back (folders first, then by name without extension, letter case ignored), so
// that of two names equal but for case the one without a number comes back first and keeps it.
// `reserved` is taken before any note: the note file that a note's own folder holds, or the
// attachments folder at the top.
std::vector<std::string> name_level(const std::vector<std::size_t>& members, const std::vector<ExportNote>& notes,
                                    const std::vector<std::vector<std::size_t>>& children,
                                    std::optional<std::string_view> reserved) {
  struct Claim {
    std::size_t member;
    bool folder;
    std::string name;
    std::string key;
  };
  std::vector<Claim> claims;
  claims.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const bool folder = !children[members[i]].empty();
    std::string name = export_file_name(notes[members[i]].title);
    std::string key = import_name_key(folder ? name : name + ".md");
    claims.push_back(Claim{i, folder, std::move(name), std::move(key)});
  }
  std::ranges::stable_sort(claims, [](const Claim& a, const Claim& b) {
    if (a.folder != b.folder) return a.folder;
    return a.key < b.key;
  });
  ExportNameSet taken;
  if (reserved) taken.claim(*reserved);
  std::vector<std::string> names(members.size());
  for (const Claim& claim : claims) names[claim.member] = taken.claim(claim.name);
  return names;
}

Result<void> write_note_file(const fs::path& path, const ExportNote& note, const ExportBodyContext& context) {
  const ExportBody body = export_convert_body(note.content, context);
  const std::string content = export_file_content(
      {.title = note.title, .tags = body.tags, .created = note.created, .updated = note.updated, .body = body.text});
  if (std::error_code written = write_document_file(path, bytes_of(content))) return fail(written.message());
  return {};
}

struct PlannedFile {
  std::size_t note;
  fs::path path;
  std::string relative;    // from the export's folder, "/"-joined
  std::size_t folders_up;  // between the file and the export's folder
};

// Converting and writing ten thousand small files is most of an export's time, and each file
// stands alone, so a few threads share them. On a failure no new file is started, and the
// error of the earliest file in tree order is the answer.
Result<std::uint64_t> write_planned_files(const std::vector<PlannedFile>& files, const ExportTree& tree,
                                          const ExportLinkTargets& links) {
  constexpr std::size_t kMaxWriters = 4;
  constexpr std::size_t kFilesPerWriter = 64;
  const std::size_t wanted = std::min<std::size_t>(std::thread::hardware_concurrency(), files.size() / kFilesPerWriter);
  const std::size_t writers = std::clamp<std::size_t>(wanted, 1, kMaxWriters);
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> written{0};
  std::atomic<bool> failed{false};
  std::mutex first_failure_mutex;
  std::optional<std::pair<std::size_t, std::string>> first_failure;
  auto write_some = [&] {
    for (std::size_t i; !failed.load() && (i = next.fetch_add(1)) < files.size();) {
      const PlannedFile& file = files[i];
      auto wrote = write_note_file(file.path, tree.notes[file.note], {links, tree.attachments, file.folders_up});
      if (wrote) {
        ++written;
        continue;
      }
      failed = true;
      std::lock_guard lock(first_failure_mutex);
      if (!first_failure || i < first_failure->first) first_failure.emplace(i, wrote.error());
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t h = 1; h < writers; ++h) helpers.emplace_back(write_some);
    } catch (const std::system_error&) {
      // Without more threads the files are written by fewer of them, in the same way.
    }
    write_some();
  }
  if (first_failure) return fail(std::move(first_failure->second));
  return written.load();
}

}  // namespace

std::vector<std::optional<std::size_t>> export_parents(const std::vector<ExportNote>& notes) {
  std::unordered_map<std::string_view, std::size_t> position;
  for (std::size_t i = 0; i < notes.size(); ++i) position.emplace(notes[i].id, i);
  std::vector<std::optional<std::size_t>> parents(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!notes[i].parent) continue;
    if (auto found = position.find(*notes[i].parent); found != position.end()) parents[i] = found->second;
  }

  // Walks up from each note until the top level, a note known to reach it, or a note met on this
  // same walk: a loop, which is cut at its first member in list order.
  enum class Reach { Unknown, OnWalk, Top };
  std::vector<Reach> reach(notes.size(), Reach::Unknown);
  std::vector<std::size_t> walk;
  for (std::size_t start = 0; start < notes.size(); ++start) {
    walk.clear();
    std::optional<std::size_t> at = start;
    while (at && reach[*at] == Reach::Unknown) {
      reach[*at] = Reach::OnWalk;
      walk.push_back(*at);
      at = parents[*at];
    }
    if (at && reach[*at] == Reach::OnWalk) {
      const auto loop = std::ranges::find(walk, *at);
      parents[*std::min_element(loop, walk.end())].reset();
    }
    for (std::size_t member : walk) reach[member] = Reach::Top;
  }
  return parents;
}

Result<std::uint64_t> write_export_tree(const fs::path& root, const ExportTree& tree) {
  const auto parents = export_parents(tree.notes);
  std::vector<std::size_t> top;
  std::vector<std::vector<std::size_t>> children(tree.notes.size());
  for (std::size_t i = 0; i < tree.notes.size(); ++i) (parents[i] ? children[*parents[i]] : top).push_back(i);

  // Names and folders first, depth first, each note before its children, as a stack of the
  // folders open on the way down; then the links, which need every file's name; then the files,
  // which no longer depend on one another.
  std::vector<PlannedFile> files;
  files.reserve(tree.notes.size());
  std::vector<Level> levels;
  const std::optional<std::string_view> top_reserved =
      tree.attachments.empty() ? std::nullopt : std::optional<std::string_view>(kAttachmentsFolder);
  levels.push_back(Level{root, "", 0, top, name_level(top, tree.notes, children, top_reserved)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.members.size()) {
      levels.pop_back();
      continue;
    }
    const std::size_t index = level.members[level.next];
    const std::string name = level.names[level.next++];
    const bool has_children = !children[index].empty();
    const fs::path folder = has_children ? level.folder / name : level.folder;
    const std::string relative = has_children ? joined(level.relative, name) : level.relative;
    const std::size_t depth = level.depth;  // `level` is gone once a level is pushed
    if (has_children) {
      std::error_code made;
      fs::create_directories(folder, made);
      if (made) return fail(made.message());
      levels.push_back(Level{folder, relative, depth + 1, children[index],
                             name_level(children[index], tree.notes, children, name)});
    }
    files.push_back(PlannedFile{index, folder / (name + ".md"), joined(relative, name + ".md"),
                                depth + (has_children ? 1 : 0)});
  }
  std::vector<ExportedFile> exported;
  exported.reserve(files.size());
  for (const PlannedFile& file : files) {
    exported.push_back(ExportedFile{tree.notes[file.note].id, tree.notes[file.note].title, file.relative});
  }
  return write_planned_files(files, tree, export_link_targets(exported));
}

}  // namespace tsl::export_
