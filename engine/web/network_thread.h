#pragma once
// The process-wide network thread: one thread, one curl multi handle, every HTTP(S) transfer of
// the engine's web requests and of the HTTP client. Owners hand transfers over with Add and
// take them back with Remove; both only queue a command under a lock and wake the thread, which
// adds and removes handles itself, so the multi handle is touched by that thread alone.
//
// The thread starts with the first transfer and runs until the process ends (the object is
// never destroyed: a request released during static destruction must still find it).

#include <memory>
#include <string>

namespace engine {

// Settings of every transfer started after they are set.
struct NetworkOptions {
  // PEM file of the certificate authorities to trust instead of the system store (a self-hosted
  // CA, tests). Empty: the system store. Verification itself cannot be turned off.
  std::string caBundlePath;
  // Proxy URL to use. Empty: a direct connection; proxy variables of the environment are
  // ignored either way.
  std::string proxy;
  // Connections open at once to one host and port; further requests wait for a free one.
  // 0: no limit. A downloader raises it to the requests it keeps in flight
  // (StreamRequest::AllowConnectionsPerHost); a burst of small posts stays within it and reuses
  // its connections instead of opening one each.
  long maxConnectionsPerHost = 8;
};

namespace detail {

class Transfer;

class NetworkThread {
 public:
  static NetworkThread& Instance();

  static void SetOptions(NetworkOptions options);
  static NetworkOptions Options();
  // Raises maxConnectionsPerHost to at least `count` (no effect when there is no limit).
  static void AllowConnectionsPerHost(long count);

  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  // Any thread. The thread keeps the transfer alive while it runs.
  void Add(std::shared_ptr<Transfer> transfer);
  // Any thread. Stops a running transfer; a finished or unknown one is left alone.
  void Remove(Transfer* transfer);
  // Any thread. Lets a transfer whose receiver refused a piece go on; a running transfer that
  // is not paused, or a finished or unknown one, is left alone.
  void Resume(Transfer* transfer);

  // Transfers in the multi handle right now (diagnostics, tests).
  int RunningCount() const;

 private:
  NetworkThread();
  ~NetworkThread();
  void Run();

  struct Data;
  std::unique_ptr<Data> m_data;
};

}  // namespace detail
}  // namespace engine
