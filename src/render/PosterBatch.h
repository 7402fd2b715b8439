#pragma once

// Posters for many items: pictures fetched several at a time and cached,
// one file per item named after its id, in the folder chosen. One poster
// that cannot be made is named with its reason; the others are written.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fetch/PageFetcher.h"
#include "core/poster/PosterContent.h"
#include "core/poster/PosterLayout.h"
#include "core/poster/PosterPictures.h"

namespace quellix::render {

enum class PosterFileType { Png, Jpeg };  // JPEG at quality 90

struct PosterBatchSetup {
  poster::PosterLayout layout;
  std::filesystem::path folder;
  PosterFileType type = PosterFileType::Png;
  poster::PictureSettings pictures;
};

struct PosterFile {
  std::string itemId;
  std::filesystem::path file;      // empty when not written
  std::string error;               // GBK; empty when written
  std::vector<std::string> notes;  // GBK: a placeholder picture and why, ...
};

struct PosterBatchResult {
  std::vector<PosterFile> posters;  // one per content, in their order
  int written = 0;
  std::string folderError;  // GBK: the folder cannot be made or written; then nothing is
};

// `progress` (may be empty) is called after each poster with the count done
// and the whole count.
PosterBatchResult MakePosters(const std::vector<poster::PosterContent>& contents, const PosterBatchSetup& setup,
                              PageFetcher& fetcher, const std::function<void(int, int)>& progress = {},
                              const std::atomic<bool>* stop = nullptr);

}  // namespace quellix::render
