#include "engine/web/network_thread.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/web/curl_handles.h"
#include "engine/web/transfer.h"

namespace engine::detail {
namespace {

// Longest wait of one poll; curl shortens it when one of its own timers is due sooner, and
// Add/Remove wake the thread at once.
constexpr int kPollMilliseconds = 1000;

std::mutex& OptionsLock() {
  static std::mutex lock;
  return lock;
}

NetworkOptions& StoredOptions() {
  static NetworkOptions options;
  return options;
}

std::atomic<int>& OptionsVersion() {
  static std::atomic<int> version{0};
  return version;
}

}  // namespace

struct NetworkThread::Data {
  struct Command {
    std::shared_ptr<Transfer> add;  // set: add this one
    Transfer* remove = nullptr;     // set: remove this one
    Transfer* resume = nullptr;     // set: unpause this one
  };

  CurlMulti multi;
  std::mutex lock;  // guards commands
  std::vector<Command> commands;
  std::atomic<int> running{0};
  int appliedOptionsVersion = -1;
  // Network thread only: the transfers in the multi handle, kept alive while they are in it.
  std::unordered_map<Transfer*, std::shared_ptr<Transfer>> transfers;
  std::thread thread;
};

NetworkThread& NetworkThread::Instance() {
  // Never destroyed, like the frame loop: the thread runs until the process exits.
  static NetworkThread* instance = new NetworkThread();
  return *instance;
}

NetworkThread::NetworkThread() : m_data(std::make_unique<Data>()) {
  // Once per process, before any other thread makes a curl handle (Instance runs first).
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::fputs("curl_global_init failed\n", stderr);
  m_data->multi.Reset(curl_multi_init());
  m_data->thread = std::thread([this] { Run(); });
}

NetworkThread::~NetworkThread() = default;

void NetworkThread::SetOptions(NetworkOptions options) {
  {
    std::lock_guard lock(OptionsLock());
    StoredOptions() = std::move(options);
  }
  OptionsVersion().fetch_add(1);
  // The connection limit belongs to the multi handle, which the network thread applies.
  curl_multi_wakeup(Instance().m_data->multi.get());
}

void NetworkThread::AllowConnectionsPerHost(long count) {
  {
    std::lock_guard lock(OptionsLock());
    long& limit = StoredOptions().maxConnectionsPerHost;
    if (limit == 0 || limit >= count) return;
    limit = count;
  }
  OptionsVersion().fetch_add(1);
  curl_multi_wakeup(Instance().m_data->multi.get());
}

NetworkOptions NetworkThread::Options() {
  std::lock_guard lock(OptionsLock());
  return StoredOptions();
}

void NetworkThread::Add(std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(m_data->lock);
    m_data->commands.push_back({std::move(transfer), nullptr, nullptr});
  }
  curl_multi_wakeup(m_data->multi.get());
}

void NetworkThread::Remove(Transfer* transfer) {
  {
    std::lock_guard lock(m_data->lock);
    m_data->commands.push_back({nullptr, transfer, nullptr});
  }
  curl_multi_wakeup(m_data->multi.get());
}

void NetworkThread::Resume(Transfer* transfer) {
  {
    std::lock_guard lock(m_data->lock);
    m_data->commands.push_back({nullptr, nullptr, transfer});
  }
  curl_multi_wakeup(m_data->multi.get());
}

int NetworkThread::RunningCount() const { return m_data->running.load(); }

void NetworkThread::Run() {
  Data& d = *m_data;
  CURLM* multi = d.multi.get();
  if (multi == nullptr) {
    std::fputs("curl_multi_init failed: no web request will complete\n", stderr);
    return;
  }
  std::vector<Data::Command> commands;
  for (;;) {
    // 1. Commands in the order they were given, so a removal queued before an address is
    //    reused for a new transfer can never hit the new one.
    commands.clear();
    {
      std::lock_guard lock(d.lock);
      commands.swap(d.commands);
    }
    for (auto& command : commands) {
      if (command.add) {
        Transfer* t = command.add.get();
        if (t->cancelled()) {  // aborted before it got here
          t->Finish(TransferEnd::Cancelled, "Request aborted");
          t->NotifyEnd();
          continue;
        }
        if (!t->valid() || curl_multi_add_handle(multi, t->easy()) != CURLM_OK) {
          t->Finish(TransferEnd::Failed, "Cannot start the transfer");
          t->NotifyEnd();
          continue;
        }
        t->OnAdded();
        d.transfers.emplace(t, std::move(command.add));
      } else if (command.remove != nullptr) {
        auto it = d.transfers.find(command.remove);
        if (it == d.transfers.end()) continue;  // already finished
        // Held until the receiver has heard of the end.
        std::shared_ptr<Transfer> removed = std::move(it->second);
        d.transfers.erase(it);
        curl_multi_remove_handle(multi, removed->easy());
        removed->Finish(TransferEnd::Cancelled, "Request aborted");
        removed->NotifyEnd();
      } else {
        auto it = d.transfers.find(command.resume);
        if (it == d.transfers.end()) continue;  // ended meanwhile
        // curl may deliver the held piece from inside this call.
        curl_easy_pause(it->first->easy(), CURLPAUSE_CONT);
      }
    }
    // 2. Options changed since the last round.
    const int version = OptionsVersion().load();
    if (version != d.appliedOptionsVersion) {
      d.appliedOptionsVersion = version;
      curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, Options().maxConnectionsPerHost);
    }
    // 3. Move every transfer on as far as its sockets allow.
    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    // 4. Finished transfers leave the multi handle; the owner sees the end at its next Take.
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      Transfer* t = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
      curl_multi_remove_handle(multi, easy);
      if (t != nullptr) {
        auto it = d.transfers.find(t);
        std::shared_ptr<Transfer> done = it != d.transfers.end() ? std::move(it->second) : nullptr;
        if (it != d.transfers.end()) d.transfers.erase(it);
        t->OnDone(code);
        t->NotifyEnd();
        // Whoever awaits the transfer goes on now, not at the next frame.
        WakeMainThread();
      }
    }
    d.running.store(static_cast<int>(d.transfers.size()));
    // 5. Sleep until a socket is ready, a curl timer is due or a command wakes us.
    curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
}

}  // namespace engine::detail
