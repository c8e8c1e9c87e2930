// VEKTRN's block transposes, each form of them, against the meaning of a
// word and of an output row written out bit by bit, on random blocks: the
// program uses the widest form the build and the processor have, so the
// others are checked here (the AVX2 form where the processor has it).
#include "vektrn_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

using namespace vektrn_blocks;

constexpr size_t ROW_BYTES = 40;

// Eight random rows of ROW_BYTES bytes; `dot_rows[i]` the row of dot i.
struct eight_rows {
    std::string bytes;
    const unsigned char* dot_rows[8];
    explicit eight_rows(uint32_t seed) : bytes(random_bytes(8 * ROW_BYTES, seed))
    {
        for (size_t i = 0; i < 8; ++i)
            dot_rows[i] = reinterpret_cast<const unsigned char*>(bytes.data()) + ROW_BYTES * i;
    }
};

// Byte column c's word: bit 63 - 8p - i is dot p of the row of dot i.
uint64_t word_by_definition(const eight_rows& rows, size_t c)
{
    uint64_t w = 0;
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < 8; ++i)
            if (rows.dot_rows[i][c] & (0x80 >> p)) w |= uint64_t{1} << (63 - 8 * p - i);
    return w;
}

// The forms that build the words of several byte columns at once, and
// whether this processor runs each.
struct words_form {
    size_t columns;
    void (*build)(const unsigned char* const[8], size_t, unsigned char*);
    bool (*usable)();
};

const words_form WORDS_FORMS[] = {
    {8, rows_to_words_8, [] { return true; }},
#if defined(__SSE2__)
    {16, rows_to_words_16, [] { return true; }},
#endif
#if defined(VEKTRN_BLOCKS_AVX2)
    {32, rows_to_words_32, [] { return __builtin_cpu_supports("avx2") != 0; }},
#endif
};

TEST(VektrnBlocks, EveryFormBuildsTheWordsOfTheByteColumns)
{
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        const eight_rows rows(seed);
        for (size_t c = 0; c < ROW_BYTES; ++c) {
            unsigned char one[8];
            rows_to_word(rows.dot_rows, c, one);
            EXPECT_EQ(load_word(one), word_by_definition(rows, c)) << "one column, seed " << seed << " column " << c;
        }
        for (const words_form& form : WORDS_FORMS) {
            if (!form.usable()) continue;
            for (size_t c = 0; c + form.columns <= ROW_BYTES; ++c) {
                unsigned char words[32 * 8];
                form.build(rows.dot_rows, c, words);
                for (size_t k = 0; k < form.columns; ++k)
                    EXPECT_EQ(load_word(words + 8 * k), word_by_definition(rows, c + k))
                        << form.columns << " columns from " << c;
            }
        }
    }
}

using turn_form = void (*)(const unsigned char*, size_t, unsigned char*, std::ptrdiff_t);

// Eight words 24 bytes apart into eight rows of 8 bytes at `row_step`
// (upwards when negative) in a larger buffer, of which nothing else may
// change.
void expect_rows_of_words(turn_form form, const char* name)
{
    const size_t stride = 24;
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        const std::string words = random_bytes(8 * stride, seed);
        const unsigned char* first = reinterpret_cast<const unsigned char*>(words.data());
        for (const std::ptrdiff_t row_step : {std::ptrdiff_t{8}, std::ptrdiff_t{11}, std::ptrdiff_t{-11}}) {
            std::vector<unsigned char> out(3 * 8 * 11, 0);
            unsigned char* row0 = out.data() + 8 * 11;
            form(first, stride, row0, row_step);
            std::vector<unsigned char> expected(out.size(), 0);
            for (int p = 0; p < 8; ++p)
                for (int b = 0; b < 8; ++b) {
                    // Byte b of the row of dot p is word b's byte p, most
                    // significant first.
                    const uint64_t word = load_word(first + static_cast<size_t>(b) * stride);
                    expected[static_cast<size_t>(8 * 11 + p * row_step + b)] =
                        static_cast<unsigned char>(word >> (56 - 8 * p));
                }
            EXPECT_EQ(out, expected) << name << " step " << row_step << " seed " << seed;
        }
    }
}

TEST(VektrnBlocks, EveryFormTurnsWordsIntoOutputRows)
{
    expect_rows_of_words(words_to_rows, "portable");
#if defined(__SSE2__)
    expect_rows_of_words(words_to_rows_sse2, "SSE2");
#endif
}

}   // namespace
