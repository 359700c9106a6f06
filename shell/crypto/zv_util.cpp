/*
 * Hashes text by handing it straight to Crypto::Md5Hex.
 */
#include "crypto/zv_util.h"

#include "crypto/digest.h"

namespace ZvFramework {

std::string ZVUtil::md5(const std::string& source) { return Crypto::Md5Hex(source); }

}  // namespace ZvFramework
