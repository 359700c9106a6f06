// The XML key form is parsed by hand: it is a flat list of known elements with Base64 text, and
// the project has no XML library. Element order and blanks between elements do not matter.
#include "crypto/rsa_key_xml.h"

#include <array>
#include <optional>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "crypto/base64.h"
#include "crypto/crypto_error.h"
#include "crypto/openssl_support.h"

namespace ZvFramework::Crypto {

namespace {

using BnPtr = engine::BigNumberPtr;

// Finds the first element with exactly this tag, without attributes, and returns a view into
// `xml`. An absent element gives nullopt, an unclosed one throws. The brackets are part of the
// search, so "P" does not match inside <Exponent>. For "<D>AQ==</D>" begin is 3 and end is 7,
// which leaves "AQ==".
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const size_t start = xml.find(open);
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t begin = start + open.size();
  const size_t end = xml.find(close, begin);
  if (end == std::string_view::npos) {
    throw CryptoError("RSA key XML: element <" + std::string(name) + "> is not closed");
  }
  return xml.substr(begin, end - begin);
}

// Null means that the element is absent, which the caller may allow; an element that is present
// but unusable throws.
BnPtr ElementNumber(std::string_view xml, std::string_view name) {
  const std::optional<std::string_view> text = ElementText(xml, name);
  if (!text) {
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = Base64::Decode(*text);
  } catch (const CryptoError&) {
    throw CryptoError("RSA key XML: element <" + std::string(name) + "> is not valid Base64");
  }
  // Zero bytes would otherwise be read as the number 0.
  if (bytes.empty()) {
    throw CryptoError("RSA key XML: element <" + std::string(name) + "> is empty");
  }
  // The bytes are taken most significant first: "AQAB" decodes to 01 00 01, which is 65537.
  BnPtr number(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  // Wiped before the null test, so the bytes of a private number are cleared on the failure path
  // as well.
  Cleanse(bytes);
  if (!number) {
    throw CryptoError("RSA key XML: element <" + std::string(name) + "> cannot be read as a number");
  }
  return number;
}

BnPtr RequiredNumber(std::string_view xml, std::string_view name) {
  BnPtr number = ElementNumber(xml, name);
  if (!number) {
    throw CryptoError("RSA key XML: element <" + std::string(name) + "> is missing");
  }
  return number;
}

// OpenSSL allocates the number because the pointer starts out null, and the returned BnPtr takes
// ownership of it.
BnPtr GetNumber(const EVP_PKEY* key, const char* param) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, param, &number) != 1) {
    throw CryptoError(std::string("RSA key: parameter ") + param + " is not available (" +
                      TakeOpenSslError("no detail") + ")");
  }
  return BnPtr(number);
}

// A `paddedLength` of 0 writes the number in as few bytes as it needs. A positive one fixes the
// width and fills with zeros in front: 5 in 4 bytes is 00 00 00 05, or "AAAABQ==". A number too
// large for the width throws.
std::string NumberElement(std::string_view name, const BIGNUM* number, int paddedLength) {
  const int length = paddedLength > 0 ? paddedLength : BN_num_bytes(number);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (BN_bn2binpad(number, bytes.data(), length) < 0) {
    throw CryptoError("RSA key: element " + std::string(name) + " does not fit in " + std::to_string(length) +
                      " bytes");
  }
  std::string element = "<" + std::string(name) + ">" + Base64::Encode(bytes) + "</" + std::string(name) + ">";
  Cleanse(bytes);
  return element;
}

}  // namespace

// Collects the numbers in a parameter builder, turns them into a parameter array and has OpenSSL
// make the key from that. The caller owns the result.
PKeyPtr RsaKeyFromXml(std::string_view xml, KeyPart part) {
  EnsureProviders();
  // Only the presence of the element matters here; its text is not used, and the numbers below are
  // searched for in `xml` itself.
  if (!ElementText(xml, "RSAKeyValue")) {
    throw CryptoError("RSA key XML: the text is not an <RSAKeyValue> element");
  }
  const BnPtr modulus = RequiredNumber(xml, "Modulus");
  const BnPtr exponent = RequiredNumber(xml, "Exponent");

  const engine::ParamBuilderPtr bld(OSSL_PARAM_BLD_new());
  if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get()) != 1) {
    throw CryptoError("RSA key: cannot build the key parameters (" + TakeOpenSslError("no detail") + ")");
  }

  // Kept alive until the parameters are turned into a key: the builder refers to them.
  BnPtr d;
  std::array<BnPtr, 5> crt;
  // For a public key the private elements are never looked at, so the XML of a private key can be
  // given too.
  if (part == KeyPart::Private) {
    d = RequiredNumber(xml, "D");
    if (OSSL_PARAM_BLD_push_BN_pad(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get(), BN_num_bytes(d.get())) != 1) {
      throw CryptoError("RSA key: cannot build the key parameters (" + TakeOpenSslError("no detail") + ")");
    }
    // The two arrays are matched by index, and `crt` follows the same order; reorder them
    // together.
    constexpr std::array<const char*, 5> names = {"P", "Q", "DP", "DQ", "InverseQ"};
    constexpr std::array<const char*, 5> params = {OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
                                                   OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2,
                                                   OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
    size_t present = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      crt[i] = ElementNumber(xml, names[i]);
      present += crt[i] ? 1 : 0;
    }
    // With only <P> and <Q> given, `present` is 2 and the key is refused. With none, it is 0 and
    // the key is built from modulus, exponent and D alone.
    if (present != 0 && present != names.size()) {
      throw CryptoError("RSA key XML: give all of <P>, <Q>, <DP>, <DQ>, <InverseQ> or none of them");
    }
    for (size_t i = 0; i < names.size() && present != 0; ++i) {
      if (OSSL_PARAM_BLD_push_BN_pad(bld.get(), params[i], crt[i].get(), BN_num_bytes(crt[i].get())) != 1) {
        throw CryptoError("RSA key: cannot build the key parameters (" + TakeOpenSslError("no detail") + ")");
      }
    }
  }

  // The array holds its own copy of the values, and it has to live until EVP_PKEY_fromdata has
  // read it.
  const engine::ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
  const engine::PKeyContextPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) {
    throw CryptoError("RSA key: cannot prepare the key (" + TakeOpenSslError("no detail") + ")");
  }
  EVP_PKEY* key = nullptr;
  // EVP_PKEY_KEYPAIR covers the public numbers as well as the private ones.
  const int selection = part == KeyPart::Private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) != 1 || key == nullptr) {
    throw CryptoError("RSA key XML: the values do not form an RSA key (" + TakeOpenSslError("no detail") + ")");
  }
  return PKeyPtr(key);
}

// Writes the form that RsaKeyFromXml reads. A private export needs all eight numbers in the key,
// as GetNumber throws for one that is not available.
std::string RsaKeyToXml(const EVP_PKEY* key, KeyPart part) {
  const BnPtr modulus = GetNumber(key, OSSL_PKEY_PARAM_RSA_N);
  const BnPtr exponent = GetNumber(key, OSSL_PKEY_PARAM_RSA_E);
  std::string xml =
      "<RSAKeyValue>" + NumberElement("Modulus", modulus.get(), 0) + NumberElement("Exponent", exponent.get(), 0);
  if (part == KeyPart::Private) {
    // The private numbers get fixed widths: D is as long as the modulus and the other five half of
    // that, rounded up. A 2048-bit modulus gives 256 and 128 bytes, a 1025-bit one 129 and 65. A
    // factor longer than half the modulus makes NumberElement throw.
    const int length = BN_num_bytes(modulus.get());
    const int half = (length + 1) / 2;
    // The temporary BnPtr lives until the end of the statement, so the raw pointer stays valid
    // throughout NumberElement.
    xml += NumberElement("P", GetNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR1).get(), half);
    xml += NumberElement("Q", GetNumber(key, OSSL_PKEY_PARAM_RSA_FACTOR2).get(), half);
    xml += NumberElement("DP", GetNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT1).get(), half);
    xml += NumberElement("DQ", GetNumber(key, OSSL_PKEY_PARAM_RSA_EXPONENT2).get(), half);
    xml += NumberElement("InverseQ", GetNumber(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1).get(), half);
    xml += NumberElement("D", GetNumber(key, OSSL_PKEY_PARAM_RSA_D).get(), length);
  }
  return xml + "</RSAKeyValue>";
}

}  // namespace ZvFramework::Crypto
