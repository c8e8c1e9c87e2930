// What the transform tools' program tests share: the header echo, the
// "\rline=%4d" progress line, and the form of a failure case (one message
// line, exit code 1, the input untouched and no output left).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "program_run.h"

inline std::string echo_of(int x, int y)
{
    return vek_header(x, y).substr(0, 31);
}

inline std::string progress(int from, int to)
{
    std::string s;
    char buf[32];
    for (int r = from; r <= to; ++r) {
        std::snprintf(buf, sizeof buf, "\rline=%4d", r);
        s += buf;
    }
    return s;
}

inline std::string progress(int rows)
{
    return progress(1, rows);
}

// A one-row header whose word is `word` instead of the magic's.
inline std::string with_word(const std::string& word)
{
    std::string h = vek_header(8, 1) + bytes({0});
    h.replace(10, 14, word);
    return h;
}

// A run on IN.VEK (holding `input`) with `args` that completes: exit code
// 0, the banner, the input's header echo and `after_echo` on standard
// output, nothing on standard error, and OUT.VEK holding `output`.
inline void expect_transform(const std::string& program, const std::string& banner,
                             const std::vector<std::string>& args, const std::string& input,
                             const std::string& after_echo, const std::string& output, const std::string& what)
{
    scratch_dir dir;
    dir.write("IN.VEK", input);
    const run_result r = dir.run(program, args);
    EXPECT_EQ(r.exit_code, 0) << what;
    EXPECT_EQ(r.out, banner + input.substr(0, 31) + after_echo) << what;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_TRUE(dir.read("OUT.VEK") == output) << what;
}

// The output file limited to `limit` bytes, and how many progress numbers
// come before the disk message.
struct full_disk_case {
    rlim_t limit;
    int progress_shown;
};

// For each limit: the progress up to its number, the program's disk
// `message` (UTF-8), exit code 1, and no output left; with `whole_output`
// bytes allowed the run completes.
inline void expect_full_disk(const std::string& program, const std::string& banner, const std::string& input,
                             const std::string& message, const std::vector<full_disk_case>& cases,
                             rlim_t whole_output)
{
    scratch_dir dir;
    dir.write("IN.VEK", input);
    for (const full_disk_case& c : cases) {
        run_options limited;
        limited.file_size_limit = c.limit;
        const run_result r = dir.run(program, {"IN", "OUT"}, limited);
        EXPECT_EQ(r.exit_code, 1) << c.limit;
        EXPECT_EQ(r.out, banner + input.substr(0, 31) + progress(c.progress_shown) + cp932(message)) << c.limit;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.list(), std::vector<std::string>{"IN.VEK"}) << c.limit;
    }
    run_options just_enough;
    just_enough.file_size_limit = whole_output;
    const run_result r = dir.run(program, {"IN", "OUT"}, just_enough);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(dir.read("OUT.VEK").size(), whole_output);
}

// A picture without rows and a disk that cannot take its header: the
// header is written only when the file is closed, so the close fails: exit
// code 255, no message, and the file stays.
inline void expect_failed_close_keeps_the_output(const std::string& program, const std::string& banner)
{
    scratch_dir dir;
    dir.write("IN.VEK", vek_file(64, 0, ""));
    run_options limited;
    limited.file_size_limit = 10;
    const run_result r = dir.run(program, {"IN", "OUT"}, limited);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, banner + echo_of(64, 0));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.exists("OUT.VEK"));
}

// The tools that do not report a failed row write: a disk that takes only
// part of the rows gives every progress number, no message, exit code 255.
inline void expect_unreported_write_failure(const std::string& program, const std::string& banner)
{
    scratch_dir dir;
    dir.write("IN.VEK", vek_file(64, 100, std::string(800, '\0')));
    run_options limited;
    limited.file_size_limit = 100;
    const run_result r = dir.run(program, {"IN", "OUT"}, limited);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, banner + echo_of(64, 100) + progress(100));
    EXPECT_EQ(r.err, "");
}

// With fewer arguments than the program needs (0 up to `fewest` - 1): the
// usage text after the banner, exit code 0, nothing written.
inline void expect_usage(const std::string& program, const std::string& usage, size_t fewest)
{
    const std::vector<std::string> words = {"PIC", "OUT", "R"};
    scratch_dir dir;
    for (size_t n = 0; n < fewest; ++n) {
        const run_result r = dir.run(program, std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(n)));
        EXPECT_EQ(r.exit_code, 0) << n << " arguments";
        EXPECT_EQ(r.out, usage) << n << " arguments";
        EXPECT_EQ(r.err, "") << n << " arguments";
    }
    EXPECT_TRUE(dir.list().empty());
}

struct failure_case {
    const char* what;
    std::vector<std::string> args;
    std::string input;     // contents of IN.VEK ("" = no file)
    std::string message;   // UTF-8
    bool echo;             // the header echo comes before the message
    std::string after_echo = "";   // console text between the echo and the message
};

inline void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << c.what;
}

// The failures that every transform tool meets in the steps they share
// (names, input, header, output), in the order of those steps, with
// `further_args` after the two names (VEKTRN's direction); then a
// program's own.
inline std::vector<failure_case> shared_failures(const std::vector<std::string>& further_args,
                                                 std::vector<failure_case> own)
{
    std::vector<failure_case> cases = {
        {"same name, no input", {"pic", "PIC.VEK"}, "", "同じ名前では処理できません", false},
        {"same name, folded", {"In.vek", "IN"}, vek_file(8, 1, bytes({0})), "同じ名前では処理できません", false},
        {"same file under two names", {"IN", "./IN"}, vek_file(8, 1, bytes({1})), "同じ名前では処理できません", true},
        {"missing input", {"NONE", "OUT"}, "", "入力ﾌｧｲﾙが見つかりません", false},
        {"directory as input", {"DIR", "OUT"}, "", "入力ﾌｧｲﾙが見つかりません", false},
        {"short header", {"IN", "OUT"}, vek_header(8, 1).substr(0, 31), "ﾍｯﾀﾞｰﾃﾞｰﾀが読み出せません", false},
        {"lower-case word", {"IN", "OUT"}, with_word("vekrasterplane"), "VEKﾌｧｲﾙではありません", false},
        {"negative size", {"IN", "OUT"}, vek_file(-8, 10, ""), "VEKﾌｧｲﾙではありません", true},
        {"output in a missing folder", {"IN", "NO/OUT"}, vek_file(8, 1, bytes({0})), "出力ﾌｧｲﾙが作れません", true},
        {"output is a folder", {"IN", "DIR"}, vek_file(8, 1, bytes({0})), "出力ﾌｧｲﾙが作れません", true},
    };
    for (failure_case& c : cases) c.args.insert(c.args.end(), further_args.begin(), further_args.end());
    cases.insert(cases.end(), own.begin(), own.end());
    return cases;
}

// Runs one case in a directory that also holds a folder DIR.VEK.
inline void expect_failure(const std::string& program, const std::string& banner, const failure_case& c)
{
    scratch_dir dir;
    dir.make_dir("DIR.VEK");
    if (!c.input.empty()) dir.write("IN.VEK", c.input);
    const run_result r = dir.run(program, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    const std::string echo = c.echo ? c.input.substr(0, 31) : "";
    EXPECT_EQ(r.out, banner + echo + c.after_echo + cp932(c.message) + "\n") << c.what;
    EXPECT_EQ(r.err, "");
    if (!c.input.empty()) {
        EXPECT_EQ(dir.read("IN.VEK"), c.input) << c.what;
    }
    EXPECT_FALSE(dir.exists("OUT.VEK")) << c.what;
}
