// Signatures of published versions: what verifies, what does not, and keys from OpenSSL's own
// command line.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/crypto_error.h"
#include "crypto/manifest_signature.h"
#include "shell/crypto/crypto_test_support.h"

namespace {

using crypto_test::Bytes;
using ZvFramework::CryptoError;
using ZvFramework::ManifestSignature;

// The pair is generated on first use and then shared by the tests of this process, which just read
// it.
const ManifestSignature::KeyPair& Pair() {
  static const ManifestSignature::KeyPair pair = ManifestSignature::Generate();
  return pair;
}

TEST(ManifestSignatureTest, ASignatureVerifiesOnlyForItsNumberItsManifestAndItsKey) {
  const std::vector<uint8_t> manifest = Bytes("manifest of version 7");
  const std::string signature = ManifestSignature::Sign(Pair().privateKeyPem, "7", manifest);
  EXPECT_TRUE(ManifestSignature::Verify(Pair().publicKeyBase64, "7", manifest, signature));
  // Blanks and line ends around the signature are ignored, so one read from a text file verifies
  // as it is. The version number gets no such leniency, as the "7\n" case below shows.
  EXPECT_TRUE(ManifestSignature::Verify(Pair().publicKeyBase64, "7", manifest, "  " + signature + "\r\n"));

  const ManifestSignature::KeyPair other = ManifestSignature::Generate();
  std::string flipped = signature;
  // The replacement is another letter of the Base64 alphabet, so the text still decodes and the
  // refusal comes from the signature check itself.
  flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    std::string key;
    std::string number;
    std::vector<uint8_t> manifest;
    std::string signature;
  } refused[] = {
      {"another version number", Pair().publicKeyBase64, "8", manifest, signature},
      {"a number with a line end", Pair().publicKeyBase64, "7\n", manifest, signature},
      {"another manifest", Pair().publicKeyBase64, "7", Bytes("manifest of version 6"), signature},
      {"another key", other.publicKeyBase64, "7", manifest, signature},
      {"a changed signature", Pair().publicKeyBase64, "7", manifest, flipped},
      {"no signature", Pair().publicKeyBase64, "7", manifest, ""},
      {"not Base64", Pair().publicKeyBase64, "7", manifest, "not base64 !!"},
      {"a short signature", Pair().publicKeyBase64, "7", manifest, signature.substr(0, 40)},
  };
  // Anything wrong with the signature, even text that is not Base64, gives false and not an
  // exception.
  for (const auto& c : refused)
    EXPECT_FALSE(ManifestSignature::Verify(c.key, c.number, c.manifest, c.signature)) << c.what;
}

TEST(ManifestSignatureTest, BadKeysAreErrorsNotVerdicts) {
  const std::vector<uint8_t> manifest = Bytes("m");
  // With a good key an empty signature is just refused, so the exception here is due to the key: a
  // caller can tell a faulty setup from a manifest that fails.
  EXPECT_THROW(ManifestSignature::Verify("AAAA", "1", manifest, ""), CryptoError);  // 3 bytes
  EXPECT_THROW(ManifestSignature::Verify("%%%", "1", manifest, ""), CryptoError);
  EXPECT_THROW(ManifestSignature::Sign("not a key", "1", manifest), CryptoError);
}

// The key file is the standard PKCS #8 PEM: one made by `openssl genpkey` signs as well.
TEST(ManifestSignatureTest, AKeyFromTheOpenSslCommandLineSigns) {
  // This needs the openssl program on the path. Its error output is dropped, so a failure shows in
  // the exit status checked below.
  FILE* pipe = popen("openssl genpkey -algorithm ed25519 2>/dev/null", "r");
  ASSERT_NE(pipe, nullptr);
  std::string pem;
  char buffer[256];
  while (const size_t n = fread(buffer, 1, sizeof buffer, pipe)) pem.append(buffer, n);
  // pclose waits for the command and returns its status; zero means that the key was written in
  // full.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_NE(pem.find("BEGIN PRIVATE KEY"), std::string::npos);
  const std::string signature = ManifestSignature::Sign(pem, "3", Bytes("x"));
  // That Sign did not throw shows the PEM was accepted. The false result shows that the signature
  // belongs to the new key and not to the shared pair.
  EXPECT_FALSE(ManifestSignature::Verify(Pair().publicKeyBase64, "3", Bytes("x"), signature));  // another key
  // The Base64 public key is not a private key in PEM form, so Sign must refuse it.
  EXPECT_THROW(ManifestSignature::Sign(Pair().publicKeyBase64, "3", Bytes("x")), CryptoError);
}

}  // namespace
