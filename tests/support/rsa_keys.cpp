#include "support/rsa_keys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace zuv::test {

RsaKeyPtr generateRsaKey(int bits) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr),
                                                                  EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
      EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
    throw std::runtime_error("RSA key generation failed");
  RsaKeyPtr key(raw, EVP_PKEY_free);
  if (EVP_PKEY_get_bits(raw) != bits) throw std::runtime_error("RSA modulus of the wrong size");
  return key;
}

namespace {
std::string hexParam(EVP_PKEY* key, const char* name) {
  BIGNUM* b = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &b)) throw std::runtime_error(std::string("no RSA parameter ") + name);
  char* digits = BN_bn2hex(b);
  std::string out(digits);
  OPENSSL_free(digits);
  BN_free(b);
  return out;
}
}  // namespace

RsaKeyFiles makeRsaKeyFiles(int bits) {
  const RsaKeyPtr key = generateRsaKey(bits);
  const std::string prefix = std::to_string(bits) + " ";
  const std::string n = hexParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
  return {prefix + hexParam(key.get(), OSSL_PKEY_PARAM_RSA_E) + " " + n + "\n",
          prefix + hexParam(key.get(), OSSL_PKEY_PARAM_RSA_D) + " " + n + "\n"};
}

}  // namespace zuv::test
