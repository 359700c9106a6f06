// The cipher classes as the scripts see them.

#include "crypto/crypto_bindings.h"

#include "crypto/des_encrypt.h"
#include "crypto/u_encrypt.h"
#include "lua/class_builder.h"

namespace ZvFramework {

// The quoted names are what scripts use: changing one breaks scripts, while renaming the C++
// function behind it does not. Methods are passed by address, so adding an overload of one would
// make that address ambiguous.
void BindCryptoClasses(lua::Vm& vm) {
  lua::Class<DESEncrypt>(vm, "ZvFramework.DESEncrypt", "DESEncrypt")
      .Constructor<>()
      .StaticMethod("encrypt", &DESEncrypt::encrypt)
      .StaticMethod("decrypt", &DESEncrypt::decrypt)
      .StaticMethod("encryptWithKeyIV", &DESEncrypt::encryptWithKeyIV)
      .StaticMethod("decryptWithKeyIV", &DESEncrypt::decryptWithKeyIV);
  // Everything here but the constructor is static, so scripts need no instance; DESprivateKey is
  // bound to the member itself, without a getter.
  lua::Class<UEncrypt>(vm, "ZvFramework.UEncrypt", "UEncrypt")
      .Constructor<>()
      .StaticProperty("DESprivateKey", &UEncrypt::DESprivateKey)
      .StaticMethod("GenerateRandom", &UEncrypt::GenerateRandom)
      .StaticMethod("ByteRandom", &UEncrypt::ByteRandom)
      .StaticMethod("SetDesKey", &UEncrypt::SetDesKey)
      .StaticMethod("DESEncryptByBytes", &UEncrypt::DESEncryptByBytes)
      .StaticMethod("DESDecryptByBytes", &UEncrypt::DESDecryptByBytes)
      .StaticMethod("RSAEncrypt", &UEncrypt::RSAEncrypt);
}

}  // namespace ZvFramework
