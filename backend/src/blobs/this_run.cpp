#include "blobs/this_run.h"

#include <mutex>
#include <set>
#include <string>

namespace tsl::blobs {
namespace {

// Process-wide rather than in AppState: it must outlive vault switches, and the lock is a leaf
// held for one set operation, so it takes no place in the order of the named locks.
struct StoredThisRun {
  std::mutex mutex;
  std::set<std::string, std::less<>> ids;
};

StoredThisRun& stored() {
  static StoredThisRun instance;
  return instance;
}

}  // namespace

void remember_stored_this_run(std::string_view id_hex) {
  auto& s = stored();
  std::lock_guard lock(s.mutex);
  s.ids.emplace(id_hex);
}

bool stored_this_run(std::string_view id_hex) {
  auto& s = stored();
  std::lock_guard lock(s.mutex);
  return s.ids.contains(id_hex);
}

}  // namespace tsl::blobs
