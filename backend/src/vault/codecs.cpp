/*
 * Moves item metadata between typed records and rows of the items table. On the way in, a record
 * is encoded to JSON, sealed by seal_row or seal_meta_row, then stored or handed back to the
 * caller. On the way out, a row goes through open_record with the parser of the wanted type. The
 * private templates and helpers hold these flows, and most exported functions just pick an encoder
 * or a parser. Bodies are opened apart from the metadata, under the same item id but another
 * domain.
 */
#include "vault/codecs.h"

#include <string>

#include "base/bytes.h"
#include "base/unicode.h"
#include "json/record.h"
#include "vault/codec_rules.h"

namespace tsl::vault {

namespace {

constexpr std::string_view kDecodeItem = "failed to decode item payload: ";

// Reading and sealing both take the binding from here, so they cannot drift apart. The domain sets
// the metadata apart from the body, which shares the item id.
detail::Binding meta_binding(const ItemId& id) { return {id.bytes, std::nullopt, crypto::SealDomain::ItemMeta}; }

template <class R>
Result<R> open_meta(const Vault& vault, const db::ItemMetaRow& row, detail::Parser<R> parse) {
  // The stored columns hold references into the row, so the row has to outlive this call. The keys
  // are asked for anew on each call.
  return detail::open_record(vault.sealing_keys(), {row.enc, row.meta_nonce, row.meta},
                             meta_binding(row.id), parse, kDecodeItem);
}

// Rows are opened one at a time as the store reads them, so a large vault never holds every
// sealed row at once; a failure drops what was decoded before it.
template <class R>
Result<ItemList<R>> list_metas(Vault& vault, ItemKind kind, detail::Parser<R> parse) {
  ItemList<R> items;
  auto walked =
      vault.connection().visit_item_meta_rows(kind, [&](db::ItemMetaRow&& row) -> Result<void> {
        // A failure returned from here comes back through the walk, and the partly filled list is
        // dropped with it.
        auto record = open_meta(vault, row, parse);
        if (!record) return record.failure();
        items.emplace_back(row.id, std::move(*record));
        return {};
      });
  if (!walked) return walked.failure();
  return items;
}

// Has three outcomes: a failure when the read, the opening or the parse fails, a successful empty
// optional when no row has the id, and the record otherwise. Callers must test the result first
// and then the optional.
template <class R>
Result<std::optional<R>> load_meta(Vault& vault, const ItemId& id, detail::Parser<R> parse) {
  auto row = vault.connection().get_item_meta_row(id);
  if (!row) return row.failure();
  if (!*row) return std::optional<R>{};
  auto record = open_meta(vault, **row, parse);
  if (!record) return record.failure();
  return std::optional<R>{std::move(*record)};
}

// The encoded text may hold titles and names: it is wiped once sealed.
Result<db::ItemRow> seal_row(const Vault& vault, const ItemId& id, ItemKind kind, std::string json,
                             std::optional<ByteView> body) {
  // The result is kept in a local so that the wipe below runs whether sealing succeeded or failed.
  auto row = seal_item_row(vault, id, kind, bytes_of(json), body);
  wipe(json);
  return row;
}

// Sealing finishes before the store is touched, so a failed seal leaves an existing row of this id
// as it was.
Result<void> put_row(Vault& vault, const ItemId& id, ItemKind kind, std::string json,
                     std::optional<ByteView> body) {
  auto row = seal_row(vault, id, kind, std::move(json), body);
  if (!row) return row.failure();
  return vault.connection().put_item_row(*row);
}

// The metadata-only counterpart of seal_row: the row it builds has no body columns, which suits an
// update that keeps the stored body.
Result<db::ItemMetaRow> seal_meta_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                      std::string json) {
  auto sealed = detail::seal_stored(vault.sealing_keys(), json, meta_binding(id));
  // The payload has its own copy of the bytes by now, even in a plain vault, so the wipe cannot
  // damage it. It comes before the failure check so that a failed seal also clears the text.
  wipe(json);
  if (!sealed) return sealed.failure();
  return db::ItemMetaRow{id, kind, sealed->enc, detail::nonce_column(*sealed),
                         std::move(sealed->payload)};
}

// Like put_row, it reaches the store only with a fully sealed row, but it updates an existing item
// instead of inserting one.
Result<void> update_meta(Vault& vault, const ItemId& id, ItemKind kind, std::string json) {
  auto row = seal_meta_row(vault, id, kind, std::move(json));
  if (!row) return row.failure();
  return vault.connection().update_item_meta_row(*row);
}

}  // namespace

// The record type is deduced from the parser, so the parser passed here is all that sets these
// openers apart. None of them looks at the kind in the row.
Result<NoteMeta> open_note_meta(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &note_meta_from_json);
}
Result<TagMeta> open_tag_meta(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &tag_meta_from_json);
}
Result<TemplateMeta> open_template_meta(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &template_meta_from_json);
}
Result<SnapshotMeta> open_snapshot_meta(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &snapshot_meta_from_json);
}
Result<BlobMeta> open_blob_meta(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &blob_meta_from_json);
}
// Yields the metadata as a generic JSON value, for callers that handle several record types alike.
Result<json::Value> open_meta_value(const Vault& vault, const db::ItemMetaRow& row) {
  return open_meta(vault, row, &meta_value_from_json);
}

// The kind selects the rows while the parser fixes the type, and nothing here checks that the two
// agree. The caller must pass a kind whose metadata is stored as this record type. A kind without
// rows gives an empty list, not a failure.
Result<ItemList<NoteMeta>> list_notes(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &note_meta_from_json);
}
Result<ItemList<TagMeta>> list_tags(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &tag_meta_from_json);
}
Result<ItemList<TemplateMeta>> list_templates(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &template_meta_from_json);
}
Result<ItemList<SnapshotMeta>> list_snapshots(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &snapshot_meta_from_json);
}
Result<ItemList<BlobMeta>> list_blobs(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &blob_meta_from_json);
}
Result<ItemList<json::Value>> list_meta_values(Vault& vault, ItemKind kind) {
  return list_metas(vault, kind, &meta_value_from_json);
}

// Unlike list_metas, this reads all rows of the kind, bodies included, before opening the first,
// so memory use grows with the whole kind.
Result<std::vector<ItemWithBody>> list_items_with_bodies(Vault& vault, ItemKind kind) {
  auto rows = vault.connection().list_item_rows_with_bodies(kind);
  if (!rows) return rows.failure();
  // Taken once and used for each row, metadata and body alike.
  const crypto::SealingKeys keys = vault.sealing_keys();
  std::vector<ItemWithBody> items;
  items.reserve(rows->size());
  for (const db::ItemRow& row : *rows) {
    auto meta = detail::open_record(keys, {row.enc, row.meta_nonce, row.meta}, meta_binding(row.id),
                                    &meta_value_from_json, kDecodeItem);
    if (!meta) return meta.failure();
    ItemWithBody item{row.id, std::move(*meta), std::nullopt};
    // One enc value covers both parts of the row, but each part has its own nonce. A row without a
    // body leaves the field empty, which differs from a body of zero bytes.
    if (row.body) {
      // Handed over unparsed: what a body holds depends on its kind.
      auto body = detail::open_stored(keys, {row.enc, row.body->body_nonce, row.body->body},
                                      {row.id.bytes, std::nullopt, crypto::SealDomain::ItemBody});
      if (!body) return body.failure();
      item.body = std::move(*body);
    }
    items.push_back(std::move(item));
  }
  return items;
}

// An id with no row is a success holding nothing, so a missing note can be told from one that
// fails to open.
Result<std::optional<NoteMeta>> load_note_meta(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &note_meta_from_json);
}
Result<std::optional<TagMeta>> load_tag_meta(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &tag_meta_from_json);
}
Result<std::optional<TemplateMeta>> load_template_meta(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &template_meta_from_json);
}
Result<std::optional<SnapshotMeta>> load_snapshot_meta(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &snapshot_meta_from_json);
}
Result<std::optional<BlobMeta>> load_blob_meta(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &blob_meta_from_json);
}
Result<std::optional<json::Value>> load_meta_value(Vault& vault, const ItemId& id) {
  return load_meta(vault, id, &meta_value_from_json);
}

// The kind is fixed here, unlike in the other put functions. The body is passed as a present value
// even when the text is empty, so an empty note is stored with a zero-length body rather than with
// none.
Result<void> put_note_item(Vault& vault, const ItemId& id, const NoteMeta& meta,
                           std::string_view body) {
  return put_row(vault, id, ItemKind::Note, encode_note_meta(meta), bytes_of(body));
}
Result<void> put_tag_item(Vault& vault, const ItemId& id, ItemKind kind, const TagMeta& meta,
                          std::optional<ByteView> body) {
  return put_row(vault, id, kind, encode_tag_meta(meta), body);
}
Result<void> put_template_item(Vault& vault, const ItemId& id, ItemKind kind,
                               const TemplateMeta& meta, std::optional<ByteView> body) {
  return put_row(vault, id, kind, encode_template_meta(meta), body);
}
Result<void> put_blob_item(Vault& vault, const ItemId& id, ItemKind kind, const BlobMeta& meta,
                           std::optional<ByteView> body) {
  return put_row(vault, id, kind, encode_blob_meta(meta), body);
}
// The value is encoded as given, without passing through a typed record, so fields that a typed
// record does not know are not dropped on that account.
Result<void> put_item_value(Vault& vault, const ItemId& id, ItemKind kind, const json::Value& meta,
                            std::optional<ByteView> body) {
  return put_row(vault, id, kind, json::encode(meta), body);
}

// Seals with the keys the vault holds at this call and writes nothing. The caller has to store the
// row itself.
Result<db::ItemRow> seal_note_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                  const NoteMeta& meta, std::optional<ByteView> body) {
  return seal_row(vault, id, kind, encode_note_meta(meta), body);
}
Result<db::ItemRow> seal_tag_row(const Vault& vault, const ItemId& id, ItemKind kind,
                                 const TagMeta& meta, std::optional<ByteView> body) {
  return seal_row(vault, id, kind, encode_tag_meta(meta), body);
}
// Carries metadata only, so it fits an update of an existing item and not the insertion of a new
// one.
Result<db::ItemMetaRow> seal_note_meta(const Vault& vault, const ItemId& id, ItemKind kind,
                                       const NoteMeta& meta) {
  return seal_meta_row(vault, id, kind, encode_note_meta(meta));
}

// The whole record is encoded again, not just the changed fields, so the caller must pass complete
// metadata, usually loaded first and then edited.
Result<void> update_note_meta(Vault& vault, const ItemId& id, ItemKind kind, const NoteMeta& meta) {
  return update_meta(vault, id, kind, encode_note_meta(meta));
}
Result<void> update_tag_meta(Vault& vault, const ItemId& id, ItemKind kind, const TagMeta& meta) {
  return update_meta(vault, id, kind, encode_tag_meta(meta));
}
Result<void> update_template_meta(Vault& vault, const ItemId& id, ItemKind kind,
                                  const TemplateMeta& meta) {
  return update_meta(vault, id, kind, encode_template_meta(meta));
}
Result<void> update_snapshot_meta(Vault& vault, const ItemId& id, ItemKind kind,
                                  const SnapshotMeta& meta) {
  return update_meta(vault, id, kind, encode_snapshot_meta(meta));
}

// Opens the metadata first and the body only once the metadata has parsed. Nothing is collected,
// so visits made before a failure are not undone and the visitor must tolerate a walk that stops
// halfway.
Result<void> visit_notes_with_texts(
    Vault& vault, ItemKind kind, const std::function<Result<void>(const ItemId&, NoteMeta&&, std::string_view)>& visit) {
  const crypto::SealingKeys keys = vault.sealing_keys();
  return vault.connection().visit_item_rows_with_bodies(kind, [&](db::ItemRow&& row) -> Result<void> {
    auto meta = detail::open_record(keys, {row.enc, row.meta_nonce, row.meta}, meta_binding(row.id),
                                    &note_meta_from_json, kDecodeItem);
    if (!meta) return meta.failure();
    if (!row.body) return visit(row.id, std::move(*meta), {});
    auto text = detail::open_stored(keys, {row.enc, row.body->body_nonce, row.body->body},
                                    {row.id.bytes, std::nullopt, crypto::SealDomain::ItemBody});
    if (!text) return text.failure();
    // Checked before the visitor sees the text, so the visitor may treat it as UTF-8 without a
    // test of its own.
    if (!is_valid_utf8(text->text())) return fail("note body is not valid UTF-8");
    // The view points into the opened body, which is destroyed when this callback returns; a
    // visitor that wants to keep the text must copy it.
    return visit(row.id, std::move(*meta), text->text());
  });
}

}  // namespace tsl::vault
