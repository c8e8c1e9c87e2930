// The two block transposes VEKTRN's turn is built of, each in a portable
// form and, where the processor has SSE2 (every x86-64), in one that does
// the same work on 16 bytes at a time; the first also on 32 bytes at a time
// for processors with AVX2, asked at run time. All forms give the same
// bytes; the turn uses the widest one there is.
//
// A word here is a 64-bit value kept in memory in the machine's own byte
// order. Turning eight input rows, the rows of the dots 0 to 7 of one output
// byte, gives for each byte column of the input one word whose byte p, most
// significant first, is that output byte in the output row of the column's
// dot p: bit 7 - i of it is dot p of the row of dot i. Eight such words of a
// byte column, for the output bytes 0 to 7 of an output word, turn into
// eight output rows of 8 bytes each (SSE2 is on little-endian machines only).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace vektrn_blocks {

// Entry v has, in byte p (byte 0 the most significant), bit 7 set when v has
// dot p (mask 0x80 >> p) on. Shifted right by i it sets output dot i of an
// output byte in each of the eight output rows of a byte column at once.
inline constexpr std::array<uint64_t, 256> SPREAD = [] {
    std::array<uint64_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        for (int p = 0; p < 8; ++p)
            if (v & (0x80 >> p)) table[static_cast<size_t>(v)] |= uint64_t{0x80} << (56 - 8 * p);
    return table;
}();

inline uint64_t load_word(const unsigned char* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void store_word(unsigned char* p, uint64_t w)
{
    std::memcpy(p, &w, sizeof w);
}

// The word of byte column c from the rows of dots 0 to 7 (`dot_rows[i]`),
// one byte at a time.
inline void rows_to_word(const unsigned char* const dot_rows[8], size_t c, unsigned char* word)
{
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= SPREAD[dot_rows[i][c]] >> i;
    store_word(word, w);
}

// The bytes of w from the lowest address up, byte k as bits 8k to 8k + 7.
inline uint64_t load_in_address_order(const unsigned char* p)
{
    uint64_t w = load_word(p);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// Exchanges bit `j` of the word index with the bit of the bit position that
// `shift` stands for (a power of two; `mask` has the positions without it):
// in each pair of words whose indexes differ in j, the lower word's bits at
// positions with that bit change places with the upper word's without it.
inline void exchange_index_bits(uint64_t w[8], int j, int shift, uint64_t mask)
{
    for (int a = 0; a < 8; ++a) {
        if ((a & j) != 0) continue;
        const uint64_t t = ((w[a] >> shift) ^ w[a | j]) & mask;
        w[a | j] ^= t;
        w[a] ^= t << shift;
    }
}

// The exchanges that turn eight byte columns of eight rows, in order: the
// word index's bit j with the bit position's bit `shift` stands for, the
// positions without it in `mask`. The loops over them are unrolled, so that
// each shift and mask is a constant (without, the turn takes half as many
// instructions again).
struct index_exchange {
    int j, shift;
    uint64_t mask;
};
inline constexpr index_exchange INDEX_EXCHANGES[] = {
    {1, 1, 0x5555555555555555ull}, {2, 2, 0x3333333333333333ull},  {4, 4, 0x0F0F0F0F0F0F0F0Full},
    {1, 8, 0x00FF00FF00FF00FFull}, {2, 16, 0x0000FFFF0000FFFFull}, {4, 32, 0x00000000FFFFFFFFull},
};

// The words of byte columns c to c + 7 from the rows of dots 0 to 7: the
// eight rows' bytes, as words in address order, w[i] from the row of dot
// 7 - i, have bit 8k + b of w[i] moved to bit 8b + i of w[k]: the word
// index changes places with the bit position's low three bits, then with
// its high three.
inline void rows_to_words_8(const unsigned char* const dot_rows[8], size_t c, unsigned char* words)
{
    uint64_t w[8];
    for (int i = 0; i < 8; ++i) w[i] = load_in_address_order(dot_rows[7 - i] + c);
#pragma GCC unroll 6
    for (const index_exchange& e : INDEX_EXCHANGES) exchange_index_bits(w, e.j, e.shift, e.mask);
    for (int k = 0; k < 8; ++k) store_word(words + 8 * k, w[k]);
}

// Eight words `stride` bytes apart (of output bytes 0 to 7) become eight
// output rows of 8 bytes each, `row_step` bytes apart (of dots 0 to 7).
inline void words_to_rows(const unsigned char* words, size_t stride, unsigned char* row0, std::ptrdiff_t row_step)
{
    uint64_t w[8];
    for (size_t b = 0; b < 8; ++b) w[b] = load_word(words + b * stride);
    // Word b's byte p (most significant first) becomes word p's byte b.
    for (int i = 0; i < 4; ++i) {
        const uint64_t a = w[i], b = w[i + 4];
        w[i] = (a & 0xFFFFFFFF00000000ull) | (b >> 32);
        w[i + 4] = (a << 32) | (b & 0x00000000FFFFFFFFull);
    }
    for (int i : {0, 1, 4, 5}) {
        const uint64_t a = w[i], b = w[i + 2];
        w[i] = (a & 0xFFFF0000FFFF0000ull) | ((b >> 16) & 0x0000FFFF0000FFFFull);
        w[i + 2] = ((a << 16) & 0xFFFF0000FFFF0000ull) | (b & 0x0000FFFF0000FFFFull);
    }
    for (int i = 0; i < 8; i += 2) {
        const uint64_t a = w[i], b = w[i + 1];
        w[i] = (a & 0xFF00FF00FF00FF00ull) | ((b >> 8) & 0x00FF00FF00FF00FFull);
        w[i + 1] = ((a << 8) & 0xFF00FF00FF00FF00ull) | (b & 0x00FF00FF00FF00FFull);
    }
    // Most significant byte first: one store.
    for (int p = 0; p < 8; ++p) {
        if constexpr (std::endian::native == std::endian::little) w[p] = __builtin_bswap64(w[p]);
        store_word(row0 + p * row_step, w[p]);
    }
}

#if defined(__SSE2__)
// exchange_index_bits on two words side by side.
inline void exchange_index_bits_sse2(__m128i w[8], int j, int shift, uint64_t mask)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i m = _mm_set1_epi64x(static_cast<long long>(mask));
    for (int a = 0; a < 8; ++a) {
        if ((a & j) != 0) continue;
        const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srl_epi64(w[a], count), w[a | j]), m);
        w[a | j] = _mm_xor_si128(w[a | j], t);
        w[a] = _mm_xor_si128(w[a], _mm_sll_epi64(t, count));
    }
}

// rows_to_words_8 on byte columns c to c + 15: the same exchanges on two
// groups of eight byte columns side by side.
inline void rows_to_words_16(const unsigned char* const dot_rows[8], size_t c, unsigned char* words)
{
    __m128i w[8];
    for (int i = 0; i < 8; ++i) w[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dot_rows[7 - i] + c));
#pragma GCC unroll 6
    for (const index_exchange& e : INDEX_EXCHANGES) exchange_index_bits_sse2(w, e.j, e.shift, e.mask);
    // w[k] holds the words of byte columns c + k and c + 8 + k.
    for (int k = 0; k < 8; k += 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * k), _mm_unpacklo_epi64(w[k], w[k + 1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * (8 + k)), _mm_unpackhi_epi64(w[k], w[k + 1]));
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define VEKTRN_BLOCKS_AVX2 1
// exchange_index_bits on four words side by side.
__attribute__((target("avx2"))) inline void exchange_index_bits_avx2(__m256i w[8], int j, int shift, uint64_t mask)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(mask));
    for (int a = 0; a < 8; ++a) {
        if ((a & j) != 0) continue;
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srl_epi64(w[a], count), w[a | j]), m);
        w[a | j] = _mm256_xor_si256(w[a | j], t);
        w[a] = _mm256_xor_si256(w[a], _mm256_sll_epi64(t, count));
    }
}

// rows_to_words_8 on byte columns c to c + 31, for processors with AVX2.
__attribute__((target("avx2"))) inline void rows_to_words_32(const unsigned char* const dot_rows[8], size_t c,
                                                             unsigned char* words)
{
    __m256i w[8];
    for (int i = 0; i < 8; ++i) w[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dot_rows[7 - i] + c));
#pragma GCC unroll 6
    for (const index_exchange& e : INDEX_EXCHANGES) exchange_index_bits_avx2(w, e.j, e.shift, e.mask);
    // w[k] holds the words of byte columns c + k, c + 8 + k, c + 16 + k and
    // c + 24 + k.
    for (int k = 0; k < 8; k += 2) {
        const __m256i even = _mm256_unpacklo_epi64(w[k], w[k + 1]), odd = _mm256_unpackhi_epi64(w[k], w[k + 1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * k), _mm256_castsi256_si128(even));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * (8 + k)), _mm256_castsi256_si128(odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * (16 + k)), _mm256_extracti128_si256(even, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8 * (24 + k)), _mm256_extracti128_si256(odd, 1));
    }
}
#endif

// words_to_rows by interleaving: memory byte m of word b (byte 7 - m most
// significant first) becomes byte b of the row of dot 7 - m.
inline void words_to_rows_sse2(const unsigned char* words, size_t stride, unsigned char* row0, std::ptrdiff_t row_step)
{
    __m128i w[8];
    for (size_t b = 0; b < 8; ++b) w[b] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + b * stride));
    const __m128i t0 = _mm_unpacklo_epi8(w[0], w[1]), t1 = _mm_unpacklo_epi8(w[2], w[3]);
    const __m128i t2 = _mm_unpacklo_epi8(w[4], w[5]), t3 = _mm_unpacklo_epi8(w[6], w[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    // Memory bytes 0 and 1, 2 and 3, 4 and 5, 6 and 7 of the eight words.
    const __m128i v[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                          _mm_unpackhi_epi32(u1, u3)};
    for (int m = 0; m < 8; m += 2) {
        unsigned char* low = row0 + (7 - m) * row_step;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(low), v[m / 2]);
        _mm_storeh_pi(reinterpret_cast<__m64*>(low - row_step), _mm_castsi128_ps(v[m / 2]));
    }
}
#endif

}   // namespace vektrn_blocks
