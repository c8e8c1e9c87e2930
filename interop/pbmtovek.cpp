// pbmtovek: a PBM picture (plain or raw) to a VEK file on standard output.
#include "interop.h"

static const char USAGE[] = "pbmtovek [pbmfile]";

static int pbmtovek(int argc, char** argv)
{
    std::vector<option_spec> options;
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return 0;
    const picture pic = parse_pbm(read_whole_input(line.file));
    write_vek(stdout, pic);
    return 0;
}

int main(int argc, char** argv)
{
    return run_converter("pbmtovek", pbmtovek, argc, argv);
}
