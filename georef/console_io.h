// Console and report helpers shared by the dialogue, the fit and the results.
#pragma once

#include <cstdio>
#include <string>

namespace georef {

// printf into the report file; nothing when the report could not be created.
void report_printf(std::FILE* report, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Reads one number typed on the console. A word that is no number is refused
// with a message and asked again; false at the end of input, after a message.
bool read_number(double& v);

// Parses a whole word as a finite decimal number.
bool parse_number(const std::string& word, double& v);

}  // namespace georef
