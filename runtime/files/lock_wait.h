#ifndef DICTUMIX_RUNTIME_FILES_LOCK_WAIT_H_
#define DICTUMIX_RUNTIME_FILES_LOCK_WAIT_H_

#include <chrono>

namespace dictumix {

// How a bounded wait for a lock ended.
enum class LockWait {
  kLocked,    // the lock is held on the descriptor
  kNoLocks,   // the file offers no lock (or the descriptor none)
  kTimedOut,  // another held it for all of the bound
};

// Whether a wait for a lock first tries without waiting: a lock that is
// free then costs one flock call and no timer; one that is most likely
// held is waited for at once, in one flock call. kTryOnly makes the one
// try and no wait: a lock another holds is kTimedOut, as for a bound of 0.
enum class LockTry { kTryFirst, kWaitAtOnce, kTryOnly };

// Takes an exclusive flock on `descriptor`, waiting at most `bound` in the
// system's own queue, so a lock given up passes on at once. The wait is
// cut by SIGALRM from the real-time timer (after `bound`, then every 10 ms
// for a ring that came just before the wait); the handler, the signal mask
// and the timer are restored. For a program of one thread.
LockWait WaitForExclusiveLock(int descriptor, std::chrono::milliseconds bound,
                              LockTry attempt = LockTry::kTryFirst);

// The flock calls the waits of this process have made so far.
int LockCallsMade();

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_LOCK_WAIT_H_
