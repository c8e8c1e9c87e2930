// The program frame: a run's ending (its result, or a failure printed in the
// program's form once what it leaves is tidied), the outputs that a
// failure keeps or removes, the progress count, and mapped file ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "memory_stream.h"
#include "platform.h"
#include "program_run.h"
#include "tool_frame.h"

namespace {

constexpr console_text KANA{"\x82\xA0", "あ"};
constexpr failure_kind ON_ERROR_STREAM{.to_standard_error = true, .before = "x: ", .after = "!\n"};

// Prints when it goes: shows where the unwinding stands among the output.
struct tidy_mark {
    ~tidy_mark() { std::fputs("tidied ", stdout); }
};

struct run_case {
    const char* what;
    int (*run)(int, char**);
    const failure_kind* kind;
    int exit_code;
    std::string out, err;
};

void PrintTo(const run_case& c, std::ostream* os)
{
    *os << c.what;
}

class RunEnding : public testing::TestWithParam<run_case> {};

TEST_P(RunEnding, IsTheResultOrTheFailureInTheProgramsForm)
{
    const run_case& c = GetParam();
    setenv("VEK_CONSOLE", "cp932", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = run_tool(c.run, 0, nullptr, *c.kind);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.exit_code);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, RunEnding,
    testing::Values(run_case{"result", [](int, char**) { return 255; }, &VEK_TOOL_FAILURE, 255, "", ""},
                    run_case{"english text",
                             [](int, char**) -> int {
                                 std::fputs("before ", stdout);
                                 fail(std::string("no such thing"), 7);
                             },
                             &VEK_TOOL_FAILURE, 7, "before no such thing\n", ""},
                    run_case{"catalogue text on standard error", [](int, char**) -> int { fail(KANA); },
                             &ON_ERROR_STREAM, 1, "", "x: \x82\xA0!\n"},
                    run_case{"tidied before the message",
                             [](int, char**) -> int {
                                 tidy_mark mark;
                                 fail(KANA, 3);
                             },
                             &VEK_TOOL_FAILURE, 3, "tidied \x82\xA0\n", ""},
                    run_case{"memory short",
                             [](int, char**) -> int {
                                 tidy_mark mark;
                                 throw std::bad_alloc();
                             },
                             &VEK_TOOL_FAILURE, 1, std::string("tidied ") + TEXT_OUT_OF_MEMORY.cp932 + "\n", ""}));

TEST(RunEnding, FormFollowsTheVariableOfEachRun)
{
    auto kana = [](int, char**) -> int { fail(KANA); };
    for (const auto& [setting, shown] : {std::pair{"utf-8", "あ\n"}, std::pair{"cp932", "\x82\xA0\n"}}) {
        setenv("VEK_CONSOLE", setting, 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_tool(kana, 0, nullptr, VEK_TOOL_FAILURE), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), shown) << setting;
    }
}

// An output that goes unclosed, as a failure leaves it.
void leave_unclosed(const std::string& name, unfinished_output policy)
{
    output_file out(std::fopen(name.c_str(), "wb"), name, policy);
    std::fputs("half", out.get());
}

TEST(OutputFile, AFailureKeepsOrRemovesItAsThePolicySays)
{
    scratch_dir dir;
    leave_unclosed(dir.file("KEPT"), unfinished_output::keep);
    leave_unclosed(dir.file("GONE"), unfinished_output::remove);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"KEPT"});
    EXPECT_EQ(dir.read("KEPT"), "half");
}

TEST(OutputFile, OneThatIsClosedStays)
{
    scratch_dir dir;
    {
        output_file out(std::fopen(dir.file("DONE").c_str(), "wb"), dir.file("DONE"), unfinished_output::remove);
        std::fputs("whole", out.get());
        EXPECT_EQ(out.close(), 0);
    }
    EXPECT_EQ(dir.read("DONE"), "whole");
}

TEST(OutputFile, MovedItIsEndedOnce)
{
    scratch_dir dir;
    {
        output_file first(std::fopen(dir.file("A").c_str(), "wb"), dir.file("A"), unfinished_output::remove);
        output_file second(std::fopen(dir.file("B").c_str(), "wb"), dir.file("B"), unfinished_output::keep);
        second = std::move(first);   // B is kept as it goes, A goes with `second`
        output_file third(std::move(second));
    }
    EXPECT_EQ(dir.list(), std::vector<std::string>{"B"});
}

TEST(Progress, PrintsTheCountAsPrintfsFourColumnsWould)
{
    const int counts[] = {0, 7, 999, 1000, 9999, 10000, 32767, -1, -999, -1000, 2147483647, -2147483647 - 1};
    for (const char* word : {"line=", ""}) {
        memory_stream console;
        std::string expected;
        for (const int count : counts) {
            print_progress(console.file(), word, count);
            char text[32];
            std::snprintf(text, sizeof text, "\r%s%4d", word, count);
            expected += text;
        }
        EXPECT_EQ(console.text(), expected) << word;
    }
}

// Ranges of a file on and off page and view boundaries: mapped they hold the
// file's bytes, and so they do again after a walk forward has given their
// pages back; a range past the end is not mapped.
TEST(MappedFile, HoldsTheFilesBytesAndGetsThemBackAfterARelease)
{
    scratch_dir dir;
    const std::string bytes = random_bytes(200000, 5);
    dir.write("F", bytes);
    FILE* in = std::fopen(dir.file("F").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    const struct {
        uint64_t offset, size;
    } ranges[] = {{0, 1}, {1, 4095}, {4095, 2}, {4096, 100000}, {65535, 65538}, {32, 199968}, {199999, 1}};
    for (const auto& r : ranges) {
        const std::shared_ptr<const unsigned char> mapped = map_file_range(in, r.offset, r.size);
        ASSERT_NE(mapped, nullptr) << r.offset;
        const std::string expected = bytes.substr(static_cast<size_t>(r.offset), static_cast<size_t>(r.size));
        const auto text = [&] { return std::string(reinterpret_cast<const char*>(mapped.get()), r.size); };
        EXPECT_EQ(text(), expected) << r.offset;
        for (uint64_t done = 0; done < r.size; done += 10000)
            release_mapped_pages(mapped.get() + done, static_cast<size_t>(std::min<uint64_t>(10000, r.size - done)));
        EXPECT_EQ(text(), expected) << r.offset << " after the release";
    }
    EXPECT_EQ(map_file_range(in, 199999, 2), nullptr);
    EXPECT_EQ(map_file_range(in, 200001, 1), nullptr);
    // map_file_part maps from where the stream stands.
    std::fseek(in, 70000, SEEK_SET);
    const std::shared_ptr<const unsigned char> part = map_file_part(in, 5);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(part.get()), 5), bytes.substr(70000, 5));
    std::fclose(in);
}

}   // namespace
