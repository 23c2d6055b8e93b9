#pragma once
// The steps of Markdown export and of import that read or write the open vault. Each takes the
// "vault" lock for its own call, answers the no-vault text when nothing usable is open, and
// releases the lock when it returns; everything else of import and export happens outside.
#include <concepts>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"
#include "state/vault_gate.h"
#include "vault/vault.h"

namespace tsl::import_export {

// One note as the export receives it; sort position, colours, tags and the switch stay behind.
struct ExportNote {
  std::string id;  // 32 lower-case hex digits
  std::string title;
  std::string content;  // the empty text for a note without a body
  std::string created;
  std::string updated;
  std::optional<std::string> parent;

  bool operator==(const ExportNote&) const = default;
};

// Every note in note_order, so parents need not come before their children. The first body that
// cannot be read as text ends the whole collection.
Result<std::vector<ExportNote>> collect_export_notes(AppState& state);

// From a blob id as the links write it to the name of the file written for it.
using AttachmentFiles = std::map<std::string, std::string>;

// "blob-{id}.{extension}", the extension chosen by the exact, case-sensitive mime type.
std::string attachment_file_name(std::string_view blob_id, std::string_view mime);

// Writes each linked blob into `folder` (which the caller has made) and records its file in
// `files`. Texts that are no id and blobs without metadata or bytes are skipped: the export links
// them as missing. The first store or file error ends the work; files written before it stay.
Result<void> write_export_attachments(AppState& state, const std::unordered_set<std::string>& blob_ids,
                                      const std::filesystem::path& folder, AttachmentFiles& files);

// The names of the open vault's tags, for the tag counts of an import's preview.
Result<std::unordered_set<std::string>> existing_tags_for_import(AppState& state);

// Receives each new progress value of a running import.
using ImportProgressSink = std::function<void(const ImportProgress&)>;

// Replaces the progress the page polls. A lock marked failed drops the value: progress is never
// worth failing an import for.
void set_import_progress(AppState& state, ImportProgress progress);

// Runs the import's own work on the open vault and answers what it answers. `run` gets the vault
// and a sink that stores each progress value in the "import-progress" slot. The "vault" lock is
// held until `run` returns, so every other vault command waits for the import to end, while the
// page can still poll the progress ("vault" before "import-progress" in the lock order).
template <class Run>
  requires std::invocable<Run&, vault::Vault&, const ImportProgressSink&>
auto run_import_into_vault(AppState& state, Run&& run)
    -> std::invoke_result_t<Run&, vault::Vault&, const ImportProgressSink&> {
  const ImportProgressSink report = [&state](const ImportProgress& progress) { set_import_progress(state, progress); };
  return with_open_vault(state, [&](vault::Vault& vault) { return run(vault, report); });
}

}  // namespace tsl::import_export
