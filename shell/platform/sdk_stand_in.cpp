/*
 * Plays the part of a platform SDK from a JSON table. LoadFile or FromJson fills the table; Call
 * looks a method up there, returns its text answer and puts its callback messages in a pending
 * list, and TakeDue later hands out those whose frame has come. The caller supplies the frame
 * number to both, so they must count from the same clock.
 */
#include "platform/sdk_stand_in.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"

namespace ZvFramework {

// Parsing runs with exceptions off, so bad syntax, empty text included, comes back as a discarded
// value and is turned into the invalid_argument that LoadFile catches.
SdkStandIn SdkStandIn::FromJson(std::string_view text) {
  nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
  if (table.is_discarded()) throw std::invalid_argument("the SDK table is not valid JSON");
  if (!table.is_object()) throw std::invalid_argument("the SDK table must be a JSON object of method names");
  SdkStandIn sdk;
  sdk.m_table = std::move(table);
  return sdk;
}

SdkStandIn SdkStandIn::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Info(std::string("platform SDK stand-in: no ") + FileName +
                      " in the package; every SDK call answers empty");
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return FromJson(text.str());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("platform SDK stand-in: ") + path + " cannot be used (" + e.what() +
                       "); fix the file, every SDK call answers empty until then");
    return {};
  }
}

bool SdkStandIn::HasMethod(const std::string& method) const {
  return !method.empty() && method[0] != '_' && m_table.contains(method);
}

// Strings come back without the quotes that dump() would add: "abc" gives abc, 3 gives 3, null
// gives empty text.
std::string SdkStandIn::AsText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

void SdkStandIn::Queue(const nlohmann::json& message, int frame) {
  if (!message.is_object() || !message.contains("callback") || !message["callback"].is_string()) return;
  // A missing, fractional, zero or negative "frames" becomes 1. A call in frame 10 with "frames":
  // 3 is due in frame 13.
  int frames = 1;
  if (auto it = message.find("frames"); it != message.end() && it->is_number_integer())
    frames = std::max(1, it->get<int>());
  m_pending.push_back({message["callback"].get<std::string>(),
                       message.contains("text") ? AsText(message["text"]) : std::string(), frame + frames});
}

std::string SdkStandIn::Call(const std::string& method, const std::vector<std::string>& args, int frame) {
  // The clipboard is the device's: it works whether or not the table lists the method.
  if (method == "CopyTextToClipboard" && !args.empty()) m_clipboard = args[0];
  if (!HasMethod(method)) {
    engine::Log::Warning("platform SDK has no method " + method + "; the call answers empty");
    return {};
  }
  // The non-const operator[] would insert a null member for an unknown name; the HasMethod check
  // above prevents that.
  const nlohmann::json& entry = m_table[method];
  if (!entry.is_object()) return AsText(entry);
  if (auto it = entry.find("error"); it != entry.end())
    throw std::runtime_error("platform SDK " + method + ": " + AsText(*it));
  // The entry's own message goes in ahead of its "callbacks" list, and TakeDue keeps that order.
  Queue(entry, frame);
  if (auto it = entry.find("callbacks"); it != entry.end() && it->is_array())
    for (const auto& message : *it) Queue(message, frame);
  auto answer = entry.find("answer");
  return answer != entry.end() ? AsText(*answer) : std::string();
}

std::vector<SdkStandIn::Message> SdkStandIn::TakeDue(int frame) {
  std::vector<Message> due;
  // The stable partition keeps the queued order on both sides: due messages move to the front, the
  // rest stay for later frames.
  auto notDue = std::stable_partition(m_pending.begin(), m_pending.end(),
                                      [frame](const Message& m) { return m.dueFrame <= frame; });
  due.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(notDue));
  m_pending.erase(m_pending.begin(), notDue);
  return due;
}

std::string SdkStandIn::Setting(const std::string& name, const std::string& fallback) const {
  auto settings = m_table.find("_settings");
  if (settings == m_table.end() || !settings->is_object()) return fallback;
  auto it = settings->find(name);
  return it != settings->end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace ZvFramework
