// Preloaded into the program by the crash tests: kills the process, as a
// power cut would, just before its n-th file-system write, where n is
// DICTUMIX_CRASH_AT. Writes, positioned writes and cuts all count. With
// DICTUMIX_CRASH_COUNT set to a file name, the number of such calls made by
// a run that was not killed is written there at exit.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long g_calls = 0;

long CrashAt() {
  static long at = [] {
    const char* value = std::getenv("DICTUMIX_CRASH_AT");
    return value != nullptr ? std::atol(value) : 0L;
  }();
  return at;
}

void Count() {
  ++g_calls;
  if (CrashAt() > 0 && g_calls >= CrashAt()) raise(SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct ReportAtExit {
  ~ReportAtExit() {
    const char* path = std::getenv("DICTUMIX_CRASH_COUNT");
    if (path == nullptr) return;
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%ld\n", g_calls);
      std::fclose(out);
    }
  }
} g_report;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
  Count();
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  Count();
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  Count();
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  return real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
  Count();
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return real(fd, vector, count);
}

int ftruncate(int fd, off_t length) {
  Count();
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  return real(fd, length);
}

int ftruncate64(int fd, off_t length) {
  Count();
  static auto real = Next<int (*)(int, off_t)>("ftruncate64");
  return real(fd, length);
}

}  // extern "C"
