#pragma once

// Posters from quellix-cli: "collect --export poster:DIR[:LAYOUT]" and
// "convert --poster DIR[:LAYOUT]". The target and its layout are read before
// the run (a bad one is a usage error); the posters are drawn afterwards by
// the render library, on a GUI application of the offscreen platform made
// only then. A build without the render library cannot draw posters.

#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/fetch/HttpFetcher.h"
#include "core/poster/PosterContent.h"
#include "core/poster/PosterLayout.h"
#include "core/poster/PosterPictures.h"

namespace quellix::cli {

struct PosterTarget {
  std::string folder;  // UTF-8
  poster::PosterLayout layout;
  bool jpeg = false;           // [Poster] FileType=jpeg
  std::string typed;           // as typed, for messages
  HttpFetcherOptions network;  // the pictures' fetcher
  poster::PictureSettings pictures;
};

// DIR[:LAYOUT]. The part after the last colon is the layout only when it
// names one (a built-in layout or a user's folder of template/poster/); else
// the whole text is the folder, so "C:\posters" and "dir:with:colons" are
// folders. The layout defaults to "tall". Also reads [Poster] FileType, the
// picture settings and the network settings of the profile. False with
// *error (UTF-8) on a bad layout file or file type.
bool ParsePosterTarget(const std::string& typed, const ProfileFile& profile, const CliContext& context,
                       PosterTarget* target, std::string* error);

// Whether this build can draw posters; when not, *why is the one sentence
// that says so.
bool CanDrawPosters(std::string* why);

// Draws and writes one poster per content into the target's folder. Prints each
// file written on standard output and each poster not made, with its reason,
// on standard error (the notes as warnings). True when every poster was
// written; *interrupted tells whether Ctrl+C or SIGTERM stopped the work.
bool WritePosters(const std::vector<poster::PosterContent>& contents, const PosterTarget& target,
                  const CliContext& context, bool* interrupted);

}  // namespace quellix::cli
