#pragma once
// An application state on a fresh vault file of its own per test, with notes, snapshots and
// blobs written the way the rest of the application writes them.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/items.h"
#include "support/temp_dir.h"

#include "blobs/blobs.h"
#include "state/app_state.h"
#include "vault/codecs.h"
#include "vault/vault.h"

namespace tsl::blobs::testing {

using tsl::testing::bytes_of;
using tsl::testing::id_of;

// A link target in text form: 32 lower-case hex digits made from one byte.
inline std::string hex_id(std::uint8_t first) { return item_id_hex(id_of(first)); }

inline vault::NoteMeta note_meta(std::vector<std::string> listed) {
  vault::NoteMeta meta;
  meta.title = "note";
  meta.created = meta.updated = "2024-01-01T00:00:00Z";
  meta.blobs = std::move(listed);
  return meta;
}

class BlobsTest : public ::testing::Test {
 protected:
  explicit BlobsTest(std::optional<std::string_view> passphrase = std::nullopt)
      : state_(dir_ / "a.vault", dir_ / "config.json") {
    auto made = vault::create_vault(dir_ / "a.vault", passphrase, std::nullopt);
    EXPECT_TRUE(made) << made.error();
    if (made) **lock_named(state_.vault) = std::move(*made);
  }

  AppState& state() { return state_; }

  // Runs `work` on the vault in the slot, with the slot held as a command holds it.
  template <class Work>
  auto with_vault(Work&& work) {
    auto slot = lock_named(state_.vault);
    return work(***slot);
  }

  void put_note(std::uint8_t n, std::vector<std::string> listed, std::string_view body) {
    put_row(n, ItemKind::Note, vault::encode_note_meta(note_meta(std::move(listed))), body);
  }

  void put_snapshot(std::uint8_t n, std::vector<std::string> listed, std::string_view body) {
    vault::SnapshotMeta meta;
    meta.note = hex_id(n);
    meta.created = "2024-01-01T00:00:00Z";
    meta.blobs = std::move(listed);
    put_row(n, ItemKind::Snapshot, vault::encode_snapshot_meta(meta), body);
  }

  void put_row(std::uint8_t n, ItemKind kind, std::string_view meta, std::optional<std::string_view> body) {
    with_vault([&](vault::Vault& vault) {
      std::vector<std::uint8_t> body_bytes = bytes_of(body.value_or(""));
      std::optional<ByteView> body_view;
      if (body) body_view = ByteView(body_bytes);
      auto row = vault::seal_item_row(vault, id_of(n), kind, bytes_of(meta), body_view);
      ASSERT_TRUE(row) << row.error();
      auto put = vault.connection().put_item_row(*row);
      ASSERT_TRUE(put) << put.error();
    });
  }

  // Stores the bytes as a blob the way import does, without the page's protection.
  std::string store(std::string_view bytes, std::string_view mime = "image/png") {
    auto id = with_vault([&](vault::Vault& vault) { return store_blob(vault, bytes_of(bytes), mime); });
    EXPECT_TRUE(id) << id.error();
    return id ? *id : std::string();
  }

  std::set<std::string> stored_blobs() {
    auto blobs = with_vault([](vault::Vault& vault) { return vault::list_blobs(vault, ItemKind::Blob); });
    EXPECT_TRUE(blobs) << blobs.error();
    std::set<std::string> ids;
    if (blobs)
      for (const auto& [id, meta] : *blobs) ids.insert(item_id_hex(id));
    return ids;
  }

  std::set<std::string> orphans() {
    auto found = with_vault([](vault::Vault& vault) { return find_orphaned_blobs(vault); });
    EXPECT_TRUE(found) << found.error();
    std::set<std::string> ids;
    if (found)
      for (const auto& [id, meta] : *found) ids.insert(item_id_hex(id));
    return ids;
  }

  tsl::testing::TempDir dir_;
  AppState state_;
};

}  // namespace tsl::blobs::testing
