/*
 * Opens bundle files in three ways: in place past the header, in place without a header, or read
 * into memory and decoded. For the last, LoadAndDecode splits the file into header and body, and
 * Decrypt chooses the decoding by the header. A missing file gives null in all three; a bundle the
 * engine refuses is logged and gives null as well.
 */
#include "luahost/bundle_decoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "crypto/bundle_scramble.h"
#include "crypto/cipher_keys.h"
#include "crypto/crypto_util.h"
#include "engine/core/log.h"
#include "luahost/util.h"

namespace ZvFramework {

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  // The size test comes first because std::equal would otherwise read past the end of a short
  // input.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::string BundleDecoder::ResSecretKey() { return CipherKeys::Current().ResSecretKey; }

std::shared_ptr<engine::AssetBundle> BundleDecoder::LoadFromFile(const std::string& path) {
  engine::Log::Info("LoadFromFile=" + path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;  // callers report a missing bundle their own way
  std::string error;
  // The header is skipped without being looked at, so an encoded bundle has to go through
  // LoadAndDecode.
  auto bundle = engine::AssetBundle::LoadFromFile(path, static_cast<uint64_t>(GetBuffKeyLen()), &error);
  if (!bundle) engine::Log::Error(error);
  return bundle;
}

std::shared_ptr<engine::AssetBundle> BundleDecoder::ZvLoadFromFile(const std::string& path) {
  engine::Log::Info("ZvLoadFromFile=" + path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFile(path, 0, &error);
  if (!bundle) engine::Log::Error(error);
  return bundle;
}

std::shared_ptr<engine::AssetBundle> BundleDecoder::LoadAndDecode(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return nullptr;
  // The file was opened at its end, so tellg gives its size.
  const auto length = static_cast<int64_t>(file.tellg()) - GetBuffKeyLen();
  if (length <= 0) return nullptr;  // nothing past the header: treated as missing
  file.seekg(0);
  std::vector<uint8_t> prefix(static_cast<std::size_t>(GetBuffKeyLen()));
  std::vector<uint8_t> body(static_cast<std::size_t>(length));
  file.read(reinterpret_cast<char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  file.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
  // A short read sets the fail state, so no partly filled body reaches Decrypt.
  if (!file) return nullptr;
  file.close();
  std::string error;
  // Exceptions from Decrypt pass on to the caller; they are not turned into null.
  auto bundle = engine::AssetBundle::LoadFromMemory(Decrypt(body, prefix), &error);
  if (!bundle) engine::Log::Error(path + ": " + error);
  return bundle;
}

std::vector<uint8_t> BundleDecoder::Decrypt(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  if (StartsWith(prefix, BundleFormat::Encrypted)) {
    const CipherKeys& keys = CipherKeys::Current();
    std::vector<uint8_t> body = bytes;
    // The scramble lies over the encrypted bytes and must be undone before decrypting.
    Unscramble(body, keys.ScrambleOffsetA, keys.ScrambleModulus);
    return CryptoUtil::AESDecrypt(body, Util::ToMD5String(ResSecretKey()));
  }
  if (StartsWith(prefix, BundleFormat::EncryptedHead)) {
    const CipherKeys& keys = CipherKeys::Current();
    std::vector<uint8_t> body = bytes;
    Unscramble(body, keys.ScrambleOffsetB, keys.ScrambleModulus);
    if (body.empty()) throw std::runtime_error("encoded bundle body is empty");
    // One byte, so the head has at most 255 bytes. With 32 here, bytes 1 to 32 are decrypted and
    // everything from byte 33 is appended as it stands.
    const std::size_t n = body[0];
    // The body is not empty at this point, so size() - 1 cannot wrap.
    if (n > body.size() - 1) throw std::runtime_error("encoded bundle head is longer than the body");
    std::vector<uint8_t> head(body.begin() + 1, body.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    std::vector<uint8_t> result = CryptoUtil::AESDecrypt(head, Util::ToMD5String(ResSecretKey()));
    result.insert(result.end(), body.begin() + 1 + static_cast<std::ptrdiff_t>(n), body.end());
    return result;
  }
  // Reached by any header that is neither encoded form, not just by Plain; the body goes on
  // unchanged.
  return bytes;
}

}  // namespace ZvFramework
