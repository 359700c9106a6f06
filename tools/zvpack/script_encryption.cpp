/*
 * Puts a plain marker in front of a script's AES-encrypted bytes, with a key derived from the
 * script secret and the script's own file name.
 */
#include "script_encryption.h"

#include <cstring>

#include "bundle_encoding.h"
#include "crypto/crypto_util.h"
#include "crypto/zv_util.h"
#include "formats/script_format.h"

namespace zvpack {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The secret followed by the bare file name ending in ".lua.bytes", whatever form it came in.
std::string KeyMaterial(const std::string& fileName, const ZvFramework::CipherKeys& keys) {
  const auto slash = fileName.find_last_of('/');
  std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // "Game/Login", "Login.lua" and "Login.lua.bytes" all end as "Login.lua.bytes" and share one
  // key. The match is case-sensitive: "Login.LUA" becomes "Login.LUA.lua.bytes" and gets another.
  if (EndsWith(name, ".lua")) {
    name += ".bytes";
  } else if (!EndsWith(name, ".lua.bytes")) {
    name += ".lua.bytes";
  }
  return keys.LuaSecretKey + name;
}

}  // namespace

std::vector<uint8_t> EncryptScript(const std::vector<uint8_t>& bytes, const std::string& fileName,
                                   const ZvFramework::CipherKeys& keys) {
  UseKeys(keys);
  const char* header = ZvFramework::ScriptFormat::EncryptedHeader;
  // strlen leaves the terminating zero out, so the encrypted body follows the last header
  // character directly.
  std::vector<uint8_t> out(header, header + std::strlen(header));
  const std::vector<uint8_t> body =
      ZvFramework::CryptoUtil::AESEncrypt(bytes, ZvFramework::ZVUtil::md5(KeyMaterial(fileName, keys)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace zvpack
