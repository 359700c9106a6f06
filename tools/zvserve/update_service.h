#pragma once
// The update service: /UpdateUrl?appv=..&v=..&langCode=.. with the fields "cmd" = "version",
// "param", "type", "version", answered with {"error_code": 0, "version": [entry]}. The entry's
// "apkurl" and every element of "urls" are DES-CBC enciphered (key = IV = the keys file's
// DesKey) and Base64 encoded, as the client's DESEncrypt::decrypt reads them.

#include <string>

#include "serve_config.h"
#include "service_reply.h"

namespace zvserve {

struct UpdateRequestContext {
  std::string desKey;         // the keys file's DesKey, 8 ASCII characters
  std::string defaultCdnUrl;  // the hot-update base when the config names none
  std::string clientIp;       // the peer address, sent as "clientIp" unless the config sets one
};

// Throws CryptoError when the key does not fit (checked once at start, so not in practice).
ServiceReply UpdateReply(const UpdateConfig& config, const UpdateRequestContext& context);

}  // namespace zvserve
