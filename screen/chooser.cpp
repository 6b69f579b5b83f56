// Directory reader and file chooser.
#include "screen/chooser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/vpc.h"
#include "screen/pickers.h"

// Entries stay in the order the directory search delivers them. The sorts move only the indexes in
// file_order, so an index into this table stays valid until the next read_directory.
file_entry file_table[file_capacity];
int16_t file_order[file_capacity];
int32_t directory_total_size = 0;
int16_t directory_empty_files = 0;
int16_t last_choice = 0;
char last_pattern[pattern_size] = "";
equipment_info chooser_equipment;

namespace {

// Kept apart from the count, because read_directory returns 200 both for a directory that just
// fills the table and for one that overflows it.
bool too_large = false;

bool same_ignoring_case(const char* a, const char* b)
{
    // The uint8_t casts keep characters above 127 from reaching toupper as negative values, for
    // which it is undefined.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(uint8_t(*a)) != std::toupper(uint8_t(*b))) return false;
    // True only when both strings ended together: "a.c" against "a.cpp" stops at NUL against 'p'.
    return *a == *b;
}

// Bubble passes from the second position to the last until none exchanges;
// before(a, b) is true when a must come before b.
template <typename less>
void sort_files(int16_t count, less before)
{
    if (count > file_capacity) count = file_capacity;
    // Starting again from 0, 1, 2... makes files with equal keys fall back to directory order, not
    // to the order of the previous sort.
    for (int16_t i = 0; i < count; ++i) file_order[i] = i;
    // Ends only because before() is strict. A comparison that held for equal keys would exchange
    // them on each pass for ever.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        // Sorted by size, 10, 30, 20 go from order 0 1 2 to 1 0 2 and then 1 2 0 in one pass; a
        // second pass finds nothing to exchange.
        for (int16_t i = 1; i < count; ++i)
            if (before(file_table[file_order[i]], file_table[file_order[i - 1]])) {
                std::swap(file_order[i], file_order[i - 1]);
                exchanged = true;
            }
    }
}

// Names in the order of their upper-case forms (the order DOS names, all in
// upper case, have in byte order), then in byte order: the type-ahead search,
// which ignores case, relies on it.
int name_order(const char* a, const char* b)
{
    // "aab" comes before "a_b" here, since 'A' (65) is below '_' (95), although in plain byte
    // order '_' is below 'a' (97).
    for (const char *p = a, *q = b;; ++p, ++q) {
        const int x = std::toupper(uint8_t(*p)), y = std::toupper(uint8_t(*q));
        if (x != y) return x - y;
        if (!x) break;
    }
    // Reached when the names differ at most in case; strcmp then gives them a fixed order, "AB"
    // before "ab".
    return std::strcmp(a, b);
}

// Copies up to n characters of s into a field of n blanks; a longer s ends
// with '~'.
void fit_field(const char* s, size_t len, char* field, size_t n)
{
    // The field must have n + 1 bytes. With n = 8, "LONGFILENAME" becomes "LONGFIL~" and "AB"
    // becomes "AB" and six blanks.
    std::memset(field, ' ', n);
    field[n] = 0;
    std::memcpy(field, s, std::min(len, n));
    if (len > n) field[n - 1] = '~';
}

// The date's year as two digits.
int two_digit_year(int16_t year) { return year % 100; }

// Waits for one key; an extended key is taken whole, so that its scan code
// is not left for the next reader as a typed character.
void wait_key()
{
    if (vpc::getch() == 0) vpc::getch();
}

}  // namespace

bool directory_too_large() { return too_large; }

void split_file_name(const char* name, char* base, char* extension)
{
    // The first dot decides, so "a.tar.gz" gives the base "a" and the extension "ta~".
    const char* dot = std::strchr(name, '.');
    const size_t base_len = dot ? size_t(dot - name) : std::strlen(name);
    fit_field(name, base_len, base, 8);
    if (dot)
        fit_field(dot + 1, std::strlen(dot + 1), extension, 3);
    else
        fit_field("", 0, extension, 3);
}

// The word 0x5B35 gives month 9, day 21 and year 45 + 80 = 125, which the listings print as 25.
void unpack_dos_date(uint16_t date, int16_t* month, int16_t* day, int16_t* year)
{
    *month = int16_t((date >> 5) & 0x0F);
    *day = int16_t(date & 0x1F);
    *year = int16_t((date >> 9) + 80);
}

// The word 0x6CA0 gives 13 hours and 37 minutes; the low five bits, the seconds, are dropped.
void unpack_dos_time(uint16_t time, int16_t* hours, int16_t* minutes)
{
    *hours = int16_t(time >> 11);
    *minutes = int16_t((time >> 5) & 0x3F);
}

int16_t read_directory(const char* pattern)
{
    std::string p = pattern ? pattern : "";
    if (p.empty())
        p = "*.*";
    else if (p.find('.') == std::string::npos)
        p += ".*";
    // The totals and the flag describe one read, so they are cleared before the search, which may
    // find nothing.
    directory_total_size = 0;
    directory_empty_files = 0;
    too_large = false;
    int16_t n = 0;
    vpc::dos_find f;
    for (bool found = vpc::dos_findfirst(p, f); found; found = vpc::dos_findnext(f)) {
        // Tested ahead of the capacity check, so an empty file neither takes a table entry nor
        // raises the warning.
        if (f.size == 0) {
            ++directory_empty_files;
            continue;
        }
        // Leaves room for the NUL, which the memcpy into e.name below depends on.
        if (f.name.size() >= size_t(file_name_size)) continue;
        // Reached with one more file worth keeping in hand, so exactly 200 files pass without a
        // warning. On overflow the 200 already read stay in the table and are still counted in the
        // result.
        if (n == file_capacity) {
            vpc::con_printf("\nWarning -- There are more than %d files\n\n", file_capacity);
            vpc::con_printf("HIT ANY KEY TO CONTINUE.\n");
            wait_key();
            too_large = true;
            break;
        }
        file_entry& e = file_table[n++];
        std::memcpy(e.name, f.name.c_str(), f.name.size() + 1);
        // DOS sizes are unsigned. A file of 3000000000 bytes is held as 2147483647 instead of
        // turning negative and sorting behind the small ones.
        e.size = int32_t(std::min<uint32_t>(f.size, 0x7FFFFFFF));
        e.date = f.date;
        e.time = f.time;
        directory_total_size += e.size;
    }
    return n;
}

void sort_files_by_name(int16_t count)
{
    sort_files(count, [](const file_entry& a, const file_entry& b) { return name_order(a.name, b.name) < 0; });
}
void sort_files_by_date(int16_t count)
{
    // The year sits in the top bits, then month, then day, so comparing the words as numbers puts
    // the newest date first.
    sort_files(count, [](const file_entry& a, const file_entry& b) { return a.date > b.date; });
}
void sort_files_by_time(int16_t count)
{
    // Looks at the time of day alone; files of different days are mixed.
    sort_files(count, [](const file_entry& a, const file_entry& b) { return a.time > b.time; });
}
void sort_files_by_size(int16_t count)
{
    sort_files(count, [](const file_entry& a, const file_entry& b) { return a.size > b.size; });
}

int16_t build_file_lines(const char* pattern)
{
    const int16_t n = read_directory(pattern);
    // Tested before the count, which is 200 in this case: an overfull directory gives no list,
    // although its first 200 files were read.
    if (too_large) return -3;
    if (n == 0) return -2;
    sort_files_by_name(n);
    for (int16_t i = 0; i < n; ++i) {
        const file_entry& e = file_table[file_order[i]];
        char base[9], ext[4];
        split_file_name(e.name, base, ext);
        int16_t month, day, year, hours, minutes;
        unpack_dos_date(e.date, &month, &day, &year);
        unpack_dos_time(e.time, &hours, &minutes);
        // Row i shows the file at file_order[i], which is how choose_file gets from a chosen row
        // back to its name. The fields add up to 37 characters for sizes of up to nine digits.
        std::snprintf(list_lines[i], list_width, "%s %s%9ld %2d/%02d/%02d %02d%02d  ", base, ext, long(e.size), month,
                      day, two_digit_year(year), hours, minutes);
    }
    return n;
}

int16_t choose_file(const char* pattern, char* path_out, size_t path_size)
{
    // Done first, so that the failing returns below leave an empty path.
    if (path_out && path_size) path_out[0] = 0;
    text_screen_index = read_equipment(&chooser_equipment);
    // The length test also guards the copy into last_pattern.
    if (!pattern || !path_out || path_size == 0 || std::strlen(pattern) >= size_t(pattern_size)) return -1;
    // A new pattern means a different list, so the remembered row no longer applies; a change of
    // case alone keeps it.
    if (!same_ignoring_case(pattern, last_pattern)) {
        std::strcpy(last_pattern, pattern);
        last_choice = 0;
    }
    const char* slash = std::strrchr(pattern, '\\');
    // For "SUB\*.TXT" the prefix is "SUB\", put in front of the name chosen from the table.
    const std::string prefix = slash && slash != pattern ? std::string(pattern, size_t(slash - pattern + 1)) : "";

    const int16_t n = build_file_lines(pattern);
    // build_file_lines reports an empty and an overfull directory by different codes; here both
    // become -1.
    if (n <= 0) {
        last_choice = 0;
        return -1;
    }
    text_clear_window(40, 79, 0, 0, text_colours.list);
    const std::string title = std::string(" ") + pattern;
    text_put_string(40, 0, 39, text_colours.title, title.c_str());

    char row[list_width];
    const int16_t chosen = pick_list(40, 1, 40, 21, list_lines[0], n, row);
    if (chosen < 0) {
        last_choice = 0;
        return -1;
    }
    // The name comes from the table, not from the row, so that names with
    // blanks and names longer than the row's fields come back whole.
    std::string path = prefix + file_table[file_order[chosen]].name;
    // "README." is handed back as "README".
    if (!path.empty() && path.back() == '.') path.pop_back();
    // Equal sizes fail too, since the NUL needs a byte.
    if (path.size() >= path_size) return -1;
    std::memcpy(path_out, path.c_str(), path.size() + 1);
    last_choice = chosen;
    // This is the row in sorted order, unlike choose_file_by_number, which returns an index into
    // file_table.
    return chosen;
}

// ---------------------------------------------------------------- console chooser

int16_t read_page_number()
{
    char digits[page_number_digits + 1] = "";
    int n = 0;
    for (;;) {
        int k = vpc::getch();
        // Extended keys arrive as 0 and then a scan code: 0x49 is PgUp, 0x51 PgDn. Others are
        // swallowed whole.
        if (k == 0) {
            k = vpc::getch();
            if (k == 0x49) return page_previous;
            if (k == 0x51) return page_next;
            continue;
        }
        if (k >= '0' && k <= '9') {
            // Digits beyond the fifth are neither stored nor echoed, so the screen shows what will
            // be converted.
            if (n < page_number_digits) {
                digits[n++] = char(k);
                digits[n] = 0;
                vpc::con_putc(char(k));
            }
        } else if (k == 8) {
            if (n > 0) {
                digits[--n] = 0;
                vpc::con_putc(char(8));
            }
        } else if (k == '-') {
            // Page keys act at once and drop digits already typed.
            return page_previous;
        } else if (k == '+') {
            return page_next;
        } else if (k == 27 || k == 'x') {
            vpc::con_putc('\n');
            return page_quit;
        } else if (k == 13) {
            // Enter on an empty entry turns the page.
            if (n == 0) return page_next;
            return int16_t(std::atoi(digits));
        }
    }
}

int16_t choose_file_by_number(int16_t count, char* name_out, size_t name_size)
{
    if (name_out && name_size) name_out[0] = 0;
    if (count <= 0 || !name_out || name_size == 0) return -1;
    if (count > file_capacity) count = file_capacity;
    const int per_page = 88, per_column = 22;
    // Rounds up: 200 files give 200 / 88 = 2 and a remainder of 24, so 3 pages.
    const int pages = count / per_page + (count % per_page ? 1 : 0);
    int page = 0;
    for (;;) {
        for (int r = 0; r < per_column; ++r) {
            bool any = false;
            for (int c = 0; c < 4; ++c) {
                // Numbers run down the columns. On the second page (page 1), column 2, row 5 is 88
                // + 44 + 5 = 137, shown as 138.
                const int i = page * per_page + c * per_column + r;
                // Columns further right hold still higher indexes, so the row ends here.
                if (i >= count) break;
                char base[9], ext[4];
                split_file_name(file_table[file_order[i]].name, base, ext);
                vpc::con_printf("%4d %s %s  ", i + 1, base, ext);
                any = true;
            }
            if (any) vpc::con_putc('\n');
        }
        if (pages == 1)
            vpc::con_printf("There is only 1 page -- enter number.");
        else
            vpc::con_printf("There are %d pages -- enter number or PgUp, PgDn, '+' or '-' to change pages.", pages);
        vpc::con_printf("\nUse 'x' or 'Esc' to exit without choosing a file name.\n");
        const int16_t got = read_page_number();
        if (got == page_quit) return -1;
        if (got == page_next) {
            // At the last page nothing changes and the same page is printed again.
            if (page < pages - 1) ++page;
        } else if (got == page_previous) {
            if (page > 0) --page;
        } else if (got >= 1 && got <= count) {
            // The number typed counts from 1 through the whole sorted list, so a file on another
            // page can be chosen as well.
            const int16_t index = file_order[got - 1];
            const char* name = file_table[index].name;
            if (std::strlen(name) >= name_size) return -1;
            std::strcpy(name_out, name);
            return index;
        }
    }
}

int16_t choose_file_console(const char* pattern, char* name_out, size_t name_size)
{
    const int16_t n = read_directory(pattern);
    if (n <= 0) return -1;
    // Needed before the chooser, which reads the names through file_order.
    sort_files_by_name(n);
    return choose_file_by_number(n, name_out, name_size);
}

void list_files(int16_t count)
{
    if (count > file_capacity) count = file_capacity;
    const auto print = [](int i, bool right) {
        const file_entry& e = file_table[file_order[i]];
        char base[9], ext[4];
        split_file_name(e.name, base, ext);
        int16_t month, day, year, hours, minutes;
        unpack_dos_date(e.date, &month, &day, &year);
        unpack_dos_time(e.time, &hours, &minutes);
        vpc::con_printf("%3d %s %s", i + 1, base, ext);
        vpc::con_printf("%7ld %2d/%02d/%02d ", long(e.size), month, day, two_digit_year(year));
        vpc::con_printf(right ? "%02d%02d\n" : "%02d%02d  ", hours, minutes);
    };
    const int rows = 23;
    // A screen holds 46 files. Of 50, the first screen pairs 1 to 23 with 24 to 46, and the second
    // has 47 to 50 on the left alone.
    for (int screen = 0; screen * 2 * rows < count; ++screen) {
        const int start = screen * 2 * rows;
        for (int r = 0; r < rows && start + r < count; ++r) {
            print(start + r, false);
            if (start + r + rows < count)
                print(start + r + rows, true);
            else
                vpc::con_putc('\n');
        }
        // Pauses after a full screen; a partly filled last one runs straight on to the totals.
        if (start + 2 * rows <= count) wait_key();
    }
    // The total comes from the last read_directory and does not depend on count.
    vpc::con_printf("There are %d files.  Total size = %ld  ", int(count), long(directory_total_size));
    if (directory_empty_files > 0) vpc::con_printf("%d files are empty.", int(directory_empty_files));
}

void report_choose_error(int16_t code)
{
    if (code == -4)
        vpc::con_printf("\n\nNo such file in directory!\n\n");
    else if (code == -5)
        vpc::con_printf("\n\nDirectory contains more than %d such files!\n\n", 300);
    else if (code == -3)
        vpc::con_printf("\n\nYou chose a file number outside the range!\n\n");
}
