/*
 * Opens the items of the vault kind by kind and collects what is wrong with them in a
 * VerifyReport. Walk receives the rows from the database listing, counts them, opens the metadata
 * and then the body, and turns a damaged item into a problem entry so that the listing goes on. A
 * listing that itself fails gives an error and no report. The vault lock taken at the start covers
 * the whole run, and the json_record functions describe the result for JSON.
 */
#include "vault_files/verify.h"

#include <array>

#include "base/unicode.h"
#include "json/record.h"
#include "state/vault_gate.h"
#include "vault/item_records.h"
#include "vault_files/files.h"

namespace tsl::vault_files {

namespace {

// Problems appear in the report in this order of kinds. A kind left out here would be neither
// counted nor checked.
constexpr std::array kKindsInOrder = {ItemKind::Note, ItemKind::Snapshot, ItemKind::Blob, ItemKind::Tag,
                                      ItemKind::Template};

std::int64_t& count_of(VerifyReport& report, ItemKind kind) {
  switch (kind) {
    case ItemKind::Note: return report.notes;
    case ItemKind::Snapshot: return report.snapshots;
    case ItemKind::Blob: return report.blobs;
    case ItemKind::Tag: return report.tags;
    case ItemKind::Template: return report.templates;
  }
  return report.notes;
}

// The reader's verdict on metadata as the record of its kind; none when it parses.
std::optional<std::string> malformed_meta(ItemKind kind, std::span<const std::uint8_t> meta) {
  // Generic because the five parsers return different result types; just success or the error text
  // matters here.
  auto verdict = [](const auto& parsed) -> std::optional<std::string> {
    if (parsed) return std::nullopt;
    return parsed.error();
  };
  switch (kind) {
    case ItemKind::Note: return verdict(vault::note_meta_from_json(meta));
    case ItemKind::Snapshot: return verdict(vault::snapshot_meta_from_json(meta));
    case ItemKind::Blob: return verdict(vault::blob_meta_from_json(meta));
    case ItemKind::Tag: return verdict(vault::tag_meta_from_json(meta));
    case ItemKind::Template: return verdict(vault::template_meta_from_json(meta));
  }
  return std::nullopt;
}

// Keeps a reference to the vault, so it must not outlive the lock on the slot.
class Walk {
 public:
  explicit Walk(vault::Vault& vault) : vault_(vault) {}

  Result<void> visit(db::ItemMetaRow&& row) {
    // Counted before anything is opened, so unreadable items are part of the totals too.
    ++report.checked;
    ++count_of(report, row.kind);
    std::optional<ByteView> nonce;
    if (row.meta_nonce) nonce = ByteView(*row.meta_nonce);
    auto meta = crypto::open_sealed(vault_.sealing_keys(), row.meta, nonce, row.enc, row.id.bytes,
                                    crypto::SealDomain::ItemMeta);
    // Without readable metadata the body is not examined. Returning success keeps the listing
    // going.
    if (!meta) {
      add(row, "meta-unreadable", meta.error());
      return {};
    }
    // Malformed metadata does not end the check, so one item can yield two problems, such as
    // "meta-malformed" and "body-missing".
    if (auto malformed = malformed_meta(row.kind, meta->view())) add(row, "meta-malformed", *malformed);
    // Cleared before the body is loaded, so the opened metadata and the opened body are not held
    // together.
    meta->clear();
    examine_body(row);
    return {};
  }

  VerifyReport report;

 private:
  void examine_body(const db::ItemMetaRow& row) {
    auto body = vault::load_item_body(vault_, row.id);
    if (!body) {
      add(row, "body-unreadable", body.error());
      return;
    }
    bool needs_body = row.kind == ItemKind::Note || row.kind == ItemKind::Snapshot || row.kind == ItemKind::Blob;
    // A failed load was handled above; this is a load that worked and found no body. That is a
    // problem for notes, snapshots and blobs, while tags and templates may go without.
    if (!*body) {
      if (needs_body) add(row, "body-missing", fmt::format("a {} must have a body", item_kind_name(row.kind)));
      return;
    }
    const SecureBytes& bytes = **body;
    if ((row.kind == ItemKind::Note || row.kind == ItemKind::Snapshot) && !is_valid_utf8(bytes.text())) {
      add(row, "body-not-text", "the body is not valid UTF-8");
    }
    // A blob's id is the keyed hash of its content, so hashing the opened bytes again shows
    // whether they still belong to this id.
    if (row.kind == ItemKind::Blob &&
        crypto::keyed_content_hash(vault_.header().addressing_key, bytes.view()) != row.id) {
      add(row, "blob-id-mismatch", "the stored bytes do not hash to this blob's id");
    }
  }

  void add(const db::ItemMetaRow& row, std::string problem, std::string detail) {
    report.problems.push_back(
        {item_id_hex(row.id), std::string(item_kind_name(row.kind)), std::move(problem), std::move(detail)});
  }

  vault::Vault& vault_;
};

}  // namespace

// The pointer is unnamed and unread: its type picks the overload. The static record is built on
// the first call and shared from then on.
const json::Record& json_record(const VerifyProblem*) {
  static const json::Record record("struct VerifyProblem", json::required("item", &VerifyProblem::item),
                                   json::required("kind", &VerifyProblem::kind),
                                   json::required("problem", &VerifyProblem::problem),
                                   json::required("detail", &VerifyProblem::detail));
  return record;
}

const json::Record& json_record(const VerifyReport*) {
  static const json::Record record(
      "struct VerifyReport", json::required("checked", &VerifyReport::checked),
      json::required("notes", &VerifyReport::notes), json::required("snapshots", &VerifyReport::snapshots),
      json::required("blobs", &VerifyReport::blobs), json::required("tags", &VerifyReport::tags),
      json::required("templates", &VerifyReport::templates), json::required("problems", &VerifyReport::problems));
  return record;
}

Result<VerifyReport> verify_vault_now(AppState& state) {
  auto slot = lock_open_vault(state);
  if (!slot) return slot.failure();
  // The three stars go through the result, the lock guard and the slot's optional to the vault.
  Walk walk(***slot);
  for (ItemKind kind : kKindsInOrder) {
    // Rows are opened as they are listed, so one opened body at a time is held.
    auto listed = (***slot).connection().visit_item_meta_rows(
        kind, [&](db::ItemMetaRow&& row) { return walk.visit(std::move(row)); });
    if (!listed) return listed.failure();
  }
  return std::move(walk.report);
}

}  // namespace tsl::vault_files
