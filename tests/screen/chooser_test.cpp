// The directory reader and the file chooser over fixture directories on D:.
#include <cstdio>
#include <cstring>

#include "ui_harness.h"

namespace {

using namespace ui_test;

// The mixed fixture: mixed case, no extension, an empty file, a blank in a
// name, a long name and a ten-digit size.
void mixed(const fixture_dir& f)
{
    f.file("SCENE01.LBL", 12345, 1991, 3, 7, 14, 22);
    f.file("Alpha.lbl", 100, 2005, 11, 2, 9, 5);
    f.file("beta.LBL", 1234567890, 2024, 1, 31, 23, 59);
    // Files given no date get 3/07/91 14:22, which the rows expected below rely on.
    f.file("my file.lbl", 10);
    f.file("longername_thing.lbl", 7);
    f.file("empty.lbl", 0);
    f.file("README", 50);
}

// Taking the transcript also empties it, so each call returns only what was printed since the last
// one.
std::string transcript() { return vpc::fe::transcript_take(); }

TEST(chooser, rows_of_the_directory)
{
    text_screen();
    fixture_dir f;
    mixed(f);
    // The pattern matches six files, but the empty one gets no row and is only counted in
    // directory_empty_files.
    ASSERT_EQ(build_file_lines("D:\\*.LBL"), 5);
    EXPECT_EQ(directory_empty_files, 1);
    EXPECT_EQ(directory_total_size, 12345 + 100 + 1234567890 + 10 + 7);
    // Sorted by name without regard to case, so the type-ahead finds every row.
    EXPECT_STREQ(list_lines[0], "Alpha    lbl      100 11/02/05 0905  ");   // the year in two digits
    // The size column is nine wide, so a tenth digit closes the gap after the extension and pushes
    // the date right by one, making this row 38 characters instead of 37.
    EXPECT_STREQ(list_lines[1], "beta     LBL1234567890  1/31/24 2359  ");  // ten digits still fit
    // A base name over eight characters keeps its first seven and ends in '~'. Only the display is
    // cut, as the chosen path still carries the full name.
    EXPECT_STREQ(list_lines[2], "longern~ lbl        7  3/07/91 1422  ");
    EXPECT_STREQ(list_lines[3], "my file  lbl       10  3/07/91 1422  ");
    EXPECT_STREQ(list_lines[4], "SCENE01  LBL    12345  3/07/91 1422  ");
    // Strictly less, because the terminating zero needs a place too.
    for (int i = 0; i < 5; ++i) EXPECT_LT(std::strlen(list_lines[i]), size_t(list_width));
    // No match gives -2, distinct from the -3 for too many files.
    EXPECT_EQ(build_file_lines("D:\\*.XYZ"), -2);
}

// index is the row in the sorted list, or -1 when nothing is chosen, in which case path must come
// back empty.
struct choose_case {
    const char* pattern;
    const char* keys;
    int16_t index;
    const char* path;
};

TEST(chooser, chooses_by_keys_and_builds_the_path)
{
    const choose_case cases[] = {
        {"D:\\*.LBL", "Enter", 0, "D:\\Alpha.lbl"},
        {"D:\\*.LBL", "Down Enter", 1, "D:\\beta.LBL"},
        {"D:\\*.LBL", "m Enter Enter", 3, "D:\\my file.lbl"},  // a blank in the name
        {"D:\\*.LBL", "l Del", 2, "D:\\longername_thing.lbl"},
        {"D:\\*.lbl", "s c Enter Enter", 4, "D:\\SCENE01.LBL"},
        {"D:\\*.lbl", "B Enter Enter", 1, "D:\\beta.LBL"},
        {"D:\\READ*", "Enter", 0, "D:\\README"},  // no dot: ".*" is added; no extension
        {"D:\\*.LBL", "Esc", -1, ""},
        {"D:\\*.XYZ", "", -1, ""},
        {"E:\\*.LBL", "", -1, ""},  // a drive without a disk
    };
    text_screen();
    fixture_dir f;
    mixed(f);
    for (const choose_case& c : cases) {
        keys(c.keys);
        // Starts with junk, so the cases that choose nothing prove that the buffer is cleared and
        // not just left alone.
        char path[100] = "junk";
        EXPECT_EQ(choose_file(c.pattern, path, sizeof path), c.index) << c.pattern << " " << c.keys;
        EXPECT_STREQ(path, c.path) << c.pattern << " " << c.keys;
    }
    // A backslash first gives no directory in front.
    ASSERT_TRUE(vpc::dos_setdrive(3));
    keys("Enter");
    char path[100];
    EXPECT_EQ(choose_file("\\*.LBL", path, sizeof path), 0);
    EXPECT_STREQ(path, "Alpha.lbl");
    // A path that does not fit the caller's buffer is refused.
    keys("Enter");
    // "D:\Alpha.lbl" needs 12 characters and the terminating zero, 13 bytes against 8.
    char small[8] = "junk";
    EXPECT_EQ(choose_file("D:\\*.LBL", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST(chooser, title_row_and_picker_placement)
{
    text_screen();
    fixture_dir f;
    mixed(f);
    for (const host_profile* p : {&tarnu_profile, &quendle_profile}) {
        set_host_profile(*p);
        const std::string dump = scratch("chooser.txt");
        char path[100];
        {
            // The dump has to come before Esc, while the list is still on the screen.
            scripted s("dump " + dump + "\nkey Esc\n");
            EXPECT_EQ(choose_file("D:\\*.LBL", path, sizeof path), -1);
        }
        const text_dump d = load_text_dump(dump);
        EXPECT_EQ(d.row(0, 40, 49), " D:\\*.LBL ");
        EXPECT_EQ(d.attr(41, 0), p->title_attribute);
        EXPECT_EQ(d.attr(40, 1), p->frame_attribute);
        // Columns 41 to 77 are the 37 characters of a normal row, just inside the frame that
        // starts at column 40.
        EXPECT_EQ(d.row(2, 41, 77), "Alpha    lbl      100 11/02/05 0905  ");
        // Five files take rows 2 to 6, so this check on row 7 depends on how many files the
        // fixture lists.
        EXPECT_EQ(uint8_t(d.row(7, 40, 40)[0]), 200);
    }
    // The loop ends with the other profile set, which would otherwise stay in force for later
    // tests.
    set_host_profile(tarnu_profile);
}

TEST(chooser, last_choice_is_kept_for_the_same_pattern)
{
    text_screen();
    fixture_dir f;
    mixed(f);
    char path[100];
    keys("Down Down Enter");
    ASSERT_EQ(choose_file("D:\\*.LBL", path, sizeof path), 2);
    EXPECT_EQ(last_choice, 2);
    keys("Enter");  // the same pattern in other letter case reopens on row 2
    EXPECT_EQ(choose_file("d:\\*.lbl", path, sizeof path), 2);
    keys("Enter");  // a new pattern starts at the first row
    EXPECT_EQ(choose_file("D:\\*.*", path, sizeof path), 0);
    keys("Down Enter");
    EXPECT_EQ(choose_file("D:\\*.*", path, sizeof path), 1);
    keys("Esc");  // a cancel starts it again
    EXPECT_EQ(choose_file("D:\\*.*", path, sizeof path), -1);
    // The caller gets -1 for the cancel, but the remembered row goes back to 0.
    EXPECT_EQ(last_choice, 0);
}

TEST(chooser, two_hundred_files_list_and_two_hundred_and_one_are_refused)
{
    text_screen();
    fixture_dir f;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        // Sizes run from 1 to 200, so none of these files is dropped as empty.
        f.file(name, 1 + i);
    }
    f.file("Z.DAT", 0);  // an empty file is counted, not kept, and makes no 201st
    vpc::fe::transcript_capture(true);
    // Two PgUp from the last row go back 37 rows, 199 to 162, as far as two PgDn go forward from
    // 0. Typing f15 stops at F150, the first name with that prefix.
    struct {
        const char* keys;
        int16_t index;
    } cases[] = {
        {"End Enter", 199},           {"PgDn Enter", 18},         {"PgDn PgDn Enter", 37},
        {"End PgUp PgUp Enter", 162}, {"f 1 5 Enter Enter", 150},
    };
    for (const auto& c : cases) {
        keys(c.keys);
        char path[100];
        EXPECT_EQ(choose_file("D:\\*.DAT", path, sizeof path), c.index) << c.keys;
        char want[100];
        std::snprintf(want, sizeof want, "D:\\F%03d.DAT", c.index);
        EXPECT_STREQ(path, want);
        // The pattern is the same in each case, so without this reset the list would reopen on the
        // previous choice and the page keys would count from there.
        last_choice = 0;
        last_pattern[0] = 0;
    }
    EXPECT_EQ(transcript(), "");

    // The 201st file with content. The whole list is now refused with -3, not cut to 200 rows.
    f.file("F200.DAT", 5);
    keys("x Enter");
    char path[100];
    EXPECT_EQ(build_file_lines("D:\\*.DAT"), -3);
    EXPECT_EQ(transcript(), "\nWarning -- There are more than 200 files\n\nHIT ANY KEY TO CONTINUE.\n");
    EXPECT_TRUE(vpc::dev::key_pending());  // one key taken by the warning
    // choose_file meets the same refusal: the warning takes the one key and the call returns
    // without opening a list.
    keys("x");
    EXPECT_EQ(choose_file("D:\\*.DAT", path, sizeof path), -1);
    EXPECT_FALSE(vpc::dev::key_pending());
    vpc::fe::transcript_capture(false);
}

TEST(chooser, empty_pattern_is_every_file)
{
    text_screen();
    fixture_dir f;
    mixed(f);
    ASSERT_TRUE(vpc::dos_setdrive(3));
    // Seven files in the fixture less the empty one.
    EXPECT_EQ(read_directory(""), 6);  // README without extension too
    EXPECT_EQ(read_directory("README"), 1);
}

TEST(chooser, sort_orders)
{
    text_screen();
    fixture_dir f;
    f.file("B.DAT", 30, 1995, 5, 5, 10, 0);
    f.file("A.DAT", 10, 1999, 1, 1, 8, 0);
    f.file("D.DAT", 20, 1995, 5, 5, 23, 0);
    f.file("C.DAT", 30, 2010, 6, 6, 8, 0);
    const int16_t n = read_directory("D:\\*.DAT");
    ASSERT_EQ(n, 4);
    // The sorts are read through file_order, which holds indexes into file_table. The first letter
    // is enough to tell the four files apart.
    const auto order = [&] {
        std::string s;
        for (int i = 0; i < n; ++i) s += file_table[file_order[i]].name[0];
        return s;
    };
    const struct {
        void (*sort)(int16_t);
        const char* order;
    } cases[] = {
        {sort_files_by_name, "ABCD"},
        {sort_files_by_date, "CABD"},  // largest first; equal keys keep the table's order
        {sort_files_by_time, "DBAC"},
        {sort_files_by_size, "BCDA"},
    };
    for (const auto& c : cases) {
        // Sorts run one after another without a new read, and each starts from the table's order.
        // Had the time sort kept the CABD left by the date sort, the tie at 8:00 would come out as
        // C, A instead of A, C.
        c.sort(n);
        EXPECT_EQ(order(), c.order);
    }
}

TEST(chooser, name_and_date_helpers)
{
    int16_t m, d, y, h, mi;
    // 0x1667 splits into 7 bits of year, 4 of month and 5 of day: 11, 3 and 7. Year 11 counts from
    // 1980, and 1991 is returned as 91.
    unpack_dos_date(0x1667, &m, &d, &y);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(y, 91);
    // The low five bits count seconds in twos, and the 3 placed there must not disturb the
    // minutes.
    unpack_dos_time(uint16_t((14 << 11) | (22 << 5) | 3), &h, &mi);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(mi, 22);
    // The name splits at its first dot, and both parts are padded with blanks to 8 and 3. A part
    // that is too long gives up its last place to '~', so "tar.gz" becomes "ta~".
    const struct {
        const char *name, *base, *ext;
    } cases[] = {{"SCENE01.LBL", "SCENE01 ", "LBL"},
                 {"README", "README  ", "   "},
                 {"archive.tar.gz", "archive ", "ta~"},
                 {"averylongname.c", "averylo~", "c  "},
                 {"", "        ", "   "}};
    for (const auto& c : cases) {
        char base[9], ext[4];
        split_file_name(c.name, base, ext);
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_STREQ(ext, c.ext) << c.name;
    }
}

TEST(chooser, console_chooser_by_number)
{
    text_screen();
    fixture_dir f;
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        f.file(name, 1);
    }
    vpc::fe::transcript_capture(true);
    char name[20];
    // '+' turns to page 2. Numbers on the screen start at 1, so 95 returns index 94, and the name
    // comes back without drive or directory.
    keys("+ 9 5 Enter");
    EXPECT_EQ(choose_file_console("D:\\*.DAT", name, sizeof name), 94);
    EXPECT_STREQ(name, "F094.DAT");
    const std::string t = transcript();
    // Numbers run down the columns, 22 to a column and four columns to a page. A page thus holds
    // 88 files, and 100 files need two.
    EXPECT_NE(t.find("   1 F000     DAT    23 F022     DAT    45 F044     DAT    67 F066     DAT  \n"),
              std::string::npos);
    EXPECT_NE(t.find("  89 F088     DAT  \n"), std::string::npos);  // page 2
    EXPECT_NE(t.find("There are 2 pages -- enter number or PgUp, PgDn, '+' or '-' to change pages."
                     "\nUse 'x' or 'Esc' to exit without choosing a file name.\n"),
              std::string::npos);
    keys("0 Enter PgDn PgDn - x");  // out of range, pages, then give up
    EXPECT_EQ(choose_file_console("D:\\*.DAT", name, sizeof name), -1);
    EXPECT_STREQ(name, "");
    // The sixth and seventh digits are ignored, leaving 12345, and Backspace takes off the 5.
    keys("1 2 3 4 5 6 7 Backspace Enter");  // at most five digits
    EXPECT_EQ(read_page_number(), 1234);
    // Enter with no digits typed asks for the next page.
    keys("Enter");
    EXPECT_EQ(read_page_number(), page_next);
    transcript();
    keys("");
    EXPECT_EQ(choose_file_console("D:\\*.XYZ", name, sizeof name), -1);
    vpc::fe::transcript_capture(false);
}

TEST(chooser, console_listing_and_errors)
{
    text_screen();
    fixture_dir f;
    mixed(f);
    vpc::fe::transcript_capture(true);
    const int16_t n = read_directory("D:\\*.LBL");
    // Sorting comes first because the listing follows the sorted order: SCENE01 is printed as
    // number 5, the last by name.
    sort_files_by_name(n);
    list_files(n);
    const std::string t = transcript();
    EXPECT_NE(t.find("  5 SCENE01  LBL  12345  3/07/91 1422  \n"), std::string::npos) << t;
    EXPECT_NE(t.find("There are 5 files.  Total size = 1234580352  1 files are empty."), std::string::npos) << t;
    report_choose_error(-4);
    report_choose_error(-5);
    // Here -3 means a number out of range, while build_file_lines uses -3 for too many files, so
    // the two sets of codes are separate.
    report_choose_error(-3);
    EXPECT_EQ(transcript(),
              "\n\nNo such file in directory!\n\n\n\nDirectory contains more than 300 such files!\n\n"
              "\n\nYou chose a file number outside the range!\n\n");
    vpc::fe::transcript_capture(false);
}

}  // namespace
