/*
 * Moves item metadata, bodies, view states and the device entry between clear bytes and database
 * rows. Sealing is given an id and a domain that names the use of the bytes, and opening has to be
 * given the same pair, so seal_item_row and load_item_body must change together. copy_items_into
 * runs both directions, opening with the source's keys and sealing with the target's. An absent
 * body is a success that holds none, not a failure.
 */
#include <array>

#include "base/secure.h"
#include "base/unicode.h"
#include "db/changes.h"
#include "vault/vault.h"

namespace tsl::vault {

namespace {

// The kinds in the order whole-vault walks visit them.
constexpr std::array kAllKinds = {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag,
                                  ItemKind::Template};

std::optional<db::Bytes> nonce_column(const crypto::StoredPayload& payload) {
  if (!payload.nonce) return std::nullopt;
  return db::Bytes(payload.nonce->begin(), payload.nonce->end());
}

// The view points into the caller's bytes, which must outlive it.
std::optional<ByteView> nonce_view(const std::optional<db::Bytes>& nonce) {
  if (!nonce) return std::nullopt;
  return ByteView(*nonce);
}

}  // namespace

Result<db::ItemRow> seal_item_row(const Vault& vault, const ItemId& id, ItemKind kind, ByteView meta,
                                  std::optional<ByteView> body) {
  crypto::SealingKeys keys = vault.sealing_keys();
  auto sealed_meta = crypto::seal_if_keyed(keys, meta, id.bytes, crypto::SealDomain::ItemMeta);
  if (!sealed_meta) return sealed_meta.failure();
  // The row has a single enc, taken from the metadata, and the body is later opened by it too;
  // that works because both parts are sealed with the same keys.
  db::ItemRow row{id, kind, sealed_meta->enc, nonce_column(*sealed_meta), std::move(sealed_meta->payload),
                  std::nullopt};
  // A body of zero bytes is still a body; only nullopt leaves the row without one.
  if (body) {
    auto sealed_body = crypto::seal_if_keyed(keys, *body, id.bytes, crypto::SealDomain::ItemBody);
    if (!sealed_body) return sealed_body.failure();
    row.body = db::ItemBody{nonce_column(*sealed_body), std::move(sealed_body->payload)};
  }
  return row;
}

Result<std::optional<SecureBytes>> load_item_body(Vault& vault, const ItemId& id) {
  auto row = vault.connection().get_item_body_row(id);
  if (!row) return row.failure();
  if (!*row) return std::optional<SecureBytes>{};
  const db::ItemBodyRow& stored = **row;
  auto opened = crypto::open_sealed(vault.sealing_keys(), stored.body, nonce_view(stored.body_nonce), stored.enc,
                                    id.bytes, crypto::SealDomain::ItemBody);
  if (!opened) return opened.failure();
  return std::optional<SecureBytes>{std::move(*opened)};
}

Result<std::optional<std::string>> load_note_body(Vault& vault, const ItemId& id) {
  auto body = load_item_body(vault, id);
  if (!body) return body.failure();
  if (!*body) return std::optional<std::string>{};
  std::string_view text = (*body)->text();
  if (!is_valid_utf8(text)) return fail("note body is not valid UTF-8");
  // The text is a view into `body`, which ends with this function, hence the copy.
  return std::optional<std::string>{std::string(text)};
}

Result<std::optional<crypto::SealedPayload>> seal_device_entry(const Vault& vault, ByteView bytes) {
  crypto::SealingKeys keys = vault.sealing_keys();
  // Tests for the key itself instead of using seal_if_keyed: a vault without one yields none, so
  // the clear bytes are not handed back as if they were a sealed entry.
  if (keys.key == nullptr) return std::optional<crypto::SealedPayload>{};
  auto sealed = crypto::seal_item(bytes, *keys.key, keys.vault_id.bytes, crypto::kDeviceKeyEntryId, std::nullopt,
                                  crypto::SealDomain::DeviceKeyEntry);
  if (!sealed) return sealed.failure();
  return std::optional<crypto::SealedPayload>{std::move(*sealed)};
}

Result<db::ViewStateRow> seal_view_state(const Vault& vault, const ItemId& note, ByteView bytes) {
  auto sealed = crypto::seal_if_keyed(vault.sealing_keys(), bytes, note.bytes, crypto::SealDomain::NoteViewState);
  if (!sealed) return sealed.failure();
  return db::ViewStateRow{note, db::SealedRow{sealed->enc, nonce_column(*sealed), std::move(sealed->payload)}};
}

Result<bool> vault_is_empty(Vault& vault) {
  // One item of any kind settles the answer, so a later kind is counted only while the earlier
  // ones are empty.
  for (ItemKind kind : kAllKinds) {
    auto count = vault.connection().count_items_of_kind(kind);
    if (!count) return count.failure();
    if (*count > 0) return false;
  }
  return true;
}

// Nothing is written to the target until every row has been opened and resealed, so a failure on
// the way leaves it unchanged; the price is holding the whole vault in memory. Items keep their
// ids, and the result is the number of rows handed to the write.
Result<std::size_t> copy_items_into(Vault& source, Vault& target) {
  // Rows for a plain vault hold the plaintext itself: zeroed however the copy ends.
  struct Rows {
    std::vector<db::ItemRow> rows;
    ~Rows() {
      for (db::ItemRow& row : rows) {
        wipe(row.meta);
        if (row.body) wipe(row.body->body);
      }
    }
  } held;
  std::vector<db::ItemRow>& rows = held.rows;
  for (ItemKind kind : kAllKinds) {
    auto metas = source.connection().list_item_meta_rows(kind);
    if (!metas) return metas.failure();
    for (const db::ItemMetaRow& meta_row : *metas) {
      auto meta = crypto::open_sealed(source.sealing_keys(), meta_row.meta, nonce_view(meta_row.meta_nonce),
                                      meta_row.enc, meta_row.id.bytes, crypto::SealDomain::ItemMeta);
      if (!meta) return meta.failure();
      auto body = load_item_body(source, meta_row.id);
      if (!body) return body.failure();
      std::optional<ByteView> body_view;
      // Stays unset for an item without a body, so the copy has none either. The view is into
      // `body`, which lives until this turn of the loop ends.
      if (*body) body_view = (*body)->view();
      auto row = seal_item_row(target, meta_row.id, meta_row.kind, meta->view(), body_view);
      if (!row) return row.failure();
      rows.push_back(std::move(*row));
    }
  }
  if (auto written = db::tx_put_items(target.connection(), rows); !written) return written.failure();
  return rows.size();
}

}  // namespace tsl::vault
