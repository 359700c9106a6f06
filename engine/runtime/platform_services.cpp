#include "engine/runtime/platform_services.h"

#include <map>

namespace engine {

namespace {

std::vector<PlatformServices::Call>& Recorded() {
  static std::vector<PlatformServices::Call> calls;
  return calls;
}

std::map<std::string, PlatformServices::Handler>& Handlers() {
  static std::map<std::string, PlatformServices::Handler> handlers;
  return handlers;
}

}  // namespace

bool PlatformServices::Request(const std::string& operation, std::vector<std::string> args) {
  bool served = false;
  if (auto it = Handlers().find(operation); it != Handlers().end()) served = it->second(args);
  auto& calls = Recorded();
  if (calls.size() >= kMaxRecorded) calls.erase(calls.begin());
  calls.push_back({operation, std::move(args), served});
  return served;
}

void PlatformServices::SetHandler(const std::string& operation, Handler handler) {
  if (handler) {
    Handlers()[operation] = std::move(handler);
  } else {
    Handlers().erase(operation);
  }
}

const std::vector<PlatformServices::Call>& PlatformServices::Calls() { return Recorded(); }

std::vector<PlatformServices::Call> PlatformServices::CallsOf(const std::string& operation) {
  std::vector<Call> matching;
  for (const Call& call : Recorded())
    if (call.operation == operation) matching.push_back(call);
  return matching;
}

void PlatformServices::Reset() {
  Recorded().clear();
  Handlers().clear();
}

}  // namespace engine
