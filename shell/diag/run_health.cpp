/*
 * Keeps one process-wide list of failure causes behind a mutex. The search and the append share
 * one lock, so two threads bringing the same cause cannot both add it; readers get a copy.
 */
#include "diag/run_health.h"

#include <algorithm>
#include <mutex>

namespace ZvFramework {

namespace {
std::mutex g_lock;
std::vector<std::string> g_failures;
}  // namespace

void RunHealth::GameFailed(const std::string& cause) {
  std::lock_guard guard(g_lock);
  if (std::find(g_failures.begin(), g_failures.end(), cause) == g_failures.end()) g_failures.push_back(cause);
}

std::vector<std::string> RunHealth::Failures() {
  std::lock_guard guard(g_lock);
  return g_failures;
}

void RunHealth::ResetForTests() {
  std::lock_guard guard(g_lock);
  g_failures.clear();
}

}  // namespace ZvFramework
