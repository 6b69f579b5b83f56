// The editor run from the command line to the hand-over to reorder.
#include "lineedit/run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lineedit/control_file.h"
#include "lineedit/tablet.h"
#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/pickers.h"
#include "screen/textscreen.h"

int16_t tablet_on = 0;
char display_mode = 'X';
int16_t tablet_port = 0;
int16_t edited_line = 0;
int16_t background_lines[max_background];
int16_t background_count = 0;
int16_t change_count = 0;
int16_t failed_dumps = 0;
char control_path[path_size] = {};
char output_name[path_size] = {};
int16_t line_name_count = 0;

void reset_lineedit_state()
{
    reset_line_state();
    ec = editor_control{};
    background_count = 0;
    change_count = 0;
    failed_dumps = 0;
    edited_line = 0;
    tablet_on = 0;
    display_mode = 'X';
    zoom_depth = 0;
}

const char* edited_name() { return line_name(edited_line); }

const char* line_name(int16_t row)
{
    // The bound is the table's capacity, not the number of names loaded. An invalid row gives an
    // empty string, so callers can print the result without a test.
    if (row < 0 || row >= list_capacity) return "";
    return list_lines[row];
}

namespace {

// With tab stops of eight columns each line ends left of column 40, where skarvel_run puts its
// pick lists. Longer lines would run into them.
const char* const instructions[] = {
    "     You must first choose a line\n",
    "to edit.  Move the bar to the line\n",
    "you wish to edit and hit 'Enter'.\n",
    "\n",
    "     Next you may choose any number\n",
    "of background lines.  These lines\n",
    "will be plotted in grey on the\n",
    "screen for reference but cannot be\n",
    "edited.  You are not required to\n",
    "choose any background lines.\n",
    "\n",
    "\tWhen you have chosen all of the\n",
    "lines you wish to work with hit\n",
    "'Esc' to begin editing.  Available\n",
    "options will be printed at the\n",
    "bottom of the screen with immediate\n",
    "instructions in a red field.\n",
    "\n",
    "     Use 'x' to exit the program. \n",
    "If any changes have been made and\n",
    "saved you will be asked if you wish\n",
    "to save them permanently.\n",
};

// Copies text into a fixed name field; false when it does not fit.
bool set_field(char (&field)[path_size], const std::string& text)
{
    // A text of exactly path_size characters is refused too, since the terminator needs the last
    // place. On refusal the field keeps its old content, which finish_run relies on when it goes
    // on with the earlier name.
    if (text.size() >= path_size) return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

void print_command_line(const char* name) { vpc::con_printf("     reorder %s p\n\n", name); }

// What the work files hold of changes that no line text holds, and what
// only memory does: records of segments are appended to "skarvel.tmp" by a
// save, a cut and an add, while which segment each record is, the
// deletions and the shift live in the segment table alone.
void say_what_is_kept()
{
    if (temp_count > 0)
        vpc::con_printf(
            "The work file 'skarvel.tmp' holds the points of %d segment(s) saved, cut or added, "
            "but not where they belong in the line.\n",
            int(temp_count));
    const int deleted = deleted_segment_count();
    std::string memory = deleted > 0 ? std::to_string(deleted) + " deletion(s)" : "";
    if (shift_count > 0) memory += memory.empty() ? "the shift" : " and the shift";
    if (!memory.empty()) vpc::con_printf("Held only in memory: %s.\n", memory.c_str());
    vpc::con_printf("\n");
}

// The run ends without a line text of its changes.
void say_next_run()
{
    if (temp_count > 0)
        vpc::con_printf("The next run keeps 'skarvel.tmp' aside before it starts the work files anew.\n\n");
}

}  // namespace

std::string cut_at_dot(const std::string& name)
{
    // Dots in directory names must not count. For "maps.d/coast.v2.bin" the last separator is at
    // 6, the search starts at 7 and finds the dot at 12, leaving "maps.d/coast". A component that
    // begins with a dot is cut to nothing, so the result can be empty.
    const size_t last_sep = name.find_last_of("/\\:");
    const size_t from = last_sep == std::string::npos ? 0 : last_sep + 1;
    const size_t dot = name.find('.', from);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int16_t parse_command_line(int argc, char** argv)
{
    int16_t named = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Only the first two characters are compared, so "/d" followed by other text is taken as
        // well. Arguments that match no option are passed over silently.
        if (std::strncmp(a, "/d", 2) == 0) tablet_on = 1;
        if (std::strncmp(a, "/a", 2) == 0) {
            // A "/a" at the end is not fatal: unless an earlier one named a file, the result stays
            // 0 and skarvel_run offers the file chooser.
            if (i + 1 >= argc) {
                vpc::con_printf("No control file named after '/a'.\n\n");
                continue;
            }
            ++i;
            // "coast" and "coast.map" both become "coast.map". A later "/a" replaces an earlier
            // one.
            const std::string path = cut_at_dot(argv[i]) + ".map";
            if (!set_field(control_path, path)) {
                // The 5 is four characters for ".map" and one for the terminator.
                vpc::con_printf("Control file name '%s' is too long (at most %d characters).\n\n", argv[i],
                                path_size - 5);
                return -1;
            }
            named = 1;
            continue;
        }
        if (std::strncmp(a, "/v", 2) == 0) display_mode = 'V';
    }
    return named;
}

int16_t load_line_names()
{
    // Rows run on across the groups: after a first group of 3 names, the second group's first name
    // is row 3. edited_line and background_lines hold these row numbers, so the order must not
    // change during a run.
    int16_t rows = 0;
    for (int16_t g = 0; g < ec.group_count; ++g) {
        const vector_group& group = ec.groups[g];
        for (int16_t e = 0; e < group.count; ++e) {
            const char* name = group.entries[e].name;
            if (rows >= list_capacity) {
                vpc::con_printf("Too many line files in the control file (at most %d).\n\n", list_capacity);
                return -1;
            }
            // A name of list_width characters would leave no room for the terminator; refusing it
            // here means the copy below cannot shorten a name.
            if (std::strlen(name) >= size_t(list_width)) {
                vpc::con_printf("Line file name '%s' is too long (at most %d characters).\n\n", name, list_width - 1);
                return -1;
            }
            std::snprintf(list_lines[rows], list_width, "%s", name);
            ++rows;
        }
    }
    // Set only when all names were taken, so a failed load leaves the earlier count.
    line_name_count = rows;
    return rows;
}

void run_reorder(const char* name) { vpc::dos_exec("reorder.exe", {"reorder", name, "p"}); }

bool finish_run()
{
    vpc::con_printf("\n\nDo you wish to keep changes?  (y or n)\n\n");
    if (vpc::getch() == 'n') {
        vpc::con_printf("No changes or entries made to file '%s'.raw.\n\n", edited_name());
        mark_changes_written();
        return true;
    }
    std::string name = cut_at_dot(edited_name());
    set_field(output_name, name);
    vpc::con_printf("Now set to save output into '%s.raw'.\n\n", output_name);
    vpc::con_printf("Do you wish to change the file name?  (y or n)\n");
    if (vpc::getch() == 'y') {
        vpc::con_printf("Give new file name without extension.\n\n");
        std::string word;
        if (vpc::con_read_word(word)) {
            const std::string cut = cut_at_dot(word);
            if (cut.empty() || !set_field(output_name, cut))
                vpc::con_printf("Name '%s' cannot be used; keeping '%s'.\n\n", word.c_str(), output_name);
        }
    }
    int16_t written;
    for (;;) {
        name = output_name;
        written = write_raw(name, edited_name());
        set_field(output_name, cut_at_dot(name));
        if (written == raw_written || written == raw_deleted_lost) break;
        if (written == raw_incomplete) {
            // reorder would rebuild the line files from a text that lacks
            // segments.
            vpc::con_printf(
                "The line text '%s.raw' was not written in full, so it is not to be processed into binary files.\n",
                output_name);
            say_what_is_kept();
            say_next_run();
            return false;
        }
        // The changes are in memory still: another name may take them.
        say_what_is_kept();
        vpc::con_printf("Give another file name without extension, or x to give the changes up.\n\n");
        std::string word;
        if (!vpc::con_read_word(word) || word == "x") {
            vpc::con_printf("Quiting -- changes will be lost.\n\n");
            say_next_run();
            return false;
        }
        const std::string cut = cut_at_dot(word);
        if (cut.empty() || !set_field(output_name, cut))
            vpc::con_printf("Name '%s' cannot be used; keeping '%s'.\n\n", word.c_str(), output_name);
    }
    mark_changes_written();
    vpc::con_printf("Do you want to process '%s.raw' into binary files?  (y or n)\n\n", output_name);
    if (vpc::getch() == 'y') {
        close_work_files();
        vpc::dos_close_all();
        run_reorder(output_name);
        vpc::con_printf("Could not run 'reorder'\n\n");
        vpc::con_printf("Try running by entering following command line:\n\n");
        print_command_line(output_name);
    } else {
        vpc::con_printf("To process files type:\n\n");
        print_command_line(output_name);
    }
    return written == raw_written;
}

int skarvel_run(int argc, char** argv)
{
    const int16_t named = parse_command_line(argc, argv);
    if (named < 0) skarvel_fatal("%s", "");
    if (tablet_on == 1) find_tablet(1, &tablet_port);
    if (named == 0) {
        char path[path_size] = {};
        if (choose_file("*.map", path, sizeof path) < 0) {
            vpc::con_printf("No maps chosen.\n\n");
            return 0;
        }
        set_field(control_path, path);
    }
    for (const char* line : instructions) vpc::con_printf("%s", line);
    vpc::con_printf("Working '%s'\n\n", control_path);

    const int16_t r = read_control(control_path);
    if (r < 0) {
        switch (r) {
        case control_no_file: vpc::con_printf("Could not open control file '%s'\n\n", control_path); break;
        case control_no_colours: vpc::con_printf("Could not find 'begin_color in file '%s'\n\n", control_path); break;
        case control_no_vectors: vpc::con_printf("Could not find 'begin_vector in file '%s'\n\n", control_path); break;
        case control_bad_count: vpc::con_printf("Too many vectors in a group in file '%s'\n\n", control_path); break;
        case control_bad_colour: vpc::con_printf("Bad color name in file '%s'\n\n", control_path); break;
        case control_bad_view:
            vpc::con_printf("Missing or bad pixel size, central lat and lon or graticule spacing\n");
            break;
        default: break;
        }
        skarvel_fatal("%s", "");
    }
    const int16_t names = load_line_names();
    if (names < 0) skarvel_fatal("%s", "");
    if (names == 0) skarvel_fatal("No line files named in control file '%s'\n\n", control_path);

    const int16_t w = open_work_files();
    if (w == -1) skarvel_fatal("Could not open temp file to write.\n\n");
    if (w == -2) skarvel_fatal("Could not open scratch file to write.\n\n");
    if (w == -3) skarvel_fatal("%s", "");
    if (w == -4) skarvel_fatal("Could not open 'skarvel.run' to write.\n\n");

    char out[list_width] = {};
    text_put_string(40, 0, 39, 112, " Choose Line to Edit");
    const int16_t row = pick_list(40, 1, 40, 21, list_lines[0], names, out);
    if (row < 0) {
        close_work_files();
        mark_changes_written();
        return 0;
    }
    edited_line = row;
    vpc::con_printf("\n\nEditing '%s'\n\n", edited_name());
    if (check_line_counts(edited_name()) < 0)
        vpc::con_printf("Changes to '%s' cannot be written to a line text; they would stay in the work files only.\n\n",
                        edited_name());

    background_count = 0;
    for (;;) {
        if (background_count >= max_background) {
            vpc::con_printf("No more background lines (at most %d).\n", max_background);
            break;
        }
        text_clear_window(40, 79, 0, 0, 112);
        text_put_string(40, 0, 39, 112, " Choose a Background line");
        const int16_t b = pick_list(40, 1, 40, 21, list_lines[0], names, out);
        if (b < 0) break;
        background_lines[background_count++] = b;
        vpc::con_printf("Background %3d  '%s'\n", background_count, line_name(b));
    }
    vpc::con_printf("\n\nEditing ------- '%s'\n", edited_name());
    for (int16_t i = 0; i < background_count; ++i)
        vpc::con_printf("Background %3d  '%s'\n", i + 1, line_name(background_lines[i]));

    edit_map();

    const bool written = change_count == 0 || finish_run();
    if (change_count == 0) mark_changes_written();
    close_work_files();
    if (failed_dumps > 0)
        vpc::con_printf("Could not write %d screen dump(s); the files of earlier dumps are as they were.\n\n",
                        int(failed_dumps));
    return written && failed_dumps == 0 ? 0 : vpc::exit_failed;
}
