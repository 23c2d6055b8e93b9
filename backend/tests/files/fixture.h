/*
 * Lets tests work on vault files from two sides: through an application state, as commands do, and
 * directly by path, as something outside the application would. FilesTest sends the data folder
 * into a temporary one before it builds the state, so each test starts on its own files. Items are
 * sealed on the way in and opened again on the way out, so tests compare plain metadata text.
 * Helpers that return a value record a failure and answer with a fallback, so the test goes on
 * after it.
 */
#pragma once
// A data folder of its own per test and an application state on it, with a first plain vault open.
#include <stdlib.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

#include "lib/state/app_state.h"
#include "vault/config/app_config.h"
#include "vault/config/data_dir.h"
#include "vault/files/files.h"
#include "vault/files/paths.h"
#include "vault/vault.h"

namespace tsl::vault::testing {

using tsl::testing::TempDir;
using tsl::testing::file_bytes;

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Ids differ in their first byte alone: id_of(1) is 01 followed by 5a in every other byte. The
// same number therefore names the same item in any vault.
inline ItemId id_of(std::uint8_t first) {
  ItemId id;
  id.bytes.fill(0x5a);
  id.bytes.front() = first;
  return id;
}

inline void put_item(Vault& vault, const ItemId& id, ItemKind kind, std::string_view meta,
                     std::optional<std::string_view> body) {
  // Declared outside the branch because body_view only points into it and is still read by
  // seal_item_row below. A body of nullopt stays absent, while an empty one is passed as a present
  // view of length zero.
  std::vector<std::uint8_t> body_bytes;
  std::optional<ByteView> body_view;
  if (body) {
    body_bytes = bytes_of(*body);
    body_view = ByteView(body_bytes);
  }
  auto meta_bytes = bytes_of(meta);
  auto row = seal_item_row(vault, id, kind, meta_bytes, body_view);
  ASSERT_TRUE(row) << row.error();
  auto put = vault.connection().put_item_row(*row);
  ASSERT_TRUE(put) << put.error();
}

// Every item of the vault at the path: id to its metadata text.
inline std::map<ItemId, std::string> items_at(const std::filesystem::path& path, OptionalText passphrase) {
  std::map<ItemId, std::string> out;
  auto vault = open_vault(path, passphrase);
  // ASSERT needs a function returning void, so failures here are recorded with EXPECT and the map
  // comes back with whatever could be read.
  EXPECT_TRUE(vault) << vault.error();
  if (!vault) return out;
  for (ItemKind kind : {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag, ItemKind::Template}) {
    auto rows = vault->connection().list_item_meta_rows(kind);
    EXPECT_TRUE(rows);
    if (!rows) continue;
    for (const auto& row : *rows) {
      std::optional<ByteView> nonce;
      if (row.meta_nonce) nonce = ByteView(*row.meta_nonce);
      auto meta = open_sealed(vault->sealing_keys(), row.meta, nonce, row.enc, row.id.bytes, SealDomain::ItemMeta);
      EXPECT_TRUE(meta);
      if (meta) out[row.id] = std::string(meta->text());
    }
  }
  return out;
}

// Gives SQLite's "ok" for a sound database, or else the first problem it reports. "cannot open"
// also stays the answer when the statement cannot be prepared or stepped, as with a file that is
// no database. Opening read-only keeps a missing file from being created.
inline std::string integrity_of(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      // The text belongs to the statement, so it is copied before the finalize below frees it.
      answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  // Runs after a failed open too, since SQLite usually hands out a handle even then; closing a
  // null one does nothing.
  sqlite3_close(db);
  return answer;
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask drops the file type and keeps the permission bits: a regular file with 0100600 gives
  // 0600, so compare with octal numbers.
  return st.st_mode & 0777;
}

class FilesTest : public ::testing::Test {
 protected:
  // The variable must be set before app_data_dir is asked, or the tests would work in the user's
  // real data folder. It holds for the whole process, and the next test's constructor sets it
  // anew.
  FilesTest() {
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    auto data = app_data_dir();
    EXPECT_TRUE(data) << data.error();
    data_dir_ = *data;
    state_.emplace(data_dir_ / "tessaline.vault", data_dir_ / "config.json");
  }

  AppState& state() { return *state_; }
  std::filesystem::path at(std::string_view name) const { return dir_ / name; }

  // A vault file made and closed behind the application's back.
  void make_vault(const std::filesystem::path& path, OptionalText passphrase,
                  std::initializer_list<std::uint8_t> notes = {}) {
    // The vault is a local, so it is closed on return, before the application opens the same file.
    // With notes {1, 2} it holds id_of(1) and id_of(2).
    auto vault = open_or_create_vault(path, passphrase, std::nullopt);
    ASSERT_TRUE(vault) << vault.error();
    for (std::uint8_t n : notes) put_item(*vault, id_of(n), ItemKind::Note, "meta", "body");
  }

  // Makes the plain vault at the path the open one.
  void open_current(const std::filesystem::path& path) {
    auto switched = switch_database(state(), path, std::nullopt);
    ASSERT_TRUE(switched) << switched.error();
  }

  DbStatus status() {
    auto answer = init_database(state());
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : DbStatus{};
  }

  // Reads the config file again from disk, so it shows what was saved and not what the state holds
  // in memory. A config without a path gives nullopt.
  std::optional<std::string> configured_path() {
    auto config = load_app_config(state().config_path);
    EXPECT_TRUE(config) << config.error();
    if (!config || !config->db_path) return std::nullopt;
    return path_text(*config->db_path);
  }

  // Runs a write against the open vault the way a note command does.
  Result<void> write_note(std::uint8_t n) {
    // The lock is held until the return, so the vault that seals the row is also the one that
    // stores it.
    auto slot = lock_named(state().vault);
    if (!slot) return slot.failure();
    if (!(*slot)->has_value()) return fail(no_database_message(state()));
    auto row = seal_item_row(***slot, id_of(n), ItemKind::Note, bytes_of("meta"), ByteView(bytes_of("body")));
    if (!row) return row.failure();
    return (**slot)->connection().put_item_row(*row);
  }

  // Declared first so that it exists when the constructor builds paths from it, and is destroyed
  // last, after the state that uses its files.
  TempDir dir_;
  std::filesystem::path data_dir_;
  std::optional<AppState> state_;
};

}  // namespace tsl::vault::testing
