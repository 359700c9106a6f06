#include "crypto/zv_util.h"

#include "crypto/openssl_support.h"

namespace ZvFramework {

std::string ZVUtil::md5(const std::string& source) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(source.data()), source.size());
    const std::vector<uint8_t> digest = Crypto::Hash(Crypto::DigestAlgorithm::Md5, {bytes});
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

}  // namespace ZvFramework
