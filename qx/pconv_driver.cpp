// PCONV: converts an OrCAD part-library source (as DECOMP writes it) into a
// QX part-library source.
#include "pconv_driver.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "pconv_text.h"
#include "platform.h"
#include "tool_frame.h"

namespace {

// What a failure leaves of the output: what was written stays written.
struct written_output_kept {
    qx_writer& writer;
    bool finished = false;
    ~written_output_kept()
    {
        if (!finished) keep_written_output(writer);
    }
};

// A writer's error ends the run with its message.
void end_at(const write_result& result)
{
    if (result) pconv_fail(*result);
}

}   // namespace

void convert_source(source_reader& reader, qx_writer& writer)
{
    written_output_kept kept{writer};
    try {
        end_at(write_heading(writer));
        orcad_part part;
        while (next_part(reader, part)) end_at(write_part(writer, part, reader.line_number));
        end_at(finish_output(writer));
    } catch (const std::bad_alloc&) {
        pconv_fail(pconv_error::memory);
    }
    kept.finished = true;
}

namespace {

// The exit code when the answer to the overwrite question is not Y.
constexpr int OVERWRITE_REFUSED = 1;

using file_handle = std::unique_ptr<FILE, file_closer>;

bool overwrite_allowed(const std::string& out_name)
{
    // Not through printf: the name may hold a "%".
    const std::string question = std::string(console_form(PCONV_OVERWRITE_BEFORE_NAME, stderr)) +
                                 console_system_text(out_name, stderr) +
                                 console_form(PCONV_OVERWRITE_AFTER_NAME, stderr);
    const int key = ask_one_key(question, console_is_wide(stderr));
    if (key >= 0) std::fputc(key, stderr);
    std::fputc('\n', stderr);
    return key == 'Y' || key == 'y';
}

// Any name in the file system counts as an existing output, a directory or
// an unreadable file too.
bool output_exists(const std::string& name)
{
    return path_exists(name);
}

}   // namespace

const failure_kind TOOL_FAILURE_FORM = PCONV_FAILURE;

int tool_run(int argc, char** argv)
{
    print_banner(PCONV_BANNER);
    if (usage_wanted(argc, argv, 2)) {
        print_usage(PCONV_USAGE);
        return 0;
    }
    const std::string in_name = argv[1];
    const std::string out_name = argv[2];

    file_handle in(open_input(in_name));
    if (!in) pconv_fail(pconv_error::no_input);
    const warning_output warnings{in_name};
    // The input itself under another name would be destroyed by the answer
    // Y, so it is refused like an equal name.
    if (same_ascii_nocase(in_name, out_name) || is_same_file(in.get(), out_name)) pconv_fail(pconv_error::same_name);
    if (output_exists(out_name) && !overwrite_allowed(out_name)) return OVERWRITE_REFUSED;

    file_handle out(std::fopen(out_name.c_str(), "wb"));
    if (!out) pconv_fail(pconv_error::no_output);

    source_reader reader{warnings};
    reader.in = in.get();
    qx_writer writer(warnings, out.get());
    convert_source(reader, writer);

    in.reset();
    if (std::fclose(out.release()) != 0) pconv_fail(pconv_error::write);
    print_console(stderr, PCONV_SUMMARY_FORMAT, part_name_count(writer), pattern_name_count(writer));
    return 0;
}
