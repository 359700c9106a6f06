#pragma once
// Splits a text file's content into its non-empty lines, taking "\r\n" and "\n" as line ends
// (the packaged lists "init.txt" and "luabundle.txt" may come from either kind of machine).

#include <string>
#include <vector>

namespace ZvGame {

inline std::vector<std::string> NonEmptyLines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace ZvGame
