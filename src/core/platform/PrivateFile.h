#pragma once

// Reading a file that holds a secret, with the checks that the file is the
// user's own: not reached through a link, a regular file (a FIFO would make
// the reader wait, a device would feed it anything), owned by the user and
// open to nobody else.

#include <cstddef>
#include <filesystem>
#include <string>

namespace quellix::platform {

enum class PrivateFileProblem {
  None,
  Unreadable,    // missing, or the system refused to open or read it
  Link,          // the name is a symbolic link
  NotRegular,    // a FIFO, a device, a socket or a folder
  OtherOwner,    // another user's file
  OpenToOthers,  // mode grants more than 0600 (group or others may read or write it)
  TooLarge,      // more than maxBytes
};

// Reads the whole file into *content when it passes the checks (on Windows,
// where ownership and mode bits do not apply this way, the link and
// regular-file checks only). The checks are made on the opened file itself,
// so the file cannot be swapped between the check and the read.
PrivateFileProblem ReadPrivateFile(const std::filesystem::path& path, std::size_t maxBytes, std::string* content);

}  // namespace quellix::platform
