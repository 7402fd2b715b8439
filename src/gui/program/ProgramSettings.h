#pragma once

// The program's settings: config.ini, read once when the program starts and
// written on purpose when it ends (ProgramWindows::SaveSettings), never from
// a destructor. The windows load their part from it and store their part
// into it. A file that cannot be read leaves the defaults in place and a
// problem to tell the user; so does a file that cannot be written.

#include <QString>

#include <string>

#include "core/text/ProfileFile.h"

namespace quellix {

class ProgramSettings {
 public:
  // Reads the file at path. A file that does not exist yet is a first start,
  // not a problem.
  static ProgramSettings Read(std::string path);

  ProfileFile& Profile() { return profile_; }
  const ProfileFile& Profile() const { return profile_; }

  // There was no file yet: the program starts for the first time.
  bool FirstStart() const { return firstStart_; }
  // What to tell the user when the file exists and could not be read; empty otherwise.
  const QString& LoadProblem() const { return loadProblem_; }
  // Writes the file; empty when it was written, else what to tell the user.
  QString Save() const;

 private:
  explicit ProgramSettings(std::string path) : profile_(std::move(path)) {}

  ProfileFile profile_;
  QString loadProblem_;
  bool firstStart_ = false;
};

}  // namespace quellix
