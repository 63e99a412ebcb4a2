// Timer-queue timers: callbacks on the system's timer thread.
//
// A callback runs on the timer-queue thread (with the real clock) or on the
// thread that advances the test clock; it must not block long, and it
// should only post messages to reach the user-interface thread.
// Deleting a timer waits until a callback of it that is running has
// returned (unless called from that callback).
#pragma once

#include "platform/api.h"

typedef struct OsTimerQueueTimer_* OsHTIMER;
typedef void(VELTO_CALL* OsTimerQueueCallback)(void* context, bool timerFired);

// dueMs: first run; periodMs: 0 for a one-shot timer. Null on bad input.
OS_EXTERN_C OS_API OsHTIMER OsCreateTimerQueueTimer(OsTimerQueueCallback callback, void* context, uint32_t dueMs,
                                                    uint32_t periodMs);
OS_EXTERN_C OS_API bool OsChangeTimerQueueTimer(OsHTIMER timer, uint32_t dueMs, uint32_t periodMs);
OS_EXTERN_C OS_API bool OsDeleteTimerQueueTimer(OsHTIMER timer);

// Multimedia timer resolution requests (counted; the headless backend only
// records them). Returns 0 (success) for 1..1000 ms, else 97.
OS_EXTERN_C OS_API uint32_t OsTimeBeginPeriod(uint32_t ms);
OS_EXTERN_C OS_API uint32_t OsTimeEndPeriod(uint32_t ms);
OS_EXTERN_C OS_API uint32_t OsGetTimerResolutionRequests(void);
// The supported period range (timeGetDevCaps); false for null pointers.
OS_EXTERN_C OS_API bool OsTimeGetDevCaps(uint32_t* periodMin, uint32_t* periodMax);
// Outstanding requests of one period (tests).
OS_EXTERN_C OS_API uint32_t OsGetTimerPeriodRequests(uint32_t ms);
