#pragma once
// Where large buffers live. By default the allocator serves buffers of up to 32 MiB from a
// thread's heap once it has seen larger ones, and the top of a thread's heap is neither trimmed on
// free nor by malloc_trim: one large message then leaves the process tens of MiB larger for the
// rest of its life. Buffers from 1 MiB on get pages of their own instead, which go back to the
// system when they are freed; the cost is one mapping per such buffer, small beside its bytes.
#include <malloc.h>

namespace tsl {

inline constexpr int kOwnPagesFromBytes = 1 << 20;

// Once, at the start of the process, before its threads allocate.
inline void keep_large_buffers_apart() { mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes); }

}  // namespace tsl
