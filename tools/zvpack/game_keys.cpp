#include "game_keys.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include "crypto/base64.h"
#include "crypto/rsa_key_xml.h"
#include "pack_error.h"

namespace zvpack {

namespace {

std::vector<uint8_t> RandomBytes(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw PackError("the random generator failed; no keys were written");
  return bytes;
}

// Letters and digits only, so the secrets need no escaping anywhere they are pasted.
std::string RandomText(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kSize = sizeof kAlphabet - 1;  // 62
  std::string text;
  while (text.size() < length) {
    for (uint8_t byte : RandomBytes(length)) {
      if (byte >= 248) continue;  // 248 = 4 * 62: keeps every character equally likely
      text.push_back(kAlphabet[byte % kSize]);
      if (text.size() == length) break;
    }
  }
  return text;
}

int RandomBetween(int low, int high) {
  const auto bytes = RandomBytes(4);
  const uint32_t value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return low + static_cast<int>(value % static_cast<uint32_t>(high - low + 1));
}

}  // namespace

GameKeys GenerateGameKeys() {
  EVP_PKEY* generated = EVP_RSA_gen(2048);
  if (generated == nullptr) throw PackError("the RSA key pair could not be generated; no keys were written");
  const engine::PKeyPtr pair(generated);
  const int modulus = RandomBetween(128, 255);
  nlohmann::ordered_json keys;
  keys["ResSecretKey"] = RandomText(21);
  keys["LuaSecretKey"] = RandomText(21);
  keys["ScrambleOffsetA"] = RandomBetween(1, modulus - 1);
  keys["ScrambleOffsetB"] = RandomBetween(1, modulus - 1);
  keys["ScrambleModulus"] = modulus;
  keys["DesKey"] = RandomText(8);
  keys["AesIVBase64"] = ZvFramework::Base64::Encode(RandomBytes(16));
  keys["AesSaltBase64"] = ZvFramework::Base64::Encode(RandomBytes(16));
  keys["RsaPublicKeyXml"] = ZvFramework::Crypto::RsaKeyToXml(pair.get(), ZvFramework::Crypto::KeyPart::Public);
  keys["SecureStoreKey"] = RandomText(32);
  return {keys.dump(2) + "\n",
          ZvFramework::Crypto::RsaKeyToXml(pair.get(), ZvFramework::Crypto::KeyPart::Private) + "\n"};
}

void WriteNewSecretFile(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw PackError(file.string() + ": " + std::strerror(errno) + " (an existing file is never replaced)");
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(file.c_str());
    throw PackError(file.string() + ": could not be written");
  }
}

}  // namespace zvpack
