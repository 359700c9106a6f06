#pragma once
// `zvpack init DIR`: the smallest resource tree that packs, runs and can be updated: the first
// scene with its notice layer, the managers' template, the loading and dialog panels, the
// language lists, a Main.lua, a config.txt with every required key and a fresh keys file. The
// game server's RSA private key goes to DIR/secrets/, which the packer never reads.

#include <filesystem>
#include <string>
#include <vector>

namespace zvpack {

struct StarterSummary {
  std::vector<std::string> files;  // relative to DIR, "/"-separated, in the order written
};

// Throws PackError when DIR exists and is not an empty folder, or a file cannot be written.
StarterSummary WriteStarterTree(const std::filesystem::path& dir);

}  // namespace zvpack
