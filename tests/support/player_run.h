#pragma once
// Runs the player as a person does, from a shell: its console output (both streams) and its
// exit code. Standard input is not a terminal, so the player never waits for a key.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace zvtest {

struct PlayerRun {
  int exitCode = -1;
  std::string output;
};

inline PlayerRun RunPlayer(const std::string& player, const std::string& arguments) {
  PlayerRun run;
  const std::string command = player + " " + arguments + " < /dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The index of the first line holding `text`, or -1.
inline int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

}  // namespace zvtest
