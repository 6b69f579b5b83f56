// The virtual PC: the hardware and DOS services that the suite's programs use.
//
// Programs reach every device through these functions: ports, real-mode memory,
// software interrupts, the keyboard and console, DOS files and directories, the
// serial ports (through ports) and program replacement. Nothing else of the
// host is visible to them except ordinary C++ and stdio on host paths that the
// DOS layer hands out.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vpc {

// ---------------------------------------------------------------- start-up

// Which kind of program runs: a console program never opens a window; a
// graphics program needs a screen (window or headless).
enum class program_kind { console, graphics };

// The front end that drives the machine, chosen from the settings.
enum class front_end { window, terminal, headless };

// Reads the settings (VPC_* variables), picks the front end, powers the
// devices on (text mode 3 on the chosen board) and registers the shut-down
// that runs at exit (terminal restored, window closed, transcript flushed).
// A graphics program without a reachable display says so in one line and
// ends (status 1). A bad setting ends the run with status 2. Call once, first
// thing in main. Without it the devices still work (tests drive them
// directly): the et4000 board in text mode 3, headless, with no input.
void pc_start(program_kind kind, const char* program_name);

front_end current_front_end();

// Ends the program: runs the shut-down and exits with the status.
[[noreturn]] void pc_exit(int status);

// The status of a run that could not do what it was asked (an input or an
// output that fails, an argument or a file refused, no usable video board).
constexpr int exit_failed = 1;

// ---------------------------------------------------------------- CPU

// Registers of a software interrupt, as the C run-time's int86 passes them.
struct regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
    uint16_t cflag = 0;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
};

// Software interrupt: 10h (video BIOS) and 33h (mouse driver). Others are
// ignored (registers unchanged).
void int86(int intno, regs& r);

// Port input and output. A word access touches port and port + 1 (low byte
// first), as the 8086 does. Unclaimed ports read FFh.
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
uint16_t inpw(uint16_t port);
void outpw(uint16_t port, uint16_t value);

// Interrupt flag: kept for the port sequences that the programs bracket
// with it; the machine has no interrupts to hold off.
void disable();
void enable();

// Real-mode memory by segment and offset. Reached: the BIOS data area
// (0040h), the graphics window A000:0000-FFFF (through the write mode, bit
// mask, latches and banks of the video card), text memory B800h/B000h and
// the video ROM C000:0000-00FF. Elsewhere reads give 0 and writes vanish.
uint8_t peekb(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
uint16_t peek(uint16_t seg, uint16_t off);  // little-endian word
// Bytes to seg:off, seg:off + 1 ... (the offset wraps at 64 KB), exactly as
// one pokeb each, in order, and as fast as a copy where the card allows it:
// a block move to the frame buffer.
void poke_block(uint16_t seg, uint16_t off, const uint8_t* bytes, size_t count);
void poke(uint16_t seg, uint16_t off, uint16_t value);

// ---------------------------------------------------------------- keyboard

// Key-waiting test; never blocks. While the program draws between tests it
// takes no script step and no key from a pipe; a long run of tests with
// nothing drawn in between is a wait for input, and then it takes the next.
bool kbhit();
// Unbuffered read without echo: waits for a key. An extended key arrives as
// 0, then its scan code on the next call. At the end of the input (a pipe
// that has ended) it returns Esc (27); a headless script that is used up
// ends the run instead.
int getch();
// As getch, with the character echoed on the console.
int getche();

// ---------------------------------------------------------------- console

// Console output: a BIOS teletype into text memory (and the transcript in
// headless runs); in the terminal front end it is the terminal.
void con_putc(char c);
void con_puts(std::string_view s);  // no newline added
int con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int con_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
// Prints the message of a failed run and returns exit_failed, for a program
// that ends by returning from main: return vpc::con_failed(...).
int con_failed(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Formatted console input, like the run-time's buffered standard input:
// a whole line is typed (with echo and Backspace), then words are taken from
// it one at a time; a key read (getch) takes the next key typed after that
// line, never the rest of it.
//
// Next white-space-delimited word, reading new lines as needed; false at the
// end of input.
bool con_read_word(std::string& word);
// The rest of the current line, or a whole new line when none is pending;
// false at the end of input.
bool con_read_line(std::string& line);
// Drops what is left of the current line (after input that did not parse).
void con_discard_line();

// ---------------------------------------------------------------- DOS

// The host path of a DOS name (drive letters, '\' and '/', case-insensitive
// lookup of every existing component). For a name to be created the last
// component keeps the case given. Empty when the drive has no disk or a
// directory on the way does not exist.
std::string dos_host_path(std::string_view dos_name, bool for_create = false);

// Opens a file by DOS name with an fopen mode ("rb", "wb", "r+b", "a"...).
// A name that is a directory fails. Files opened here are tracked for
// dos_close_all.
std::FILE* dos_fopen(std::string_view dos_name, const char* mode);
// Closes a file that dos_fopen opened; EOF, and nothing closed, for any other
// pointer (one it did not open, or one already closed).
int dos_fclose(std::FILE* f);
// Closes every file that dos_fopen opened.
void dos_close_all();

// A file opened by DOS name and owned: closed with dos_fclose at the end of
// its scope. Movable, not copyable.
class dos_file {
public:
    dos_file() = default;
    dos_file(std::string_view dos_name, const char* mode) : f_(dos_fopen(dos_name, mode)) {}
    // Takes over a file that dos_fopen opened.
    explicit dos_file(std::FILE* f) : f_(f) {}
    dos_file(dos_file&& o) noexcept : f_(o.release()) {}
    dos_file& operator=(dos_file&& o) noexcept
    {
        if (this != &o) reset(o.release());
        return *this;
    }
    dos_file(const dos_file&) = delete;
    dos_file& operator=(const dos_file&) = delete;
    ~dos_file() { close(); }

    std::FILE* get() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }
    // Closes now (nothing to do when none is held): false when a write had
    // failed or the flush and close do.
    bool close();
    // Closes what is held (its outcome not asked for) and holds f.
    void reset(std::FILE* f = nullptr)
    {
        close();
        f_ = f;
    }
    // Hands the file on, to be closed by its new holder.
    std::FILE* release()
    {
        std::FILE* f = f_;
        f_ = nullptr;
        return f;
    }

private:
    std::FILE* f_ = nullptr;
};

// A new file that replaces the one a DOS name names, whole or not at all.
// It is written under a hidden name beside that file (the same directory,
// the name found as dos_fopen finds it; through a symbolic link, beside the
// file the link names) and renamed over it by commit() once it is written,
// flushed and closed. Until then the old file, or its absence, stays as it
// was: a replacement that is dropped, that fails, or whose run ends first
// (at exit, or on a signal that ends it: interrupt, quit, hang-up,
// termination, a file past its size limit) leaves no partial file; a kill
// leaves the old file whole and a hidden partial one beside it. A name that
// names a device or a pipe is written in place (there is no file to keep).
// Movable, not copyable; not a file for dos_fclose or dos_close_all.
class dos_replace {
public:
    dos_replace() = default;
    // mode: "w", "wb", "wt", "w+", "w+b" ...; false (operator bool) when the
    // name is a directory or a file that may not be written, its drive has
    // no disk, its directory does not exist or the new file cannot be made
    // there.
    explicit dos_replace(std::string_view dos_name, const char* mode = "wb");
    dos_replace(dos_replace&& o) noexcept { *this = std::move(o); }
    dos_replace& operator=(dos_replace&& o) noexcept;
    dos_replace(const dos_replace&) = delete;
    dos_replace& operator=(const dos_replace&) = delete;
    ~dos_replace() { abandon(); }

    std::FILE* get() const { return f_; }
    explicit operator bool() const { return f_ != nullptr; }
    // Puts the new file in place of the old: true when every write, the
    // flush, the close and the rename succeeded. On false the new file is
    // gone and the old one is as it was. Nothing held: false.
    bool commit();
    // Drops the new file (nothing to do when none is held).
    void abandon();

private:
    std::FILE* f_ = nullptr;
    std::string partial_;  // host path of the new file while it is written
    std::string target_;   // host path it replaces
    int mode_bits_ = 0;    // permissions it takes: the old file's, else the usual ones
};

// Keeps the work files of an earlier run aside before they are started
// anew: each of `names` (plain names in the current directory) that holds
// anything is renamed to kept<N> with its own extension, N the first number
// that none of those names has, so that no file kept before is replaced.
// `now` gets where each one is afterwards: its kept name, its own name where
// it could not be renamed, or "" where it held nothing. False when one could
// not be renamed.
bool dos_keep_aside(const std::vector<std::string>& names, std::vector<std::string>& now);

// Removes and renames by DOS name; 0 on success, -1 on failure.
int dos_remove(std::string_view dos_name);
int dos_rename(std::string_view from, std::string_view to);

// Identity (device and inode) and modification time of a file: two stamps
// of the same device and inode are one file, whatever names opened it.
struct dos_stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified_ns = 0;
};
// The stamp of an open file; false when it has none.
bool dos_stamp_of(std::FILE* f, dos_stamp& out);
// The stamp of the file a DOS name names; false when there is none.
bool dos_stamp_of(std::string_view dos_name, dos_stamp& out);
// Reads n bytes at offset of an open file, in one positioned read where the
// file allows it (the stream's position and buffer stay as they are). True
// when all n bytes were read.
bool dos_read_at(std::FILE* f, int64_t offset, void* buf, size_t n);

// One entry of a directory search.
class dos_find {
public:
    std::string name;  // the file's name as stored
    uint32_t size = 0;
    uint16_t date = 0;  // DOS date word
    uint16_t time = 0;  // DOS time word

private:
    // search state: the matching names, their host directory, the next one
    std::vector<std::string> matches_;
    std::string dir_;
    size_t next_ = 0;
    friend bool dos_findfirst(std::string_view pattern, dos_find& f);
    friend bool dos_findnext(dos_find& f);
};
// Find first and next: DOS wildcards, plain files only; false when no (more)
// files match.
bool dos_findfirst(std::string_view pattern, dos_find& f);
bool dos_findnext(dos_find& f);

// Current drive (0 = A:) and directory.
int dos_getdrive();
bool dos_setdrive(int drive);
// "C:\DIR\SUB" style path of the current directory of a drive (0 = current).
std::string dos_getcwd(int drive = 0);
bool dos_chdir(std::string_view dos_path);

// DOS date and time words of a host time.
uint16_t dos_date_word(std::time_t t);
uint16_t dos_time_word(std::time_t t);

// Time of day in milliseconds since midnight.
uint32_t time_of_day_ms();
// Waits ms milliseconds by the clock without using the processor (a window
// keeps handling its events meanwhile). In a headless run the time of day
// moves on by ms at once instead.
void wait_ms(uint32_t ms);

// Program replacement: runs `program` (searched along the host PATH, never
// the current directory) with the whole argument vector (args[0] the
// program's own name), after restoring the terminal
// and closing the window. Returns -1 only when the start fails; the program
// then goes on.
int dos_exec(const char* program, const std::vector<std::string>& args);

}  // namespace vpc
