/*
 * Sets up one curl share handle and serves its lock callbacks. Curl passes the object back as the
 * user pointer, and Lock and Unlock pick the same mutex for the same kind of data through
 * MutexFor. The object must outlive the easy handles attached to it.
 */
#include "core/fetch/CurlShare.h"

namespace quellix {

CurlShare::CurlShare() {
  share_ = curl_share_init();
  if (!share_) return;
  const bool ok = curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlShare::Lock) == CURLSHE_OK &&
                  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlShare::Unlock) == CURLSHE_OK &&
                  curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
                  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
                  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
                  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  // A share with some options missing is dropped whole, so Handle() gives either a complete share
  // or nullptr.
  if (!ok) {
    curl_share_cleanup(share_);
    share_ = nullptr;
  }
}

CurlShare::~CurlShare() {
  if (share_) curl_share_cleanup(share_);
}

void CurlShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CurlShare*>(self)->MutexFor(data).lock();
}

void CurlShare::Unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CurlShare*>(self)->MutexFor(data).unlock();
}

std::mutex& CurlShare::MutexFor(curl_lock_data data) {
  const auto index = static_cast<std::size_t>(data);
  // A kind beyond the array falls back to the first mutex.
  return mutexes_[index < mutexes_.size() ? index : 0];
}

}  // namespace quellix
