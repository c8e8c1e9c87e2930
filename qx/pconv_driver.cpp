// PCONV: converts an OrCAD part-library source (as DECOMP writes it) into a
// QX part-library source.
#include "pconv_driver.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <signal.h>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "pconv_text.h"
#include "pconv_writer.h"
#include "tool_frame.h"

void convert_source(converter& c)
{
    try {
        put_output(c, PCONV_HEADING);
        // Pushed out at once, so that an output that takes nothing is
        // reported here and not at some later part.
        flush_output(c);
        std::string line;
        while (read_source_line(c, line)) take_line(c, line);
        finish_input(c);
        flush_output(c);
    } catch (const tool_exit&) {
        keep_written_output(c);
        throw;
    }
}

namespace {

struct file_closer {
    void operator()(FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<FILE, file_closer>;

// The terminal's settings while the question waits, for the signal handler.
struct termios terminal_before_question;

// Signals that would end the program while the terminal is raw. Ctrl-C is a
// key then, but these still come from kill, a closing session or a logout.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void restore_terminal_and_end(int signal_number)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_question);
    // Then end as the signal would have: it is delivered again, with its
    // default action, once the handler returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Handlers for the ending signals that are not ignored; the actions they
// replace are kept in `before`.
void catch_ending_signals(struct sigaction (&before)[std::size(ending_signals)])
{
    struct sigaction action = {};
    action.sa_handler = restore_terminal_and_end;
    sigemptyset(&action.sa_mask);
    for (int s : ending_signals) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < std::size(ending_signals); ++i) {
        sigaction(ending_signals[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &action, nullptr);
    }
}

void release_ending_signals(const struct sigaction (&before)[std::size(ending_signals)])
{
    for (size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &before[i], nullptr);
}

// One key, without waiting for Enter on a terminal; -1 at the end of input.
// The terminal is switched before the question is shown, so a key typed at
// once is neither echoed by the terminal nor held back for a line end.
int ask_one_key(const std::string& question)
{
    const bool terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal_before_question) == 0;
    struct sigaction signals_before[std::size(ending_signals)];
    if (terminal) {
        catch_ending_signals(signals_before);
        struct termios raw = terminal_before_question;
        // Without ISIG a Ctrl-C is a key like any other (a refusal), so the
        // terminal is always given back as it was.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    unsigned char key = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_question);
        release_ending_signals(signals_before);
    }
    return n == 1 ? key : -1;
}

bool overwrite_allowed(const std::string& out_name)
{
    // Put together by hand: the name may hold a "%".
    const std::string_view format(console_form(PCONV_OVERWRITE_QUESTION, stderr));
    const size_t at = format.find("%s");
    const std::string question =
        std::string(format.substr(0, at)) + out_name + std::string(format.substr(at + 2));
    const int key = ask_one_key(question);
    if (key >= 0) std::fputc(key, stderr);
    std::fputc('\n', stderr);
    return key == 'Y' || key == 'y';
}

}  // namespace

int tool_run(int argc, char** argv)
{
    print_banner(PCONV_BANNER);
    if (argc < 3) {
        print_usage(PCONV_USAGE);
        return 0;
    }
    converter c;
    const std::string in_name = argv[1];
    const std::string out_name = argv[2];

    file_handle in(open_input(in_name));
    if (!in) fail_with_error(c, ERR_NO_INPUT);
    c.input_name = in_name;
    if (same_ascii_nocase(in_name, out_name)) fail_with_error(c, ERR_SAME_NAME);

    // Any name in the file system counts as an existing output, a directory
    // or an unreadable file too. The input itself under another name would
    // be destroyed by the answer Y, so it is refused like an equal name.
    struct stat out_st;
    if (stat(out_name.c_str(), &out_st) == 0) {
        struct stat in_st;
        if (fstat(fileno(in.get()), &in_st) == 0 && in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
            fail_with_error(c, ERR_SAME_NAME);
        if (!overwrite_allowed(out_name)) return 1;
    }

    file_handle out(std::fopen(out_name.c_str(), "wb"));
    if (!out) fail_with_error(c, ERR_NO_OUTPUT);

    c.in = in.get();
    c.out = out.get();
    convert_source(c);

    in.reset();
    if (std::fclose(out.release()) != 0) fail_with_error(c, ERR_WRITE);
    print_console(stderr, PCONV_SUMMARY_FORMAT, part_name_count(c), pattern_name_count(c));
    return 0;
}
