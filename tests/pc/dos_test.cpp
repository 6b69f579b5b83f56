// DOS names, wildcards, directory search, drives and program replacement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "pc/devices.h"
#include "pc/dos_match.h"
#include "pc/vpc.h"
#include "tests/support/scratch_drive.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::write_file;

// Drive C: and D: on two fresh host directories:
//   c/Imgs/Sub/Scene01.LBL, c/Imgs/readme, c/top.txt, d/Menu.TXT
class dos_fixture : public ::testing::Test {
protected:
    std::unique_ptr<test_support::scratch_drive> drive;
    fs::path root, c, d;

    void SetUp() override
    {
        test_support::drive_layout layout;
        layout.with_d = true;
        layout.close_all = true;
        layout.prefix = "dos_test";
        drive = std::make_unique<test_support::scratch_drive>(layout);
        root = drive->root;
        c = drive->c;
        d = drive->d;
        fs::create_directories(c / "Imgs" / "Sub");
        write_file(c / "Imgs" / "Sub" / "Scene01.LBL", "scene");
        write_file(c / "Imgs" / "readme", "r");
        write_file(c / "top.txt", "top");
        write_file(d / "Menu.TXT", "menu");
        vpc::dev::dos_reset_from_settings();
    }

    void TearDown() override { drive.reset(); }
};

}  // namespace

// Drives, roots and current directories, case-insensitive lookup of every
// component, the case of created names, ".." held at the root.
TEST_F(dos_fixture, names_map_onto_drives)
{
    const std::string cs = c.string(), ds = d.string();
    const struct {
        std::string name;
        std::string host;  // empty: no path
    } cases[] = {
        {"top.txt", cs + "/top.txt"},
        {"C:TOP.TXT", cs + "/top.txt"},
        {"c:\\imgs\\SUB\\scene01.lbl", cs + "/Imgs/Sub/Scene01.LBL"},
        {"C:/IMGS/sub/SCENE01.lbl", cs + "/Imgs/Sub/Scene01.LBL"},
        {"\\imgs\\.\\sub\\..\\README", cs + "/Imgs/readme"},
        {"C:\\..\\..\\top.txt", cs + "/top.txt"},
        {"c:\\Imgs\\NewFile.Dat", cs + "/Imgs/NewFile.Dat"},
        {"D:menu.txt", ds + "/Menu.TXT"},
        {"d:\\MENU.TXT", ds + "/Menu.TXT"},
        {"E:\\menu.txt", ""},
        {"C:\\nodir\\file.txt", ""},
        {"C:\\top.txt\\x", ""},
        {"", ""},
        {(root / "C" / "IMGS" / "readme").string(), cs + "/Imgs/readme"},
    };
    for (const auto& k : cases) EXPECT_EQ(vpc::dos_host_path(k.name), k.host) << k.name;

    // C: follows the current directory of drive C, C:\ its root.
    ASSERT_TRUE(vpc::dos_chdir("C:\\IMGS\\sub"));
    EXPECT_EQ(vpc::dos_getcwd(), "C:\\Imgs\\Sub");
    EXPECT_EQ(vpc::dos_host_path("C:scene01.lbl"), cs + "/Imgs/Sub/Scene01.LBL");
    EXPECT_EQ(vpc::dos_host_path("scene01.lbl"), cs + "/Imgs/Sub/Scene01.LBL");
    EXPECT_EQ(vpc::dos_host_path("C:\\top.txt"), cs + "/top.txt");
    EXPECT_EQ(vpc::dos_host_path("\\top.txt"), cs + "/top.txt");
    EXPECT_EQ(vpc::dos_host_path("..\\..\\..\\top.txt"), cs + "/top.txt");

    // A created file keeps the case given; an existing one is rewritten whatever the case.
    std::FILE* f = vpc::dos_fopen("C:\\imgs\\NEW.Lbl", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    EXPECT_EQ(vpc::dos_fclose(f), 0);
    EXPECT_TRUE(fs::exists(c / "Imgs" / "NEW.Lbl"));
    f = vpc::dos_fopen("\\IMGS\\new.LBL", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("yz", f);
    vpc::dos_fclose(f);
    EXPECT_EQ(read_file(c / "Imgs" / "NEW.Lbl"), "yz");
    EXPECT_EQ(std::distance(fs::directory_iterator(c / "Imgs"), fs::directory_iterator()), 3);
}

TEST_F(dos_fixture, opens_files_not_directories_nor_missing_drives)
{
    EXPECT_EQ(vpc::dos_fopen("C:\\imgs", "rb"), nullptr);
    EXPECT_EQ(vpc::dos_fopen("C:\\", "rb"), nullptr);
    EXPECT_EQ(vpc::dos_fopen("C:\\imgs\\sub\\", "r"), nullptr);
    EXPECT_EQ(vpc::dos_fopen("E:\\x.txt", "wb"), nullptr);
    EXPECT_EQ(vpc::dos_fopen("Q:x.txt", "rb"), nullptr);
    EXPECT_EQ(vpc::dos_fopen("C:\\nodir\\x.txt", "wb"), nullptr);
    EXPECT_FALSE(fs::exists(c / "nodir"));

    std::FILE* f = vpc::dos_fopen("C:TOP.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "top");
    vpc::dos_fclose(f);

    // Close all closes what is still open: a written file is then complete.
    std::FILE* g = vpc::dos_fopen("d:\\out.dat", "wb");
    ASSERT_NE(g, nullptr);
    std::fputs("complete", g);
    vpc::dos_close_all();
    EXPECT_EQ(read_file(d / "out.dat"), "complete");

    // Remove and rename by DOS name; a rename never replaces an existing file.
    EXPECT_EQ(vpc::dos_rename("D:OUT.DAT", "d:\\Result.Dat"), 0);
    EXPECT_TRUE(fs::exists(d / "Result.Dat"));
    EXPECT_EQ(vpc::dos_rename("d:result.dat", "D:MENU.TXT"), -1);
    EXPECT_EQ(read_file(d / "Menu.TXT"), "menu");
    EXPECT_EQ(vpc::dos_remove("D:\\RESULT.DAT"), 0);
    EXPECT_FALSE(fs::exists(d / "Result.Dat"));
    EXPECT_EQ(vpc::dos_remove("D:\\RESULT.DAT"), -1);
    EXPECT_EQ(vpc::dos_remove("C:\\IMGS"), -1);
    EXPECT_TRUE(fs::exists(c / "Imgs"));
}

// Only a file that dos_fopen opened, and only once, is closed; the owning
// type closes at the end of its scope and reports a failed write.
TEST_F(dos_fixture, close_refuses_strangers_and_reports_write_errors)
{
    std::FILE* stranger = std::tmpfile();
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(vpc::dos_fclose(stranger), EOF);
    EXPECT_EQ(vpc::dos_fclose(nullptr), EOF);
    EXPECT_EQ(std::fputs("still open", stranger), 1);  // not closed by the refusal
    EXPECT_EQ(std::fclose(stranger), 0);

    std::FILE* f = vpc::dos_fopen("C:TOP.TXT", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vpc::dos_fclose(f), 0);
    EXPECT_EQ(vpc::dos_fclose(f), EOF);  // already closed

    {
        vpc::dos_file out("d:\\kept.dat", "wb");
        ASSERT_TRUE(out);
        std::fputs("kept", out.get());
        vpc::dos_file moved(std::move(out));
        EXPECT_FALSE(out);
        EXPECT_TRUE(moved);
    }
    EXPECT_EQ(read_file(d / "kept.dat"), "kept");
    vpc::dos_file handed("C:TOP.TXT", "rb");
    std::FILE* h = handed.release();
    EXPECT_FALSE(handed);
    EXPECT_TRUE(handed.close());  // nothing held
    EXPECT_EQ(vpc::dos_fclose(h), 0);

    // A write to a file opened for reading fails: close says so.
    vpc::dos_file read_only("C:TOP.TXT", "rb");
    ASSERT_TRUE(read_only);
    std::fputc('x', read_only.get());
    EXPECT_FALSE(read_only.close());
    EXPECT_FALSE(read_only);
    EXPECT_EQ(read_file(c / "top.txt"), "top");
    // A write that fails only when flushed at the close.
    if (fs::exists("/dev/full")) {
        ::setenv("VPC_DRIVE_E", "/dev", 1);
        vpc::dev::dos_reset_from_settings();
        vpc::dos_file full("E:\\full", "wb");
        ASSERT_TRUE(full);
        std::fputs("lost", full.get());
        EXPECT_FALSE(full.close());
    }
}

namespace {

// Names in a host directory, hidden ones too.
std::vector<std::string> entries(const fs::path& dir) { return test_support::dir_names(dir); }

// Runs body in a child process and gives its wait status.
template <class F>
int in_child(F body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        std::exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// A replacement is written beside the old file and takes its place only on
// commit, under the old file's spelling and permissions; dropped, it leaves
// the old file and the directory as they were.
TEST_F(dos_fixture, replacement_takes_the_place_of_the_old_file_only_on_commit)
{
    write_file(d / "Old.Txt", "old text");
    fs::permissions(d / "Old.Txt", fs::perms(0640));
    const auto before = entries(d);
    {
        vpc::dos_replace r("D:\\OLD.TXT", "wt");
        ASSERT_TRUE(r);
        std::fputs("new", r.get());
        std::fflush(r.get());
        EXPECT_EQ(read_file(d / "Old.Txt"), "old text");
        EXPECT_EQ(entries(d).size(), before.size() + 1);  // the partial file, hidden
        for (const auto& n : entries(d)) EXPECT_TRUE(n == "Old.Txt" || n == "Menu.TXT" || n[0] == '.') << n;
        EXPECT_TRUE(r.commit());
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.commit());
    }
    EXPECT_EQ(entries(d), before);
    EXPECT_EQ(read_file(d / "Old.Txt"), "new");
    EXPECT_EQ(fs::status(d / "Old.Txt").permissions(), fs::perms(0640));

    // Dropped, by abandon or at the end of its scope, moved or not.
    {
        vpc::dos_replace r("d:old.txt");
        ASSERT_TRUE(r);
        std::fputs("dropped", r.get());
        vpc::dos_replace moved(std::move(r));
        EXPECT_FALSE(r);
        ASSERT_TRUE(moved);
        vpc::dos_replace dropped("d:new.dat");
        ASSERT_TRUE(dropped);
        dropped.abandon();
        EXPECT_FALSE(dropped);
    }
    EXPECT_EQ(entries(d), before);
    EXPECT_EQ(read_file(d / "Old.Txt"), "new");

    // A new file: the usual permissions, the case given.
    {
        vpc::dos_replace r("d:\\Fresh.Dat", "w+b");
        ASSERT_TRUE(r);
        std::fputs("fresh", r.get());
        std::rewind(r.get());
        char back[6] = {};
        EXPECT_EQ(std::fread(back, 1, 5, r.get()), 5u);
        EXPECT_STREQ(back, "fresh");
        EXPECT_TRUE(r.commit());
    }
    EXPECT_EQ(read_file(d / "Fresh.Dat"), "fresh");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(d / "Fresh.Dat").permissions(), fs::perms(0666 & ~mask));

    // Through a link the linked file is replaced and the link stays.
    fs::create_symlink(d / "Fresh.Dat", d / "link.dat");
    {
        vpc::dos_replace r("d:link.dat");
        ASSERT_TRUE(r);
        std::fputs("through", r.get());
        EXPECT_TRUE(r.commit());
    }
    EXPECT_TRUE(fs::is_symlink(d / "link.dat"));
    EXPECT_EQ(read_file(d / "Fresh.Dat"), "through");

    // Names that cannot be replaced, and modes that do not write anew.
    for (const char* name : {"C:\\imgs", "E:\\x.txt", "C:\\nodir\\x.txt", ""})
        EXPECT_FALSE(vpc::dos_replace(name)) << name;
    for (const char* mode : {"rb", "r+b", "a", ""}) EXPECT_FALSE(vpc::dos_replace("d:x.dat", mode)) << mode;
    EXPECT_FALSE(fs::exists(d / "x.dat"));
}

// A file that may not be written is not replaced either, as a write over it
// in place would fail (root may write any file, so nothing is refused then).
TEST_F(dos_fixture, replacement_refuses_a_file_that_may_not_be_written)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
    write_file(d / "locked.dat", "locked");
    fs::permissions(d / "locked.dat", fs::perms(0444));
    const auto before = entries(d);
    EXPECT_FALSE(vpc::dos_replace("d:locked.dat"));
    EXPECT_EQ(read_file(d / "locked.dat"), "locked");
    EXPECT_EQ(entries(d), before);
}

// A name that names a pipe (or a device) is written in place: the pipe stays
// and takes the bytes, and nothing is made beside it.
TEST_F(dos_fixture, replacement_of_a_pipe_writes_into_it)
{
    ASSERT_EQ(::mkfifo((d / "pipe.dat").c_str(), 0600), 0);
    const int reader = ::open((d / "pipe.dat").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto before = entries(d);
    {
        vpc::dos_replace r("d:pipe.dat");
        ASSERT_TRUE(r);
        std::fputs("piped", r.get());
        EXPECT_TRUE(r.commit());
    }
    char back[8] = {};
    EXPECT_EQ(::read(reader, back, sizeof back - 1), 5);
    ::close(reader);
    EXPECT_STREQ(back, "piped");
    EXPECT_TRUE(fs::is_fifo(d / "pipe.dat"));
    EXPECT_EQ(entries(d), before);
}

// A write that fails (a full disk), a run that exits before the commit and a
// run ended by a signal leave the old file whole and no partial file; a run
// killed outright leaves the old file whole.
TEST_F(dos_fixture, replacement_that_fails_or_is_cut_short_leaves_the_old_file)
{
    const std::string old(5000, 'o');
    write_file(d / "keep.dat", old);
    const auto before = entries(d);
    auto write_big = [](vpc::dos_replace& r) {
        const std::string big(20000, 'n');
        std::fwrite(big.data(), 1, big.size(), r.get());
    };

    int status = in_child([&] {
        const rlimit size{3000, 3000};
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &size);
        vpc::dos_replace r("d:keep.dat");
        if (!r) std::exit(2);
        write_big(r);
        std::exit(r.commit() ? 3 : 4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
    EXPECT_TRUE(read_file(d / "keep.dat") == old);
    EXPECT_EQ(entries(d), before);

    status = in_child([&] {
        static vpc::dos_replace r("d:keep.dat");  // never committed nor destroyed before exit
        write_big(r);
        std::exit(0);
    });
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(read_file(d / "keep.dat") == old);
    EXPECT_EQ(entries(d), before);

    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXFSZ, SIGKILL}) {
        status = in_child([&] {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            static vpc::dos_replace r("d:keep.dat");
            write_big(r);
            std::fflush(r.get());
            ::raise(sig);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
        EXPECT_TRUE(read_file(d / "keep.dat") == old) << sig;
        if (sig != SIGKILL) {
            EXPECT_EQ(entries(d), before) << sig;
        }
    }
}

// A file's stamp is the same through its open stream and through any
// spelling of its name; a positioned read leaves the stream where it was.
TEST_F(dos_fixture, stamps_and_positioned_reads)
{
    std::FILE* f = vpc::dos_fopen("C:\\IMGS\\SUB\\SCENE01.LBL", "rb");
    ASSERT_NE(f, nullptr);
    vpc::dos_stamp open_stamp, name_stamp, other;
    ASSERT_TRUE(vpc::dos_stamp_of(f, open_stamp));
    ASSERT_TRUE(vpc::dos_stamp_of("c:\\imgs\\sub\\scene01.lbl", name_stamp));
    ASSERT_TRUE(vpc::dos_stamp_of("C:\\TOP.TXT", other));
    EXPECT_EQ(open_stamp.inode, name_stamp.inode);
    EXPECT_EQ(open_stamp.device, name_stamp.device);
    EXPECT_EQ(open_stamp.modified_ns, name_stamp.modified_ns);
    EXPECT_NE(open_stamp.inode, other.inode);
    EXPECT_FALSE(vpc::dos_stamp_of("C:\\NONE.TXT", other));
    EXPECT_FALSE(vpc::dos_stamp_of(static_cast<std::FILE*>(nullptr), other));

    ASSERT_EQ(std::fgetc(f), 's');
    char buf[4] = {};
    EXPECT_TRUE(vpc::dos_read_at(f, 2, buf, 3));
    EXPECT_STREQ(buf, "ene");
    EXPECT_FALSE(vpc::dos_read_at(f, 3, buf, 3));  // past the end
    EXPECT_EQ(std::fgetc(f), 'c');
    vpc::dos_fclose(f);
}

// Without a mapping, C: is the directory the program started in.
TEST_F(dos_fixture, drive_c_defaults_to_start_directory)
{
    char old[PATH_MAX];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(d.c_str()), 0);
    ::unsetenv("VPC_DRIVE_C");
    vpc::dev::dos_reset_from_settings();
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(vpc::dos_host_path("C:\\menu.txt"), std::string(here) + "/Menu.TXT");
    EXPECT_EQ(vpc::dos_getdrive(), 2);
    EXPECT_EQ(vpc::dos_getcwd(), "C:\\");
    ASSERT_EQ(::chdir(old), 0);
}

// Each drive has its own current directory; changing one does not change the
// current drive.
TEST_F(dos_fixture, current_directory_per_drive)
{
    fs::create_directories(d / "Maps");
    write_file(d / "Maps" / "coast.map", "m");

    EXPECT_EQ(vpc::dos_getdrive(), 2);
    EXPECT_EQ(vpc::dos_getcwd(0), "C:\\");
    EXPECT_TRUE(vpc::dos_chdir("d:maps"));
    EXPECT_EQ(vpc::dos_getdrive(), 2);
    EXPECT_EQ(vpc::dos_getcwd(4), "D:\\Maps");
    EXPECT_EQ(vpc::dos_getcwd(3), "C:\\");
    EXPECT_EQ(vpc::dos_host_path("D:COAST.MAP"), (d / "Maps" / "coast.map").string());
    EXPECT_EQ(vpc::dos_host_path("D:\\MENU.TXT"), (d / "Menu.TXT").string());

    EXPECT_FALSE(vpc::dos_setdrive(4));  // E: has no disk
    EXPECT_EQ(vpc::dos_getcwd(5), "");
    EXPECT_TRUE(vpc::dos_setdrive(3));
    EXPECT_EQ(vpc::dos_getcwd(), "D:\\Maps");
    EXPECT_EQ(vpc::dos_host_path("coast.map"), (d / "Maps" / "coast.map").string());
    EXPECT_EQ(vpc::dos_host_path("C:top.txt"), (c / "top.txt").string());

    EXPECT_FALSE(vpc::dos_chdir("D:\\nowhere"));
    EXPECT_FALSE(vpc::dos_chdir("D:\\MENU.TXT"));
    EXPECT_FALSE(vpc::dos_chdir("E:\\"));
    EXPECT_EQ(vpc::dos_getcwd(), "D:\\Maps");
    EXPECT_TRUE(vpc::dos_chdir(".."));
    EXPECT_EQ(vpc::dos_getcwd(), "D:\\");
    EXPECT_TRUE(vpc::dos_chdir(".."));
    EXPECT_EQ(vpc::dos_getcwd(), "D:\\");
}

TEST(dos_wildcards, match_table)
{
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "scene01.lbl", true},
        {"*.*", "README", true},
        {"*.*", "a.b.c", true},
        {"*.LBL", "a.lbl", true},
        {"*.lbl", "SCENE01.LBL", true},
        {"*.lbl", "scene.lblx", false},
        {"*.lbl", "scene.lb", false},
        {"*.lbl", "lbl", false},
        {"*.lbl", "archive.tar.lbl", true},
        {"*", "README", true},
        {"*", "a.lbl", false},
        {"*.", "README", true},
        {"*.", "a.lbl", false},
        {"SCENE??.LBL", "scene01.lbl", true},
        {"SCENE??.LBL", "scene1.lbl", true},  // '?' also matches the padding
        {"SCENE??.LBL", "scene123.lbl", false},
        {"SC*.LBL", "scene01.lbl", true},
        {"S*X.LBL", "scene01.lbl", true},  // after '*' the field is ignored
        {"*.L?L", "a.lbl", true},
        {"*.LB?", "a.lb", true},
        {"????????.LBL", "longscenename.lbl", false},
        {"LONG*.*", "longscenename.lbl", true},
        {"*.tif", "image.tiff", false},
        {"scene01.lbl", "SCENE01.LBL", true},
        {"scene01.lbl", "scene01.lbl.bak", false},
        {"", "a", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(vpc::dev::dos_wild_match(k.pattern, k.name), k.match) << k.pattern << " ~ " << k.name;
}

// Find first and next: plain files only, sorted by name, with size and DOS
// date and time words; the pattern carries a drive and directory.
TEST_F(dos_fixture, find_first_and_next)
{
    const fs::path dir = c / "Imgs";
    write_file(dir / "b.lbl", "12345");
    write_file(dir / "A.LBL", "");
    write_file(dir / ".hidden.lbl", "h");
    fs::create_directories(dir / "dir.lbl");
    std::tm when{};
    when.tm_year = 91;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 14;
    when.tm_min = 22;
    when.tm_sec = 37;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const utimbuf times{t, t};
    ASSERT_EQ(::utime((dir / "b.lbl").c_str(), &times), 0);

    EXPECT_EQ(vpc::dos_date_word(t), 0x1667);
    EXPECT_EQ(vpc::dos_time_word(t), (14 << 11) | (22 << 5) | 18);

    vpc::dos_find f;
    ASSERT_TRUE(vpc::dos_findfirst("C:\\IMGS\\*.lbl", f));
    EXPECT_EQ(f.name, "A.LBL");
    EXPECT_EQ(f.size, 0u);
    ASSERT_TRUE(vpc::dos_findnext(f));
    EXPECT_EQ(f.name, "b.lbl");
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.date, 0x1667);
    EXPECT_EQ(f.time, (14 << 11) | (22 << 5) | 18);
    EXPECT_FALSE(vpc::dos_findnext(f));
    EXPECT_FALSE(vpc::dos_findnext(f));

    auto names = [](const char* pattern) {
        std::string all;
        vpc::dos_find g;
        for (bool ok = vpc::dos_findfirst(pattern, g); ok; ok = vpc::dos_findnext(g)) all += g.name + " ";
        return all;
    };
    EXPECT_EQ(names("C:\\imgs\\*.*"), "A.LBL b.lbl readme ");
    EXPECT_EQ(names("\\IMGS\\*"), "readme ");
    EXPECT_EQ(names("C:*.txt"), "top.txt ");
    EXPECT_EQ(names("d:*.*"), "Menu.TXT ");
    EXPECT_EQ(names("*.TXT"), "top.txt ");
    ASSERT_TRUE(vpc::dos_chdir("\\imgs\\sub"));
    EXPECT_EQ(names("*.lbl"), "Scene01.LBL ");
    EXPECT_EQ(names("..\\*.lbl"), "A.LBL b.lbl ");
    EXPECT_EQ(names("E:\\*.*"), "");
    EXPECT_EQ(names("C:\\nodir\\*.*"), "");
    EXPECT_EQ(names("C:\\imgs\\"), "");
}

TEST(dos_time, date_and_time_words)
{
    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    EXPECT_EQ(vpc::dos_date_word(local(1980, 1, 1, 0, 0, 0)), (1 << 5) | 1);
    EXPECT_EQ(vpc::dos_time_word(local(1980, 1, 1, 0, 0, 0)), 0);
    EXPECT_EQ(vpc::dos_date_word(local(2024, 12, 31, 23, 59, 59)), ((2024 - 1980) << 9) | (12 << 5) | 31);
    EXPECT_EQ(vpc::dos_time_word(local(2024, 12, 31, 23, 59, 59)), (23 << 11) | (59 << 5) | 29);
    // Before 1980 the words hold the earliest DOS date.
    EXPECT_EQ(vpc::dos_date_word(local(1975, 6, 1, 12, 0, 0)), (1 << 5) | 1);

    auto seconds_of_day = [] {
        const std::time_t now = std::time(nullptr);
        std::tm lt{};
        ::localtime_r(&now, &lt);
        return (lt.tm_hour * 60L + lt.tm_min) * 60 + lt.tm_sec;
    };
    const long before = seconds_of_day();
    const long ms = long(vpc::time_of_day_ms());
    const long after = seconds_of_day();
    if (after < before) GTEST_SKIP() << "run across midnight";
    EXPECT_GE(ms, before * 1000);
    EXPECT_LT(ms, (after + 1) * 1000);
}

namespace {

// Runs dos_exec in a child so that a successful replacement cannot take the
// test over; the child's status is the replaced program's, or 99 when
// dos_exec returned.
int exec_in_child(const char* program, const std::vector<std::string>& args, const char* path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("PATH", path, 1);
        vpc::dos_exec(program, args);
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Program replacement searches the host PATH only: never the current
// directory, never a name with a directory; a failed start returns -1.
TEST_F(dos_fixture, exec_searches_path_only)
{
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    write_file(bin / "probe7", "#!/bin/sh\nexit 7\n");
    fs::permissions(bin / "probe7", fs::perms::owner_all);
    write_file(c / "local7", "#!/bin/sh\nexit 8\n");
    fs::permissions(c / "local7", fs::perms::owner_all);
    write_file(bin / "noexec", "#!/bin/sh\nexit 9\n");

    EXPECT_EQ(vpc::dos_exec("no_such_program_here", {"x"}), -1);
    EXPECT_EQ(vpc::dos_exec("/bin/true", {"true"}), -1);
    EXPECT_EQ(vpc::dos_exec("bin\\true", {"true"}), -1);
    EXPECT_EQ(vpc::dos_exec("", {}), -1);

    const std::string path = "/nonexistent:" + bin.string();
    EXPECT_EQ(exec_in_child("probe7", {"probe7", "a"}, path.c_str()), 7);
    EXPECT_EQ(exec_in_child("PROBE7.EXE", {"probe7"}, path.c_str()), 99);  // host names keep their case
    EXPECT_EQ(exec_in_child("probe7.exe", {"probe7"}, path.c_str()), 7);
    EXPECT_EQ(exec_in_child("noexec", {"noexec"}, path.c_str()), 99);

    char old[PATH_MAX];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(c.c_str()), 0);
    EXPECT_EQ(exec_in_child("local7", {"local7"}, ":.:bin:/nonexistent"), 99);
    ASSERT_EQ(::chdir(old), 0);
}
