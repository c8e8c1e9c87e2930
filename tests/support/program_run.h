// Running the suite's real programs in a scratch directory and comparing
// everything they leave: exit code, both console streams, output files.
#pragma once

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_files.h"

struct run_result {
    int exit_code = -1;   // 128 + signal number when the program was killed
    std::string out;      // standard output, bytes as written
    std::string err;      // standard error
};

struct run_options {
    std::string stdin_data;                       // what standard input holds (a file)
    rlim_t file_size_limit = RLIM_INFINITY;       // RLIMIT_FSIZE; SIGXFSZ is ignored
    rlim_t address_space_limit = RLIM_INFINITY;   // RLIMIT_AS: memory running short
    bool merge_streams = false;                   // standard error into standard output, in order
    // Descriptors (of 0, 1 and 2) that the program starts with closed, as
    // after `<&-`, `>&-` or `2>&-`; what it writes there is not captured.
    std::vector<int> closed_descriptors = {};
    // Variables set for the program, as "NAME=value".
    std::vector<std::string> environment = {};
    int timeout_seconds = 120;
};

// bin/<program> of the build tree.
std::string program_path(const std::string& program);

// The program as a shell command line starts it: its path quoted, after
// the launcher when there is one.
std::string program_command(const std::string& program);

// True when the programs run are a Windows build, NAME.exe started through
// VEK_TEST_LAUNCHER (wine64).
bool testing_windows_programs();

// What a case needs that the Windows programs under Wine do not have; the
// case is skipped there with the reason.
#define SKIP_ON_WINDOWS(reason)                                                                                        \
    if (testing_windows_programs()) GTEST_SKIP() << "the Windows programs: " << (reason)
// A case about the Windows programs alone.
#define SKIP_UNLESS_WINDOWS(reason)                                                                                    \
    if (!testing_windows_programs()) GTEST_SKIP() << "the Windows programs only: " << (reason)
inline constexpr const char* NO_RLIMITS = "Windows has no file-size or address-space limit (rlimit) to run them under";
inline constexpr const char* NO_OTHER_USER = "no other user to run them as under Wine";
inline constexpr const char* NO_TERMINAL =
    "a terminal's locale, its termios settings and POSIX signals are no Windows console's (windows_console_test "
    "runs the programs on consoles)";
inline constexpr const char* NO_CLOSED_DESCRIPTOR =
    "a Unix descriptor closed before Wine starts a program is no closed Windows handle";
inline constexpr const char* WINE_TEMPORARY_FILES = "Wine keeps files of its own in $TMPDIR";
inline constexpr const char* WINDOWS_NAMES = "on Windows A: is a drive, \\ a separator, a final dot is dropped, and a "
                                             "name reaches a program in its ANSI code page";
// Arguments that reach a Windows program as they are: ASCII, no drive.
inline bool same_names_on_windows(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        for (const char c : a)
            if (c == ':' || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
inline constexpr const char* WINDOWS_DIRECTORY_OPEN = "Windows refuses to open a directory (EACCES), no read to fail";

run_result run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                       const run_options& options = {});
