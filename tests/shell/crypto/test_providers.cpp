#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "crypto/crypto_error.h"
#include "crypto/u_encrypt.h"

namespace {

using namespace ZvFramework;

TEST(OpenSslProviders, MissingLegacyProviderIsAClearError) {
  // A fresh process whose module directory holds no providers: "default" is built in, "legacy"
  // is a loadable module and cannot be found there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("zv_no_modules_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  EXPECT_EXIT(
      {
        ::setenv("OPENSSL_MODULES", empty.c_str(), 1);
        try {
          UEncrypt::DESEncrypt({1, 2, 3}, "12345678");
        } catch (const CryptoError& error) {
          std::fprintf(stderr, "%s\n", error.what());
          std::exit(3);
        }
        std::exit(4);
      },
      testing::ExitedWithCode(3), "\"legacy\" provider could not be loaded");
  std::filesystem::remove_all(empty);
}

}  // namespace
