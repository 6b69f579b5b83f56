// Search directories: path splitting, the list built from drive arguments
// and the display type, opening through it on DOS drives, and the files
// that replace others through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imageview/display.h"
#include "imageview/search_dirs.h"
#include "imageview_fixture.h"

namespace {

using namespace imageview_test;

std::vector<std::string> list()
{
    std::vector<std::string> v;
    for (int i = 0; i < search_dir_count; ++i) v.push_back(search_dirs[i]);
    return v;
}

void set_type(char type)
{
    display_type = type;
    display_ext[0] = '.';
    display_ext[1] = char(std::tolower(type));
    display_ext[2] = 'm';
    display_ext[3] = 'g';
    display_ext[4] = '\0';
}

struct split_case {
    const char* path;
    char drive;
    const char* dir;
    const char* name;
    const char* ext;
};

TEST(split_path, parts_of_paths)
{
    const split_case cases[] = {
        {"d:\\imgs", 'd', "\\imgs\\", "", ""},
        {"d:\\imgs\\scene.lbl", 'd', "\\imgs\\", "scene", "lbl"},
        {"d:", 'd', "", "", ""},
        {"d:menu.txt", 'd', "", "menu", "txt"},
        {"d:imgs\\sub", 'd', "\\sub\\", "", ""},
        {"c:\\a\\", 'c', "\\a\\", "", ""},
        {"scene.lbl", 0, "", "scene", "lbl"},
        {"plain", 0, "", "plain", ""},
        {"c:\\x\\pic.tiff", 'c', "\\x\\", "pic", "tif"},
        {"c:\\x.y\\pic", 'c', "\\x.y\\", "", "y\\p"},
    };
    for (const split_case& c : cases) {
        std::string dir, name, ext;
        EXPECT_EQ(split_path(c.path, dir, name, ext), c.drive) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
    std::string dir, name, ext;
    EXPECT_EQ(split_path(("c:\\" + std::string(97, 'a')).c_str(), dir, name, ext), 0);  // 100 characters
    EXPECT_EQ(dir, "");
}

TEST(search_dirs, drive_arguments)
{
    reset_search_dirs();
    EXPECT_EQ(add_search_dir("d:\\imgs"), 1);
    EXPECT_EQ(add_search_dir("d:\\imgs\\scene.lbl"), 0);  // the same directory
    EXPECT_EQ(add_search_dir("D:\\IMGS"), 0);             // case does not matter
    EXPECT_EQ(add_search_dir("d:"), 1);
    EXPECT_EQ(add_search_dir("d:menu.txt"), 0);
    EXPECT_EQ(add_search_dir("c:menu.txt"), 1);
    EXPECT_EQ(add_search_dir("d:imgs\\sub"), 1);
    EXPECT_EQ(add_search_dir("plain.txt"), 0);  // neither drive nor directory
    EXPECT_EQ(list(), (std::vector<std::string>{"", "d:\\imgs\\", "d:", "c:", "d:\\sub\\"}));
}

TEST(search_dirs, order_with_per_type_subdirectories)
{
    dos_drives drives;
    std::string cwd = vpc::dos_getcwd(0);
    if (cwd.back() != '\\') cwd += '\\';

    reset_search_dirs();
    set_type('X');
    build_search_dirs();
    EXPECT_EQ(list(), (std::vector<std::string>{cwd + "xmg\\", ""}));

    reset_search_dirs();
    add_search_dir("c:\\a\\");
    add_search_dir("d:\\b\\");
    set_type('V');
    build_search_dirs();
    EXPECT_EQ(list(),
              (std::vector<std::string>{cwd + "vmg\\", "", "c:\\a\\", "d:\\b\\", "c:\\a\\vmg\\", "d:\\b\\vmg\\"}));
    set_type('X');
}

TEST(search_dirs, limits_are_refused_not_cut)
{
    reset_search_dirs();
    // An entry must leave room for its per-type subdirectory.
    std::string long_dir = "d:\\" + std::string(93, 'a');  // 96 characters with the backslash
    EXPECT_EQ(add_search_dir(long_dir.c_str()), 0);
    std::string fits = "d:\\" + std::string(91, 'a');  // "d:\aaa...\" of 95
    EXPECT_EQ(add_search_dir(fits.c_str()), 1);
    EXPECT_EQ(add_search_dir(("d:\\" + std::string(200, 'b')).c_str()), 0);
    // The list holds 100 prefixes, and n argument directories become 2n + 2
    // of them: 49 directories are taken, further ones refused.
    constexpr int prefixes = 100;
    constexpr int arguments = (prefixes - 2) / 2;
    reset_search_dirs();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(add_search_dir(("d:\\dir" + std::to_string(i)).c_str()), i < arguments ? 1 : 0) << i;
    EXPECT_EQ(search_dir_count, 1 + arguments);
    set_type('X');
    build_search_dirs();
    EXPECT_EQ(search_dir_count, prefixes);
    EXPECT_STREQ(search_dirs[search_dir_count - 1], ("d:\\dir" + std::to_string(arguments - 1) + "\\xmg\\").c_str());
}

TEST(search_dirs, open_through_drives_and_subdirectories)
{
    dos_drives drives;
    write_file(drives.c / "scene.lbl", "current");
    write_file(drives.c / "XMG" / "Scene.LBL", "per-type");
    write_file(drives.c / "menu.txt", "menu");
    write_file(drives.d / "imgs" / "only_d.lbl", "d imgs");
    write_file(drives.d / "imgs" / "xmg" / "sub_d.lbl", "d imgs xmg");
    write_file(drives.d / "imgs" / "scene.lbl", "d scene");

    reset_search_dirs();
    // Before the list is built: the empty prefix and the arguments.
    ASSERT_EQ(add_search_dir("d:\\imgs"), 1);
    ASSERT_EQ(add_search_dir("c:menu.txt"), 1);
    std::FILE* f = open_in_dirs_rt("c:menu.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "menu");
    vpc::dos_fclose(f);
    f = open_in_dirs_rt("scene.lbl");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "current");
    vpc::dos_fclose(f);

    add_search_dir("e:\\nodisk");  // an unmapped drive: never opens
    set_type('X');
    build_search_dirs();
    struct want {
        const char* name;
        const char* content;
    };
    for (const want& w :
         {want{"scene.lbl", "per-type"}, want{"SCENE.lbl", "per-type"}, want{"only_d.lbl", "d imgs"},
          want{"sub_d.lbl", "d imgs xmg"}, want{"d:\\imgs\\scene.lbl", "d scene"}, want{"menu.txt", "menu"}}) {
        f = open_in_dirs_rb(w.name);
        ASSERT_NE(f, nullptr) << w.name;
        EXPECT_EQ(read_stream(f), w.content) << w.name;
        EXPECT_STREQ(last_file_name, w.name);
        vpc::dos_fclose(f);
    }
    EXPECT_EQ(open_in_dirs_rb("missing.lbl"), nullptr);
    EXPECT_STREQ(last_file_name, "menu.txt");  // unchanged by a failure

    // A file to be written goes to the first directory that accepts it.
    f = open_in_dirs_wb("tarnu1.tga");
    ASSERT_NE(f, nullptr);
    vpc::dos_fclose(f);
    EXPECT_TRUE(fs::exists(drives.c / "XMG" / "tarnu1.tga"));

    // Absolute names are opened as they stand, never below a prefix.
    write_file(drives.c / "XMG" / "abs.lbl", "below prefix");
    EXPECT_EQ(open_in_dirs_rb("/abs.lbl"), nullptr);
    EXPECT_EQ(open_in_dirs_rb("\\abs.lbl"), nullptr);
    std::string host = (drives.c / "scene.lbl").string();
    f = open_in_dirs_rb(host.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "current");
    vpc::dos_fclose(f);
}

TEST(search_dirs, over_long_joined_paths_are_skipped)
{
    dos_drives drives;
    reset_search_dirs();
    set_type('X');
    build_search_dirs();
    size_t prefix = std::strlen(search_dirs[0]);
    ASSERT_LT(prefix, 20u);
    // prefix + name is over 99: the per-type directory is not tried, and the
    // name is never shortened into the one that stands there.
    std::string name(100 - prefix, 'n');
    std::string cut = (std::string(search_dirs[0]) + name).substr(0, search_path_max);
    write_file(drives.c / "xmg" / std::string(cut.substr(prefix)), "shortened name");
    write_file(drives.c / name, "whole name");
    std::FILE* f = open_in_dirs_rb(name.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), "whole name");
    vpc::dos_fclose(f);
    EXPECT_EQ(open_in_dirs_rb(std::string(100, 'n').c_str()), nullptr);
}

// A replacement through the list goes where a write through it goes, the
// first directory that takes the name (a directory of that name is passed
// over), and is there only once committed: until then, or when dropped, the
// old file is as it was.
TEST(search_dirs, replacements_go_where_writes_go)
{
    dos_drives drives;
    write_file(drives.c / "XMG" / "held.pal", "per-type old");
    write_file(drives.c / "current.pal", "current old");
    fs::create_directories(drives.c / "XMG" / "dir.pal");
    write_file(drives.c / "dir.pal", "beside a directory");
    reset_search_dirs();
    set_type('X');
    build_search_dirs();
    struct want {
        const char* name;
        fs::path where;
        const char* old;  // null: none before
    };
    const want cases[] = {
        {"new.tga", drives.c / "XMG" / "new.tga", nullptr},
        {"held.pal", drives.c / "XMG" / "held.pal", "per-type old"},
        {"current.pal", drives.c / "XMG" / "current.pal", nullptr},
        {"dir.pal", drives.c / "dir.pal", "beside a directory"},
    };
    for (const want& w : cases) {
        for (bool keep : {false, true}) {
            vpc::dos_replace r = replace_in_dirs_wb(w.name);
            ASSERT_TRUE(r) << w.name;
            EXPECT_STREQ(last_file_name, w.name);
            std::fputs("new", r.get());
            EXPECT_EQ(fs::exists(w.where) ? read_file(w.where) : "(none)", w.old ? w.old : "(none)") << w.name;
            if (!keep) continue;  // dropped at the end of the scope
            ASSERT_TRUE(r.commit()) << w.name;
            EXPECT_EQ(read_file(w.where), "new") << w.name;
        }
    }
    EXPECT_EQ(read_file(drives.c / "current.pal"), "current old");
    EXPECT_EQ(test_support::dir_names(drives.c / "XMG"), (std::vector<std::string>{"current.pal", "dir.pal", "held.pal", "new.tga"}));

    // The guarded form never replaces a file read as text, nor one it is
    // told to keep.
    std::FILE* f = open_in_dirs_rt("held.pal");
    ASSERT_NE(f, nullptr);
    vpc::dos_fclose(f);
    EXPECT_FALSE(replace_in_dirs_except("held.pal", {}));
    file_stamp tga;
    ASSERT_TRUE(stamp_in_dirs("new.tga", tga));
    EXPECT_FALSE(replace_in_dirs_except("new.tga", {tga}));
    EXPECT_TRUE(replace_in_dirs_except("other.xmg", {tga}));
    EXPECT_EQ(read_file(drives.c / "XMG" / "held.pal"), "new");
}

}  // namespace
