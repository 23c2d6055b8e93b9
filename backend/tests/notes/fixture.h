#pragma once
// An application state with a real vault file installed in its slot, and the few ways the tests
// put notes and snapshots into it behind the command bodies' backs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/items.h"
#include "support/temp_dir.h"

#include "json/record.h"
#include "state/app_state.h"
#include "vault/codecs.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::notes::testing {

using tsl::testing::bytes_of;
using tsl::testing::id_of;

using vault::NoteMeta;
using vault::SnapshotKind;
using vault::SnapshotMeta;

inline std::string hex(std::uint8_t first, std::uint8_t fill = 0x11) { return item_id_hex(id_of(first, fill)); }

inline NoteMeta note_meta(std::string title, std::optional<std::string> parent = std::nullopt, std::int64_t sort = 0) {
  NoteMeta meta;
  meta.title = std::move(title);
  meta.parent = std::move(parent);
  meta.sort = sort;
  meta.created = "2024-05-01T10:00:00Z";
  meta.updated = "2024-05-01T10:00:00Z";
  meta.auto_checkpoint = true;
  return meta;
}

inline SnapshotMeta snapshot_meta(std::string note, std::string created, std::uint64_t seq, SnapshotKind kind,
                                  std::string title = "Title") {
  SnapshotMeta meta;
  meta.note = std::move(note);
  meta.created = std::move(created);
  meta.seq = seq;
  meta.kind = kind;
  meta.note_title = std::move(title);
  return meta;
}

class NotesTest : public ::testing::Test {
 protected:
  NotesTest() : state_(dir_ / "default.vault", dir_ / "config.json") {}

  // A vault at a fresh path in the slot; sealed when a passphrase is given.
  void install(std::optional<std::string_view> passphrase = std::nullopt) {
    auto made = vault::create_vault(dir_ / "notes.vault", passphrase, std::nullopt);
    ASSERT_TRUE(made) << made.error();
    *lock_named(state_.vault).value() = std::move(*made);
  }

  // Runs `use` on the vault in the slot, holding the lock as a command would.
  template <class Use>
  void with_vault(Use use) {
    auto slot = lock_named(state_.vault);
    ASSERT_TRUE(slot && (*slot)->has_value());
    use(***slot);
  }

  void put_note(const ItemId& id, const NoteMeta& meta, std::string_view text = "") {
    with_vault([&](vault::Vault& vault) {
      auto put = vault::put_note_item(vault, id, meta, text);
      ASSERT_TRUE(put) << put.error();
    });
  }

  // Any row: a body that is not text, or a snapshot whose clock the test chooses.
  void put_raw(const ItemId& id, ItemKind kind, std::string_view meta, std::optional<std::string_view> body) {
    with_vault([&](vault::Vault& vault) { tsl::testing::put_item(vault, id, kind, meta, body); });
  }

  void put_snapshot(const ItemId& id, const SnapshotMeta& meta, std::string_view text = "") {
    put_raw(id, ItemKind::Snapshot, vault::encode_snapshot_meta(meta), text);
  }

  NoteMeta stored_meta(const ItemId& id) {
    NoteMeta meta;
    with_vault([&](vault::Vault& vault) {
      auto loaded = vault::load_note_meta(vault, id);
      ASSERT_TRUE(loaded && *loaded);
      meta = **loaded;
    });
    return meta;
  }

  AppState& state() { return state_; }

  tsl::testing::TempDir dir_;
  AppState state_;
};

inline constexpr std::string_view kNoVault = "No database is open — pick or create one from the database menu";

}  // namespace tsl::notes::testing
