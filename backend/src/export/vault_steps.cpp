#include "export/vault_steps.h"

#include <array>
#include <future>
#include <system_error>

#include <fmt/format.h>

#include "base/fd.h"
#include "base/ids.h"
#include "base/secure.h"
#include "notes/note_records.h"
#include "state/vault_gate.h"
#include "vault/codecs.h"

namespace tsl::export_ {
namespace {

struct MimeExtension {
  std::string_view mime;
  std::string_view extension;
};

constexpr std::array kMimeExtensions = {
    MimeExtension{"image/png", "png"},   MimeExtension{"image/jpeg", "jpg"},
    MimeExtension{"image/gif", "gif"},   MimeExtension{"image/webp", "webp"},
    MimeExtension{"image/svg+xml", "svg"}, MimeExtension{"image/bmp", "bmp"},
};

// One image file being written while the next blob is read: at most two plaintexts are held,
// whatever the number of images, and each is wiped once its file is written.
class AttachmentWriter {
  static constexpr std::size_t kThreadedWriteBytes = 256 * 1024;

 public:
  AttachmentWriter(const std::filesystem::path& folder, AttachmentFiles& files) : folder_(folder), files_(files) {}
  AttachmentWriter(const AttachmentWriter&) = delete;
  AttachmentWriter& operator=(const AttachmentWriter&) = delete;
  ~AttachmentWriter() { (void)finish(); }

  // Starts writing `bytes` as the blob's file once the file before it is done.
  Result<void> write(std::string_view id_text, std::string name, SecureBytes bytes) {
    if (auto done = finish(); !done) return done;
    // A small file is written before a thread for it would have started.
    const auto launch = bytes.size() >= kThreadedWriteBytes ? std::launch::async : std::launch::deferred;
    auto run = [path = folder_ / name, bytes = std::move(bytes)]() mutable {
      const SecureBytes owned = std::move(bytes);
      return write_document_file(path, owned.view());
    };
    pending_id_ = std::string(id_text);
    pending_name_ = std::move(name);
    try {
      pending_ = std::async(launch, std::move(run));
    } catch (const std::system_error&) {
      pending_ = std::async(std::launch::deferred, std::move(run));  // no thread: written on finish
    }
    return {};
  }

  // Waits for the file being written and records it; its error, if any.
  Result<void> finish() {
    if (!pending_.valid()) return {};
    if (std::error_code written = pending_.get()) return fail(written.message());
    files_.insert_or_assign(std::move(pending_id_), std::move(pending_name_));
    return {};
  }

 private:
  std::filesystem::path folder_;
  AttachmentFiles& files_;
  std::future<std::error_code> pending_;
  std::string pending_id_;
  std::string pending_name_;
};

// A blob the vault lacks gets no file and no entry, and is no error.
Result<void> write_attachment(vault::Vault& vault, std::string_view id_text, const ItemId& id,
                              AttachmentWriter& writer) {
  auto meta = vault::load_blob_meta(vault, id);
  if (!meta) return meta.failure();
  if (!*meta) return {};
  auto bytes = vault::load_item_body(vault, id);
  if (!bytes) return bytes.failure();
  if (!*bytes) return {};
  return writer.write(id_text, attachment_file_name(id_text, (*meta)->mime), std::move(**bytes));
}

}  // namespace

Result<std::vector<ExportNote>> collect_export_notes(AppState& state) {
  return with_open_vault(state, [](vault::Vault& vault) -> Result<std::vector<ExportNote>> {
    auto notes = notes::load_notes_sorted(vault);
    if (!notes) return notes.failure();
    std::vector<ExportNote> collected;
    collected.reserve(notes->size());
    for (auto& [id, meta] : *notes) {
      auto body = vault::load_note_body(vault, id);
      if (!body) return body.failure();
      collected.push_back(ExportNote{item_id_hex(id), std::move(meta.title), std::move(*body).value_or(std::string()),
                                     std::move(meta.created), std::move(meta.updated), std::move(meta.parent)});
    }
    return collected;
  });
}

std::string attachment_file_name(std::string_view blob_id, std::string_view mime) {
  std::string_view extension = "bin";
  for (const auto& known : kMimeExtensions) {
    if (known.mime == mime) extension = known.extension;
  }
  return fmt::format("blob-{}.{}", blob_id, extension);
}

Result<void> write_export_attachments(AppState& state, const std::unordered_set<std::string>& blob_ids,
                                      const std::filesystem::path& folder, AttachmentFiles& files) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    AttachmentWriter writer(folder, files);
    for (const std::string& id_text : blob_ids) {
      auto id = parse_item_id(id_text);
      if (!id) continue;
      auto written = write_attachment(vault, id_text, *id, writer);
      if (!written) return written;
    }
    return writer.finish();
  });
}

}  // namespace tsl::export_
