#include "source_block.h"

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
