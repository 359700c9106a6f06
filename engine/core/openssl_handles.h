#pragma once
// Owning handles of OpenSSL objects: one deleter that knows the matching free function of every
// type the project holds, so a handle is released on every path out of a function, early
// returns and exceptions alike. Handles are std::unique_ptr: move-only, never copied.

#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/provider.h>

namespace engine {

struct OpenSslDeleter {
  // Freeing a cipher context also wipes its key schedule.
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
  void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
  void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
  void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
  void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
  // The numbers held are RSA key parts: cleared before they are released.
  void operator()(BIGNUM* number) const noexcept { BN_clear_free(number); }
  void operator()(OSSL_PARAM_BLD* builder) const noexcept { OSSL_PARAM_BLD_free(builder); }
  void operator()(OSSL_PARAM* params) const noexcept { OSSL_PARAM_free(params); }
  void operator()(OSSL_PROVIDER* provider) const noexcept { OSSL_PROVIDER_unload(provider); }
  void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};

template <class T>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter>;

using CipherContextPtr = OpenSslPtr<EVP_CIPHER_CTX>;
using DigestContextPtr = OpenSslPtr<EVP_MD_CTX>;
using PKeyPtr = OpenSslPtr<EVP_PKEY>;
using PKeyContextPtr = OpenSslPtr<EVP_PKEY_CTX>;
using CipherPtr = OpenSslPtr<EVP_CIPHER>;
using DigestPtr = OpenSslPtr<EVP_MD>;
using BigNumberPtr = OpenSslPtr<BIGNUM>;
using ParamBuilderPtr = OpenSslPtr<OSSL_PARAM_BLD>;
using ParamsPtr = OpenSslPtr<OSSL_PARAM>;
using ProviderPtr = OpenSslPtr<OSSL_PROVIDER>;
using BioPtr = OpenSslPtr<BIO>;

}  // namespace engine
