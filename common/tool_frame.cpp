#include "tool_frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "tool_text.h"

void end_program(int code)
{
    throw tool_exit{code};
}

void fail_with_message(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    end_program(1);
}

int run_tool(int (*run)(int, char**), int argc, char** argv)
{
    int code;
    try {
        code = run(argc, argv);
    } catch (const tool_exit& e) {
        code = e.code;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

void print_banner(const char* banner)
{
    std::fputs(banner, stdout);
    std::fputc('\n', stdout);
}

void print_usage_to(FILE* stream, const char* const* usage)
{
    for (; *usage != nullptr && **usage != '\0'; ++usage) std::fputs(*usage, stream);
}

void print_usage(const char* const* usage)
{
    print_usage_to(stdout, usage);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
static bool is_valid_utf8(const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t follow;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + follow >= n) return false;
        for (size_t k = 1; k <= follow; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            const unsigned char l = (k == 1) ? lo : 0x80;
            const unsigned char h = (k == 1) ? hi : 0xBF;
            if (d < l || d > h) return false;
        }
        i += follow + 1;
    }
    return true;
}

static bool is_sjis_lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string make_file_name(const std::string& argument, const char* default_type)
{
    const bool byte_scan = is_valid_utf8(argument);
    size_t i = (argument.size() >= 2 && argument[1] == ':') ? 2 : 0;
    bool have_separator = false, have_dot = false;
    size_t last_separator = 0, last_dot = 0;
    for (; i < argument.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(argument[i]);
        if (!byte_scan && is_sjis_lead(c)) {
            ++i;   // the second byte of the character is never a separator or dot
            continue;
        }
        if (c == '\\' || c == '/') {
            have_separator = true;
            last_separator = i;
        } else if (c == '.') {
            have_dot = true;
            last_dot = i;
        }
    }
    const bool has_type = have_dot && (!have_separator || last_dot > last_separator);
    return has_type ? argument : argument + default_type;
}

bool same_file_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void print_progress(int rows_done)
{
    std::printf("\rline=%4d", rows_done);
    show_progress();
}

void show_progress()
{
    static const bool on_terminal = isatty(STDOUT_FILENO) != 0;
    if (on_terminal) std::fflush(stdout);
}

FILE* open_input_mode(const std::string& name, const char* mode)
{
    FILE* f = std::fopen(name.c_str(), mode);
    if (f == nullptr) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

FILE* open_input(const std::string& name)
{
    return open_input_mode(name, "rb");
}

FILE* open_input_buffered(const std::string& name)
{
    FILE* in = open_input(name);
    // glibc takes a buffer size only together with the buffer.
    static char buffer[1 << 16];
    if (in != nullptr) std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
    return in;
}

std::string upper_case(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

bool is_same_file(FILE* in, const std::string& path)
{
    struct stat a, b;
    if (in == nullptr || fstat(fileno(in), &a) != 0) return false;
    if (stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FILE* create_output(FILE* in, const std::string& name)
{
    if (is_same_file(in, name)) fail_with_message(TEXT_SAME_NAME);
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) fail_with_message(TEXT_NO_OUTPUT);
    return out;
}

std::vector<unsigned char> allocate_rows(size_t row_bytes, size_t& rows)
{
    for (;;) {
        try {
            return std::vector<unsigned char>(rows * row_bytes);
        } catch (const std::bad_alloc&) {
            if (rows <= 1) throw;
            rows /= 2;
        }
    }
}

int close_output(FILE* out)
{
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0) failed = true;
    return failed ? 255 : 0;
}

file_names start_transform(int argc, char** argv, const char* banner, const char* const* usage, int min_args)
{
    print_banner(banner);
    if (argc < min_args + 1) {
        print_usage(usage);
        end_program(0);
    }
    file_names names{make_file_name(argv[1], ".VEK"), make_file_name(argv[2], ".VEK")};
    if (same_file_name(names.input, names.output)) fail_with_message(TEXT_SAME_NAME);
    return names;
}

FILE* open_vek_input(const std::string& name, vek_size& size)
{
    FILE* in = open_input_buffered(name);
    if (in == nullptr) fail_with_message(TEXT_NO_INPUT);
    size = read_vek_header(in, stdout);
    return in;
}

bool write_through(FILE* out, const void* row, size_t n)
{
    // What the stream still holds (the header) goes first; the row then
    // goes straight to the file, without a copy through the stream buffer.
    if (std::fflush(out) != 0) return false;
    const char* p = static_cast<const char*>(row);
    while (n > 0) {
        const ssize_t done = write(fileno(out), p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

void remove_output_and_fail(FILE* out, const std::string& name, const char* text)
{
    std::fclose(out);
    std::remove(name.c_str());
    fail_with_message(text);
}
