// Graph overlay files: the type line, pie chart and symbol sections drawn
// through the georeference, and bad files.
#include <gtest/gtest.h>

#include <string>

#include "imageview/graph_overlay.h"
#include "view_fixture.h"

namespace {

using namespace view_test;
using imageview_test::write_file;

const char* const pie_section =
    "DATA_TYPES = 3\n"
    "wheat 10 x\n"
    "corn 20 x\n"
    "rice 30 x\n"
    "SYMBOL_SIZE = 4\n"
    "1 24 25 49\n"
    "50 99 100 0\n"
    "-1 0 1 1\n"
    "1 1\n1 1\n"
    "END\n"
    "p1 100 200 25 25 50\n"
    "far 100 700 25 25 50\n";

// A symbol section whose labels stand 26 rows above the records' rows and
// whose 3 x 3 symbols 20 rows below them (hot row -20, hot column 1).
std::string rect_section(const char* range, int row)
{
    return std::string(range) +
           "COLORS = 2\n"
           "first\n"
           "second\n"
           "TEXT_COLOR = 3\n"
           "TEXT_SIZE = 2\n"
           "SYMBOL_ROWS = 3 hot -20\n"
           "symbol_cols = 3 hot 1\n"
           "BEGIN_SYMBOL\n"
           "* 1 b7\n"
           "A 0 *\n"
           "2 2 2\n"
           "END_SYMBOL\n"
           "lbl " +
           std::to_string(row) +
           " 300 z\n"
           "edge " +
           std::to_string(row) +
           " -1 z\n"
           "out " +
           std::to_string(row + 100) + " -2 z\n";
}

class graph_overlay : public view_fixture {
protected:
    void SetUp() override
    {
        view_fixture::SetUp();
        // Latitude is the view row and longitude the view column.
        projection_code = 'P';
        poly_coefs = poly_coef_record{};
        poly_coefs.lat_count = poly_coefs.lon_count = poly_coefs.y_count = poly_coefs.x_count = 2;
        poly_coefs.lat[1] = poly_coefs.lon[1] = poly_coefs.y[1] = poly_coefs.x[1] = 1;
        view = view_state{};
        map_origin.pixel_size = 500;  // scale 0.5
        clear_page(0, 0);
    }
    std::FILE* open(const std::string& text)
    {
        write_file(drives.c / "sec.txt", text);
        return vpc::dos_fopen("sec.txt", "rt");
    }
    // Colours of the 3 x 3 symbol at view (x, y) with hot spot (1, 1).
    static std::vector<int> symbol_at(int x, int y)
    {
        std::vector<int> v;
        for (int r = -1; r <= 1; ++r)
            for (int c = -1; c <= 1; ++c) v.push_back(read_pixel(0, int16_t(x + c), int16_t(y + r)));
        return v;
    }
    static int count_in(int x0, int y0, int x1, int y1, int colour)
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += read_pixel(0, int16_t(x), int16_t(y)) == colour;
        return n;
    }
};

TEST(graph_type, names_either_token)
{
    struct type_case {
        const char *t2, *t3;
        int16_t type;
    };
    const type_case cases[] = {
        {"=", "PIE_CHART", 1},      {"pie_chart", "", 1}, {"=", "Rectangle+Text", 2},
        {"RECTANGLE+TEXT", "x", 2}, {"=", "BAR", -1},     {"", "", -1},
    };
    for (const type_case& c : cases) EXPECT_EQ(graph_type("TYPE", c.t2, c.t3), c.type) << c.t2 << " " << c.t3;
}

TEST_F(graph_overlay, pie_then_rectangle_sections_drawn)
{
    write_file(drives.c / "a.grf", std::string("TYPE = PIE_CHART\n") + pie_section + "TYPE = RECTANGLE+TEXT\n" +
                                       rect_section("PIXEL_RANGE = 1.0 0.5\n", 50));
    // Drawn second (name order), and outside its range at scale 0.5.
    write_file(drives.c / "b.grf", "TYPE RECTANGLE+TEXT\n" + rect_section("PIXEL_RANGE = 0.5 0.1\n", 80));
    EXPECT_EQ(graph_plot("ALL"), 1);

    // Pie: cut points 25, 50, 100 over the template; centre (200, 100), half 2.
    const int expected[4][4] = {{10, 10, 20, 20}, {30, 30, 30, 0}, {0, 0, 10, 10}, {10, 10, 10, 10}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(read_pixel(0, int16_t(198 + c), int16_t(98 + r)), expected[r][c]) << r << c;
    // Legend boxes of the three types, 39 wide and 15 high.
    EXPECT_EQ(read_pixel(0, 38, 14), 10);
    EXPECT_EQ(read_pixel(0, 38, 29), 20);
    EXPECT_EQ(read_pixel(0, 38, 44), 30);
    EXPECT_EQ(read_pixel(0, 39, 14), 0);
    // A record outside the screen by more than its size is not drawn.
    EXPECT_EQ(count_in(600, 90, 639, 110, 10), 0);

    // Rectangle: '*' transparent, b7 is 11, A (17) beyond the palette.
    EXPECT_EQ(symbol_at(300, 71), (std::vector<int>{0, 241, 251, 0, 240, 0, 242, 242, 242}));
    // Label centred on the hot column (w 9) at 50 - 26, in 240 + 3.
    EXPECT_GT(count_in(291, 24, 291 + 21, 24 + 12, 243), 5);
    EXPECT_EQ(count_in(291, 37, 320, 69, 243), 0);
    // Hot column 1: drawn at column -1 (clipped), not at -2.
    EXPECT_EQ(read_pixel(0, 0, 70), 251);
    EXPECT_EQ(read_pixel(0, 0, 71), 0);
    EXPECT_EQ(count_in(0, 140, 30, 180, 243) + count_in(0, 140, 30, 180, 251), 0);
    // The second file's records are outside its pixel range.
    EXPECT_EQ(count_in(290, 95, 320, 110, 241), 0);
    EXPECT_EQ(count_in(280, 50, 330, 68, 243), 0);
}

TEST_F(graph_overlay, file_menu_and_first_line)
{
    EXPECT_EQ(graph_plot("one"), 0);  // no .grf file
    write_file(drives.c / "a.grf", "TYPE=PIE_CHART\n" + std::string(pie_section));
    write_file(drives.c / "b.grf", "TYPE = PIE_CHART\n" + std::string(pie_section));
    keys({enter});
    EXPECT_EQ(graph_plot("one"), -2);  // a.grf: one token is no type line
    EXPECT_EQ(read_pixel(0, 198, 98), 0);
    keys({esc});  // Esc picks the last file
    EXPECT_EQ(graph_plot("one"), 1);
    EXPECT_EQ(read_pixel(0, 198, 98), 10);
    EXPECT_EQ(symbol_rows, nullptr);
}

TEST_F(graph_overlay, bad_sections)
{
    struct bad_case {
        std::string text;
        int16_t (*section)(std::FILE*);
        int16_t result;
    };
    const bad_case cases[] = {
        {"DATA_TYPES = 11\n", plot_pie_charts, -3},
        {"DATA_TYPES = 1\na 1 x\nSIZE = 2\n", plot_pie_charts, -2},
        {"DATA_TYPES = 1\na 1 x\nSYMBOL_SIZE = 51\n", plot_pie_charts, -2},
        {"DATA_TYPES = 1\na 1 x\nSYMBOL_SIZE = 1\n1\nEND_OF\n", plot_pie_charts, -4},
        {"DATA_TYPES = 1\na 1 x\nSYMBOL_SIZE = 1\n1\nEND\n", plot_pie_charts, -1},
        {"DATA_TYPES = 1\na 1 x\nSYMBOL_SIZE = 1\n1\nend\nTYPE RECTANGLE+TEXT\n", plot_pie_charts, 2},
        {"PIXEL_RANGE = 1 0\nCOLORS = 11\n", plot_rectangle_text, -3},
        {"\nCOLORS = 0\nTEXT_COLOUR = 1\n", plot_rectangle_text, -2},
        {"\nCOLORS = 0\nTEXT_COLOR = 1\nTEXT_SIZE = 0\nSYMBOL_ROWS = 1\nSYMBOL_COLS = 1\nSYMBOL\n", plot_rectangle_text,
         -2},
        {"\nCOLORS = 0\nTEXT_COLOR = 1\nTEXT_SIZE = 0\nSYMBOL_ROWS = 2 h -30\nSYMBOL_COLS = 2\nBEGIN_SYMBOL\n1 "
         "END\n\nx 40 9 z\n"
         "TYPE = PIE_CHART\n",
         plot_rectangle_text, 1},
    };
    for (const bad_case& c : cases) {
        std::FILE* fp = open(c.text);
        ASSERT_TRUE(fp);
        EXPECT_EQ(c.section(fp), c.result) << c.text;
        vpc::dos_fclose(fp);
    }
    // An END that cuts the template short leaves the rest transparent; no
    // PIXEL_RANGE line draws at every scale.
    EXPECT_EQ(read_pixel(0, 8, 70), 241);
    EXPECT_EQ(read_pixel(0, 9, 70), 0);
    EXPECT_EQ(read_pixel(0, 8, 71), 0);

    // Esc among the records stops a rectangle section.
    std::FILE* fp = open(rect_section("", 50));
    keys({esc});
    EXPECT_EQ(plot_rectangle_text(fp), -2);
    vpc::dos_fclose(fp);
    EXPECT_EQ(read_pixel(0, 300, 70), 0);

    free_symbol_rows();
}

// A symbol of more than 50 rows or columns: the message, and the file is
// left with nothing of it drawn; the program goes on, and "all" goes on with
// the next file.
TEST_F(graph_overlay, oversized_symbol_leaves_the_file)
{
    const std::string head =
        "TYPE = RECTANGLE+TEXT\nPIXEL_RANGE = 1.0 0.1\nCOLORS = 0\nTEXT_COLOR = 1\nTEXT_SIZE = 1\n";
    const std::string rest = "BEGIN_SYMBOL\n1\nEND_SYMBOL\nlbl 100 200 z\n";
    struct oversized_case {
        std::string file;
        const char* message;
    };
    const oversized_case cases[] = {
        {head + "SYMBOL_ROWS = 51\nSYMBOL_COLS = 1\n" + rest, "Too many rows in symbol.\n\n"},
        {head + "SYMBOL_ROWS = 1\nSYMBOL_COLS = 51\n" + rest, "Too many columns in symbol.\n\n"},
    };
    vpc::fe::console_reset();
    vpc::fe::transcript_capture(true);
    for (const oversized_case& c : cases) {
        write_file(drives.c / "a.grf", c.file);
        // The program goes on (checked apart first, so that an ending
        // program cannot pass for a finished test).
        ASSERT_EXIT(
            {
                keys({enter});
                graph_plot("one");
                std::exit(7);
            },
            ::testing::ExitedWithCode(7), "")
            << c.message;
        clear_page(0, 0);
        keys({enter});
        EXPECT_EQ(graph_plot("one"), 1) << c.message;
        EXPECT_EQ(vpc::fe::transcript_take(), c.message);
        EXPECT_EQ(count_in(0, 0, 639, 479, 241), 0) << c.message;
        EXPECT_EQ(symbol_rows, nullptr);
    }
    write_file(drives.c / "b.grf", "TYPE = PIE_CHART\n" + std::string(pie_section));
    clear_page(0, 0);
    EXPECT_EQ(graph_plot("all"), 1);
    EXPECT_EQ(vpc::fe::transcript_take(), cases[1].message);
    EXPECT_EQ(read_pixel(0, 198, 98), 10);
    vpc::fe::transcript_capture(false);
}

}  // namespace
