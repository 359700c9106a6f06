#pragma once
// The secure store: the same API as StoredSettings, kept in
// writableDataPath() + "/secure_store.bin", encrypted with AES-256-GCM. File layout:
//   "ZVSS" | version byte (1) | 12-byte random nonce (new at every save) | ciphertext | 16-byte tag
// with the first five bytes authenticated as associated data. The key is derived from a host
// setting (SHA-256 of its text) given through SetKey; it is never logged. A file that fails
// authentication (altered, or written with another key) is logged and kept aside as
// "secure_store.bin.corrupt"; the store then starts empty. Using the store before SetKey is an
// error: getters return their default and setters do nothing. Thread safe.

#include <string>

namespace engine {

class SecureStore {
 public:
  // Changing the key saves pending changes with the old key, then reads the file with the new.
  static void SetKey(const std::string& keyText);
  static bool HasKeySet();

  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static bool Save();

  // Forgets the values and the key without saving.
  static void Reset();

  static constexpr const char* kFileName = "secure_store.bin";
};

}  // namespace engine
