#include "converter_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "interop.h"

void check(bool ok)
{
    if (!ok) std::abort();
}

namespace {

std::string failure_text;   // what the last run printed on standard error

ssize_t keep_text(void*, const char* data, size_t size)
{
    failure_text.append(data, size);
    return static_cast<ssize_t>(size);
}

// One unbuffered stream into failure_text, made once: a stream per input
// would cost more than many a reading.
FILE* failure_stream()
{
    static FILE* const stream = [] {
        cookie_io_functions_t io = {};
        io.write = keep_text;
        FILE* f = fopencookie(nullptr, "w", io);
        check(f != nullptr && std::setvbuf(f, nullptr, _IONBF, 0) == 0);
        return f;
    }();
    return stream;
}

}  // namespace

bool refused(const std::function<void()>& read)
{
    use_failure_kind(converter_failure("fuzz: "));
    failure_text.clear();
    // glibc's standard streams are variables: while `read` runs, standard
    // error is the text kept here. The sanitizers write their reports to
    // the descriptor, which stays where it is.
    FILE* const console = stderr;
    stderr = failure_stream();
    bool failed = false;
    try {
        read();
    } catch (const tool_exit& e) {
        failed = true;
        check(e.code == 1);
    } catch (...) {
        stderr = console;
        throw;
    }
    stderr = console;
    if (failed) {
        const std::string& t = failure_text;
        check(t.size() > 7 && t.starts_with("fuzz: ") && t.find('\n') == t.size() - 1);
    } else {
        check(failure_text.empty());
    }
    return failed;
}
