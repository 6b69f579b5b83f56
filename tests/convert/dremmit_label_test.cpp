// dremmit's descriptions read back by the description reader that tarnu and
// morvane use (built only where that reader is part of the build).
#include <gtest/gtest.h>

#include <cstring>

#include "imageview/label.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"

using namespace test_support;

namespace {

// A screen image with no blocks but 3 filler blocks announced and the
// 10000-byte block: the pixels start at 54734 + 696 + 10000.
std::vector<uint8_t> small_xmp()
{
    std::vector<uint8_t> b(54734 + 696 + 10000 + 640 * 480, 0);
    b[13048] = 3;
    b[13050] = 1;
    return b;
}

}  // namespace

TEST(dremmit, description_reads_back)
{
    scratch_dir dir;
    write_file(dir / "scene.xmp", small_xmp());
    run_result r = run_in_terminal(DREMMIT_PATH, {"scene"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;

    const label_reader_mode modes[] = {label_reader_mode{}, reduced_label_mode()};
    for (const label_reader_mode& mode : modes) {
        std::FILE* f = std::fopen((dir / "scene.lbl").c_str(), "r");
        ASSERT_NE(f, nullptr);
        static image_label label;
        label = image_label{};
        label_read_result got = read_label_core(f, "scene.lbl", std::span<image_label>(&label, 1), 0, mode);
        std::fclose(f);
        EXPECT_EQ(got.result, 1);
        EXPECT_EQ(got.message, "");
        EXPECT_EQ(label.image_lines, 480);
        EXPECT_EQ(label.line_samples, 640);
        EXPECT_EQ(label.header_bytes, 54734 + 696 + 10000);
        EXPECT_STREQ(label.image_pointer, "scene.xmp");
        EXPECT_STREQ(label.pal_pointer, "scene.pal");
        EXPECT_EQ(label.pal_type, 0);
    }
}
