// What a Windows console shows of the texts on each code page: the
// characters themselves on 932 (the cp932 bytes), 65001 (UTF-8) and any
// other (through the console's UTF-16 call), each message in one write. The
// Windows programs run under Wine on a pseudo-terminal, which Wine makes a
// console, its code page set by cmd's chcp; Wine shows the console's
// characters on the terminal in UTF-8, among escape sequences of its own.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_run.h"

namespace {

// The characters of what reached the terminal: without the escape
// sequences (ESC [ ... final letter) Wine draws its cursor with, and
// without carriage returns.
std::string shown_characters(const std::string& terminal)
{
    std::string shown;
    for (size_t i = 0; i < terminal.size(); ++i) {
        if (terminal[i] == '\x1b' && i + 1 < terminal.size() && terminal[i + 1] == '[') {
            i += 2;
            while (i < terminal.size() && !(terminal[i] >= '@' && terminal[i] <= '~')) ++i;
            continue;
        }
        if (terminal[i] != '\r') shown += terminal[i];
    }
    return shown;
}

// The Windows name of a Unix path, on Wine's drive Z:.
std::string windows_path(const std::string& path)
{
    std::string name = "Z:" + path;
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

struct console_run {
    int exit_code = -1;
    std::string shown;   // the characters that reached the console
};

// Runs the Windows program in `dir` on a console of `code_page`, standard
// output and standard error both on it. `key`, when not 0, is typed once
// the console shows `prompt`.
console_run run_on_console(const scratch_dir& dir, int code_page, const std::string& program,
                           const std::vector<std::string>& args, char key = 0, const std::string& prompt = "")
{
    std::string line = "chcp " + std::to_string(code_page) + " >nul & " + windows_path(program_path(program));
    for (const std::string& a : args) line += " " + a;
    const char* launcher = std::getenv("VEK_TEST_LAUNCHER");

    struct termios raw;
    cfmakeraw(&raw);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, nullptr);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        // Wine's terminal encoding, and the ANSI code page 1252.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("VEK_CONSOLE");
        execl(launcher, launcher, "cmd", "/c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    console_run r;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty";
        return r;
    }
    std::string terminal;
    bool typed = key == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;   // EIO once the terminal's last user has gone
            terminal.append(buf, static_cast<size_t>(n));
        }
        if (!typed && shown_characters(terminal).find(prompt) != std::string::npos) typed = write(master, &key, 1) == 1;
    }
    if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    r.shown = shown_characters(terminal);
    return r;
}

const int CODE_PAGES[] = {932, 65001, 437};

const std::string VEKINVT_BANNER = "* VEK file NEGA-POSI(white-black) converter  (1996-01-20) Morvo\n";
const std::string PCONV_BANNER = "* OrCAD parts LIB -> QX parts LIB  file converter   (1995-05-23) Morvo\n";
const std::string NO_INPUT = "入力ﾌｧｲﾙが見つかりません";

}   // namespace

// The banner and a failure on standard output, a failure on standard error.
TEST(WindowsConsole, EveryCodePageShowsTheTexts)
{
    SKIP_UNLESS_WINDOWS("a console's code page");
    scratch_dir dir;
    for (const int code_page : CODE_PAGES) {
        const console_run invert = run_on_console(dir, code_page, "VEKINVT", {"NONE", "OUT"});
        EXPECT_EQ(invert.exit_code, 1) << code_page;
        EXPECT_EQ(invert.shown, VEKINVT_BANNER + NO_INPUT + "\n") << code_page;
        const console_run convert = run_on_console(dir, code_page, "PCONV", {"NONE.SRC", "OUT.SRC"});
        EXPECT_EQ(convert.exit_code, 2) << code_page;
        EXPECT_EQ(convert.shown, PCONV_BANNER + "Error : " + NO_INPUT + "\n") << code_page;
    }
}

// A warning names the input as the system gave it (ANSI code page 1252
// here): a console that shows UTF-8 or UTF-16 gets the name's characters.
TEST(WindowsConsole, AWarningShowsTheInputsName)
{
    SKIP_UNLESS_WINDOWS("a console's code page");
    scratch_dir dir;
    const std::string name = "Résumé.SRC";
    dir.write(name, "PREFIX\r\nEND\r\n'ABC'\r\n" + std::string(300, 'X') + "\r\n");
    for (const int code_page : {65001, 437}) {
        const std::string shown = run_on_console(dir, code_page, "PCONV", {name, "OUT.SRC"}).shown;
        EXPECT_NE(shown.find("\n" + name + "(4) : 1行の最大文字数を超えました\n"), std::string::npos)
            << code_page << ": " << shown;
        std::remove(dir.file("OUT.SRC").c_str());
    }
}

// vekshow draws with the quadrant blocks where the console shows them, in
// ASCII on code page 932.
TEST(WindowsConsole, VekshowDrawsBlocksBeyondCodePage932)
{
    SKIP_UNLESS_WINDOWS("a console's code page");
    scratch_dir dir;
    dir.write("DOTS.VEK", vek_file(4, 2, bytes({0xC0, 0x30})));
    EXPECT_EQ(run_on_console(dir, 932, "vekshow", {"DOTS.VEK"}).shown, "''..\n");
    EXPECT_EQ(run_on_console(dir, 65001, "vekshow", {"DOTS.VEK"}).shown, "▀▄\n");
    EXPECT_EQ(run_on_console(dir, 437, "vekshow", {"DOTS.VEK"}).shown, "▀▄\n");
}

// PCONV's question names the output in the console's characters and takes
// one key without Enter; the key is shown once.
TEST(WindowsConsole, TheOverwriteQuestionAndItsKey)
{
    SKIP_UNLESS_WINDOWS("a console's code page");
    scratch_dir dir;
    dir.write("LIB.SRC", "");
    for (const int code_page : CODE_PAGES) {
        // A name of code page 1252 that a console on 932 cannot show.
        const std::string name = code_page == 932 ? "OUT.SRC" : "Écrit.SRC";
        dir.write(name, "old");
        const std::string question = "[ " + name + " ]  Over write OK ? (Y/N) =";
        const console_run r = run_on_console(dir, code_page, "PCONV", {"LIB.SRC", name}, 'n', question);
        EXPECT_EQ(r.exit_code, 1) << code_page;
        EXPECT_EQ(r.shown, PCONV_BANNER + question + "n\n") << code_page;
        EXPECT_EQ(dir.read(name), "old") << code_page;
    }
}
