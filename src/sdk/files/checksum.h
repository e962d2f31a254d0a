// The checksum of the module's own binary files: CRC-32 (the polynomial of zip and PNG).
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32(const void* bytes, size_t size);
