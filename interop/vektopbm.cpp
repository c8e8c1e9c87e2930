// vektopbm: a VEK file to a raw PBM (P4) on standard output, dots only.
#include "interop.h"

static const char USAGE[] = "vektopbm [vekfile]";

static int vektopbm(int argc, char** argv)
{
    std::vector<option_spec> options;
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return 0;
    const picture pic = parse_vek(read_whole_input(line.file));
    // VEK allows a picture without dots; PBM readers refuse one.
    if (pic.width == 0 || pic.height == 0) {
        interop_fail("the VEK picture has no dots (" + std::to_string(pic.width) + " x " +
                     std::to_string(pic.height) + "), and a PBM needs at least one");
    }
    write_pbm(stdout, pic);
    return 0;
}

int main(int argc, char** argv)
{
    return run_converter("vektopbm", vektopbm, argc, argv);
}
