#pragma once
// Item metadata records on their way into and out of the items table: encoded and sealed under
// the item id (plain in a vault without key), opened and parsed strictly. Lists are complete or
// fail whole; loads answer none for a missing row.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/secure.h"
#include "db/rows.h"
#include "json/value.h"
#include "vault/item_records.h"
#include "vault/vault.h"

namespace tsl::vault {

// The records of one kind, in the order the store yields their rows.
template <class R>
using ItemList = std::vector<std::pair<ItemId, R>>;

// An item with its metadata as a JSON value and its body opened but not parsed.
struct ItemWithBody {
  ItemId id;
  json::Value meta;
  std::optional<SecureBytes> body;  // none when the item is stored without a body
};

// One row's metadata, whatever kind the row says it is: a row of another kind normally fails
// with "failed to decode item payload: {}".
Result<NoteMeta> open_note_meta(const Vault& vault, const db::ItemMetaRow& row);
Result<TagMeta> open_tag_meta(const Vault& vault, const db::ItemMetaRow& row);
Result<TemplateMeta> open_template_meta(const Vault& vault, const db::ItemMetaRow& row);
Result<SnapshotMeta> open_snapshot_meta(const Vault& vault, const db::ItemMetaRow& row);
Result<BlobMeta> open_blob_meta(const Vault& vault, const db::ItemMetaRow& row);
Result<json::Value> open_meta_value(const Vault& vault, const db::ItemMetaRow& row);

// Every item of the kind; the first row that fails to open or parse fails the whole list.
Result<ItemList<NoteMeta>> list_notes(Vault& vault, ItemKind kind);
Result<ItemList<TagMeta>> list_tags(Vault& vault, ItemKind kind);
Result<ItemList<TemplateMeta>> list_templates(Vault& vault, ItemKind kind);
Result<ItemList<SnapshotMeta>> list_snapshots(Vault& vault, ItemKind kind);
Result<ItemList<BlobMeta>> list_blobs(Vault& vault, ItemKind kind);
Result<ItemList<json::Value>> list_meta_values(Vault& vault, ItemKind kind);
Result<std::vector<ItemWithBody>> list_items_with_bodies(Vault& vault, ItemKind kind);
// Every note of the kind with its text (empty for a note stored without a body), in one pass,
// each row opened as the store reads it and handed to `visit`; the text lives only for the call.
// The first failure, a text that is not UTF-8 among them, ends the walk.
Result<void> visit_notes_with_texts(
    Vault& vault, ItemKind kind, const std::function<Result<void>(const ItemId&, NoteMeta&&, std::string_view)>& visit);

Result<std::optional<NoteMeta>> load_note_meta(Vault& vault, const ItemId& id);
Result<std::optional<TagMeta>> load_tag_meta(Vault& vault, const ItemId& id);
Result<std::optional<TemplateMeta>> load_template_meta(Vault& vault, const ItemId& id);
Result<std::optional<SnapshotMeta>> load_snapshot_meta(Vault& vault, const ItemId& id);
Result<std::optional<BlobMeta>> load_blob_meta(Vault& vault, const ItemId& id);
Result<std::optional<json::Value>> load_meta_value(Vault& vault, const ItemId& id);

// Inserts the item or replaces any row of that id, whatever its kind. A note always has a body
// (a new one the empty text); tags and templates are given none.
Result<void> put_note_item(Vault& vault, const ItemId& id, const NoteMeta& meta,
                           std::string_view body);
Result<void> put_tag_item(Vault& vault, const ItemId& id, ItemKind kind, const TagMeta& meta,
                          std::optional<ByteView> body);
Result<void> put_template_item(Vault& vault, const ItemId& id, ItemKind kind,
                               const TemplateMeta& meta, std::optional<ByteView> body);
Result<void> put_blob_item(Vault& vault, const ItemId& id, ItemKind kind, const BlobMeta& meta,
                           std::optional<ByteView> body);
// A tag or template received from a peer, stored as the value it came as.
Result<void> put_item_value(Vault& vault, const ItemId& id, ItemKind kind, const json::Value& meta,
                            std::optional<ByteView> body);

// Rows sealed now and written later by a transaction (put_item_row, update_item_meta_row).
Result<db::ItemRow> seal_note_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                  const NoteMeta& meta, std::optional<ByteView> body);
Result<db::ItemRow> seal_tag_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                 const TagMeta& meta, std::optional<ByteView> body);
Result<db::ItemMetaRow> seal_note_meta(const Vault& vault, const ItemId& id, ItemKind kind,
                                       const NoteMeta& meta);

// Rewrites the metadata and keeps the body; "no such item to update" when no row has the id.
Result<void> update_note_meta(Vault& vault, const ItemId& id, ItemKind kind, const NoteMeta& meta);
Result<void> update_tag_meta(Vault& vault, const ItemId& id, ItemKind kind, const TagMeta& meta);
Result<void> update_template_meta(Vault& vault, const ItemId& id, ItemKind kind,
                                  const TemplateMeta& meta);
Result<void> update_snapshot_meta(Vault& vault, const ItemId& id, ItemKind kind,
                                  const SnapshotMeta& meta);

}  // namespace tsl::vault
