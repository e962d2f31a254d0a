/*
 * Computes CRC-32 one byte at a time from a table built at compile time.
 */
#include "sdk/files/checksum.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Bits leave from the low end, so the polynomial is in its reflected form.
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = crc_table();

}  // namespace

uint32_t Crc32(const void* bytes, size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ at[i]) & 0xFF] ^ (c >> 8);
  // Empty input gives 0.
  return c ^ 0xFFFFFFFFu;
}
