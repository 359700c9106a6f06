#pragma once
// A fresh keys file for a new game: random secrets for the bundle, script, socket and store
// ciphers, and a new RSA key pair whose public half goes into the keys file and whose private
// half is for the game server only (it never enters the package).

#include <filesystem>
#include <string>

namespace zvpack {

struct GameKeys {
  std::string keysJson;          // the keys file, every field of CipherKeys but ManifestPublicKey
  std::string serverPrivateXml;  // the RSA private key in the XML key-value form the server reads
};

// Throws PackError when the random generator or the key generation fails.
GameKeys GenerateGameKeys();

// Writes `text` to a new file with owner-only permissions; never replaces an existing file.
// Throws PackError naming the file.
void WriteNewSecretFile(const std::filesystem::path& file, const std::string& text);

}  // namespace zvpack
