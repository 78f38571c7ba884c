/* The floor of a run: a static C program that makes the file-system calls a
 * run of dictumix must make and no more. It opens the same files in the same
 * order (the display files are opened, and created when missing, before
 * anything is read), reads the configuration and the counter, reads the
 * quote file in 64 KiB blocks up to the end of the record the counter
 * selects, writes the next counter and closes it and its lock, writes the
 * console output, and then puts both display files in place as the run
 * does: for each a new file in its directory, given the old one's owner and
 * permission bits and written in one write, the larger file first; then
 * both renamed over the old ones, in the same order. It does no drawing: the bytes of the display files and of the
 * console are given to it in its environment, as a reference run of
 * dictumix wrote them, so that it writes the same bytes as that run. The
 * console output is one write here, where the run makes one per console
 * operation.
 *
 * With --hold it keeps the counter's lock to its end (closing it after the
 * renames): the floor of runs at once on one counter, where every run's
 * file work then happens under the lock, one run after another.
 *
 * Usage: DICTUMIX_FLOOR_ANSI=BYTES DICTUMIX_FLOOR_PLAIN=BYTES
 *        DICTUMIX_FLOOR_CONSOLE=BYTES floor [--hold] CONFIGURATION
 * The configuration's third, fourth and fifth lines name the ANSI display
 * file, the plain display file and the quote file, each in the current
 * directory; the counter is quote1.num there. Records are lines ending in
 * CR LF; the counter is at most the number of records. Exit status 0, or 1
 * with a message on failure. */

#define _GNU_SOURCE /* mkostemp */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBlock = 65536 };

static char block[kBlock];

static void fail(const char* what) {
  perror(what);
  exit(1);
}

static void write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) fail("write");
    bytes += n;
    size -= (size_t)n;
  }
}

/* Creates or rewrites NAME with BYTES, cutting it after them. */
static void write_file(const char* name, const char* bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail(name);
  const size_t size = strlen(bytes);
  write_all(fd, bytes, size);
  if (ftruncate(fd, (off_t)size) != 0) fail("ftruncate");
  if (close(fd) != 0) fail("close");
}

/* Writes BYTES into a new file beside the display file open as FD, with its
 * owner (where the run may give it) and permission bits; TEMPORARY gets the
 * new file's name, for put_in_place. */
static void prepare_file(const char* name, int fd, const char* bytes, size_t size, char temporary[17]) {
  struct stat old;
  if (fstat(fd, &old) != 0) fail(name);
  strcpy(temporary, ".dictumix-XXXXXX");
  const int new_fd = mkostemp(temporary, O_CLOEXEC);
  if (new_fd < 0) fail("mkostemp");
  const int owner_kept = fchown(new_fd, old.st_uid, old.st_gid);
  (void)owner_kept;
  if (fchmod(new_fd, old.st_mode & 07777) != 0) fail(temporary);
  write_all(new_fd, bytes, size);
  if (close(new_fd) != 0) fail("close");
}

/* Renames the new file TEMPORARY over the display file NAME. */
static void put_in_place(const char* temporary, const char* name) {
  if (rename(temporary, name) != 0) fail("rename");
}

/* Line NUMBER (from 0) of the configuration, cut at its CR, in place. */
static char* config_line(char* config, int number) {
  char* line = config;
  for (int i = 0; i < number; ++i) {
    line = strchr(line, '\n');
    if (line == NULL) {
      fputs("floor: the configuration is too short\n", stderr);
      exit(1);
    }
    ++line;
  }
  return line;
}

int main(int argc, char** argv) {
  const char* const ansi_bytes = getenv("DICTUMIX_FLOOR_ANSI");
  const char* const plain_bytes = getenv("DICTUMIX_FLOOR_PLAIN");
  const char* const console_bytes = getenv("DICTUMIX_FLOOR_CONSOLE");
  const int hold = argc == 3 && strcmp(argv[1], "--hold") == 0;
  if (hold) {
    --argc;
    ++argv;
  }
  if (argc != 2 || ansi_bytes == NULL || plain_bytes == NULL || console_bytes == NULL) {
    fputs("usage: DICTUMIX_FLOOR_ANSI=BYTES DICTUMIX_FLOOR_PLAIN=BYTES DICTUMIX_FLOOR_CONSOLE=BYTES floor [--hold] CONFIGURATION\n",
          stderr);
    return 2;
  }
  static char config[4096];
  const int config_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (config_fd < 0) fail(argv[1]);
  const ssize_t config_size = read(config_fd, config, sizeof config - 1);
  if (config_size < 0) fail("read");
  config[config_size] = '\0';
  char* ansi = config_line(config, 2);
  char* plain = config_line(config, 3);
  char* quotes = config_line(config, 4);
  const char* const ansi_name = strtok(ansi, "\r\n");
  const char* const plain_name = strtok(plain, "\r\n");
  const int ansi_fd = open(ansi_name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const int plain_fd = open(plain_name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const int quotes_fd = open(strtok(quotes, "\r\n"), O_RDONLY | O_CLOEXEC);
  if (ansi_fd < 0 || plain_fd < 0 || quotes_fd < 0) fail("open");

  const int lock_fd = open("quote1.num", O_RDONLY | O_CLOEXEC);
  if (lock_fd < 0 || flock(lock_fd, LOCK_EX) != 0) fail("quote1.num");
  char counter[32];
  const ssize_t counter_size = read(lock_fd, counter, sizeof counter - 1);
  if (counter_size < 0) fail("read");
  counter[counter_size] = '\0';
  const long selected = strtol(counter, NULL, 10);

  /* Up to the end of the selected record. */
  long records = 0;
  while (records < selected) {
    const ssize_t n = read(quotes_fd, block, kBlock);
    if (n < 0) fail("read");
    if (n == 0) break;
    const char* p = block;
    const char* const end = block + n;
    while (records < selected && (p = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      ++records;
      ++p;
    }
  }

  char next[32];
  snprintf(next, sizeof next, " %ld \r\n", selected + 1);
  write_file("quote1.num", next);
  if (!hold && close(lock_fd) != 0) fail("close");

  write_all(STDOUT_FILENO, console_bytes, strlen(console_bytes));
  const size_t ansi_size = strlen(ansi_bytes);
  const size_t plain_size = strlen(plain_bytes);
  /* Both new files first, then both renames: both change or neither. */
  char ansi_new[17];
  char plain_new[17];
  if (ansi_size >= plain_size) {
    prepare_file(ansi_name, ansi_fd, ansi_bytes, ansi_size, ansi_new);
    prepare_file(plain_name, plain_fd, plain_bytes, plain_size, plain_new);
    put_in_place(ansi_new, ansi_name);
    put_in_place(plain_new, plain_name);
  } else {
    prepare_file(plain_name, plain_fd, plain_bytes, plain_size, plain_new);
    prepare_file(ansi_name, ansi_fd, ansi_bytes, ansi_size, ansi_new);
    put_in_place(plain_new, plain_name);
    put_in_place(ansi_new, ansi_name);
  }
  if (close(config_fd) != 0 || close(ansi_fd) != 0 || close(plain_fd) != 0 || close(quotes_fd) != 0) {
    fail("close");
  }
  if (hold && close(lock_fd) != 0) fail("close");
  return 0;
}
