// Start-up of tarnu and its four run modes.
#include "imageview/startup.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/command_loop.h"
#include "imageview/display.h"
#include "imageview/label_tarnu.h"
#include "imageview/palette.h"
#include "imageview/search_dirs.h"
#include "imageview/sets.h"
#include "imageview/state.h"
#include "imageview/view.h"
#include "pc/vpc.h"
#include "screen/chooser.h"
#include "screen/draw.h"
#include "screen/driver.h"
#include "screen/host_profile.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/pickers.h"
#include "screen/text.h"
#include "screen/textscreen.h"

// Filled by read_menu_file and shown by run_menu_mode. names[k] and texts[k] belong to the same
// entry, and only indices below count are valid.
menu_file_record menu_entries;
constexpr int32_t slide_show_wait_ms = 3000;
// Milliseconds between images; zero or less means no wait.
int32_t wait_count = slide_show_wait_ms;
// Set together with direct_name by the /O switch; the name has a meaning only while this is 1.
int16_t direct_open = 0;
char direct_name[100] = {};
bool slide_show = false;

namespace {

bool same_ignoring_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b))) return false;
    // True only when both strings ended together: "scan" against "scans" stops at the end zero and
    // 's' and gives false.
    return *a == *b;
}

// Any key; an extended key is read whole. The key read.
int wait_key()
{
    int c = ui_getch();
    if (c == 0) ui_getch();
    return c;
}

// base_name cut at the first '.' of its file part (a dot in a directory
// name stays).
void cut_base_name(char* base)
{
    // file moves past each separator, so only the last part is searched for a dot.
    // "C:\a.b\moon.v1.lbl" becomes "C:\a.b\moon".
    char* file = base;
    for (char* c = base; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':') file = c + 1;
    if (char* dot = std::strchr(file, '.')) *dot = 0;
}

// Copies a string into a field, cut to the field.
void set_text(char* field, size_t size, const std::string& s)
{
    // size must be at least 1. A field of 10 bytes takes 9 characters of a longer string, then the
    // end zero.
    const size_t n = s.size() < size ? s.size() : size - 1;
    std::memcpy(field, s.data(), n);
    field[n] = 0;
}

// Reads the description named in the slot's label_name and runs it: a
// single image in the command loop, an image set in the set menu when sets
// are shown in this mode.
// -1 when the description could not be read or its image could not be
// shown (the reason is printed); else 0.
int16_t show_description(int16_t slot, bool sets_shown)
{
    // The caller must have put the name into label_name first. A result of 1 from read_label_file
    // is a single image and -1 a failure; any other value is taken as a set.
    image_label& l = image_labels[slot];
    const int16_t r = read_label_file(l.label_name, slot);
    if (r == 1) return image_command_loop(slot) < 0 ? -1 : 0;
    if (r == -1) return -1;
    if (sets_shown) image_set_menu();
    return 0;
}

}  // namespace

void slide_show_pause()
{
    // The test also guards the cast: as an unsigned number, -1 would be a wait of 4294967295 ms.
    if (wait_count > 0) vpc::wait_ms(uint32_t(wait_count));
}

int16_t empty_stub() { return 0; }

// Repeats the initial values given at the definitions above; change both together.
void reset_startup()
{
    menu_entries = menu_file_record{};
    wait_count = slide_show_wait_ms;
    direct_open = 0;
    direct_name[0] = 0;
    slide_show = false;
}

// "moon.lbl  Full moon" with two blanks gives the name "moon.lbl" and the text " Full moon", since
// only one separator is dropped. An empty line gives two empty fields and still returns true.
bool split_menu_line(const std::string& line, char* name, char* text)
{
    name[0] = text[0] = 0;
    size_t a = 0;
    while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
    size_t b = a;
    while (b < line.size() && line[b] != ' ' && line[b] != '\t') ++b;
    // A name that does not fit is refused rather than cut, because a cut name would mean a
    // different file. The text is only for display and is cut silently.
    if (b - a >= size_t(menu_name_field)) return false;
    set_text(name, menu_name_field, line.substr(a, b - a));
    // One separator character after the name.
    if (b + 1 < line.size()) set_text(text, menu_text_field, line.substr(b + 1));
    return true;
}

// Reads character by character, so a line may have any length. The first line is the title, even
// when empty, and every later one is an entry.
int16_t read_menu_file(const char* name, std::string& error)
{
    vpc::dos_file file(open_in_dirs_rt(name));
    std::FILE* const f = file.get();
    if (!f) {
        error = std::string("Could not open menu file '") + name + "' to read.\n";
        return -1;
    }
    // Cleared only once the file is open: a failed open leaves the earlier entries in place.
    menu_entries.count = 0;
    menu_entries.title[0] = 0;
    std::string line;
    bool first = true, more = true, dropped = false;
    int line_number = 0;
    while (more) {
        line.clear();
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(char(c));
        // A last line without a newline is still handled; the loop then ends through more. Nothing
        // after the final newline means no further line.
        if (c == EOF) {
            more = false;
            if (line.empty()) break;
        }
        ++line_number;
        // Line ends and a final Ctrl-Z are not part of the text.
        std::string clean;
        for (char ch : line)
            if (ch != '\r' && ch != '\n' && ch != 0x1A) clean.push_back(ch);
        // A last line holding nothing but the Ctrl-Z end mark would otherwise become an empty
        // entry.
        if (!more && clean.empty() && line.find('\x1A') != std::string::npos) break;
        if (first) {
            set_text(menu_entries.title, menu_title_field, clean);
            first = false;
            continue;
        }
        // Checked before k is used as an index, so names and texts are not written past their end.
        // Reading stops at the first line too many.
        if (menu_entries.count >= menu_entry_max) {
            dropped = true;
            break;
        }
        const int16_t k = menu_entries.count;
        if (!split_menu_line(clean, menu_entries.names[k], menu_entries.texts[k])) {
            file.close();
            error = "Menu file '" + std::string(name) + "', line " + std::to_string(line_number) +
                    ": the description name is longer than " + std::to_string(menu_name_field - 1) + " characters.\n";
            return -1;
        }
        ++menu_entries.count;
    }
    file.close();
    if (menu_entries.count == 0) {
        error = "No menu entries\n\n";
        return -1;
    }
    if (dropped) vpc::con_printf("Menu file '%s': only the first %d entries are used.\n", name, menu_entry_max);
    return 1;
}

// Arguments take effect from left to right, so directories named before /m are already in the
// search list when the menu file is opened. The value after /m or /O is not skipped: the next pass
// looks at it as an argument of its own.
start_options scan_arguments(int argc, const char* const* argv)
{
    start_options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (i > 1 && same_ignoring_case(argv[i - 1], "MOUSE") && same_ignoring_case(a, "ON")) {
            if (mouse_reset(4) != 0) {
                vpc::con_printf("Mouse initialized.\n\n");
                vpc::con_printf("\n\nHIT ANY KEY TO CONTINUE\n\n");
                wait_key();
                mouse_found = 4;
            }
        }
        // The test for an empty argument comes first, so that a[1] may be read. This also catches
        // a menu file or description given with a drive: its directory joins the search list.
        if (a[0] != 0 && a[1] == ':') add_search_dir(a);
        if (std::strcmp(a, "/m") == 0) {
            if (i + 1 >= argc) {
                o.error = "No menu file named after /m.\n";
                return o;
            }
            // A menu file that cannot be used ends the scan; the reason is already in o.error,
            // which tarnu_main checks.
            if (read_menu_file(argv[i + 1], o.error) < 0) return o;
            o.menu_file = true;
        }
        if (std::strcmp(a, "/O") == 0 || std::strcmp(a, "/o") == 0) {
            if (i + 1 >= argc) {
                o.error = "No description named after /O.\n";
                return o;
            }
            // Keeps the strcpy below inside direct_name: at most 99 characters and the end zero.
            if (std::strlen(argv[i + 1]) >= sizeof direct_name) {
                o.error = "Description name too long (at most " + std::to_string(sizeof direct_name - 1) +
                          " characters): '" + argv[i + 1] + "'\n";
                return o;
            }
            direct_open = 1;
            std::strcpy(direct_name, argv[i + 1]);
        }
        // Exactly one letter after the slash. /m and /O pass this test as well but match none of
        // the display letters. When several display switches are given, the last one wins.
        if (a[0] == '/' && a[1] != 0 && a[2] == 0) {
            const char t = char(std::toupper(uint8_t(a[1])));
            if (t == 'X' || t == 'Y' || t == 'E' || t == 'V') display_type = t;
            if (t == 'S') {
                display_type = 'S';
                text_divisor = 3;
            }
        }
        if (same_ignoring_case(a, "scan")) slide_show = true;
    }
    return o;
}

void print_chooser_help()
{
    static const char* const lines[] = {
        "     Use up and down arrow keys, PgUp or\n",
        "PgDn, or type the filename to position\n",
        "highlighted cursor.  Hit 'Enter' to\n",
        "select the file or 'Esc' to leave this\n",
        "menu.\n",
        "\n",
        "     When a box appears on an image use:\n",
        "\n",
        "     (l)arger or \n",
        "     (s)maller \n",
        "\n",
        "          to change size.\n",
        "\n",
        "     If the shape of the box can be\n",
        "changed use:\n",
        "\n",
        "     (H)igher,\n",
        "     (S)horter,\n",
        "     (W)ider, or\n",
        "     (N)arrower\n",
        "\n",
        "          to change shape.\n",
    };
    for (const char* l : lines) vpc::con_printf("%s", l);
}

// Shows the texts but opens by index: row k of the list stands for names[k]. The copy takes
// list_width bytes of each text, so the text fields must be at least that long.
void run_menu_mode()
{
    for (;;) {
        // Other lists use list_lines too: the menu texts are put back each time.
        for (int k = 0; k < menu_entries.count; ++k) std::memcpy(list_lines[k], menu_entries.texts[k], list_width);
        text_put_string(40, 0, 39, 0x70, menu_entries.title);
        mouse_present = mouse_found;
        char row[list_width];
        const int16_t k = pick_list(40, 1, 40, 21, list_lines[0], menu_entries.count, row);
        if (k < 0 || k >= menu_entries.count) return;
        // Drops the reduction left by the image shown before.
        last_factor = -1;
        // Only single images are shown from the menu; after a set or a failed read the list simply
        // comes back.
        if (read_label_file(menu_entries.names[k], current_slot) == 1) image_command_loop(current_slot);
        text_mode();
    }
}

// Shows the single images among the *.lbl files in name order, all through slot 0, then returns to
// text mode.
void run_slide_show()
{
    const int16_t n = read_directory("*.lbl");
    if (n <= 0) return;
    sort_files_by_name(n);
    std::vector<std::string> names;
    // Copied in sorted order through file_order, so the show no longer depends on file_table while
    // it reads descriptions.
    for (int16_t i = 0; i < n; ++i) names.emplace_back(file_table[file_order[i]].name);

    setup_display();
    set_palette('G', "");
    for (const std::string& name : names) {
        // Sets and descriptions that cannot be read are passed over, as are images that do not
        // open below.
        if (read_label_file(name.c_str(), 0) != 1) continue;
        image_label& l = image_labels[0];
        vpc::dos_file file(open_image(l, nullptr, 0, nullptr));
        std::FILE* const fp = file.get();
        if (!fp) continue;
        const int16_t g = fit_full_view(l);
        if (l.pal_type != 0)
            set_palette(l.pal_type, l.pal_pointer);
        else if (set_palette('P', l.pal_pointer) < 0)
            set_palette('G', "");
        // A negative result ends the whole show, not just this image; the file and the text screen
        // are put right before leaving.
        if (plot_full_image(fp, g, 0) < 0) {
            file.close();
            text_mode();
            return;
        }
        find_view_limits();
        file.close();
        graph_text(ui_colours.white, 2, 2, l.image_pointer, text_divisor, graph_font);
        slide_show_pause();
    }
    text_mode();
}

// Expects the description's name in base_name, where tarnu_main puts it.
void run_direct_mode()
{
    image_label& l = image_labels[current_slot];
    // label_name must take the whole name before the next line cuts base_name: reading the
    // description needs the extension.
    std::memcpy(l.label_name, l.base_name, sizeof l.label_name);
    cut_base_name(l.base_name);
    // The one description asked for that cannot be shown ends the run as failed.
    if (show_description(current_slot, true) < 0) tarnu_fatal("%s", "");
    text_mode();
}

// Offers the descriptions of one search directory after another until one is chosen, shows it, and
// starts over. The user leaves by Esc at the question after the last directory.
void run_chooser_mode()
{
    bool chosen_before = false;
    int16_t chosen_index = 0;
    char chosen_pattern[pattern_size] = {};
    for (;;) {
        bool chosen = false;
        for (int k = 0; k < search_dir_count && !chosen; ++k) {
            const std::string pattern = std::string(search_dirs[k]) + "*.lbl";
            print_chooser_help();
            mouse_present = mouse_found;
            // The list of the directory chosen last opens at that description.
            if (chosen_before) {
                // Put back before every list, not just the matching one; the pattern saved with
                // the index tells which directory it belongs to.
                last_choice = chosen_index;
                std::memcpy(last_pattern, chosen_pattern, sizeof last_pattern);
            }
            image_label& l = image_labels[current_slot];
            const int16_t index = choose_file(pattern.c_str(), l.base_name, sizeof l.base_name);
            last_factor = -1;
            if (index >= 0) {
                chosen = chosen_before = true;
                chosen_index = index;
                set_text(chosen_pattern, sizeof chosen_pattern, pattern);
                break;
            }
            // Asked only when the last directory gave no choice. With three directories that is k
            // = 2; setting k to -1 lets the loop's ++k start again at 0.
            if (k == search_dir_count - 1) {
                vpc::con_printf("\n\nHit 'Esc' to quit\n");
                vpc::con_printf("Any other key to continue\n\n");
                if (wait_key() == 27) return;
                k = -1;  // again from the first directory
            }
        }
        image_label& l = image_labels[current_slot];
        std::memcpy(l.label_name, l.base_name, sizeof l.label_name);
        cut_base_name(l.base_name);
        // The result is ignored: unlike the direct mode, a description that cannot be shown just
        // leads back to the chooser.
        show_description(current_slot, true);
        text_mode();
    }
}

// The order matters: the arguments set display_type, which setup_display and build_search_dirs
// come after. When several modes are asked for, the menu file wins over the slide show, and that
// over /O.
int tarnu_main(int argc, const char* const* argv)
{
    // tarnu's screen-library profile: frame 113, title 79, codes 128-255
    // skipped, keys read by the pointer and the menu bar.
    const host_profile profile = {"tarnu", 113, 79, true, true, true, &display_type, palette_host_hook};
    set_host_profile(profile);
    label_menu_table = menu_bar_table;

    if (mouse_reset(4) != 0) {
        vpc::con_printf("Mouse initialized.\n\n");
        mouse_found = 4;
    }

    const start_options o = scan_arguments(argc, argv);
    if (!o.error.empty()) { tarnu_fatal("%s", o.error.c_str()); }

    // Tried before the display is set up, so the message appears on the text screen. The search
    // list holds only the empty prefix and the argument directories at this point.
    if (direct_open) {
        // The file is opened only to see that it exists; the description itself is read later by
        // name.
        if (!vpc::dos_file(open_in_dirs_rb(direct_name))) {
            vpc::con_printf("Could not open '%s'.\n\n", direct_name);
            vpc::con_printf("Hit any key to continue.\n\n");
            wait_key();
            tarnu_fatal("%s", "");
        }
        // Copies the full 100 bytes of direct_name, so base_name must be at least as large.
        std::memcpy(image_labels[current_slot].base_name, direct_name, sizeof direct_name);
    }

    setup_display();
    set_palette('G', "");
    text_mode();
    build_search_dirs();

    if (o.menu_file)
        run_menu_mode();
    else if (slide_show)
        run_slide_show();
    else if (direct_open)
        run_direct_mode();
    else
        run_chooser_mode();
    return 0;
}
