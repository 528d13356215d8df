// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320), for builds that have no zlib.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of the bytes that crc covered, followed by count more; start from 0.
uint32_t crc32Update(uint32_t crc, const void* bytes, size_t count);
