/*
 * Builds the update answer in memory: a configured status or the not-JSON fault returns early,
 * otherwise one version entry is filled with enciphered URLs and the remaining faults are applied
 * before it is serialised.
 */
#include "update_service.h"

#include "crypto/des_encrypt.h"
#include "reply_shapes.h"

namespace zvserve {

ServiceReply UpdateReply(const UpdateConfig& config, const UpdateRequestContext& context) {
  if (config.status != 200) return StatusReply(config.status);
  if (config.fault == UpdateFault::NotJson) return {200, NOT_JSON_BODY, "text/html"};

  const auto encipher = [&](const std::string& text) {
    return ZvFramework::DESEncrypt::encryptWithKeyIV(text, context.desKey, context.desKey);
  };
  nlohmann::ordered_json urls = nlohmann::ordered_json::array();
  if (config.fault != UpdateFault::EmptyUrls) {
    // An empty configured list stays empty; only an absent one falls back to the default.
    if (config.urls) {
      for (const std::string& url : *config.urls) urls.push_back(encipher(url));
    } else {
      urls.push_back(encipher(context.defaultCdnUrl));
    }
  }

  nlohmann::ordered_json entry = {{"version", config.version}, {"apkurl", encipher(config.apkUrl)}, {"urls", urls}};
  entry["size"] = "0";  // replaced below when the config sets it
  entry["clientIp"] = context.clientIp;
  // Flags overwrite by key, so one named "version" or "apkurl" replaces the value above too.
  for (const auto& flag : config.flags.items()) entry[flag.key()] = flag.value();

  nlohmann::ordered_json reply = {{"error_code", config.errorCode}, {"version", nlohmann::ordered_json::array()}};
  if (config.fault == UpdateFault::BadInteger) {
    nlohmann::ordered_json& holder = reply.contains(config.badKey) ? reply : entry;
    holder[config.badKey] = "abc";
  }
  if (config.fault == UpdateFault::MissingKeys) DropKeys(reply, entry, config.missing);
  // A bad integer on "version" has put the string "abc" there, and push_back would throw on a
  // string.
  if (reply.contains("version") && reply["version"].is_array()) reply["version"].push_back(entry);
  return {200, reply.dump(), "application/json"};
}

}  // namespace zvserve
