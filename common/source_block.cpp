#include "source_block.h"

#include <cstring>

#include "tool_frame.h"

void flush_block(source_file& out)
{
    if (out.used > 0) std::fwrite(out.block.data(), 1, out.used, out.file);
    out.used = 0;
}

char* room(source_file& out, size_t n)
{
    if (out.used + n > out.block.size()) {
        flush_block(out);
        if (n > out.block.size()) out.block.resize(n);
    }
    return out.block.data() + out.used;
}

dot_table make_dot_table(char on, char off)
{
    dot_table t;
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit) t.chars[v][bit] = (v & (0x80 >> bit)) != 0 ? on : off;
    return t;
}

void put_dots(source_file& out, const unsigned char* row, unsigned a, unsigned b, const dot_table& dots)
{
    const unsigned count = b - a;
    char* p = room(out, count);
    const unsigned char* byte = row + a / 8;
    for (unsigned done = 0; done < count; done += 8) {
        const unsigned take = count - done < 8 ? count - done : 8;
        std::memcpy(p + done, dots.chars[*byte++], take);
    }
    out.used += count;
}

void stop_with_message(part_run& run, const console_text& text)
{
    flush_block(run.out);
    std::fclose(run.out.file);
    std::fclose(run.in);
    fail_with_message(text);
}
