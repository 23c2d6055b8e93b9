#include <optional>
#include <unordered_set>

#include "base/unicode.h"
#include "blobs/blobs.h"
#include "blobs/this_run.h"
#include "db/store.h"

namespace tsl::blobs {
namespace {

using IdTexts = std::unordered_set<std::string>;

// The first pass: the `blobs` lists stored in every note and snapshot meta.
Result<IdTexts> listed_refs(vault::Vault& vault) {
  IdTexts refs;
  auto notes = vault::list_notes(vault, ItemKind::Note);
  if (!notes) return notes.failure();
  for (const auto& [id, meta] : *notes) refs.insert(meta.blobs.begin(), meta.blobs.end());
  auto snapshots = vault::list_snapshots(vault, ItemKind::Snapshot);
  if (!snapshots) return snapshots.failure();
  for (const auto& [id, meta] : *snapshots) refs.insert(meta.blobs.begin(), meta.blobs.end());
  return refs;
}

// The second pass: the links in the texts themselves. The metas were opened by the first pass,
// so only the bodies are opened here, one at a time as the store reads them, each wiped once
// scanned. A body that is not UTF-8 is no text, so it protects nothing.
Result<IdTexts> linked_refs(vault::Vault& vault) {
  IdTexts refs;
  const crypto::SealingKeys keys = vault.sealing_keys();
  for (ItemKind kind : {ItemKind::Note, ItemKind::Snapshot}) {
    auto walked = vault.connection().visit_item_rows_with_bodies(kind, [&](db::ItemRow&& row) -> Result<void> {
      if (!row.body) return {};
      std::optional<ByteView> nonce;
      if (row.body->body_nonce) nonce = ByteView(*row.body->body_nonce);
      auto body = crypto::open_sealed(keys, row.body->body, nonce, row.enc, row.id.bytes, crypto::SealDomain::ItemBody);
      if (!body) return body.failure();
      if (is_valid_utf8(body->text())) refs.merge(extract_blob_refs(body->text()));
      return {};
    });
    if (!walked) return walked.failure();
  }
  return refs;
}

}  // namespace

Result<vault::ItemList<vault::BlobMeta>> find_orphaned_blobs(vault::Vault& vault) {
  auto all = vault::list_blobs(vault, ItemKind::Blob);
  if (!all) return all.failure();
  if (all->empty()) return all;

  auto listed = listed_refs(vault);
  if (!listed) return listed.failure();
  vault::ItemList<vault::BlobMeta> candidates;
  for (auto& blob : *all) {
    if (!listed->contains(item_id_hex(blob.first))) candidates.push_back(std::move(blob));
  }
  if (candidates.empty()) return candidates;

  auto linked = linked_refs(vault);
  if (!linked) return linked.failure();
  std::erase_if(candidates, [&](const auto& blob) { return linked->contains(item_id_hex(blob.first)); });
  return candidates;
}

Result<std::size_t> sweep_orphaned_blobs(vault::Vault& vault) {
  auto orphans = find_orphaned_blobs(vault);
  if (!orphans) return orphans.failure();
  std::size_t removed = 0;
  for (const auto& [id, meta] : *orphans) {
    if (stored_this_run(item_id_hex(id))) continue;
    auto deleted = vault.connection().delete_item_row(id);
    if (!deleted) return deleted.failure();
    ++removed;
  }
  return removed;
}

}  // namespace tsl::blobs
