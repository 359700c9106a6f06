/*
 * Writes the whole content to a ".part" file and then renames it over the target, removing the
 * temporary file if either step fails.
 */
#include "text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zvshell {

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".part";
  {
    // The enclosing block closes the stream before the rename. Binary mode keeps PNG bytes
    // unchanged.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      error = temporary + ": " + std::strerror(errno);
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace zvshell
