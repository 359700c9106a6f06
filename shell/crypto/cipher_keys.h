#pragma once

#include <string>
#include <string_view>

namespace ZvFramework {

// The secrets of the ciphers and of the bundle format, read from the keys file of the package
// (a JSON object whose keys are the field names below). They are deployment settings
// shared with the servers and the packer; none of them is ever logged or put in a message.
struct CipherKeys {
  std::string ResSecretKey;     // resource key material of encoded bundles
  std::string LuaSecretKey;     // key material of encrypted scripts
  int ScrambleOffsetA = 0;      // bundle scrambling offset of fully encrypted bodies
  int ScrambleOffsetB = 0;      // bundle scrambling offset of bodies with an encrypted head
  int ScrambleModulus = 0;      // bundle scrambling modulus, greater than 0
  std::string DesKey;           // DESEncrypt::KEY, 8 ASCII characters
  std::string AesIVBase64;      // CryptoUtil's IV, 16 bytes once decoded
  std::string AesSaltBase64;    // CryptoUtil's salt, 16 bytes once decoded
  std::string RsaPublicKeyXml;  // the game server's RSA public key, XML key-value form
  std::string SecureStoreKey;   // key of the engine's secure store
  // Optional (may be absent from the file): the publisher's Ed25519 public key, 32 bytes in
  // Base64. When set, the resource update accepts only manifests signed with the matching key.
  std::string ManifestPublicKey;

  // Throws CryptoError naming the key that is missing or has the wrong type.
  static CipherKeys FromJson(std::string_view text);
  // Throws CryptoError when the file cannot be read, then as FromJson.
  static CipherKeys LoadFile(const std::string& path);

  // Checks every value, then installs DESEncrypt::KEY, CryptoUtil's IV and salt and the game
  // server's public key of UEncrypt, and makes `keys` the Current() set. A value that does not
  // fit raises CryptoError before anything is installed. Run at start-up, before other threads
  // use the ciphers.
  static void Apply(const CipherKeys& keys);

  // The set last given to Apply; CryptoError before the first Apply. The reference stays valid
  // until the next Apply.
  static const CipherKeys& Current();
};

}  // namespace ZvFramework
