// The cipher classes as the scripts see them.

#include "crypto/crypto_bindings.h"

#include <tuple>

#include "crypto/des_encrypt.h"
#include "crypto/u_encrypt.h"
#include "lua/class_builder.h"
#include "lua/value.h"

namespace ZvFramework {

namespace {

std::tuple<std::string, std::string> GenerateKeyPair() {
  std::string privateKey, publicKey;
  UEncrypt::RSAGenerateKey(privateKey, publicKey);
  return {privateKey, publicKey};
}

}  // namespace

void BindCryptoClasses(lua::Vm& vm) {
  lua::Class<DESEncrypt>(vm, "ZvFramework.DESEncrypt", "DESEncrypt")
      .Constructor<>()
      .StaticMethod("encrypt", &DESEncrypt::encrypt)
      .StaticMethod("decrypt", &DESEncrypt::decrypt)
      .StaticMethod("encryptWithKeyIV", &DESEncrypt::encryptWithKeyIV)
      .StaticMethod("decryptWithKeyIV", &DESEncrypt::decryptWithKeyIV)
      // Read-only for the scripts: the key must stay the one the update server uses.
      .StaticProperty("KEY", [] { return DESEncrypt::KEY; });
  lua::Class<UEncrypt>(vm, "ZvFramework.UEncrypt", "UEncrypt")
      .Constructor<>()
      .StaticProperty("DESprivateKey", &UEncrypt::DESprivateKey)
      .StaticMethod("GenerateRandom", &UEncrypt::GenerateRandom)
      .StaticMethod("ByteRandom", &UEncrypt::ByteRandom)
      .StaticMethod("SetDesKey", &UEncrypt::SetDesKey)
      .StaticMethod("DESEncryptByBytes", &UEncrypt::DESEncryptByBytes)
      .StaticMethod("DESDecryptByBytes", &UEncrypt::DESDecryptByBytes)
      .StaticMethod("RSAEncrypt", &UEncrypt::RSAEncrypt)
      .Field("DESpublicKey", &UEncrypt::DESpublicKey)
      // The two out parameters come back as two results: privateKey, publicKey. Scripts may
      // pass placeholders for them, as for any out parameter; their values are not read.
      .StaticMethod("RSAGenerateKey", &GenerateKeyPair)
      .StaticMethod("RSAGenerateKey", [](const lua::Value&, const lua::Value&) { return GenerateKeyPair(); })
      .StaticMethod("RSADecrypt", &UEncrypt::RSADecrypt)
      .StaticMethod("DirectDESEncrypt",
                    [](const std::vector<uint8_t>& data) { return lua::ByteString(UEncrypt::DirectDESEncrypt(data)); })
      .StaticMethod("DirectDESDecrypt",
                    [](const std::vector<uint8_t>& data) { return lua::ByteString(UEncrypt::DirectDESDecrypt(data)); })
      .StaticMethod("DESEncrypt", &UEncrypt::DESEncrypt)
      .StaticMethod("DESDecrypt",
                    [](const std::vector<uint8_t>& data, const std::string& key) {
                      return lua::ByteString(UEncrypt::DESDecrypt(data, key));
                    })
      .StaticMethod("AESEncrypt", &UEncrypt::AESEncrypt)
      .StaticMethod("AESDecrypt", &UEncrypt::AESDecrypt);
}

}  // namespace ZvFramework
