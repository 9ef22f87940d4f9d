// Twofish on sixteen blocks at once in 512-bit registers, for processors with
// AVX-512 VBMI and GFNI: each 32-bit lane carries one block's word. The keyed
// S-boxes are byte tables read with two-register byte permutes (VPERMI2B), and
// the MDS matrix is applied with byte shuffles and two constant multiplications
// in GF(2^8) as bit-matrix products (GF2P8AFFINEQB), so a round needs no memory
// look-ups at all. Several such groups run side by side. The rounds are those
// of twofish.cpp: the results are the same block for block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::twofish::wide {

// Whether this processor can run the functions below.
bool available();

// Encrypt or decrypt the leading whole groups of sixteen blocks (at most
// `blocks`) and return how many blocks that was; the caller does the rest.
// keyedSbox[j][x] is byte j of h(x) before the MDS matrix. `in` and `out` may
// be the same buffer.
std::size_t encrypt(const std::uint32_t* subkeys, const std::uint8_t (*keyedSbox)[256], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t blocks);
std::size_t decrypt(const std::uint32_t* subkeys, const std::uint8_t (*keyedSbox)[256], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t blocks);

}  // namespace zuv::twofish::wide
