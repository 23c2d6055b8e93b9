// The picked folder as an import source: the walk and the guarded, bounded read. Every path below
// the folder is opened one component at a time without following links, so a walk or a read
// cannot leave the folder whatever the file system looks like by then.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "import/source.h"
#include "base/fd.h"
#include "base/unicode.h"

namespace tsl::import_ {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Non-blocking, so that a named pipe posing as a note cannot hold the read up.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// What opening a path below the folder gives: the descriptor, or the errno of the component that
// failed (ELOOP whenever that component is a symbolic link).
struct Opened {
  UniqueFd fd{-1};
  int error = 0;
};

std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// Opens root, then each component in turn relative to the one before; `last_flags` for the last.
Opened open_beneath(const fs::path& root, const std::vector<std::string_view>& parts, int last_flags) {
  Opened at{UniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), 0};
  if (at.fd.get() < 0) return Opened{UniqueFd(-1), errno};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name(parts[i]);
    UniqueFd next(::openat(at.fd.get(), name.c_str(), i + 1 == parts.size() ? last_flags : kFolderFlags));
    if (next.get() < 0) {
      const int error = errno;
      // A link met where a folder was expected fails as "not a directory"; it is a link all the same.
      struct stat st {};
      const bool link = ::fstatat(at.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      return Opened{UniqueFd(-1), link ? ELOOP : error};
    }
    at.fd = std::move(next);
  }
  return at;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

struct EntryStat {
  mode_t mode = 0;
  std::uint64_t size = 0;
  FileTime modified;
  std::optional<FileTime> created;
};

// The entry's own metadata, links not followed; none when it cannot be read.
std::optional<EntryStat> stat_entry(int folder, const char* name) {
  struct statx st {};
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  if (::statx(folder, name, flags, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) == 0) {
    EntryStat entry{st.stx_mode, st.stx_size, FileTime{st.stx_mtime.tv_sec}, std::nullopt};
    if (st.stx_mask & STATX_BTIME) entry.created = FileTime{st.stx_btime.tv_sec};
    return entry;
  }
  if (errno != ENOSYS) return std::nullopt;
  // A kernel without statx keeps no creation time for us.
  struct stat plain {};
  if (::fstatat(folder, name, &plain, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return EntryStat{plain.st_mode, static_cast<std::uint64_t>(plain.st_size), FileTime{plain.st_mtim.tv_sec},
                   std::nullopt};
}

struct PendingFolder {
  std::string raw;   // the relative path in the file system's own bytes
  std::string text;  // the same path as the walk lists it
};

std::string joined(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string path(prefix);
  path += '/';
  path += name;
  return path;
}

// Lists one folder's entries, pushing its subfolders onto `pending`.
Result<void> list_folder(const fs::path& root, const PendingFolder& folder, std::vector<PendingFolder>& pending,
                         std::vector<WalkEntry>& entries) {
  const fs::path full = folder.raw.empty() ? root : root / folder.raw;
  Opened opened = folder.raw.empty() ? open_beneath(root, {}, kFolderFlags)
                                     : open_beneath(root, split_components(folder.raw), kFolderFlags);
  if (opened.fd.get() < 0) return fail("Cannot read {}: {}", lossy_utf8(full.native()), errno_text(opened.error));
  const int fd = ::dup(opened.fd.get());
  if (fd < 0) return fail("Cannot read {}: {}", lossy_utf8(full.native()), errno_text(errno));
  DirPtr dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return fail("Cannot read {}: {}", lossy_utf8(full.native()), errno_text(error));
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return fail(errno_text(errno));
      return {};
    }
    const std::string_view raw_name(entry->d_name);
    // Dot names (".", "..", ".obsidian", ".git" …) are skipped with everything beneath them.
    if (raw_name.starts_with('.')) continue;
    const auto stat = stat_entry(::dirfd(dir.get()), entry->d_name);
    if (!stat || S_ISLNK(stat->mode)) continue;
    const std::string text = joined(folder.text, lossy_utf8(raw_name));
    if (S_ISDIR(stat->mode)) {
      entries.push_back(WalkEntry{text, 0, stat->modified, stat->created, true});
      pending.push_back(PendingFolder{joined(folder.raw, raw_name), text});
    } else {
      entries.push_back(WalkEntry{text, stat->size, stat->modified, stat->created, false});
    }
  }
}

// Reads until end of file or until `limit` + 1 bytes are in, growing the buffer as the file does.
Result<SecureBytes> read_bounded(int fd, std::uint64_t expected, std::uint64_t limit, const std::string& shown) {
  const std::uint64_t most = limit + 1;
  SecureBytes buffer(static_cast<std::size_t>(std::min(expected, limit) + 1));
  std::size_t filled = 0;
  for (;;) {
    if (filled == buffer.size()) {
      if (buffer.size() >= most) break;
      SecureBytes bigger(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() * 2, most)));
      std::memcpy(bigger.data(), buffer.data(), filled);
      buffer = std::move(bigger);
    }
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("Cannot read {}: {}", shown, errno_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.truncate(filled);
  return buffer;
}

}  // namespace

std::string refusal_text(std::string_view path) {
  return fmt::format("Refusing to read outside the chosen folder: {}", path);
}

std::string FolderSource::source_name() const {
  std::string_view whole(root_.native());
  std::string_view trimmed = whole;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  const std::string name = lossy_utf8(last);
  if (name.empty() || name == "." || name == "..") return lossy_utf8(whole);
  return name;
}

std::string FolderSource::source_display() const { return lossy_utf8(root_.native()); }

Result<std::vector<WalkEntry>> FolderSource::walk() const {
  std::vector<WalkEntry> entries;
  std::vector<PendingFolder> pending{PendingFolder{}};
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    if (auto listed = list_folder(root_, folder, pending, entries); !listed) return listed.failure();
  }
  return entries;
}

Result<SecureBytes> FolderSource::read_file(std::string_view path, std::uint64_t limit) const {
  const std::vector<std::string_view> parts = split_components(path);
  if (std::ranges::any_of(parts, [](std::string_view part) { return part.empty() || part == ".."; })) {
    return fail(refusal_text(path));
  }
  const std::string shown = lossy_utf8((root_ / std::string(path)).native());
  Opened opened = open_beneath(root_, parts, kFileFlags);
  if (opened.fd.get() < 0) {
    if (opened.error == ELOOP) return fail(refusal_text(path));
    return fail("Cannot read {}: {}", shown, errno_text(opened.error));
  }
  struct stat st {};
  if (::fstat(opened.fd.get(), &st) != 0) return fail("Cannot read {}: {}", shown, errno_text(errno));
  if (S_ISDIR(st.st_mode)) return fail("Cannot read {}: {}", shown, errno_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("Cannot read {}: not a regular file", shown);
  return read_bounded(opened.fd.get(), static_cast<std::uint64_t>(st.st_size), limit, shown);
}

bool FolderSource::looks_like_obsidian() const {
  std::error_code error;
  return fs::is_directory(root_ / ".obsidian", error);
}

}  // namespace tsl::import_
