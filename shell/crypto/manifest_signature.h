#pragma once
// Ed25519 signatures of a published resource version: one signature binds the version number
// (version_num.txt) to the manifest (version.txt), so a number of one version with the manifest of
// another, or a manifest that someone other than the publisher wrote, does not verify. The
// publisher keeps the private key; the package carries the public key.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ZvFramework {

class ManifestSignature {
 public:
  // The signature file beside version.txt and version_num.txt on the CDN, and the player's cached
  // copy beside version_remote.txt.
  static constexpr const char* FileName = "version.sig";
  static constexpr const char* CachedFileName = "version_remote.sig";

  struct KeyPair {
    std::string privateKeyPem;    // PKCS #8 PEM, as `openssl genpkey -algorithm ed25519` writes it
    std::string publicKeyBase64;  // the 32 raw bytes of the public key, Base64
  };
  static KeyPair Generate();

  // What is signed: a fixed label, the version number's bytes as they stand, and the SHA-256 of
  // the manifest.
  static std::string Message(std::string_view versionNum, std::span<const uint8_t> manifest);
  // The signature file's text: the 64-byte signature in Base64 and a line end. Throws CryptoError
  // for a key that is not an Ed25519 private key.
  static std::string Sign(const std::string& privateKeyPem, std::string_view versionNum,
                          std::span<const uint8_t> manifest);
  // Whether `signatureText` (a signature file's content; white space around it ignored) is the
  // publisher's signature of this number and manifest. False for anything malformed. Throws
  // CryptoError only for a public key that is not 32 bytes of Base64.
  // Throws CryptoError naming what is wrong when `publicKeyBase64` is not 32 bytes of Base64.
  static void CheckPublicKey(const std::string& publicKeyBase64);
  static bool Verify(const std::string& publicKeyBase64, std::string_view versionNum, std::span<const uint8_t> manifest,
                     std::string_view signatureText);
};

}  // namespace ZvFramework
