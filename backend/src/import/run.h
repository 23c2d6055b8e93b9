#pragma once
// The import run: the session's scan analysed again under the plan's options, every node placed,
// the images read and stored as blobs, the notes, new tags, an optional import root and the
// report note sealed in memory and written in one transaction. Until that transaction nothing
// reaches the vault, so a failed run leaves it as it was.
#include "import/records.h"
#include "import/scan.h"
#include "import/source.h"
#include "base/result.h"
#include "import/vault_steps.h"
#include "vault/vault.h"

namespace tsl::import_ {

// On the open vault, with the "vault" lock held for the whole run.
Result<ImportResult> run_import(vault::Vault& vault, const ImportSource& source, const ScanBatch& batch,
                                ImportFormat format, const ImportPlan& plan, const ImportProgressSink& progress);

}  // namespace tsl::import_
