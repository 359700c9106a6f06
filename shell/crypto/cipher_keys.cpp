/*
 * Reads the keys document, checks it and hands its values to the ciphers. LoadFile reads the text
 * and calls FromJson, which checks only presence, type and integer range; Apply then checks the
 * values themselves, passes them to UEncrypt, CryptoUtil and DESEncrypt and stores the set that
 * Current returns. The field helpers name the offending key in their errors and leave out its
 * value.
 */
#include "crypto/cipher_keys.h"

#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/crypto_util.h"
#include "crypto/des_encrypt.h"
#include "crypto/manifest_signature.h"
#include "crypto/openssl_support.h"
#include "crypto/rsa_key_xml.h"
#include "crypto/u_encrypt.h"

namespace ZvFramework {

namespace {

using nlohmann::json;

// Apply holds it across all its installs, so two calls cannot leave the ciphers with values of one
// set and s_current with the other.
std::mutex s_currentMutex;
std::optional<CipherKeys> s_current;

// The result refers into `document` and must not outlive it.
const json& Field(const json& document, const char* name) {
  const auto it = document.find(name);
  if (it == document.end()) {
    throw CryptoError(std::string("keys file: the key \"") + name + "\" is missing");
  }
  return *it;
}

std::string TextField(const json& document, const char* name) {
  const json& value = Field(document, name);
  if (!value.is_string()) {
    throw CryptoError(std::string("keys file: the key \"") + name + "\" must be a string, not " + value.type_name());
  }
  return value.get<std::string>();
}

int IntField(const json& document, const char* name) {
  const json& value = Field(document, name);
  if (!value.is_number_integer()) {
    throw CryptoError(std::string("keys file: the key \"") + name + "\" must be an integer, not " +
                      (value.is_number() ? "a fractional number" : value.type_name()));
  }
  // The parser stores non-negative integers as unsigned and negative ones as signed, hence the two
  // tests. 18446744073709551615 read as int64_t would become -1 and pass; as unsigned it is
  // refused, like 3000000000 against 2147483647, while -5 takes the signed branch.
  if (value.is_number_unsigned() ? value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                                 : (value.get<int64_t>() < std::numeric_limits<int>::min() ||
                                    value.get<int64_t>() > std::numeric_limits<int>::max())) {
    throw CryptoError(std::string("keys file: the key \"") + name + "\" is out of the range of a 32-bit integer");
  }
  return static_cast<int>(value.get<int64_t>());
}

// `name` serves the messages only: the decoder's error does not know the field and is replaced
// here. A fitting value has 24 characters: 24 / 4 * 3 = 18, less 2 for the padding.
std::vector<uint8_t> SixteenBytes(const std::string& base64, const char* name) {
  std::vector<uint8_t> bytes;
  try {
    bytes = Base64::Decode(base64);
  } catch (const CryptoError&) {
    throw CryptoError(std::string("keys file: \"") + name + "\" is not valid Base64");
  }
  if (bytes.size() != 16) {
    // Taken before the buffer goes to Cleanse, so the message reports the decoded length whatever
    // Cleanse leaves behind.
    const size_t size = bytes.size();
    Crypto::Cleanse(bytes);
    throw CryptoError(std::string("keys file: \"") + name + "\" must decode to 16 bytes, not " + std::to_string(size));
  }
  return bytes;
}

}  // namespace

CipherKeys CipherKeys::FromJson(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    // The parser's own message quotes the text it stopped at, which may be a secret.
    throw CryptoError("keys file: not valid JSON (syntax error near byte " + std::to_string(error.byte) + ")");
  }
  if (!document.is_object()) {
    throw CryptoError(std::string("keys file: the document must be a JSON object, not ") + document.type_name());
  }
  CipherKeys keys;
  keys.ResSecretKey = TextField(document, "ResSecretKey");
  keys.LuaSecretKey = TextField(document, "LuaSecretKey");
  keys.ScrambleOffsetA = IntField(document, "ScrambleOffsetA");
  keys.ScrambleOffsetB = IntField(document, "ScrambleOffsetB");
  keys.ScrambleModulus = IntField(document, "ScrambleModulus");
  keys.DesKey = TextField(document, "DesKey");
  keys.AesIVBase64 = TextField(document, "AesIVBase64");
  keys.AesSaltBase64 = TextField(document, "AesSaltBase64");
  keys.RsaPublicKeyXml = TextField(document, "RsaPublicKeyXml");
  keys.SecureStoreKey = TextField(document, "SecureStoreKey");
  // When absent, the field stays empty and Apply skips its check; when present with a value that
  // is not a string, null included, it still throws.
  if (document.contains("ManifestPublicKey")) keys.ManifestPublicKey = TextField(document, "ManifestPublicKey");
  return keys;
}

CipherKeys CipherKeys::LoadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw CryptoError("keys file \"" + path + "\" cannot be opened");
  }
  std::ostringstream text;
  text << file.rdbuf();
  // An empty file does not set bad(): it goes on to FromJson, which reports it as invalid JSON.
  if (file.bad()) {
    throw CryptoError("keys file \"" + path + "\" cannot be read");
  }
  try {
    return FromJson(text.str());
  } catch (const CryptoError& error) {
    // FromJson does not know the path, so it is added here.
    throw CryptoError(std::string(error.what()) + " (" + path + ")");
  }
}

void CipherKeys::Apply(const CipherKeys& keys) {
  // Everything is checked first so that a bad file installs nothing.
  if (Crypto::AsciiBytes(keys.DesKey).size() != 8) {
    throw CryptoError("keys file: \"DesKey\" must be 8 ASCII characters");
  }
  if (keys.ScrambleModulus <= 0) {
    throw CryptoError("keys file: \"ScrambleModulus\" must be greater than 0");
  }
  const std::vector<uint8_t> iv = SixteenBytes(keys.AesIVBase64, "AesIVBase64");
  const Crypto::SecretBytes salt(SixteenBytes(keys.AesSaltBase64, "AesSaltBase64"));
  try {
    // Parsed for the check alone: the result is dropped, and UEncrypt is given the XML text
    // further down.
    Crypto::RsaKeyFromXml(keys.RsaPublicKeyXml, Crypto::KeyPart::Public);
  } catch (const CryptoError& error) {
    throw CryptoError(std::string("keys file: \"RsaPublicKeyXml\" is not a usable RSA public key: ") + error.what());
  }

  if (!keys.ManifestPublicKey.empty()) {
    try {
      ManifestSignature::CheckPublicKey(keys.ManifestPublicKey);
    } catch (const CryptoError& error) {
      throw CryptoError(std::string("keys file: \"ManifestPublicKey\": ") + error.what());
    }
  }

  // From here on installed values are replaced, so a new check belongs above this line, where a
  // throw leaves the previous set in force.
  std::lock_guard lock(s_currentMutex);
  UEncrypt::SetServerPublicKey(keys.RsaPublicKeyXml);
  CryptoUtil::SetIVAndSalt(iv, salt.value);
  DESEncrypt::KEY = keys.DesKey;
  s_current = keys;
}

const CipherKeys& CipherKeys::Current() {
  std::lock_guard lock(s_currentMutex);
  if (!s_current) {
    throw CryptoError("cipher keys are not loaded: call CipherKeys::Apply with the package's keys file first");
  }
  // The lock ends with the return and does not cover reads through the reference; a caller that
  // needs the values beyond another Apply must copy them.
  return *s_current;
}

}  // namespace ZvFramework
