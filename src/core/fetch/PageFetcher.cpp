#include "core/fetch/PageFetcher.h"

#include <algorithm>

#include "core/text/MessageLanguage.h"

namespace quellix {

const char* FetchErrorText(FetchError error) {
  switch (error) {
    case FetchError::None:
      return Wording("已回答", "answered");
    case FetchError::Stopped:
      return Wording("请求之前已停止", "stopped before the request");
    case FetchError::Aborted:
      return Wording("已放弃", "abandoned");
    case FetchError::BadAddress:
      return Wording("地址有误", "bad address");
    case FetchError::UnsupportedScheme:
      return Wording("不是 http 或 https 地址", "not an http or https address");
    case FetchError::Connect:
      return Wording("连接不上", "no connection");
    case FetchError::TimedOut:
      return Wording("超时", "timed out");
    case FetchError::TooManyRedirects:
      return Wording("转向次数太多", "too many redirects");
    case FetchError::TooLarge:
      return Wording("内容太大", "body too large");
    case FetchError::Transfer:
      return Wording("传输失败", "transfer failed");
    case FetchError::Damaged:
      return Wording("压缩的内容已损坏", "damaged compressed body");
    case FetchError::NoReason:
      return Wording("没有内容", "no body");
  }
  return Wording("未知错误", "unknown");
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
