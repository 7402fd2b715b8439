// A build without the render library (the Windows cross-build): no posters.

#include "cli/PosterExport.h"
#include "cli/Translate.h"

namespace quellix::cli {

bool CanDrawPosters(std::string* why) {
  *why = Tr("This build of quellix-cli cannot draw posters.");
  return false;
}

bool WritePosters(const std::vector<poster::PosterContent>&, const PosterTarget&, const CliContext&,
                  bool* interrupted) {
  *interrupted = false;
  return false;
}

}  // namespace quellix::cli
