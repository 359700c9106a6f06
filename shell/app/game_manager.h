#pragma once
// Decides between starting the game at once and the update path, copies packaged files out on
// the first start of a package version, and decodes bundle files of the data directory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/assets/asset_bundle.h"
#include "engine/runtime/routine.h"
#include "luahost/bundle_decoder.h"
#include "update/check_game_version.h"

namespace ZvFramework {

class GameManager : public Manager {
 public:
  static inline bool initialize = false;
  static inline bool isUpdateModulChange = false;

  // The resource-decoding material (the secret itself is a setting of the keys file).
  static std::string ResSecretKey() { return BundleDecoder::ResSecretKey(); }
  static inline const std::vector<uint8_t>& buffKey = BundleFormat::Plain;
  static inline const std::vector<uint8_t>& buffKey1 = BundleFormat::Encrypted;
  static inline const std::vector<uint8_t>& buffKey2 = BundleFormat::EncryptedHead;

  engine::Routine InitUpdate();
  engine::Routine CopyAssetToDataPath();
  engine::Routine ExtractFile(std::string localPath, std::string writePath);
  void StartGame();
  void RequestStopServerState();
  // The version check; its success starts the game, its failure offers ShowRetry(1003).
  void RequestUpdateUrl();
  void ShowRetry(int code);
  // Diagnostic for Lua: fetches "version_num.txt" from testVersionNumUrl and logs the outcome.
  void TestVersionNumTxt();
  static inline std::string testVersionNumUrl;
  static void QuitGame();

  // Bundle files, as the scripts call them on this class (the decoder does the work).
  static std::shared_ptr<engine::AssetBundle> LoadAndDecode(const std::string& path) {
    return BundleDecoder::LoadAndDecode(path);
  }
  static std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
    return BundleDecoder::Decrypt(bytes, prefix);
  }
  static std::shared_ptr<engine::AssetBundle> LoadFromFile(const std::string& path) {
    return BundleDecoder::LoadFromFile(path);
  }
  static std::shared_ptr<engine::AssetBundle> ZvLoadFromFile(const std::string& path) {
    return BundleDecoder::ZvLoadFromFile(path);
  }
  static int GetBuffKeyLen() { return BundleDecoder::GetBuffKeyLen(); }

  static void ResetForTests() {
    initialize = false;
    isUpdateModulChange = false;
  }

 protected:
  void OnCreate() override;
  void OnFirstActive() override;
  void OnDestroy() override;

 private:
  void SendInitLogEvent();
  engine::Routine FetchVersionNum(std::string url);

  std::shared_ptr<Version::CheckGameVersion> m_checkGameVersion;
};

}  // namespace ZvFramework
