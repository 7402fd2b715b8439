#pragma once

// The few POSIX calls the tests use to set up their cases (environment,
// scratch folders, UTC time), for the Windows build of the tests: included
// before every test source there. The programs under test never use them.

// winsock2.h before windows.h, for the sources that use sockets.
#include <windows.h>
#include <winsock2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

// mode_t is 16 bits there: the tests' umask and stat lines narrow it.
#pragma GCC diagnostic ignored "-Wconversion"

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX of the template with a new folder's name.
inline char* mkdtemp(char* pattern) {
  const std::size_t size = std::strlen(pattern);
  if (size < 6) return nullptr;
  static thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = size - 6; i < size; ++i) pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(std::filesystem::u8path(pattern), error)) return pattern;
  }
  errno = EEXIST;
  return nullptr;
}

inline std::tm* gmtime_r(const std::time_t* time, std::tm* out) {
  return gmtime_s(out, time) == 0 ? out : nullptr;
}

// Windows has no user id; the tests ask only whether they run as root.
inline int geteuid() {
  return 1;
}
