#include "console_output.h"

#include <cstdarg>
#include <cstdlib>

#include "dos_name.h"
#include "platform.h"

namespace {

// wide: the UTF-8 form, shown through the console's UTF-16 call.
enum class console_form_choice { undecided, cp932, utf8, wide };

// A stream's form, and whether it is a console (which gets each message in
// one write of its own).
struct stream_form {
    console_form_choice choice = console_form_choice::undecided;
    bool console = false;
};

// The forms of the run going on. The console streams are the process's
// own, and every text of a run is printed in the form decided when the run
// started: set by decide_console_forms, cleared by forget_console_forms.
struct run_console_forms {
    stream_form output;
    stream_form error;
};
run_console_forms run_forms;

console_form_choice choice_of(FILE* stream)
{
    if (const char* forced = std::getenv("VEK_CONSOLE")) {
        if (same_ascii_nocase(forced, "utf-8")) return console_form_choice::utf8;
        if (same_ascii_nocase(forced, "cp932")) return console_form_choice::cp932;
    }
    switch (console_encoding_of(stream)) {
    case console_encoding::utf8:
        return console_form_choice::utf8;
    case console_encoding::wide:
        return console_form_choice::wide;
    case console_encoding::cp932:
        break;
    }
    return console_form_choice::cp932;
}

stream_form decide(FILE* stream)
{
    return {choice_of(stream), is_console(stream)};
}

stream_form form_of(FILE* stream)
{
    const stream_form* decided = stream == stdout ? &run_forms.output : stream == stderr ? &run_forms.error : nullptr;
    if (decided == nullptr) return {console_form_choice::cp932, false};
    return decided->choice != console_form_choice::undecided ? *decided : decide(stream);
}

bool write_bytes(FILE* stream, std::string_view bytes, const stream_form& form)
{
    if (form.console) return write_console_bytes(stream, bytes);
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}   // namespace

bool console_wants_utf8(FILE* stream)
{
    return form_of(stream).choice != console_form_choice::cp932;
}

bool console_is_wide(FILE* stream)
{
    return form_of(stream).choice == console_form_choice::wide;
}

const char* console_form(const console_text& text, FILE* stream)
{
    return console_wants_utf8(stream) ? text.utf8 : text.cp932;
}

std::string console_system_text(std::string_view text, FILE* stream)
{
    if (!console_wants_utf8(stream) || system_text_is_utf8()) return std::string(text);
    return system_text_as_utf8(text);
}

bool write_console(FILE* stream, std::string_view message)
{
    const stream_form form = form_of(stream);
    if (form.choice == console_form_choice::wide) return write_console_wide(stream, message);
    return write_bytes(stream, message, form);
}

bool write_console_bytes_of(FILE* stream, std::string_view bytes)
{
    return write_bytes(stream, bytes, form_of(stream));
}

void put_console_text(const console_text& text, FILE* stream)
{
    write_console(stream, console_form(text, stream));
}

int print_console(FILE* stream, console_text format, ...)
{
    const char* form = console_form(format, stream);
    char shown[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(shown, sizeof shown, form, args);
    va_end(args);
    if (n < 0) return n;
    if (static_cast<size_t>(n) < sizeof shown)
        return write_console(stream, std::string_view(shown, static_cast<size_t>(n))) ? n : -1;
    // Longer than the buffer: formed again at its full length.
    std::string formed(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(formed.data(), formed.size(), form, args);
    va_end(args);
    formed.pop_back();
    return write_console(stream, formed) ? n : -1;
}

void decide_console_forms()
{
    run_forms.output = decide(stdout);
    run_forms.error = decide(stderr);
}

void forget_console_forms()
{
    run_forms = {};
}
