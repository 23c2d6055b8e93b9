#pragma once
// Vault files in a temporary folder, and what the backups folder beside them holds.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/items.h"
#include "support/temp_dir.h"

#include "base/log.h"
#include "vault/vault.h"

namespace tsl::backup::testing {

using tsl::testing::integrity_of;
using tsl::testing::mode_of;

using tsl::testing::TempDir;

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// A plain vault with `notes` notes.
inline void make_vault(const std::filesystem::path& path, int notes) {
  auto vault = vault::create_vault(path, std::nullopt, std::nullopt);
  ASSERT_TRUE(vault) << vault.error();
  const std::string_view meta_text = R"({"v":1})", body_text = "a note";
  const std::vector<std::uint8_t> meta(meta_text.begin(), meta_text.end());
  const std::vector<std::uint8_t> body(body_text.begin(), body_text.end());
  for (int i = 0; i < notes; ++i) {
    auto id = new_item_id();
    ASSERT_TRUE(id);
    auto row = vault::seal_item_row(*vault, *id, ItemKind::Note, meta, ByteView(body));
    ASSERT_TRUE(row) << row.error();
    ASSERT_TRUE(vault->connection().put_item_row(*row));
  }
}

// Log records as "LEVEL|target|message"; a test can wait for the record a backup thread writes.
class CapturedLog {
 public:
  CapturedLog()
      : previous_(log::set_sink([this](const log::Record& r) {
          std::lock_guard held(mutex_);
          lines_.push_back(fmt::format("{}|{}|{}", static_cast<int>(r.level), r.target, r.message));
          changed_.notify_all();
        })) {}
  ~CapturedLog() { log::set_sink(std::move(previous_)); }

  std::vector<std::string> lines() {
    std::lock_guard held(mutex_);
    return lines_;
  }
  // The lines once there are `count` of them; a generous limit keeps a broken run from hanging.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock held(mutex_);
    changed_.wait_for(held, std::chrono::minutes(2), [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  log::Sink previous_;
};

}  // namespace tsl::backup::testing
