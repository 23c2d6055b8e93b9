/*
 * Takes and releases a slot's mutex, keeping a per-thread list of held locks in checked builds.
 */
#include "state/named_lock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tsl {

namespace {

#ifdef TSL_CHECK_LOCK_ORDER
thread_local std::vector<const LockBase*> held_locks;

void check_order(const LockBase& taking) {
  for (const LockBase* held : held_locks) {
    if (held->rank() >= taking.rank()) {
      std::fprintf(stderr, "lock order violated: taking \"%.*s\" while holding \"%.*s\"\n",
                   static_cast<int>(taking.name().size()), taking.name().data(),
                   static_cast<int>(held->name().size()), held->name().data());
      std::abort();
    }
  }
  held_locks.push_back(&taking);
}

void forget_held(const LockBase& lock) {
  // Searches from the newest entry, as guards may be released in another order than taken.
  auto found = std::find(held_locks.rbegin(), held_locks.rend(), &lock);
  if (found != held_locks.rend()) held_locks.erase(std::next(found).base());
}
#else
void check_order(const LockBase&) {}
void forget_held(const LockBase&) {}
#endif

}  // namespace

bool LockBase::acquire() {
  // Checked before blocking, so a wrong order aborts instead of hanging.
  check_order(*this);
  mutex_.lock();
  if (!failed_) return true;
  forget_held(*this);
  mutex_.unlock();
  return false;
}

void LockBase::release(int uncaught_at_acquire) {
  // Compared with the count at acquire, so a lock taken during an unwinding already under way is
  // not marked failed by it.
  if (std::uncaught_exceptions() > uncaught_at_acquire) failed_ = true;
  forget_held(*this);
  mutex_.unlock();
}

}  // namespace tsl
