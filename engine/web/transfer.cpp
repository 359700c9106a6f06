#include "engine/web/transfer.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "engine/web/network_thread.h"

namespace engine::detail {
namespace {

constexpr long kMaxRedirects = 16;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool AppendRequestHeader(CurlSlist& list, std::string_view name, std::string_view value) {
  auto breaksLine = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (name.empty() || name.find(':') != std::string_view::npos || breaksLine(name) || breaksLine(value)) {
    return false;
  }
  // "Name;" is curl's way of sending a header with an empty value ("Name:" would remove it).
  std::string line(name);
  line += value.empty() ? ";" : ": ";
  line += value;
  return list.Append(line.c_str());
}

bool IsHttpUrl(std::string_view url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }

Transfer::Transfer() {
  // The network thread initialises curl once for the process; make sure that has happened
  // before this thread asks for a handle.
  NetworkThread::Instance();
  m_easy.Reset(curl_easy_init());
  if (!m_easy) return;
  CURL* e = m_easy.get();
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PRIVATE, this);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  // Only the web's own schemes, also after a redirect: a server must not be able to send us
  // to a local file or another protocol.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  // curl's defaults already verify; they are set anyway so no later default can weaken them.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
}

Transfer::~Transfer() = default;

void Transfer::SetHeaders(CurlSlist headers) {
  m_headers = std::move(headers);
  if (m_easy) curl_easy_setopt(m_easy.get(), CURLOPT_HTTPHEADER, m_headers.get());
}

void Transfer::SetMime(CurlMime mime) {
  m_mime = std::move(mime);
  if (m_easy) curl_easy_setopt(m_easy.get(), CURLOPT_MIMEPOST, m_mime.get());
}

void Transfer::SetBody(std::string body) {
  m_body = std::move(body);
  if (!m_easy) return;
  curl_easy_setopt(m_easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
  curl_easy_setopt(m_easy.get(), CURLOPT_POSTFIELDS, m_body.data());
}

void Transfer::Start() {
  if (m_startCalled.exchange(true)) return;
  if (!m_easy) {
    Finish(TransferEnd::Failed, "Cannot create a transfer handle");
    // A receiver hears of the end on the network thread, like every other end.
    if (m_receiver) NetworkThread::Instance().Add(shared_from_this());
    return;
  }
  const NetworkOptions options = NetworkThread::Options();
  if (!options.caBundlePath.empty()) curl_easy_setopt(m_easy.get(), CURLOPT_CAINFO, options.caBundlePath.c_str());
  // An empty proxy switches proxies off, the environment's included.
  curl_easy_setopt(m_easy.get(), CURLOPT_PROXY, options.proxy.c_str());
  NetworkThread::Instance().Add(shared_from_this());
}

void Transfer::Cancel() {
  if (m_cancelled.exchange(true)) return;
  bool running = false;
  {
    std::lock_guard lock(m_lock);
    running = m_end == TransferEnd::Running;
    if (running) {
      m_end = TransferEnd::Cancelled;
      m_error = "Request aborted";
    }
  }
  // An ended transfer has already left the multi handle (the network thread takes it out in
  // the same round in which it ends).
  if (running && m_startCalled.load()) NetworkThread::Instance().Remove(this);
}

TransferUpdate Transfer::Take() {
  TransferUpdate update;
  update.started = m_started.load();
  update.uploaded = m_uploaded.load();
  update.uploadTotal = m_uploadTotal.load();
  std::lock_guard lock(m_lock);
  update.bytes.swap(m_pending);
  if (m_head) {
    update.head = std::move(m_head);
    m_head.reset();
  }
  update.downloaded = m_downloaded;
  update.end = m_end;
  update.error = m_error;
  return update;
}

void Transfer::OnAdded() {
  m_started.store(true);
  m_lastActivity = std::chrono::steady_clock::now();
}

void Transfer::Finish(TransferEnd end, std::string error) {
  std::lock_guard lock(m_lock);
  if (m_end != TransferEnd::Running) return;
  m_end = end;
  m_error = std::move(error);
}

void Transfer::NotifyEnd() {
  if (!m_receiver) return;
  // Released before the call: the receiver may hold what owns this transfer.
  std::shared_ptr<TransferReceiver> receiver = std::move(m_receiver);
  if (!m_receiverHasHead && m_headPublished) {
    m_receiverHasHead = true;
    receiver->OnHead(m_building);
  }
  TransferEnd end;
  std::string error;
  {
    std::lock_guard lock(m_lock);
    end = m_end == TransferEnd::Running ? TransferEnd::Failed : m_end;
    error = m_error;
  }
  receiver->OnEnd(end, m_headPublished ? m_building.status : 0, error);
}

void Transfer::OnDone(CURLcode code) {
  PublishHead();
  if (code == CURLE_OK) {
    Finish(TransferEnd::Completed, {});
    return;
  }
  std::string error = m_errorBuffer[0] != '\0' ? std::string(m_errorBuffer) : std::string(curl_easy_strerror(code));
  if (m_cancelled.load()) {
    Finish(TransferEnd::Cancelled, "Request aborted");
  } else if (m_stalled) {
    Finish(TransferEnd::TimedOut, "no byte arrived for " + std::to_string(m_stallSeconds) + " s");
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    Finish(m_connected.load() ? TransferEnd::TimedOut : TransferEnd::ConnectTimedOut, std::move(error));
  } else {
    Finish(TransferEnd::Failed, std::move(error));
  }
}

void Transfer::PublishHead() {
  if (m_headPublished) return;
  if (m_building.status == 0) {
    long code = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code == 0) return;  // nothing answered
    m_building.status = code;
  }
  curl_off_t length = -1;
  if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  m_building.contentLength = length;
  m_headPublished = true;
  std::lock_guard lock(m_lock);
  m_head = m_building;
}

std::size_t Transfer::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  // Any other count than n makes curl stop the transfer with a write error.
  if (t->m_cancelled.load()) return 0;
  // Bodies of redirects that are followed and of interim answers never get here, so the head
  // known at the first body byte is the final one.
  t->PublishHead();
  t->m_lastActivity = std::chrono::steady_clock::now();
  t->m_pausedByReceiver = false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  if (t->m_receiver) {
    if (!t->m_receiverHasHead) {
      t->m_receiverHasHead = true;
      t->m_receiver->OnHead(t->m_building);
    }
    if (t->m_receiver->OnBody(bytes, n)) return n;
    t->m_pausedByReceiver = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  std::lock_guard lock(t->m_lock);
  t->m_pending.insert(t->m_pending.end(), bytes, bytes + n);
  t->m_downloaded += n;
  return n;
}

std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * count;
  if (t->m_headPublished) return n;  // trailers after the body
  const std::string_view line = Trim(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new answer (after a redirect or a "100 Continue").
    t->m_building = ResponseHead{};
    t->m_building.statusLine = std::string(line);
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      t->m_building.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
  } else if (!line.empty()) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      t->m_building.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                         std::string(Trim(line.substr(colon + 1))));
    }
  }
  return n;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
  auto* t = static_cast<Transfer*>(self);
  if (t->m_cancelled.load()) return 1;  // curl stops with "aborted by callback"
  if (t->m_stallSeconds > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (t->m_pausedByReceiver) {
      t->m_lastActivity = now;  // waiting for our own receiver is no stall of the server
    } else if (now - t->m_lastActivity > std::chrono::seconds(t->m_stallSeconds)) {
      t->m_stalled = true;
      return 1;
    }
  }
  t->m_uploaded.store(static_cast<std::uint64_t>(uploaded));
  if (uploadTotal > 0) t->m_uploadTotal.store(uploadTotal);
  return 0;
}

int Transfer::OnConnected(void* self, char*, char*, int, int) {
  static_cast<Transfer*>(self)->m_connected.store(true);
  return CURL_PREREQFUNC_OK;
}

}  // namespace engine::detail
