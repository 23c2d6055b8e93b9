#pragma once
// What the import and export tests share: the fixture script that writes the test folders, an
// import source held in memory for the pure steps, a scan of such a source, and a notes vault
// that images can be stored in.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "notes/fixture.h"

#include "blobs/blobs.h"
#include "import/scan.h"
#include "import/source.h"

extern char** environ;

namespace tsl::import_::testing {

// Writes `kind` of fixtures.py (obsidian, joplin, awkward, images) at `folder`.
inline void make_fixture(const std::filesystem::path& folder, std::string_view kind,
                         const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"/usr/bin/python3", TSL_IMPORT_FIXTURES, std::string(kind), folder.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fixtures.py " << kind << " failed";
}

// What cmark-gfm, an independent CommonMark reader, makes of the body of an exported file (the
// text after its front matter), written to `scratch` for it; its exit status is checked.
inline std::string cmark_html_of_body(std::string_view file_text, const std::filesystem::path& scratch) {
  const std::size_t body = file_text.find("\n---\n\n");
  EXPECT_NE(body, std::string_view::npos);
  { std::ofstream(scratch, std::ios::binary) << file_text.substr(body == std::string_view::npos ? 0 : body + 6); }
  const std::string command =
      "cmark-gfm --unsafe -e table -e tasklist -e strikethrough '" + scratch.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) out.append(chunk, got);
  EXPECT_EQ(::pclose(pipe.release()), 0) << scratch << ": " << out;
  std::filesystem::remove(scratch);
  return out;
}

// Files by path, their folders implied, listed in the order given: what a folder would hold.
class MemorySource final : public ImportSource {
 public:
  struct File {
    File(std::string path, std::string bytes, std::optional<std::uint64_t> size = std::nullopt)
        : path(std::move(path)), bytes(std::move(bytes)), size(size) {}

    std::string path;
    std::string bytes;
    std::optional<std::uint64_t> size;  // what the listing says, when it is not the bytes' size
  };

  explicit MemorySource(std::vector<File> files, bool obsidian = false)
      : files_(std::move(files)), obsidian_(obsidian) {}

  // A source that lists files only, leaving their folders to the scan.
  void omit_folders() { list_folders_ = false; }

  std::string source_name() const override { return "Notes"; }
  std::string source_display() const override { return "/home/user/Notes"; }
  Result<std::vector<WalkEntry>> walk() const override {
    std::vector<WalkEntry> entries;
    std::set<std::string> folders;
    for (const File& file : files_) {
      for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
           slash = file.path.find('/', slash + 1)) {
        std::string folder = file.path.substr(0, slash);
        if (list_folders_ && folders.insert(folder).second) entries.push_back(WalkEntry{folder, 0, FileTime{0}, FileTime{0}, true});
      }
      entries.push_back(WalkEntry{file.path, file.size.value_or(file.bytes.size()), FileTime{1704067200},
                                  FileTime{1704067200}, false});
    }
    return entries;
  }
  Result<SecureBytes> read_file(std::string_view path, std::uint64_t limit) const override {
    for (const File& file : files_) {
      if (file.path != path) continue;
      const std::size_t size = std::min<std::size_t>(file.bytes.size(), limit + 1);
      SecureBytes bytes(size);
      if (size > 0) std::memcpy(bytes.data(), file.bytes.data(), size);
      return bytes;
    }
    return fail("Cannot read /home/user/Notes/{}: No such file or directory", path);
  }
  bool looks_like_obsidian() const override { return obsidian_; }

 private:
  std::vector<File> files_;
  bool obsidian_;
  bool list_folders_ = true;
};

inline ScanBatch scan_of(std::vector<MemorySource::File> files) {
  auto batch = scan_source(MemorySource(std::move(files)));
  EXPECT_TRUE(batch) << batch.error();
  return batch ? std::move(*batch) : ScanBatch{};
}

class ImagesTest : public notes::testing::NotesTest {
 protected:
  // The new blob's id.
  std::string store(std::string_view bytes, std::string_view mime) {
    std::string id;
    with_vault([&](vault::Vault& vault) {
      auto stored = blobs::store_blob(vault, notes::testing::bytes_of(bytes), mime);
      ASSERT_TRUE(stored) << stored.error();
      id = *stored;
    });
    return id;
  }
};

}  // namespace tsl::import_::testing
