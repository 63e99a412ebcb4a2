// The process-wide objects the companion shares: the worker-thread bank and
// the animation timer (anim_timer.h).
#pragma once

#include "text/font_cache_abi.h"

namespace fontcache {

// The thread bank: Run calls task(context, i) for every i in [0, count) on
// the calling thread and up to ThreadCount - 1 worker threads, and returns
// when all are done. The workers start at the first Run that can use them
// and are told to leave when the last reference is released (each
// AcquireSharedThreadBank takes one); a Run without a reference runs
// inline. A Run from inside a task, or while another thread's Run is under
// way, runs its tasks inline on its own thread: always correct, never a
// deadlock. Tasks must not throw; an exception that does is dropped at the
// bank.
//
// Unloading: nothing here waits for a thread to end, so a release or a
// free may run inside a library's unload notification. Each worker holds
// the library while it lives: freed with live workers, the library stays
// loaded until they have left (a leak until the last release, never a hang
// or code unmapped under a thread).
//
// Threads: any thread. Run blocks until its tasks are done; it allocates
// only when it starts the workers.
TThreadBank* SharedThreadBank();

// The animation timer lives in anim_timer.h.

} // namespace fontcache
