#include "platform/crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

// Hands zlib at most this much at a time (its length is a size_t in
// crc32_z, but keep the pieces modest anyway).
constexpr std::size_t kZlibPiece = std::size_t{1} << 30;

std::uint32_t ZlibCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = size < kZlibPiece ? size : kZlibPiece;
    crc = static_cast<std::uint32_t>(crc32_z(crc, data, n));
    data += n;
    size -= n;
  }
  return crc;
}

#if defined(__x86_64__)

// The folding. A 16-byte lane loaded little-endian holds the message bits
// with bit j standing for the coefficient of x^(127 - j) counted from the
// lane's end (the reflected order of the CRC). Moving a lane A forward by D
// bits onto a later lane means adding A(x) x^D mod P there; with A split
// into its high-degree half H (the low 64 bits) and L (the high 64 bits),
// A x^D = H x^(D+64) + L x^D, and one carry-less product of each half with
// a 33-bit constant gives it, the constants being x^(D+32) mod P and
// x^(D-32) mod P in reflected form shifted left by one (which places the
// products in the lane without further shifts). What is left at the end is
// one lane congruent to everything folded into it, whose CRC zlib finishes
// together with the last bytes.

// x^n mod P, P = x^32 + 0x04C11DB7, bit i standing for x^i.
constexpr std::uint32_t PowerOfXModP(unsigned n) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if ((r >> 32) != 0) r ^= 0x104C11DB7ull;
  }
  return static_cast<std::uint32_t>(r);
}

constexpr std::uint32_t Reflect32(std::uint32_t v) {
  std::uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

constexpr std::uint64_t FoldConstant(unsigned n) { return std::uint64_t{Reflect32(PowerOfXModP(n))} << 1; }

// For moving a lane forward by 512 bits (four lanes) and by 128 bits (one).
constexpr std::uint64_t kFold512Low = FoldConstant(512 + 32);
constexpr std::uint64_t kFold512High = FoldConstant(512 - 32);
constexpr std::uint64_t kFold128Low = FoldConstant(128 + 32);
constexpr std::uint64_t kFold128High = FoldConstant(128 - 32);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00), _mm_clmulepi64_si128(lane, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// At least 64 bytes.
__attribute__((target("pclmul,sse2"))) std::uint32_t FoldingCrc32(std::uint32_t crc, const std::uint8_t* data,
                                                                  std::size_t size) {
  // The CRC so far enters as the first four bytes' complement would.
  __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = Load(data + 16);
  __m128i x2 = Load(data + 32);
  __m128i x3 = Load(data + 48);
  data += 64;
  size -= 64;
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
  while (size >= 64) {
    x0 = _mm_xor_si128(Fold(x0, by512), Load(data));
    x1 = _mm_xor_si128(Fold(x1, by512), Load(data + 16));
    x2 = _mm_xor_si128(Fold(x2, by512), Load(data + 32));
    x3 = _mm_xor_si128(Fold(x3, by512), Load(data + 48));
    data += 64;
    size -= 64;
  }
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
  x1 = _mm_xor_si128(Fold(x0, by128), x1);
  x2 = _mm_xor_si128(Fold(x1, by128), x2);
  x3 = _mm_xor_si128(Fold(x2, by128), x3);
  while (size >= 16) {
    x3 = _mm_xor_si128(Fold(x3, by128), Load(data));
    data += 16;
    size -= 16;
  }
  alignas(16) std::uint8_t lane[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), x3);
  // The lane's CRC from a zero register is zlib's CRC started from all ones.
  const std::uint32_t folded = ZlibCrc32(0xFFFFFFFFu, lane, sizeof lane);
  return ZlibCrc32(folded, data, size);
}

bool HasCarrylessMultiply() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  }();
  return has;
}

#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
#if defined(__x86_64__)
  // Below a few lanes the table is as quick.
  if (size >= 256 && HasCarrylessMultiply()) return FoldingCrc32(crc, bytes, size);
#endif
  return ZlibCrc32(crc, bytes, size);
}

}  // namespace platform
