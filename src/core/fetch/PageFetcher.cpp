#include "core/fetch/PageFetcher.h"

#include <algorithm>

namespace quellix {

const char* FetchErrorText(FetchError error) {
  switch (error) {
    case FetchError::None:
      return "answered";
    case FetchError::Stopped:
      return "stopped before the request";
    case FetchError::Aborted:
      return "abandoned";
    case FetchError::BadAddress:
      return "bad address";
    case FetchError::UnsupportedScheme:
      return "not an http or https address";
    case FetchError::Connect:
      return "no connection";
    case FetchError::TimedOut:
      return "timed out";
    case FetchError::TooManyRedirects:
      return "too many redirects";
    case FetchError::TooLarge:
      return "body too large";
    case FetchError::Transfer:
      return "transfer failed";
    case FetchError::Damaged:
      return "damaged compressed body";
    case FetchError::NoReason:
      return "no body";
  }
  return "unknown";
}

bool IsTransient(const FetchResult& result) {
  switch (result.error) {
    case FetchError::Connect:
    case FetchError::TimedOut:
    case FetchError::Transfer:
      return true;
    case FetchError::None:
      return result.status == 429 || (result.status >= 500 && result.status <= 599);
    default:
      return false;
  }
}

void StopFlags::RequestStop() {
  stopRequested = true;
  WakeAll();
}

void StopFlags::RequestAbort() {
  abortRequested = true;
  stopRequested = true;
  WakeAll();
}

void StopFlags::AddWaker(StopWaker* waker) {
  std::lock_guard<std::mutex> lock(wakersMutex_);
  wakers_.push_back(waker);
}

void StopFlags::RemoveWaker(StopWaker* waker) {
  std::lock_guard<std::mutex> lock(wakersMutex_);
  wakers_.erase(std::remove(wakers_.begin(), wakers_.end(), waker), wakers_.end());
}

void StopFlags::WakeAll() {
  std::lock_guard<std::mutex> lock(wakersMutex_);
  for (StopWaker* waker : wakers_) waker->Wake();
}

}  // namespace quellix
