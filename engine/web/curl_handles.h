#pragma once
// Owning wrappers of curl's C handles: an easy handle, a multi handle, a header list and a MIME
// form. Each is move-only; a copy of an owning handle would free it twice. Internal to the web
// layer: nothing outside engine/web includes curl.

#include <utility>

#include <curl/curl.h>

namespace engine::detail {

template <class Handle, void (*Free)(Handle*)>
class CurlHandle {
 public:
  CurlHandle() = default;
  explicit CurlHandle(Handle* handle) : m_handle(handle) {}
  CurlHandle(CurlHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  CurlHandle& operator=(CurlHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_handle, nullptr));
    return *this;
  }
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  ~CurlHandle() { Reset(); }

  Handle* get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  void Reset(Handle* handle = nullptr) {
    if (m_handle != nullptr) Free(m_handle);
    m_handle = handle;
  }
  Handle* Release() { return std::exchange(m_handle, nullptr); }

 private:
  Handle* m_handle = nullptr;
};

inline void FreeEasy(CURL* h) { curl_easy_cleanup(h); }
inline void FreeMulti(CURLM* h) { curl_multi_cleanup(h); }
inline void FreeSlist(curl_slist* h) { curl_slist_free_all(h); }
inline void FreeMime(curl_mime* h) { curl_mime_free(h); }

using CurlEasy = CurlHandle<CURL, FreeEasy>;
using CurlMulti = CurlHandle<CURLM, FreeMulti>;
using CurlMime = CurlHandle<curl_mime, FreeMime>;

// A header list grows by replacing its head: curl_slist_append returns the (possibly new) head
// and leaves the old list intact when it fails.
class CurlSlist {
 public:
  CurlSlist() = default;
  CurlSlist(CurlSlist&&) noexcept = default;
  CurlSlist& operator=(CurlSlist&&) noexcept = default;

  bool Append(const char* line) {
    curl_slist* head = curl_slist_append(m_list.get(), line);
    if (head == nullptr) return false;
    m_list.Release();
    m_list.Reset(head);
    return true;
  }
  curl_slist* get() const { return m_list.get(); }

 private:
  CurlHandle<curl_slist, FreeSlist> m_list;
};

}  // namespace engine::detail
