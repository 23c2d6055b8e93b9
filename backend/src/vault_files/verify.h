#pragma once
// Walks every item of the open vault as normal use would open it and reports what it found.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "state/app_state.h"

namespace tsl::json {
class Record;
}

namespace tsl::vault_files {

struct VerifyProblem {
  std::string item;     // 32 lower-case hex digits
  std::string kind;     // "note", "snapshot", "blob", "tag" or "template"
  std::string problem;  // one of the six problem codes
  std::string detail;
};
const json::Record& json_record(const VerifyProblem*);

struct VerifyReport {
  std::int64_t checked = 0;
  std::int64_t notes = 0;
  std::int64_t snapshots = 0;
  std::int64_t blobs = 0;
  std::int64_t tags = 0;
  std::int64_t templates = 0;
  std::vector<VerifyProblem> problems;
};
const json::Record& json_record(const VerifyReport*);

// Holds "vault" for the whole walk and changes nothing; a listing that fails ends it.
Result<VerifyReport> verify_vault_now(AppState& state);

}  // namespace tsl::vault_files
