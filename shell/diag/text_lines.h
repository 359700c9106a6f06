#pragma once
// Splits a text file's content into its non-empty lines, taking "\r\n" and "\n" as line ends
// (the packaged lists "init.txt" and "luabundle.txt" may come from either kind of machine).

#include <string>
#include <vector>

namespace ZvGame {

inline std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool lineEnd = end != std::string::npos;
    if (!lineEnd) end = text.size();
    std::size_t stop = end;
    while (lineEnd && stop > start && text[stop - 1] == '\r') --stop;  // "\r\n" ends a line too
    if (stop > start) lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace ZvGame
