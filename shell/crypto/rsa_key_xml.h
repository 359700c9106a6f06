#pragma once

#include <string>
#include <string_view>

#include "engine/core/openssl_handles.h"

// RSA keys in the XML key-value text form the game server speaks:
//   <RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent>
//     [<P>..</P><Q>..</Q><DP>..</DP><DQ>..</DQ><InverseQ>..</InverseQ><D>..</D>]</RSAKeyValue>
// with every integer written as Base64 of its big-endian bytes.
namespace ZvFramework::Crypto {

using engine::PKeyPtr;

enum class KeyPart { Public, Private };

// Builds an OpenSSL key from the XML form. For KeyPart::Private the element D is required and
// the CRT elements (P, Q, DP, DQ, InverseQ) are used when all five are there. Throws CryptoError
// naming the missing or broken element, never its value.
PKeyPtr RsaKeyFromXml(std::string_view xml, KeyPart part);

// Writes the key in the XML form; KeyPart::Private adds the private elements, padded to the
// lengths the servers' reader expects (D to the modulus length, the CRT values to half of it).
std::string RsaKeyToXml(const EVP_PKEY* key, KeyPart part);

}  // namespace ZvFramework::Crypto
