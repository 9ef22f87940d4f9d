// Chunks per second of the RSA tools' chunk routine (the very code the tools
// run: key texts parsed, exponent and modulus prepared once a segment of 20
// chunks, each chunk raised and written out) against OpenSSL's plain BN_mod_exp
// (no CRT) on the same chunks and key, for a fresh 1024-bit key, with the
// public exponent 65537 and with the private exponent.
//
//   rsa-bench                 prints both rates and the ratio ours/theirs
//   rsa-bench keys DIR        writes DIR/seal.key and DIR/open.key for a new
//                             1024-bit key (for timing the tools themselves)
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rsa/chunks.h"

namespace {

using zuv::tools::rsa::ChunkSizes;
using zuv::tools::rsa::RsaKeyText;
using Bytes = std::vector<std::uint8_t>;

constexpr int kKeyBits = 1024;
constexpr double kRaceSeconds = 4.0;
constexpr std::size_t kMinPasses = 5;

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "rsa-bench: %s\n", what);
  std::exit(2);
}

struct Key {
  Bn n, e, d;
};

Bn param(EVP_PKEY* pkey, const char* name) {
  BIGNUM* b = nullptr;
  if (!EVP_PKEY_get_bn_param(pkey, name, &b)) die("key without a number it must have");
  return Bn(b);
}

Key newKey() {
  EVP_PKEY* pkey = EVP_RSA_gen(kKeyBits);
  if (!pkey) die("key generation failed");
  Key key{param(pkey, OSSL_PKEY_PARAM_RSA_N), param(pkey, OSSL_PKEY_PARAM_RSA_E), param(pkey, OSSL_PKEY_PARAM_RSA_D)};
  EVP_PKEY_free(pkey);
  return key;
}

std::string hex(const BIGNUM* b) {
  char* text = BN_bn2hex(b);
  std::string s(text);
  OPENSSL_free(text);
  return s;
}

RsaKeyText keyText(const Key& key, const BIGNUM* exponent) { return {kKeyBits, hex(exponent), hex(key.n.get())}; }

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Chunks per second of two workers over the same chunks. The machine may be
// shared, so the two take turns a pass at a time and each is charged only the
// processor time of its own thread.
struct Rates {
  double ours = 0, theirs = 0;
};
template <class Ours, class Theirs>
Rates race(std::size_t chunks, Ours ours, Theirs theirs) {
  double oursTime = 0, theirsTime = 0;
  std::size_t passes = 0;
  while (oursTime + theirsTime < kRaceSeconds || passes < kMinPasses) {
    double t0 = cpuSeconds();
    ours();
    double t1 = cpuSeconds();
    theirs();
    double t2 = cpuSeconds();
    oursTime += t1 - t0;
    theirsTime += t2 - t1;
    ++passes;
  }
  const double done = static_cast<double>(chunks * passes);
  return {done / oursTime, done / theirsTime};
}

// The tools' path: segments of 20 chunks through the chunk routine.
template <class Routine>
Bytes runOurs(Routine routine, const RsaKeyText& key, const Bytes& in, std::size_t inChunk) {
  const std::size_t segment = zuv::tools::rsa::kChunksPerSegment * inChunk;
  Bytes out, produced;
  for (std::size_t off = 0; off < in.size(); off += segment) {
    const std::size_t take = std::min(segment, in.size() - off);
    if (routine(key, std::span(in.data() + off, take), produced) != 0) die("chunk routine failed");
    out.insert(out.end(), produced.begin(), produced.end());
  }
  return out;
}

Bytes runOpenSsl(const BIGNUM* exponent, const BIGNUM* n, const Bytes& in, std::size_t inChunk, std::size_t outChunk,
                 BN_CTX* ctx) {
  Bytes out(in.size() / inChunk * outChunk);
  Bn x(BN_new()), r(BN_new());
  for (std::size_t c = 0; c < in.size() / inChunk; ++c) {
    BN_lebin2bn(in.data() + c * inChunk, static_cast<int>(inChunk), x.get());
    if (!BN_mod_exp(r.get(), x.get(), exponent, n, ctx)) die("BN_mod_exp failed");
    // A decrypted chunk keeps its k low bytes, as the tools do.
    Bytes wide(inChunk > outChunk ? inChunk : outChunk);
    BN_bn2lebinpad(r.get(), wide.data(), static_cast<int>(wide.size()));
    std::copy_n(wide.begin(), outChunk, out.begin() + static_cast<std::ptrdiff_t>(c * outChunk));
  }
  return out;
}

void report(const char* label, double ours, double theirs) {
  std::printf("%-28s ours %10.1f chunks/s   OpenSSL BN_mod_exp %10.1f chunks/s   ratio ours/theirs %.2f\n", label, ours,
              theirs, ours / theirs);
}

void writeKeys(const std::string& dir) {
  const Key key = newKey();
  std::ofstream(dir + "/seal.key") << kKeyBits << " " << hex(key.e.get()) << " " << hex(key.n.get()) << "\n";
  std::ofstream(dir + "/open.key") << kKeyBits << " " << hex(key.d.get()) << " " << hex(key.n.get()) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "keys") {
    writeKeys(argv[2]);
    return 0;
  }
  const Key key = newKey();
  const ChunkSizes sizes = zuv::tools::rsa::chunkSizes(kKeyBits);
  const std::size_t chunks = 4 * zuv::tools::rsa::kChunksPerSegment;
  Bytes plain(chunks * sizes.plain);
  std::mt19937 gen(1);
  for (auto& b : plain) b = static_cast<std::uint8_t>(gen());

  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  const RsaKeyText sealKey = keyText(key, key.e.get());
  const RsaKeyText openKey = keyText(key, key.d.get());

  // Both sides must compute the same chunks, or the rates mean nothing.
  const Bytes sealed = runOurs(zuv::tools::rsa::sealChunks, sealKey, plain, sizes.plain);
  if (sealed != runOpenSsl(key.e.get(), key.n.get(), plain, sizes.plain, sizes.cipher, ctx.get()))
    die("public-exponent results differ");
  const Bytes opened = runOurs(zuv::tools::rsa::openChunks, openKey, sealed, sizes.cipher);
  if (opened != runOpenSsl(key.d.get(), key.n.get(), sealed, sizes.cipher, sizes.plain, ctx.get()))
    die("private-exponent results differ");
  if (opened != plain) die("private round trip failed");

  const Rates pub = race(
      chunks, [&] { runOurs(zuv::tools::rsa::sealChunks, sealKey, plain, sizes.plain); },
      [&] { runOpenSsl(key.e.get(), key.n.get(), plain, sizes.plain, sizes.cipher, ctx.get()); });
  const Rates priv = race(
      chunks, [&] { runOurs(zuv::tools::rsa::openChunks, openKey, sealed, sizes.cipher); },
      [&] { runOpenSsl(key.d.get(), key.n.get(), sealed, sizes.cipher, sizes.plain, ctx.get()); });
  std::printf("RSA %d-bit chunks, processor time of this thread, the two taking turns\n", kKeyBits);
  report("public exponent 65537", pub.ours, pub.theirs);
  report("private exponent", priv.ours, priv.theirs);
  return 0;
}
