/*
 * Ties each kind of libcurl object to a unique_ptr whose deleter calls the matching cleanup
 * function, so the object is freed with its owner and an empty handle frees nothing.
 */
#pragma once

// Owning handles of libcurl objects for the fetcher's classes.

#include <curl/curl.h>

#include <memory>

namespace quellix {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

}  // namespace quellix
