// The converter's run over already opened streams, for the program and for
// the fuzz target.
#pragma once

#include "pconv_reader.h"

// Writes the heading comment, feeds every input line to the reader, writes
// the last part and pushes the output to its file. Errors end the run by
// throwing tool_exit; the streams stay open for the caller to close.
void convert_source(converter& c);
