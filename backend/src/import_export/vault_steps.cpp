/*
 * Moves data between the open vault and import or export, with each vault access running inside
 * with_open_vault. For an export, the notes are copied out as plain records, and linked blobs are
 * loaded, written to a folder and noted in a map from id to file name. For an import, tag names
 * are read, and progress goes to a slot with a lock of its own, so storing it needs no vault
 * access.
 */
#include "import_export/vault_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/fd.h"
#include "base/secure.h"
#include "notes/note_records.h"
#include "notes/tags.h"
#include "vault/codecs.h"

namespace tsl::import_export {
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

// Creates the file or replaces what it held.
Result<void> write_file(const std::filesystem::path& path, const SecureBytes& bytes) {
  // O_TRUNC empties an existing file first, so a shorter blob leaves no old tail behind; the umask
  // narrows mode 0666.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(errno_text(errno));
  if (std::error_code wrote = write_all(fd.get(), bytes.view())) return fail(wrote.message());
  // Closing reports what a failed write-back would otherwise hide.
  if (std::error_code closed = fd.close()) return fail(closed.message());
  return {};
}

// A blob the vault lacks gets no file and no entry, and is no error.
Result<void> write_attachment(vault::Vault& vault, std::string_view id_text, const ItemId& id,
                              const std::filesystem::path& folder, AttachmentFiles& files) {
  auto meta = vault::load_blob_meta(vault, id);
  // A failure means the store could not be read, while an empty result means the blob is absent;
  // only the first ends the export.
  if (!meta) return meta.failure();
  if (!*meta) return {};
  // Only one blob's plaintext is held at a time, wiped when it goes out of scope.
  auto bytes = vault::load_item_body(vault, id);
  if (!bytes) return bytes.failure();
  if (!*bytes) return {};
  std::string name = attachment_file_name(id_text, (*meta)->mime);
  auto written = write_file(folder / name, **bytes);
  if (!written) return written.failure();
  // Recorded only after the write succeeded, so a failed write adds no entry.
  files.insert_or_assign(std::string(id_text), std::move(name));
  return {};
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
      // The loaded list is local to this call, so its texts can be moved out rather than copied.
      collected.push_back(ExportNote{item_id_hex(id), std::move(meta.title), std::move(*body).value_or(std::string()),
                                     std::move(meta.created), std::move(meta.updated), std::move(meta.parent)});
    }
    return collected;
  });
}

std::string attachment_file_name(std::string_view blob_id, std::string_view mime) {
  // Stays "bin" when no table entry matches: "image/jpeg" gives "blob-{id}.jpg", but "image/JPEG"
  // gives "blob-{id}.bin".
  std::string_view extension = "bin";
  for (const auto& known : kMimeExtensions) {
    if (known.mime == mime) extension = known.extension;
  }
  return fmt::format("blob-{}.{}", blob_id, extension);
}

Result<void> write_export_attachments(AppState& state, const std::unordered_set<std::string>& blob_ids,
                                      const std::filesystem::path& folder, AttachmentFiles& files) {
  return with_open_vault(state, [&](vault::Vault& vault) -> Result<void> {
    // The set has no fixed order, so which files exist after an error can differ between runs.
    for (const std::string& id_text : blob_ids) {
      auto id = parse_item_id(id_text);
      if (!id) continue;
      auto written = write_attachment(vault, id_text, *id, folder, files);
      if (!written) return written;
    }
    return {};
  });
}

Result<std::unordered_set<std::string>> existing_tags_for_import(AppState& state) {
  return with_open_vault(state, notes::load_tag_names);
}

void set_import_progress(AppState& state, ImportProgress progress) {
  // The result is tested before use: the first star unwraps it, the second reaches the stored
  // progress.
  auto slot = state.import_progress.lock_unless_failed();
  if (slot) **slot = std::move(progress);
}

}  // namespace tsl::import_export
