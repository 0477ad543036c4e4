// The first pass's counts with the instructions of AVX2 processors: the
// same loop as differingBitsPlain, compiled with the population count
// instruction and vectors (each width's eight words at once).
#include <bit>
#include <cstring>

#include "finder/firstpass.h"
#include "port/cpu.h"

namespace finder {

PORT_AVX2 void differingBitsAvx2(const uint8_t* p, int* differing) {
  uint64_t tile[config::kTileBytes / 8];
  std::memcpy(tile, p, sizeof tile);
  for (int w = 1; w <= config::kMaxWidth + 1; ++w) {
    uint64_t shifted[config::kTileBytes / 8];
    std::memcpy(shifted, p + w, sizeof shifted);
    int bits = 0;
    for (size_t c = 0; c < config::kTileBytes / 8; ++c) bits += std::popcount(tile[c] ^ shifted[c]);
    differing[w] = bits;
  }
}

}  // namespace finder
