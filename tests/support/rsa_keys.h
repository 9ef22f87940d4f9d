// RSA keys made by OpenSSL for the tests that run the rsa tools.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace zuv::test {

using RsaKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A fresh key pair with a modulus of exactly `bits` bits; throws on failure.
RsaKeyPtr generateRsaKey(int bits);

// The key files of a fresh pair as the tools read them: "bits exponent
// modulus" in hexadecimal, the public exponent for rsa-seal and the private
// one for rsa-open.
struct RsaKeyFiles {
  std::string seal, open;
};
RsaKeyFiles makeRsaKeyFiles(int bits);

}  // namespace zuv::test
