// The platform layer on POSIX systems.
#include "platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dos_name.h"

int prepare_standard_streams()
{
    int closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed |= 1 << fd;
        // open takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd && opened >= 0) close(opened);
    }
    return closed;
}

bool is_console(FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

namespace {

// The character set that a locale name spells out (language_TERRITORY.set@
// modifier) is UTF-8.
bool name_says_utf8(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    return same_ascii_nocase(set, "UTF-8") || same_ascii_nocase(set, "utf8");
}

// The name the character type locale is taken from: the first of LC_ALL,
// LC_CTYPE and LANG that is set, as the C library chooses.
const char* ctype_locale_name()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

// The locale's character set, read without leaving the program in that
// locale: everything else keeps working in the "C" locale. A locale that is
// not installed (common over SSH and in containers) is known by its name.
bool locale_is_utf8()
{
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    } else if (const char* name = ctype_locale_name()) {
        utf8 = name_says_utf8(name);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

}   // namespace

int console_columns(FILE* stream)
{
    struct winsize size;
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

console_encoding console_encoding_of(FILE* stream)
{
    return is_console(stream) && locale_is_utf8() ? console_encoding::utf8 : console_encoding::cp932;
}

bool write_console_wide(FILE* stream, std::string_view utf8)
{
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

bool write_console_bytes(FILE* stream, std::string_view bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

std::string system_text_as_utf8(std::string_view text)
{
    return std::string(text);
}

bool system_text_is_utf8()
{
    return true;
}

bool is_directory(FILE* stream)
{
    struct stat st;
    return fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

bool same_file(FILE* in, const std::string& path)
{
    struct stat a, b;
    if (fstat(fileno(in), &a) != 0) return false;
    if (stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool write_unbuffered(FILE* stream, const void* data, size_t n, size_t* done)
{
    const char* p = static_cast<const char*>(data);
    size_t written = 0;
    while (written < n) {
        const ssize_t step = write(fileno(stream), p + written, n - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) break;
        written += static_cast<size_t>(step);
        if (done != nullptr) *done = written;
    }
    return written == n;
}

size_t read_at(FILE* stream, void* to, size_t n, uint64_t offset)
{
    unsigned char* p = static_cast<unsigned char*>(to);
    size_t got = 0;
    while (got < n) {
        const ssize_t done = pread(fileno(stream), p + got, n - got, static_cast<off_t>(offset + got));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) break;
        got += static_cast<size_t>(done);
    }
    return got;
}

int seek_stream(FILE* stream, long offset, int origin)
{
    return std::fseek(stream, offset, origin);
}

FILE* open_read_binary(const std::string& name)
{
    return std::fopen(name.c_str(), "rbe");
}

FILE* open_for_update(const std::string& name)
{
    const int fd = open(name.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "r+b");
    if (f == nullptr) close(fd);
    return f;
}

// In $TMPDIR (else /tmp).
FILE* open_anonymous_file(const char* name_prefix)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string where = dir != nullptr && *dir != '\0' ? dir : P_tmpdir;
    int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, removed at once.
        std::string name = where + "/" + name_prefix + "XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) close(fd);
    return file;
}

FILE* open_bytes(const unsigned char* data, size_t size)
{
    // Opened for reading only, so the bytes are never written.
    return fmemopen(const_cast<unsigned char*>(data), size, "rb");
}

// The file from its start through the last byte wanted is mapped, pages
// filled in at once (no copy, and nothing after those bytes).
std::shared_ptr<const unsigned char> map_file_part(FILE* stream, uint64_t bytes)
{
    const int fd = fileno(stream);
    const off_t start = ftello(stream);
    struct stat st;
    if (fd < 0 || start < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const uint64_t end = static_cast<uint64_t>(start) + bytes;
    if (static_cast<uint64_t>(st.st_size) < end) return nullptr;
    void* map = mmap(nullptr, end, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) return nullptr;
    const std::shared_ptr<const unsigned char> file(
        static_cast<const unsigned char*>(map),
        [end](const unsigned char* p) { munmap(const_cast<unsigned char*>(p), end); });
    return std::shared_ptr<const unsigned char>(file, file.get() + start);
}

unsigned usable_processors()
{
#ifdef CPU_COUNT
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

namespace {

// The terminal's settings while the question waits, for the signal handler.
struct termios terminal_before_question;

// Signals that would end the program while the terminal is raw: typed
// (Ctrl-C, Ctrl-\), or from kill, a closing session or a logout.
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

}   // namespace

// The terminal is switched before the question is shown, so a key typed at
// once is neither echoed by the terminal nor held back for a line end. No
// terminal here takes UTF-16: the question's bytes are shown as they are.
int ask_one_key(const std::string& question, bool)
{
    const bool terminal = isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &terminal_before_question) == 0;
    struct sigaction signals_before[std::size(ending_signals)];
    if (terminal) {
        catch_ending_signals(signals_before);
        struct termios raw = terminal_before_question;
        // Interrupt and quit keys keep their signals, which give the
        // terminal back on their way out. The suspend key is a key like any
        // other (a refusal): a stopped PCONV would leave the shell a raw
        // terminal.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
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
