// The program frame: a run's ending (its result, or a failure printed in the
// program's form once what it leaves is tidied), the outputs that a
// failure keeps or removes, and the progress count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "memory_stream.h"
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

}   // namespace
