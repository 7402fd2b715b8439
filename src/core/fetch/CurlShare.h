#pragma once

// The cookie store and the name cache (and TLS sessions), shared by every
// easy handle of a fetcher through a curl share handle, with a lock per kind
// of data. Connections stay with each queue's own multi handle: curl cannot
// share a connection cache between threads safely.

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace quellix {

class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  // nullptr when curl could not set the share up.
  CURLSH* Handle() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void Unlock(CURL*, curl_lock_data data, void* self);
  std::mutex& MutexFor(curl_lock_data data);

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> mutexes_;
};

}  // namespace quellix
