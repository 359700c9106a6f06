// UEncrypt and DESEncrypt as the scripts reach them: every member, the Lua string forms of the
// Direct and one-shot calls, and the errors of bad keys.

#include <gtest/gtest.h>

#include "crypto/u_encrypt.h"
#include "shell/lua_checks.h"

using namespace ZvFramework;

namespace {

// Runs the encryption calls from Lua chunks and checks lengths, value kinds and round trips there;
// the RSA test also brings the generated keys back into C++ to look at their XML. The DES key
// given to SetDesKey and the server's public key are state that later calls read, so each test
// sets the one it needs before encrypting. Ciphertext made by one call form is fed to another,
// which ties the forms together.
class CryptoLuaTest : public zvtest::LuaCheckTest {};

// The Direct and ByBytes calls take no key and use the one set by SetDesKey, while DESEncrypt and
// DESDecrypt get theirs as an argument. The Direct round trip is repeated after a one-shot call to
// show that '87654321' did not replace 'abcdefgh'.
TEST_F(CryptoLuaTest, DesAndAesRoundTripsWithTheirLengthsAndKinds) {
  // Padding adds at least one byte, so a full block grows by another block: 8 bytes give 16, and
  // the UTF-8 case is 10 + 6 = 16 bytes and gives 24. For AES the same 16 bytes give (1 + 1) * 16
  // = 32. tostring turns byte results into Lua strings so that they can be compared with the
  // plaintext.
  ExpectCases(R"(
    UEncrypt.SetDesKey('abcdefgh')
    local cases = {
      -- name, plaintext, ciphertext length
      {'empty', '', 8},
      {'one block', '12345678', 16},
      {'utf8', 'Xin chào 你好', 24},
    }
    for _, c in ipairs(cases) do
      local name, plain, length = c[1], c[2], c[3]
      local direct = UEncrypt.DirectDESEncrypt(plain)
      check(name .. ' direct is a Lua string', type(direct), 'string')
      check(name .. ' direct length', #direct, length)
      check(name .. ' direct round trip', UEncrypt.DirectDESDecrypt(direct), plain)
      check(name .. ' provider bytes equal direct', tostring(UEncrypt.DESEncryptByBytes(plain)), direct)
      check(name .. ' provider round trip', tostring(UEncrypt.DESDecryptByBytes(direct)), plain)
      local oneShot = UEncrypt.DESEncrypt(plain, '87654321')
      check(name .. ' one-shot gives bytes', type(oneShot), 'userdata')
      check(name .. ' one-shot length', #oneShot, length)
      check(name .. ' one-shot decrypt is a Lua string', UEncrypt.DESDecrypt(oneShot, '87654321'), plain)
      check(name .. ' one-shot leaves the provider key', UEncrypt.DirectDESDecrypt(UEncrypt.DirectDESEncrypt(plain)), plain)
      local key = '0123456789abcdef'
      local aes = UEncrypt.AESEncrypt(plain, key)
      check(name .. ' aes length', #aes, (math.floor(#plain / 16) + 1) * 16)
      check(name .. ' aes round trip', tostring(UEncrypt.AESDecrypt(aes, key)), plain)
    end
    check_error('DES key of 7 bytes', nil, UEncrypt.DESEncrypt, 'x', '1234567')
    check_error('AES key of 15 bytes', nil, UEncrypt.AESEncrypt, 'x', '0123456789abcde')
    check_error('DES decrypt of a broken block', nil, UEncrypt.DESDecrypt, 'short', '87654321')
    check('DESEncrypt.KEY is readable', type(DESEncrypt.KEY), 'string')
    check_error('DESEncrypt.KEY is not writable', nil, function() DESEncrypt.KEY = 'abcdefgh' end)
    local u = UEncrypt()
    u.DESpublicKey = 'public slot'
    check('DESpublicKey slot', u.DESpublicKey, 'public slot')
  )");
}

TEST_F(CryptoLuaTest, GeneratedRsaKeysDecryptWhatTheirPublicHalfEncrypted) {
  // The keys are left as Lua globals because Global reads them from C++ and the second chunk still
  // needs privateKey.
  ASSERT_TRUE(Run("privateKey, publicKey = UEncrypt.RSAGenerateKey()"));
  const std::string privateKey = Global<std::string>("privateKey").value_or("");
  const std::string publicKey = Global<std::string>("publicKey").value_or("");
  EXPECT_NE(privateKey.find("<D>"), std::string::npos);
  EXPECT_EQ(publicKey.find("<D>"), std::string::npos);
  // An empty string would also pass the check for an absent <D>, so this proves that a public key
  // really came back.
  EXPECT_NE(publicKey.find("<Modulus>"), std::string::npos);
  // RSAEncrypt uses the server's key: make the generated one the server's for this check.
  UEncrypt::SetServerPublicKey(publicKey);
  // Needs the server key set just before, as the private key opens only what its own public half
  // sealed.
  ExpectCases(R"(
    local sealed = UEncrypt.RSAEncrypt('session key')
    check('sealed length', #sealed, 128)
    check('opened', tostring(UEncrypt.RSADecrypt(sealed, privateKey)), 'session key')
    check_error('wrong private key', nil, UEncrypt.RSADecrypt, sealed, '<RSAKeyValue></RSAKeyValue>')
    local second, secondPublic = UEncrypt.RSAGenerateKey(nil, nil)
    check('placeholders for the out parameters', type(second) == 'string' and type(secondPublic) == 'string', true)
    check('every pair is fresh', second ~= privateKey, true)
    check('GenerateRandom length', #UEncrypt.GenerateRandom(8), 8)
    check('ByteRandom length', #UEncrypt.ByteRandom(5), 5)
  )");
}

}  // namespace
