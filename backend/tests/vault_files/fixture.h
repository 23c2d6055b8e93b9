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

#include "support/items.h"
#include "support/temp_dir.h"

#include "config/app_config.h"
#include "config/data_dir.h"
#include "state/app_state.h"
#include "vault/vault.h"
#include "vault_files/files.h"
#include "vault_files/paths.h"

namespace tsl::vault_files::testing {

using tsl::testing::bytes_of;
using tsl::testing::id_of;
using tsl::testing::integrity_of;
using tsl::testing::mode_of;
using tsl::testing::put_item;

using tsl::testing::TempDir;
using tsl::testing::file_bytes;

// Every item of the vault at the path: id to its metadata text.
inline std::map<ItemId, std::string> items_at(const std::filesystem::path& path, OptionalText passphrase) {
  std::map<ItemId, std::string> out;
  auto vault = vault::open_vault(path, passphrase);
  EXPECT_TRUE(vault) << vault.error();
  if (!vault) return out;
  for (ItemKind kind : {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag, ItemKind::Template}) {
    auto rows = vault->connection().list_item_meta_rows(kind);
    EXPECT_TRUE(rows);
    if (!rows) continue;
    for (const auto& row : *rows) {
      std::optional<ByteView> nonce;
      if (row.meta_nonce) nonce = ByteView(*row.meta_nonce);
      auto meta = crypto::open_sealed(vault->sealing_keys(), row.meta, nonce, row.enc, row.id.bytes,
                                      crypto::SealDomain::ItemMeta);
      EXPECT_TRUE(meta);
      if (meta) out[row.id] = std::string(meta->text());
    }
  }
  return out;
}

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    auto data = config::app_data_dir();
    EXPECT_TRUE(data) << data.error();
    data_dir_ = *data;
    state_.emplace(data_dir_ / "tessaline.vault", data_dir_ / "config.json");
  }

  AppState& state() { return *state_; }
  std::filesystem::path at(std::string_view name) const { return dir_ / name; }

  // A vault file made and closed behind the application's back.
  void make_vault(const std::filesystem::path& path, OptionalText passphrase,
                  std::initializer_list<std::uint8_t> notes = {}) {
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

  std::optional<std::string> configured_path() {
    auto config = config::load_app_config(state().config_path);
    EXPECT_TRUE(config) << config.error();
    if (!config || !config->db_path) return std::nullopt;
    return path_text(*config->db_path);
  }

  // Runs a write against the open vault the way a note command does.
  Result<void> write_note(std::uint8_t n) {
    auto slot = lock_named(state().vault);
    if (!slot) return slot.failure();
    if (!(*slot)->has_value()) return fail(no_database_message(state()));
    auto row = vault::seal_item_row(***slot, id_of(n), ItemKind::Note, bytes_of("meta"), ByteView(bytes_of("body")));
    if (!row) return row.failure();
    return (**slot)->connection().put_item_row(*row);
  }

  TempDir dir_;
  std::filesystem::path data_dir_;
  std::optional<AppState> state_;
};

}  // namespace tsl::vault_files::testing
