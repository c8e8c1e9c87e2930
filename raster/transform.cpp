#include "transform.h"

#include <cerrno>
#include <new>

#include "platform.h"
#include "tool_text.h"

std::optional<file_names> start_transform(int argc, char** argv, const console_text& banner, const console_text* usage,
                                          int min_args)
{
    print_banner(banner);
    if (usage_wanted(argc, argv, min_args)) {
        print_usage(usage);
        return std::nullopt;
    }
    file_names names{make_file_name(argv[1], ".VEK"), make_file_name(argv[2], ".VEK")};
    if (same_file_name(names.input, names.output)) fail(TEXT_SAME_NAME);
    return names;
}

vek_size read_vek_header(FILE* in, FILE* echo)
{
    return read_vek_header_as(in, echo, vek_magic_test::through_line_feed, {TEXT_NO_HEADER, TEXT_NOT_VEK});
}

input_file open_vek_input(const std::string& name, vek_size& size)
{
    input_file in = open_input_buffered(name);
    if (!in) fail(TEXT_NO_INPUT);
    size = read_vek_header(in.get(), stdout);
    return in;
}

output_file create_output(FILE* in, const std::string& name)
{
    if (is_same_file(in, name)) fail(TEXT_SAME_NAME);
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) fail(TEXT_NO_OUTPUT);
    return output_file(out, name, unfinished_output::remove);
}

namespace {

// `make(bytes)` for up to `rows` rows, halving them while memory is short.
template <class Make>
auto allocate_halving(size_t row_bytes, size_t& rows, Make make)
{
    for (bool short_of_memory = false;;) {
        try {
            auto buffer = make(rows * row_bytes);
            if (short_of_memory) renew_memory_reserve();
            return buffer;
        } catch (const std::bad_alloc&) {
            if (rows <= 1) throw;
            rows /= 2;
            short_of_memory = true;
        }
    }
}

}   // namespace

std::vector<unsigned char> allocate_rows(size_t row_bytes, size_t& rows)
{
    return allocate_halving(row_bytes, rows, [](size_t bytes) { return std::vector<unsigned char>(bytes); });
}

std::unique_ptr<unsigned char[]> allocate_rows_to_fill(size_t row_bytes, size_t& rows)
{
    // Default-initialised: left as the allocator gives them.
    return allocate_halving(row_bytes, rows,
                            [](size_t bytes) { return std::unique_ptr<unsigned char[]>(new unsigned char[bytes]); });
}

bool write_through(FILE* out, const void* row, size_t n, size_t* done)
{
    if (done != nullptr) *done = 0;
    // What the stream still holds (the header) goes first; the row then
    // goes straight to the file, without a copy through the stream buffer.
    return std::fflush(out) == 0 && write_unbuffered(out, row, n, done);
}
