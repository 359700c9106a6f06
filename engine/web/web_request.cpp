#include "engine/web/web_request.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "engine/runtime/time.h"

namespace engine {
namespace {

std::vector<std::shared_ptr<WebRequest>>& InFlight() {
  static std::vector<std::shared_ptr<WebRequest>> requests;
  return requests;
}

bool HasScheme(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url)));
}

std::string WebRequest::FilePathOf(const std::string& url) {
  static const std::string kFileScheme = "file://";
  if (url.compare(0, kFileScheme.size(), kFileScheme) == 0) {
    std::string rest = url.substr(kFileScheme.size());
    // "file://localhost/path" names the local "/path".
    if (rest.compare(0, 10, "localhost/") == 0) rest.erase(0, 9);
    return PercentDecode(rest);
  }
  if (HasScheme(url)) return {};
  return url;
}

void WebRequest::Send() {
  if (m_sent) {
    Log::Warning("WebRequest::Send: " + m_url + " was already sent; create a new request to send again");
    return;
  }
  m_sent = true;
  m_sendFrame = Time::frameCount();
  InFlight().push_back(shared_from_this());
}

void WebRequest::Abort() {
  if (IsDone()) return;
  Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
  std::erase_if(InFlight(), [this](const std::shared_ptr<WebRequest>& r) { return r.get() == this; });
}

void WebRequest::Finish(WebRequestResult result, long code, std::string error) {
  m_result = result;
  m_responseCode = code;
  m_error = std::move(error);
}

void WebRequest::Complete() {
  const std::string path = FilePathOf(m_url);
  if (path.empty()) {
    Finish(WebRequestResult::ConnectionError, 0,
           "Unsupported URL scheme: " + m_url + " (only files can be read for now)");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Finish(WebRequestResult::ProtocolError, 404, "HTTP/1.1 404 Not Found");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Finish(WebRequestResult::ConnectionError, 0, "Cannot read " + path);
    return;
  }
  m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    m_data.clear();
    Finish(WebRequestResult::ConnectionError, 0, "Cannot read " + path);
    return;
  }
  Finish(WebRequestResult::Success, 200, {});
}

void WebRequest::PollAll() {
  // Completing may run nothing else (no callbacks yet), but take the due ones out first so the
  // list is never walked while it changes.
  const int frame = Time::frameCount();
  std::vector<std::shared_ptr<WebRequest>> due;
  auto& inFlight = InFlight();
  std::erase_if(inFlight, [&](const std::shared_ptr<WebRequest>& r) {
    if (r->m_sendFrame >= frame) return false;
    due.push_back(r);
    return true;
  });
  for (auto& request : due) {
    if (!request->IsDone()) request->Complete();
  }
}

void WebRequest::AbortAll() {
  std::vector<std::shared_ptr<WebRequest>> all;
  all.swap(InFlight());
  for (auto& request : all) {
    if (!request->IsDone()) request->Finish(WebRequestResult::ConnectionError, 0, "Request aborted");
  }
}

int WebRequest::InFlightCount() { return static_cast<int>(InFlight().size()); }

}  // namespace engine
