#pragma once

// The items' pictures for posters: fetched through the program's fetcher
// from the image hosts the settings name only, several in flight, and kept
// in a cache folder of bounded size ([Poster] CacheMB in config.ini).
// Decoding is the render library's affair; here pictures are bytes.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/fetch/PageFetcher.h"

namespace quellix {
class Hosts;
class ProfileFile;
}  // namespace quellix

namespace quellix::poster {

struct PictureSettings {
  std::vector<std::string> hosts;     // hosts (lower case, port kept) pictures are fetched from
  std::filesystem::path cacheFolder;  // empty: no cache
  std::uint64_t cacheLimitBytes = std::uint64_t{200} * 1024 * 1024;
};

// The image hosts of the settings (`image`, the platform's picture hosts)
// and the cache beside config.ini, its size from [Poster] CacheMB.
PictureSettings LoadPictureSettings(const ProfileFile& profile, const Hosts& hosts, const std::string& configFile);

// Whether a picture address may be fetched under these settings.
bool IsPictureAddressAllowed(std::string_view url, const PictureSettings& settings);

struct Picture {
  std::string bytes;   // empty when the picture could not be had
  std::string reason;  // GBK, why not (in the message language); empty when had
  bool fromCache = false;
};

// One picture per address, in their order; the cache is read first and
// filled with what was fetched. Give a fetcher that follows no redirect
// (HttpFetcherOptions::maxRedirects 0): a redirect is then followed only
// onto the named hosts. `stop` (may be null) ends the work early.
std::vector<Picture> FetchPictures(const std::vector<std::string>& urls, const PictureSettings& settings,
                                   PageFetcher& fetcher, const std::atomic<bool>* stop = nullptr);

}  // namespace quellix::poster
