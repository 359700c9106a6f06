#pragma once
// The desktop player's stand-in for the app's platform SDK: a table of SDK methods read from the
// package file "platform_sdk.json", so that every call the game makes through NativeBridge gets
// an answer and every asynchronous message of the SDK can be played back.
//
// The file is one JSON object. Each member is an SDK method, by the name the game calls it:
//
//   {
//     "GetSDKVersion": "1.0.7",                       plain answer of a call that returns text
//     "GetNetworkType": 3,                            numbers answer as their decimal text
//     "Login": {                                      an entry with messages sent back later
//       "answer": "",                                 text answer of the call (default "")
//       "callback": "OnLoginCallback",                the bridge method the SDK invokes
//       "text": "{\"uid\":1}",                        its argument; a JSON object or array is
//                                                     sent as its JSON text
//       "frames": 1                                   frames after the call (default 1, at least 1)
//     },
//     "Pay": {"callbacks": [{"callback": "OnPayCallBack", "text": "..."}, ...]},
//     "Share": {"error": "share is not available"},   the call fails with this message
//     "_settings": {"WechatAPPID": "...", ...}        not a method: deployment settings of the SDK
//   }                                                 (see NativeBridge for the names it reads)
//
// Members whose name starts with "_" are never methods. A call to a method the table does not
// hold logs that the SDK has no such method and answers "". Messages are queued and handed out
// by TakeDue on the main thread, at the earliest in the frame after the call, like the SDK's
// own messages. The stand-in also keeps the clipboard text that "CopyTextToClipboard" sets.
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZvFramework {

class SdkStandIn {
 public:
  static constexpr const char* FileName = "platform_sdk.json";

  // A message of the SDK to a method of the bridge.
  struct Message {
    std::string method;
    std::string text;
    int dueFrame = 0;
  };

  SdkStandIn() = default;
  // A table that is not a JSON object is refused with std::invalid_argument naming the problem.
  static SdkStandIn FromJson(std::string_view text);
  // A missing file gives an empty table (logged once); a broken one is logged and gives an empty
  // table too, so the game runs on without an SDK rather than not at all.
  static SdkStandIn LoadFile(const std::string& path);

  bool HasMethod(const std::string& method) const;
  // Calls `method` with its arguments in frame `frame`: queues its messages and returns its text
  // answer. Throws std::runtime_error for an entry with "error", as a failing SDK call does.
  std::string Call(const std::string& method, const std::vector<std::string>& args, int frame);
  // Takes out, in the order queued, the messages due by `frame`.
  std::vector<Message> TakeDue(int frame);
  bool HasPendingMessages() const { return !m_pending.empty(); }

  // A text setting of "_settings", or `fallback` when absent or not text.
  std::string Setting(const std::string& name, const std::string& fallback = {}) const;
  const std::string& clipboard() const { return m_clipboard; }

 private:
  static std::string AsText(const nlohmann::json& value);
  void Queue(const nlohmann::json& message, int frame);

  nlohmann::json m_table = nlohmann::json::object();
  std::vector<Message> m_pending;
  std::string m_clipboard;
};

}  // namespace ZvFramework
