// Benchmark peer for `KeyLoom encrypt` and `KeyLoom decrypt`, built on
// Botan's MISTY1.
//
//   keyloom-peer encrypt KEYHEX infile outfile
//   keyloom-peer decrypt KEYHEX infile outfile
//
// Does the same file work as KeyLoom, the way a program free of KeyLoom's
// code would: the whole file read into one buffer, the length field and zero
// padding around it, one ECB call over all blocks (decrypt: the same
// backwards, the length field checked), the result written in one go.
#include <botan/block_cipher.h>
#include <botan/hex.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "keyloom-peer: %s\n", what);
  std::exit(1);
}

std::vector<std::uint8_t> readAll(const char* path, std::size_t offset, std::size_t slack) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) die("cannot open the input");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::vector<std::uint8_t> buf(offset + static_cast<std::size_t>(size) + slack, 0);
  if (std::fread(buf.data() + offset, 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size))
    die("cannot read the input");
  std::fclose(f);
  buf.resize(offset + static_cast<std::size_t>(size));
  return buf;
}

void writeAll(const char* path, const std::uint8_t* p, std::size_t n) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f || std::fwrite(p, 1, n, f) != n || std::fclose(f) != 0) die("cannot write the output");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) die("usage: keyloom-peer encrypt|decrypt KEYHEX infile outfile");
  const bool encrypt = std::strcmp(argv[1], "encrypt") == 0;
  auto cipher = Botan::BlockCipher::create_or_throw("MISTY1");
  cipher->set_key(Botan::hex_decode(argv[2]));
  if (encrypt) {
    std::vector<std::uint8_t> buf = readAll(argv[3], 4, 8);
    const std::size_t length = buf.size() - 4;
    for (int i = 0; i < 4; ++i) buf[i] = static_cast<std::uint8_t>(length >> (8 * i));
    buf.resize((length + 4 + 7) / 8 * 8, 0);
    cipher->encrypt_n(buf.data(), buf.data(), buf.size() / 8);
    writeAll(argv[4], buf.data(), buf.size());
  } else {
    std::vector<std::uint8_t> buf = readAll(argv[3], 0, 0);
    if (buf.empty() || buf.size() % 8 != 0) die("not whole blocks");
    cipher->decrypt_n(buf.data(), buf.data(), buf.size() / 8);
    const std::size_t length = buf[0] | buf[1] << 8 | buf[2] << 16 | static_cast<std::size_t>(buf[3]) << 24;
    if (length > buf.size() - 4) die("length beyond the data");
    writeAll(argv[4], buf.data() + 4, length);
  }
  return 0;
}
