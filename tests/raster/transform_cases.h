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
