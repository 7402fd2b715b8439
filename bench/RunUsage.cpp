// quellix_bench_rusage OUT COMMAND [ARG]...: runs COMMAND, waits for it, and
// writes "wall user sys maxrss_kb" to OUT: seconds with microseconds, and the
// peak resident size in KiB, as the kernel accounts them for that one process.
// GNU time prints processor times truncated to 10 ms, too coarse for a run
// that takes about 150 ms; and the command starts through posix_spawn, so no
// copy of a parent's memory is counted against it.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quellix_bench_rusage OUT COMMAND [ARG]...\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::perror(argv[2]);
    return 127;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "%.6f %.6f %.6f %ld\n", wall.count(), seconds(usage.ru_utime), seconds(usage.ru_stime),
               usage.ru_maxrss);
  std::fclose(out);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
