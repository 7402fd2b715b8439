#include "core/poster/PosterPictures.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/platform/Digest.h"
#include "core/platform/Files.h"
#include "core/platform/Utf8Path.h"
#include "core/settings/Hosts.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"

namespace quellix::poster {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPosterSection = "Poster";
constexpr int kDefaultCacheMegabytes = 200;
// Redirects followed for one picture, each onto a named picture host.
constexpr int kMostPictureRedirects = 5;
// A picture larger than this is not a product photo; it is not kept.
constexpr std::size_t kLargestPicture = std::size_t{20} << 20;
// The platform's own picture hosts, where item pictures live whatever the
// settings' image host is: the CDN of the shop pictures (img, gw, gd1..gd4
// on alicdn.com) and the affiliate site's picture host.
constexpr std::string_view kPlatformPictureHosts[] = {
    "img.alicdn.com", "gw.alicdn.com",  "gd1.alicdn.com", "gd2.alicdn.com",
    "gd3.alicdn.com", "gd4.alicdn.com", "img.alimama.cn",
};

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

// "host" or "host:port", lower case, without the scheme's own port.
std::string NormalHost(std::string_view hostPort, std::string_view scheme) {
  std::string host = Lower(hostPort);
  const std::string_view defaultPort = scheme == "https" ? ":443" : ":80";
  if (host.ends_with(defaultPort)) host.resize(host.size() - defaultPort.size());
  return host;
}

// The host (and port) of an http or https address; empty when the address
// has another scheme, no host, or user information before its host.
std::string PictureHost(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  const std::string scheme = Lower(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  if (authority.find_first_of(" \t\r\n\\") != std::string_view::npos) return {};
  return NormalHost(authority, scheme);
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// The cache's file for an address: the SHA-256 of the address, in hex.
fs::path CacheFile(const fs::path& folder, const std::string& url) {
  return folder / (Hex(platform::Digest(platform::DigestKind::Sha256, url)) + ".pic");
}

bool ReadCached(const fs::path& file, std::string* bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  if (!in.good() && !in.eof()) return false;
  *bytes = std::move(out).str();
  if (bytes->empty()) return false;
  // Read again: the youngest in the cache's order, trimmed last.
  std::error_code ignored;
  fs::last_write_time(file, fs::file_time_type::clock::now(), ignored);
  return true;
}

// The file written, or empty when the cache could not keep the picture (it
// is fetched again next time; nothing else changes).
fs::path WriteCached(const fs::path& folder, const std::string& url, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  fs::path file = CacheFile(folder, url);
  std::string error;
  const bool written = platform::ReplaceFile(
      file, platform::Utf8Text(file),
      [&bytes](std::ostream& out, std::string*) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
      },
      platform::NewFileAccess::AsUsual, &error);
  return written ? file : fs::path();
}

// Removes the cache's oldest pictures until the rest fit the limit; those
// just written go last (a file's time may be as coarse as the system's clock
// tick, so several may share one).
void TrimCache(const fs::path& folder, std::uint64_t limit, const std::vector<fs::path>& written) {
  struct Entry {
    fs::path file;
    fs::file_time_type time;
    std::uint64_t size = 0;
    bool justWritten = false;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() != ".pic") continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || entryError) continue;
    Entry entry{it->path(), it->last_write_time(entryError), it->file_size(entryError),
                std::find(written.begin(), written.end(), it->path()) != written.end()};
    if (entryError) continue;
    total += entry.size;
    entries.push_back(std::move(entry));
  }
  if (total <= limit) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.justWritten != b.justWritten ? b.justWritten : a.time < b.time;
  });
  for (const Entry& entry : entries) {
    if (total <= limit) break;
    std::error_code removeError;
    if (fs::remove(entry.file, removeError)) total -= entry.size;
  }
}

std::string FailureReason(const FetchResult& result) {
  if (result.error == FetchError::None) {
    return Gbk("图片服务器回答 HTTP ", "the picture server answered HTTP ") + std::to_string(result.status);
  }
  if (result.error == FetchError::Stopped || result.error == FetchError::Aborted) {
    return Gbk("已停止，图片未取得", "stopped before the picture came");
  }
  return Gbk("图片未能取得：", "the picture could not be fetched: ") + FetchErrorText(result.error);
}

std::string TooLargeReason() {
  return Gbk("图片超过 20 MiB，不予使用", "the picture is larger than 20 MiB and is not used");
}

}  // namespace

PictureSettings LoadPictureSettings(const ProfileFile& profile, const Hosts& hosts, const std::string& configFile) {
  PictureSettings settings;
  if (const std::string image = PictureHost("http://" + hosts.Get(HostKind::Image)); !image.empty()) {
    settings.hosts.push_back(image);
  }
  for (std::string_view host : kPlatformPictureHosts) {
    if (std::find(settings.hosts.begin(), settings.hosts.end(), host) == settings.hosts.end()) {
      settings.hosts.emplace_back(host);
    }
  }
  int megabytes = profile.ReadInteger(kPosterSection, "CacheMB", kDefaultCacheMegabytes);
  if (megabytes < 0) megabytes = kDefaultCacheMegabytes;
  settings.cacheLimitBytes = static_cast<std::uint64_t>(megabytes) * 1024 * 1024;
  if (megabytes > 0) settings.cacheFolder = platform::Utf8Path(configFile).parent_path() / "poster-cache";
  return settings;
}

bool IsPictureAddressAllowed(std::string_view url, const PictureSettings& settings) {
  const std::string host = PictureHost(url);
  if (host.empty()) return false;
  return std::any_of(settings.hosts.begin(), settings.hosts.end(),
                     [&host](const std::string& allowed) { return NormalHost(allowed, "http") == host; });
}

std::vector<Picture> FetchPictures(const std::vector<std::string>& urls, const PictureSettings& settings,
                                   PageFetcher& fetcher, const std::atomic<bool>* stop) {
  std::vector<Picture> pictures(urls.size());
  const bool cached = !settings.cacheFolder.empty() && settings.cacheLimitBytes > 0;
  const auto stopped = [stop] { return stop && stop->load(); };

  // Each address once: the same picture of two items is fetched once.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string& url = urls[i];
    if (url.empty()) {
      pictures[i].reason = Gbk("商品没有图片地址", "the item has no picture address");
    } else if (!IsPictureAddressAllowed(url, settings)) {
      pictures[i].reason = Gbk("图片地址不在设置的图片服务器上，未取：",
                               "the picture is not on an image host of the "
                               "settings and was not fetched: ") +
                           url;
    } else if (cached && ReadCached(CacheFile(settings.cacheFolder, url), &pictures[i].bytes)) {
      pictures[i].fromCache = true;
    } else {
      auto& places = wanted[url];
      if (places.empty()) order.push_back(url);
      places.push_back(i);
    }
  }

  std::vector<fs::path> written;
  const auto give = [&](const std::string& url, FetchResult result) {
    Picture got;
    if (!result.Ok() || result.body.empty()) {
      got.reason =
          result.Ok() ? Gbk("图片服务器回答了空内容", "the picture server answered nothing") : FailureReason(result);
    } else if (result.body.size() > kLargestPicture) {
      got.reason = TooLargeReason();
    } else {
      got.bytes = std::move(result.body);
      if (cached) {
        if (fs::path file = WriteCached(settings.cacheFolder, url, got.bytes); !file.empty())
          written.push_back(std::move(file));
      }
    }
    for (std::size_t place : wanted[url]) pictures[place] = got;
  };

  if (!order.empty()) {
    std::unique_ptr<FetchQueue> queue = fetcher.MakeQueue();
    const std::size_t inFlight = static_cast<std::size_t>(std::max(1, fetcher.Concurrency()));
    std::size_t next = 0;
    std::vector<int> hops(order.size(), 0);
    std::vector<FetchQueue::Ended> ended;
    while (next < order.size() || queue->Unfinished() > 0) {
      while (next < order.size() && queue->Unfinished() < inFlight && !stopped()) {
        queue->Start(order[next], next);
        ++next;
      }
      if (stopped() && queue->Unfinished() == 0) break;
      ended.clear();
      queue->Wait(std::chrono::milliseconds(100), ended);
      for (FetchQueue::Ended& done : ended) {
        // A fetcher that follows no redirect hands the target back: it is
        // followed only onto the named picture hosts.
        const std::string& target = done.result.redirect;
        if (!target.empty() && !stopped()) {
          if (IsPictureAddressAllowed(target, settings) && hops[done.tag] < kMostPictureRedirects) {
            ++hops[done.tag];
            queue->Start(target, done.tag);
            continue;
          }
          Picture refused;
          refused.reason = Gbk("图片地址转到了设置之外的服务器，未取：",
                               "the picture address leads off the image hosts of the settings and was not "
                               "followed: ") +
                           target;
          for (std::size_t place : wanted[order[done.tag]]) pictures[place] = refused;
          continue;
        }
        give(order[done.tag], std::move(done.result));
      }
    }
    for (; next < order.size(); ++next) {
      FetchResult notSent;
      notSent.error = FetchError::Stopped;
      give(order[next], std::move(notSent));
    }
  }
  if (!written.empty()) TrimCache(settings.cacheFolder, settings.cacheLimitBytes, written);
  return pictures;
}

}  // namespace quellix::poster
