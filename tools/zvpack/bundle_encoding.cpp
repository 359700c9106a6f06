/*
 * Builds a bundle file in memory by encrypting and scrambling the container bytes as the encoding
 * asks and putting the matching header in front. The encoded forms first make the caller's keys
 * the process-wide set, because the AES step reads part of its input from there. The plain form
 * returns before any key is touched.
 */
#include "bundle_encoding.h"

#include <algorithm>
#include <string>

#include "crypto/bundle_scramble.h"
#include "crypto/crypto_error.h"
#include "crypto/crypto_util.h"
#include "crypto/zv_util.h"
#include "formats/bundle_format.h"
#include "pack_error.h"

namespace zvpack {

using ZvFramework::BundleFormat;
using ZvFramework::CipherKeys;
using ZvFramework::CryptoUtil;

namespace {

// A field added to CipherKeys must be compared here too. Otherwise UseKeys would take a changed
// set for the current one and skip Apply.
bool SameKeys(const CipherKeys& a, const CipherKeys& b) {
  return a.ResSecretKey == b.ResSecretKey && a.LuaSecretKey == b.LuaSecretKey &&
         a.ScrambleOffsetA == b.ScrambleOffsetA && a.ScrambleOffsetB == b.ScrambleOffsetB &&
         a.ScrambleModulus == b.ScrambleModulus && a.DesKey == b.DesKey && a.AesIVBase64 == b.AesIVBase64 &&
         a.AesSaltBase64 == b.AesSaltBase64 && a.RsaPublicKeyXml == b.RsaPublicKeyXml &&
         a.SecureStoreKey == b.SecureStoreKey;
}

std::vector<uint8_t> WithHeader(const std::vector<uint8_t>& header, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> file;
  file.reserve(header.size() + body.size());
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

void UseKeys(const CipherKeys& keys) {
  try {
    if (SameKeys(CipherKeys::Current(), keys)) return;
  } catch (const ZvFramework::CryptoError&) {
    // no keys installed yet
  }
  // Stands outside the try block, so a CryptoError for unusable keys reaches the caller; LoadKeys
  // relies on that to check a keys file.
  CipherKeys::Apply(keys);
}

std::vector<uint8_t> EncodeBundleFile(const std::vector<uint8_t>& container, BundleEncoding encoding,
                                      const CipherKeys& keys, std::size_t headLength) {
  if (encoding == BundleEncoding::Plain) return WithHeader(BundleFormat::Plain, container);

  UseKeys(keys);
  // The shell derives the resource key the same way at every decode.
  const std::string resourceKey = ZvFramework::ZVUtil::md5(keys.ResSecretKey);
  if (encoding == BundleEncoding::Full) {
    std::vector<uint8_t> body = CryptoUtil::AESEncrypt(container, resourceKey);
    ZvFramework::Scramble(body, keys.ScrambleOffsetA, keys.ScrambleModulus);
    return WithHeader(BundleFormat::Encrypted, body);
  }

  // The clamp keeps the split inside the container: with 40 bytes and a head length of 64 all 40
  // are encrypted and the plain rest is empty.
  const auto split = container.begin() + static_cast<std::ptrdiff_t>(std::min(headLength, container.size()));
  const std::vector<uint8_t> head = CryptoUtil::AESEncrypt(std::vector<uint8_t>(container.begin(), split), resourceKey);
  // Tests the real cipher text size, padding included: a head of 239 bytes gives 240, one of 240
  // gives 256 and is refused.
  if (head.size() > 255) {
    throw PackError("an encrypted head of " + std::to_string(headLength) + " bytes takes " +
                    std::to_string(head.size()) +
                    " bytes, more than its length byte holds; use a head of at most 239 bytes");
  }
  std::vector<uint8_t> body;
  body.reserve(1 + head.size() + static_cast<std::size_t>(container.end() - split));
  body.push_back(static_cast<uint8_t>(head.size()));
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), split, container.end());
  // The scrambling covers the length byte and the plain rest as well, so a reader has to undo it
  // over the whole body before it can trust the length.
  ZvFramework::Scramble(body, keys.ScrambleOffsetB, keys.ScrambleModulus);
  return WithHeader(BundleFormat::EncryptedHead, body);
}

}  // namespace zvpack
