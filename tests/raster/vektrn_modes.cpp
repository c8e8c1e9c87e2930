// VEKTRN's memory mode and disk mode on the same pictures, run in-process
// with the mode forced: the program's own rule cannot pick memory mode for
// a block above 1,048,560 bytes, nor disk mode for a small one.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "test_files.h"
#include "vek_file.h"
#include "vektrn.h"
#include "vektrn_model.h"

namespace {

struct picture {
    int x, y;
    std::string rows;   // may be short
};

// Turns the picture of `file` in memory mode, the way the program reads it.
turn_result turn_in_memory(const std::string& file, const picture& p, int step)
{
    FILE* in = std::fopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr);
    std::fseek(in, VEK_HEADER_BYTES, SEEK_SET);
    const size_t block_bytes = static_cast<size_t>(p.y) * static_cast<size_t>(vek_row_bytes_of(p.x));
    std::vector<unsigned char> block(block_bytes);
    load_picture(in, block.data(), block_bytes);
    std::fclose(in);
    memory_stream out, console;
    turn_from_memory(block.data(), vek_size{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)}, step, out.file(),
                     console.file());
    return {out.text(), console.text()};
}

// The same in disk mode, with a band of `band_bytes`. The input is left
// somewhere else than at its rows, as a memory-mode read would not.
turn_result turn_on_disk(const std::string& file, const picture& p, int step, size_t band_bytes)
{
    FILE* in = std::fopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr);
    std::fseek(in, 5, SEEK_SET);
    memory_stream out, console;
    turn_from_disk(in, vek_size{static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)}, step, out.file(), console.file(),
                   band_bytes);
    std::fclose(in);
    return {out.text(), console.text()};
}

// Bands from one byte (one byte column per pass) to the program's own.
const std::vector<size_t> BANDS = {1, 3000, 20000, 100000, VEKTRN_DISK_BAND};

void expect_modes_agree(const picture& p, const std::vector<size_t>& bands = BANDS)
{
    scratch_dir dir;
    dir.write("P.VEK", vek_file(p.x, p.y, p.rows));
    const std::string file = dir.file("P.VEK");
    for (const bool right : {true, false}) {
        const turn_result model = model_turn(p.x, p.y, p.rows, right);
        const turn_result memory = turn_in_memory(file, p, right ? TURN_RIGHT : TURN_LEFT);
        EXPECT_TRUE(memory.rows == model.rows) << p.x << " x " << p.y << (right ? " R" : " L") << " memory";
        EXPECT_EQ(memory.progress, model.progress);
        for (const size_t band : bands) {
            const turn_result disk = turn_on_disk(file, p, right ? TURN_RIGHT : TURN_LEFT, band);
            EXPECT_TRUE(disk.rows == memory.rows) << p.x << " x " << p.y << (right ? " R" : " L") << " band " << band;
            EXPECT_EQ(disk.progress, memory.progress) << band;
        }
    }
}

TEST(VektrnModes, GiveTheSameBytesOnSmallPictures)
{
    for (int x = 1; x <= 70; x += 1) {
        const int y = 1 + (x * 13) % 70;
        const size_t n = static_cast<size_t>(vek_row_bytes_of(x) * y);
        expect_modes_agree({x, y, random_bytes(n, static_cast<uint32_t>(x))});
    }
}

TEST(VektrnModes, CountMissingBytesAsOnInBothModes)
{
    const picture cases[] = {
        {8, 3, ""},
        {13, 40, random_bytes(41, 1)},        // ends inside row 20
        {64, 130, random_bytes(8 * 64, 2)},   // ends at a row boundary, inside the second run of 64 dots
        {70, 9, random_bytes(1, 3)},
    };
    for (const picture& p : cases) expect_modes_agree(p);
}

TEST(VektrnModes, GiveTheSameBytesOnPicturesOfEveryAlignment)
{
    // Y sizes around multiples of 8 and 64 (the runs of output dots that
    // are built together), X sizes around multiples of 8.
    for (int y : {63, 64, 65, 127, 129, 200}) {
        for (int x : {7, 8, 9, 57, 64, 71}) {
            const size_t n = static_cast<size_t>(vek_row_bytes_of(x) * y);
            expect_modes_agree({x, y, random_bytes(n, static_cast<uint32_t>(x * 1000 + y))});
        }
    }
}

TEST(VektrnModes, GiveTheSameBytesOnPassesOfEveryWidth)
{
    // Byte columns are turned 32, 16 and 8 at a time, then one at a time:
    // passes with each of those runs and each remainder, with full and
    // partial last byte columns and output bytes.
    for (int row_bytes : {15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100}) {
        for (int x : {8 * row_bytes, 8 * row_bytes - 3}) {
            for (int y : {1, 7, 9, 64, 65}) {
                const size_t n = static_cast<size_t>(row_bytes * y);
                expect_modes_agree({x, y, random_bytes(n, static_cast<uint32_t>(x * 100 + y))});
            }
        }
    }
}

TEST(VektrnModes, GiveTheSameBytesOnALargePicture)
{
    // A block of 1,249,875 bytes: above memory mode's limit, turned here in
    // memory anyway, and in disk mode in one pass and in several.
    expect_modes_agree({9999, 1000, random_bytes(1250u * 999u + 3u, 77)}, {300000, VEKTRN_DISK_BAND});
}

TEST(VektrnModes, PicturesWithoutDotsWriteNoRows)
{
    scratch_dir dir;
    for (const picture& p : {picture{0, 5, ""}, picture{5, 0, ""}, picture{12, 0, ""}, picture{0, 0, ""}}) {
        dir.write("P.VEK", vek_file(p.x, p.y, ""));
        for (const bool right : {true, false}) {
            const turn_result disk =
                turn_on_disk(dir.file("P.VEK"), p, right ? TURN_RIGHT : TURN_LEFT, VEKTRN_DISK_BAND);
            const turn_result model = model_turn(p.x, p.y, "", right);
            EXPECT_EQ(disk.rows, "");
            EXPECT_EQ(disk.progress, model.progress) << p.x << " x " << p.y;
        }
    }
}

TEST(VektrnModes, LoadPictureFillsWhatIsMissingWithOnes)
{
    scratch_dir dir;
    dir.write("P.VEK", vek_file(16, 4, bytes({1, 2, 3})));
    FILE* in = std::fopen(dir.file("P.VEK").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::fseek(in, VEK_HEADER_BYTES, SEEK_SET);
    unsigned char block[8];
    load_picture(in, block, sizeof block);
    std::fclose(in);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), bytes({1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}   // namespace
