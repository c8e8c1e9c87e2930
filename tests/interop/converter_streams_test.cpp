// The converters and their streams: an input is read only as far as its
// picture goes (endless bytes after it, a hole of gigabytes, bytes that are
// no picture at all), and a closed standard stream is no trap.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "png_fixture.h"
#include "program_run.h"

namespace {

// Runs a command line with bash in `dir`; gives its exit status.
int run_shell(const scratch_dir& dir, const std::string& command)
{
    const std::string line = "cd '" + dir.path() + "' && bash -c \"" + command + "\"";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted_program(const char* program)
{
    return program_command(program);
}

struct picture_file {
    const char* program;
    const char* name;
    std::string bytes;   // a picture the program converts
};

// PAM samples of a black and white picture, 0 or 1 at random.
std::string pam_samples(size_t n, uint32_t seed)
{
    std::string samples = random_bytes(n, seed);
    for (char& c : samples) c = static_cast<char>(c & 1);
    return samples;
}

std::vector<picture_file> picture_files()
{
    const std::string rows = random_bytes(3 * 20, 5);
    return {
        {"pbmtovek", "raw.pbm", "P4\n# raw\n20 20\n" + random_bytes(3 * 20, 1)},
        {"pbmtovek", "plain.pbm", "P1 3 2 1 0 1\n0 1 0"},
        {"pbmtovek", "alpha.pam",
         "P7\nWIDTH 20\nHEIGHT 20\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\nENDHDR\n" +
             pam_samples(2 * 20 * 20, 2)},
        {"vektopbm", "in.VEK", vek_file(20, 20, rows)},
        {"vektopng", "in.VEK", vek_file(20, 20, rows)},
        {"vekshow", "in.VEK", vek_file(20, 20, rows)},
        {"pngtovek", "in.png", encode_fixture(random_png(21, 13, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 3))},
        {"pngtovek", "adam7.png", encode_fixture(random_png(21, 13, PNG_COLOR_TYPE_GRAY, 4, true, 4))},
    };
}

constexpr rlim_t SMALL_ADDRESS_SPACE = rlim_t{64} << 20;

// A picture followed by endless zero bytes on a pipe, or by a hole of 3 GiB
// in the file, converts as the picture alone, within an address space far
// smaller than what follows it.
TEST(ConverterInputBounds, WhatFollowsThePictureIsNeverRead)
{
    SKIP_ON_WINDOWS(NO_RLIMITS);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit tried here";
#else
    scratch_dir dir;
    for (const picture_file& p : picture_files()) {
        const std::string what = std::string(p.program) + " " + p.name;
        dir.write(p.name, p.bytes);
        const run_result alone = dir.run(p.program, {p.name});
        ASSERT_EQ(alone.exit_code, 0) << what << ": " << alone.err;
        ASSERT_FALSE(alone.out.empty()) << what;

        dir.write("big", p.bytes);
        ASSERT_EQ(truncate(dir.file("big").c_str(), off_t{3} << 30), 0) << what;
        run_options small;
        small.address_space_limit = SMALL_ADDRESS_SPACE;
        small.timeout_seconds = 30;
        const run_result big = dir.run(p.program, {"big"}, small);
        EXPECT_EQ(big.exit_code, 0) << what << ": " << big.err;
        EXPECT_EQ(big.err, "") << what;
        EXPECT_EQ(big.out, alone.out) << what;
        std::remove(dir.file("big").c_str());

        const int status =
            run_shell(dir, "ulimit -v " + std::to_string(SMALL_ADDRESS_SPACE >> 10) + "; { cat " + p.name +
                               "; cat /dev/zero; } | " + quoted_program(p.program) + " > out 2> err");
        EXPECT_EQ(status, 0) << what << ": " << dir.read("err");
        EXPECT_EQ(dir.read("out"), alone.out) << what;
    }
#endif
}

// Bytes that are no picture are refused on the first bytes that show it,
// however many follow.
TEST(ConverterInputBounds, EndlessZeroBytesAreRefusedAtOnce)
{
    SKIP_ON_WINDOWS(NO_RLIMITS);
    const std::pair<const char*, const char*> refusals[] = {
        {"pbmtovek", "pbmtovek: not a PBM or PAM file (it does not begin with P1, P4 or P7)\n"},
        {"vektopbm", "vektopbm: not a VEK file (no Vekrasterplane header)\n"},
        {"vektopng", "vektopng: not a VEK file (no Vekrasterplane header)\n"},
        {"vekshow", "vekshow: not a VEK file (no Vekrasterplane header)\n"},
        {"pngtovek", "pngtovek: not a PNG file (no PNG signature)\n"},
    };
    scratch_dir dir;
    for (const auto& [program, message] : refusals) {
        run_options options;
#if !defined(__SANITIZE_ADDRESS__)
        options.address_space_limit = SMALL_ADDRESS_SPACE;
#endif
        options.timeout_seconds = 30;
        const run_result r = dir.run(program, {"/dev/zero"}, options);
        EXPECT_EQ(r.exit_code, 1) << program;
        EXPECT_EQ(r.out, "") << program;
        EXPECT_EQ(r.err, message) << program;
    }
}

// A converter started with standard input or error closed first opens
// /dev/null in its place: console text goes nowhere, and what does not go
// to the closed stream is as it would be. Standard output carries the
// product: started with it closed, a converter refuses to run.
TEST(ConverterClosedStreams, AClosedInputOrErrorReadsAsDevNullAClosedOutputIsRefused)
{
    SKIP_ON_WINDOWS(NO_CLOSED_DESCRIPTOR);
    struct converter {
        const char* program;
        const char* input;   // a picture file of the scratch directory
        const char* empty_input_message;
    };
    const converter converters[] = {
        {"pbmtovek", "raw.pbm", "empty input, not a PBM file"}, {"vektopbm", "in.VEK", "empty input, not a VEK file"},
        {"vektopng", "in.VEK", "empty input, not a VEK file"},  {"vekshow", "in.VEK", "empty input, not a VEK file"},
        {"pngtovek", "in.png", "empty input, not a PNG file"},  {"vektokicad", "in.VEK", "empty input, not a VEK file"},
        {"vektosvg", "in.VEK", "empty input, not a VEK file"},
    };
    scratch_dir dir;
    for (const picture_file& p : picture_files()) dir.write(p.name, p.bytes);
    dir.write("bad", "P2\n");
    for (const converter& c : converters) {
        const std::string program = quoted_program(c.program);
        const std::string converted = dir.run(c.program, {c.input}).out;
        const std::string refusal = std::string(c.program) + ": cannot write the output: standard output is closed\n";
        ASSERT_FALSE(converted.empty()) << c.program;
        const struct {
            std::string command;
            int status;
            std::string out;   // "out" after the run, when standard output goes there
            std::string err;   // "err" after the run, when standard error goes there
        } cases[] = {
            {program + " " + c.input + " >&- 2> err", 1, "", refusal},
            {program + " bad >&- 2> err", 1, "", refusal},
            {program + " -h >&- 2> err", 1, "", refusal},
            {program + " " + c.input + " <&- >&- 2> err", 1, "", refusal},
            {program + " " + c.input + " >&- 2>&-", 1, "", ""},
            {program + " " + c.input + " 2>&- > out", 0, converted, ""},
            {program + " bad 2>&- > out", 1, "", ""},
            {program + " " + c.input + " <&- > out 2> err", 0, converted, ""},
            {program + " <&- > out 2> err", 1, "", std::string(c.program) + ": " + c.empty_input_message + "\n"},
        };
        for (const auto& k : cases) {
            std::remove(dir.file("out").c_str());
            std::remove(dir.file("err").c_str());
            EXPECT_EQ(run_shell(dir, k.command), k.status) << k.command;
            if (dir.exists("out")) {
                EXPECT_EQ(dir.read("out"), k.out) << k.command;
            }
            if (dir.exists("err")) {
                EXPECT_EQ(dir.read("err"), k.err) << k.command;
            }
        }
        // The inputs are untouched.
        for (const picture_file& p : picture_files())
            EXPECT_EQ(dir.read(p.name), p.bytes) << c.program << " " << p.name;
    }
}

}   // namespace
