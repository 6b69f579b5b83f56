/*
 * Parses typed or read words as finite doubles and writes report text only where a report stream
 * exists. read_number repeats on parse_number until a word passes or input ends.
 */
#include "georef/console_io.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "pc/vpc.h"

namespace georef {

void report_printf(std::FILE* report, const char* fmt, ...)
{
    if (!report) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(report, fmt, ap);
    va_end(ap);
}

bool parse_number(const std::string& word, double& v)
{
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(word.c_str(), &end);
    // The parse must reach the word's last character, so "12x" fails; "inf", "nan" and an
    // overflowing "1e999" fail isfinite.
    if (end != word.c_str() + word.size() || !std::isfinite(d)) return false;
    v = d;
    return true;
}

bool read_number(double& v)
{
    std::string word;
    for (;;) {
        if (!vpc::con_read_word(word)) {
            vpc::con_puts("\nEnd of input: no answer to the question above.\n");
            return false;
        }
        if (parse_number(word, v)) return true;
        vpc::con_printf("'%.40s' is not a number.  Type the value again.\n", word.c_str());
        vpc::con_discard_line();
    }
}

}  // namespace georef
