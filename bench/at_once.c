/* Keeps N runs of one command going at once, for bench/run.sh's concurrency
 * target. It starts N children, which wait on a pipe before they execute
 * COMMAND; when all N are waiting it closes the pipe, which wakes them
 * together, and from then on starts a new run whenever one ends, until
 * TOTAL runs have been started, and reaps them all. Every run has standard
 * input and output /dev/null and keeps standard error. It prints one line:
 *
 *   RUNS SECONDS SLOWEST MEDIAN FAILED CPU
 *
 * RUNS the number of runs (TOTAL); SECONDS from the wake-up to the end of
 * the last run; SLOWEST and MEDIAN the longest and the median of the runs'
 * times in seconds, each counted from its start (the wake-up for the first
 * N, its fork for the others) to its reaping; FAILED the number of runs
 * that did not exit 0; CPU the processor time (user and system) of a run,
 * in seconds, the mean of all runs: the work a run does, which the load
 * of the machine moves far less than its wall time. Exit status 0, or 1
 * with a message when the runs could not be started.
 *
 * Usage: at_once N TOTAL COMMAND [ARGUMENT...]   (TOTAL at least N) */

#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void fail(const char* what) {
  perror(what);
  exit(1);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int null_fd = -1;
static char** command;

/* A run of the command; with GATE >= 0 it first tells READY it is there
 * and waits for the end of file on GATE, closing its copy of the gate's
 * other end, OPENER. */
static pid_t start_run(int gate, int opener, int ready) {
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid > 0) return pid;
  if (gate >= 0) {
    close(opener);
    char byte = 0;
    if (write(ready, &byte, 1) != 1) _exit(126);
    while (read(gate, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  if (dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0) _exit(126);
  execv(command[0], command);
  perror(command[0]);
  _exit(127);
}

/* A run going: its pid and when it started. */
struct going {
  pid_t pid;
  double since;
};

static int by_time(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4 || atoi(argv[1]) <= 0 || atoi(argv[2]) < atoi(argv[1])) {
    fputs("usage: at_once N TOTAL COMMAND [ARGUMENT...]   (TOTAL at least N)\n", stderr);
    return 2;
  }
  const int width = atoi(argv[1]);
  const int total = atoi(argv[2]);
  command = argv + 3;
  null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) fail("/dev/null");
  struct going* const runs = calloc((size_t)width, sizeof *runs);
  double* const took = calloc((size_t)total, sizeof *took);
  if (runs == NULL || took == NULL) fail("calloc");

  int ready[2];
  int go[2];
  if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(go, O_CLOEXEC) != 0) fail("pipe");
  for (int i = 0; i < width; ++i) runs[i].pid = start_run(go[0], go[1], ready[1]);
  close(ready[1]);
  close(go[0]);
  for (int waiting = 0; waiting < width;) {
    char bytes[512];
    const ssize_t n = read(ready[0], bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("a run did not start");
    waiting += (int)n;
  }
  const double start = now();
  for (int i = 0; i < width; ++i) runs[i].since = start;
  close(go[1]);

  int started = width;
  int failed = 0;
  double cpu = 0;
  for (int ended = 0; ended < total; ++ended) {
    int status = 0;
    struct rusage usage;
    const pid_t pid = wait4(-1, &status, 0, &usage);
    if (pid < 0) fail("wait");
    cpu += (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double at = now();
    int slot = 0;
    while (slot < width && runs[slot].pid != pid) ++slot;
    if (slot == width) fail("wait: a child not started here");
    took[ended] = at - runs[slot].since;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    runs[slot].pid = 0;
    if (started < total) {
      runs[slot].since = now();
      runs[slot].pid = start_run(-1, -1, -1);
      ++started;
    }
  }
  const double seconds = now() - start;
  qsort(took, (size_t)total, sizeof *took, by_time);
  printf("%d %.6f %.6f %.6f %d %.6f\n", total, seconds, took[total - 1], took[(total - 1) / 2], failed,
         cpu / total);
  return 0;
}
