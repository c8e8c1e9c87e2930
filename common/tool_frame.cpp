#include "tool_frame.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "platform.h"

namespace {

// What the run going on knows of its console: whether a progress count is
// the last thing on standard output's line, and whether descriptor 1 was
// closed when the run started. Set by run_tool at the start of each run;
// the console streams are the process's own, and so is this.
struct run_console {
    bool progress_line_open = false;
    bool output_closed_at_start = false;
    bool output_is_terminal = false;
};
run_console console;

// Set aside at the start of a run for what a failure to get memory still
// needs: the exception objects (which the C++ runtime takes from malloc,
// its own emergency pool being empty when memory was short at start-up)
// and the message. Below that much, a run cannot report a failure safely.
// Given back by the new-handler, which has no other way to reach it.
constexpr size_t MEMORY_RESERVE_BYTES = 16384;
void* memory_reserve = nullptr;

// The new-handler: the reserve is given back, and the allocation fails.
[[noreturn]] void give_back_memory_reserve()
{
    std::free(memory_reserve);
    memory_reserve = nullptr;
    throw std::bad_alloc();
}

// Prints a failure's text in the family's form: what is still on its way to
// standard output first, when the family wants that.
void print_failure_text(const failure_kind& kind, const console_text* text, const char* english)
{
    if (kind.flush_output_first) std::fflush(stdout);
    FILE* stream = kind.to_standard_error ? stderr : stdout;
    // The message ends the line the progress count stood on.
    if (stream == stdout) console.progress_line_open = false;
    // Memory may be short here: nothing is allocated but for a text of the
    // system's that the stream's form takes converted (Windows' names).
    std::string converted;
    if (text == nullptr && console_wants_utf8(stream) && !system_text_is_utf8())
        converted = system_text_as_utf8(english);
    const char* shown = text != nullptr ? console_form(*text, stream) : english;
    if (!converted.empty()) shown = converted.c_str();
    const std::string_view parts[] = {kind.before, shown, kind.after};
    // One write where it fits: a message written in pieces can break on a
    // console.
    char message[2048];
    size_t length = 0;
    for (const std::string_view part : parts) {
        if (part.size() > sizeof message - length) {
            for (const std::string_view each : parts) write_console(stream, each);
            return;
        }
        std::memcpy(message + length, part.data(), part.size());
        length += part.size();
    }
    write_console(stream, std::string_view(message, length));
}

// The run itself: its result, or the code of the failure that ended it.
int run_and_catch(int (*run)(int, char**), int argc, char** argv, const failure_kind& kind)
{
    try {
        return run(argc, argv);
    } catch (const tool_failure& failure) {
        print_failure(kind, failure);
        return failure.code;
    } catch (const std::bad_alloc&) {
        if (kind.out_of_memory == nullptr) throw;
        print_failure_text(kind, kind.out_of_memory, nullptr);
        return kind.out_of_memory_code;
    }
}

}   // namespace

void print_failure(const failure_kind& kind, const tool_failure& failure)
{
    print_failure_text(kind, failure.text.cp932 != nullptr ? &failure.text : nullptr, failure.english.c_str());
}

void fail(const console_text& text, int exit_code)
{
    throw tool_failure{text, {}, exit_code};
}

void fail(const std::string& text, int exit_code)
{
    throw tool_failure{{nullptr, nullptr}, text, exit_code};
}

void fail_out_of_memory()
{
    give_back_memory_reserve();
}

void renew_memory_reserve()
{
    if (memory_reserve == nullptr) memory_reserve = std::malloc(MEMORY_RESERVE_BYTES);
}

int guard_standard_descriptors()
{
    return prepare_standard_streams();
}

bool standard_output_was_closed()
{
    return console.output_closed_at_start;
}

int run_tool(int (*run)(int, char**), int argc, char** argv, const failure_kind& kind)
{
    console = {};
    // Bit 1: descriptor 1, standard output.
    console.output_closed_at_start = (guard_standard_descriptors() & 1 << 1) != 0;
    console.output_is_terminal = is_console(stdout);
    decide_console_forms();
    if (memory_reserve == nullptr) memory_reserve = std::malloc(MEMORY_RESERVE_BYTES);
    int code;
    if (memory_reserve == nullptr && kind.out_of_memory != nullptr) {
        // Not even an exception may be had: the ending without one.
        print_failure_text(kind, kind.out_of_memory, nullptr);
        code = kind.out_of_memory_code;
    } else {
        const std::new_handler handler_before = std::set_new_handler(give_back_memory_reserve);
        code = run_and_catch(run, argc, argv, kind);
        std::set_new_handler(handler_before);
    }
    // On a terminal the prompt that follows gets a line of its own; a file
    // or a pipe gets the bytes the tools have always written.
    if (console.progress_line_open && console.output_is_terminal) std::fputc('\n', stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    forget_console_forms();
    return code;
}

void print_line(const console_text& text)
{
    write_console(stdout, std::string(console_form(text, stdout)) + '\n');
}

void print_banner(const console_text& banner)
{
    print_line(banner);
}

void print_usage(const console_text* usage)
{
    for (; !console_text_empty(*usage); ++usage) put_console_text(*usage, stdout);
}

bool usage_wanted(int argc, char** argv, int min_args)
{
    if (argc < min_args + 1) return true;
    if (argc != 2) return false;
    const std::string_view only = argv[1];
    return only == "-h" || only == "--help" || only == "/?";
}

void print_progress(int rows_done)
{
    print_progress(stdout, "line=", rows_done);
}

void print_progress(FILE* stream, const char* word, int count)
{
    // "\r%s%4d", put together here: it is printed once a row, and printf's
    // reading of its format would cost more than many a row.
    char number[12];
    size_t n = sizeof number;
    unsigned value = count < 0 ? 0u - static_cast<unsigned>(count) : static_cast<unsigned>(count);
    do {
        number[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (count < 0) number[--n] = '-';
    while (n > sizeof number - 4) number[--n] = ' ';
    // In one write, the short string's own storage: no allocation a row.
    std::string line = "\r";
    line += word;
    line.append(number + n, sizeof number - n);
    write_console(stream, line);
    if (stream == stdout) show_progress();
}

void show_progress()
{
    console.progress_line_open = true;
    if (console.output_is_terminal) std::fflush(stdout);
}

FILE* open_input_mode(const std::string& name, const char* mode)
{
    FILE* f = std::fopen(name.c_str(), mode);
    if (f == nullptr) return nullptr;
    if (is_directory(f)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

FILE* open_input(const std::string& name)
{
    return open_input_mode(name, "rb");
}

input_file open_input_buffered(const std::string& name)
{
    // glibc takes a buffer size only together with the buffer.
    constexpr size_t BUFFER_BYTES = size_t{1} << 16;
    input_file in(open_input(name));
    if (!in) return in;
    // From malloc: no new-handler, and short of memory the stream reads
    // through a buffer of its own making.
    in.buffer.reset(static_cast<char*>(std::malloc(BUFFER_BYTES)));
    if (in.buffer) std::setvbuf(in.get(), in.buffer.get(), _IOFBF, BUFFER_BYTES);
    return in;
}

bool is_same_file(FILE* in, const std::string& path)
{
    return in != nullptr && same_file(in, path);
}

output_file::output_file(output_file&& other) noexcept
    : file_(other.file_), name_(std::move(other.name_)), policy_(other.policy_)
{
    other.file_ = nullptr;
}

output_file& output_file::operator=(output_file&& other) noexcept
{
    if (this != &other) {
        end_unclosed();
        file_ = other.file_;
        name_ = std::move(other.name_);
        policy_ = other.policy_;
        other.file_ = nullptr;
    }
    return *this;
}

output_file::~output_file()
{
    end_unclosed();
}

void output_file::end_unclosed()
{
    if (file_ == nullptr) return;
    if (policy_ == unfinished_output::remove)
        discard();
    else
        std::fclose(file_);
}

int output_file::close()
{
    FILE* const f = file_;
    file_ = nullptr;
    return close_output(f);
}

void output_file::discard()
{
    std::fclose(file_);
    file_ = nullptr;
    std::remove(name_.c_str());
}

int vek_output_code(const stream_status& status)
{
    return status.failed ? 255 : 0;
}

int close_output(FILE* out)
{
    return vek_output_code(end_stream(out, stream_end::close));
}

vek_size read_vek_header_as(FILE* in, FILE* echo, vek_magic_test test, const vek_header_texts& texts)
{
    const vek_header_check header = read_header_bytes(in, test);
    if (header.fault == vek_header_fault::too_short) fail(texts.too_short);
    if (header.fault == vek_header_fault::not_vek) fail(texts.not_vek);
    if (echo != nullptr) {
        const std::string_view shown = vek_header_echo(header);
        std::fwrite(shown.data(), 1, shown.size(), echo);
    }
    if (header.fault == vek_header_fault::negative_size) fail(texts.not_vek);
    return header.size;
}
