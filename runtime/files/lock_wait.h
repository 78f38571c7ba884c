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

// Takes an exclusive lock (flock) on `descriptor`, waiting at most `bound`
// while another holds it, in the system's own queue of waiters, so a lock
// given up passes on at once. While it waits, a real-time timer's SIGALRM
// interrupts the wait, first after `bound`, then every 10 ms (for a ring
// that came just before the wait began); the signal's handler, the
// process's signal mask and the real-time timer are as before when it
// returns. Meant for a program of one thread.
LockWait WaitForExclusiveLock(int descriptor, std::chrono::milliseconds bound,
                              LockTry attempt = LockTry::kTryFirst);

// The flock calls the waits of this process have made so far.
int LockCallsMade();

}  // namespace dictumix

#endif  // DICTUMIX_RUNTIME_FILES_LOCK_WAIT_H_
