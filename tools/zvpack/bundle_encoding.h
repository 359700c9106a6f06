#pragma once
// Bundle files as the shell reads them: an 8-byte header that selects the decoding, then the
// container, either plain, encrypted whole, or with only its head encrypted. Encoded bodies are
// scrambled after encryption; the scrambling offsets, the modulus and the resource secret come
// from the keys file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/cipher_keys.h"

namespace zvpack {

enum class BundleEncoding {
  Plain,  // "JpAcyz87" + container
  Full,   // "QlPusv20" + scrambled (offset A) AES of the container
  Head,   // "TmQzxq75" + scrambled (offset B): length byte n, AES of the head (n bytes), rest of the container
};

// The bundle file for `container` (what engine::AssetBundleWriter::Write makes). For Head, the
// first `headLength` container bytes (all of them when it is shorter) are encrypted; their
// cipher text must fit the length byte, so `headLength` may be at most 239. Throws PackError
// for a longer head and ZvFramework::CryptoError when the keys cannot be used.
std::vector<uint8_t> EncodeBundleFile(const std::vector<uint8_t>& container, BundleEncoding encoding,
                                      const ZvFramework::CipherKeys& keys, std::size_t headLength = 64);

// The AES of CryptoUtil takes its IV and salt from the process's current keys: make `keys` the
// current set (CipherKeys::Apply) unless they already are. Throws CryptoError for unusable keys.
void UseKeys(const ZvFramework::CipherKeys& keys);

}  // namespace zvpack
