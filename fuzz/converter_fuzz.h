// What the converters' fuzz targets share: the abort that the fuzzer
// reports as a finding, and a run of a reader whose failure is caught and
// checked.
#pragma once

#include <functional>

// Aborts unless `ok`.
void check(bool ok);

// Runs `read` in the converters' failure form; true when it ended in a
// failure. A failure must give exit code 1 and one message line,
// "fuzz: " and a text; a run that ends well must print nothing. The
// message goes to memory, not to the console, so the fuzzer stays quiet.
bool refused(const std::function<void()>& read);
