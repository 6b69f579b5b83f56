// A scratch drive C:, headless with no input but the keys a test pushes, the
// console captured; the editor's globals put back after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lineedit/editor.h"
#include "lineedit/line_files.h"
#include "lineedit/run.h"
#include "pc/devices.h"
#include "pc/frontend.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "tests/support/scratch_drive.h"

namespace editor_fixture {

namespace fs = std::filesystem;

struct scratch : ::testing::Test {
    std::unique_ptr<test_support::scratch_drive> drive;
    fs::path dir;

    void SetUp() override
    {
        test_support::drive_layout layout;
        layout.prefix = "skarvel";
        drive = std::make_unique<test_support::scratch_drive>(layout);
        dir = drive->root;
        vpc::fe::reset_state();
        vpc::dev::video_reset(vpc::dev::board::et4000);
        vpc::fe::transcript_capture(true);
        reset_lineedit_state();
    }
    void TearDown() override
    {
        close_work_files();
        reset_line_state();
        vpc::fe::script_load({});
        vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::none);
        vpc::fe::transcript_capture(false);
        drive.reset();
    }

    void write_text(const std::string& name, const std::string& text) const
    {
        std::ofstream f(dir / name, std::ios::binary);
        f << text;
    }

    static void type(const std::string& keys)
    {
        for (char c : keys) vpc::dev::key_push(uint8_t(c), vpc::fe::scan_of_char(uint8_t(c)));
    }
    static void extended(uint8_t scan) { vpc::dev::key_push(0, scan); }

    // Keys given one at a time as the program waits for them (steps of a
    // headless script, one a line), so that no drawing loop drops them.
    static void script(const std::string& steps)
    {
        std::vector<vpc::fe::script_step> parsed;
        std::string err;
        ASSERT_TRUE(vpc::fe::script_parse(steps, parsed, err)) << err;
        vpc::fe::script_load(std::move(parsed));
        vpc::fe::select(vpc::front_end::headless, vpc::fe::input_source::script);
    }

    static std::string console() { return vpc::fe::transcript_take(); }
};

// Scan codes of the keys the editor moves with.
constexpr uint8_t scan_up = 0x48, scan_down = 0x50, scan_left = 0x4B, scan_right = 0x4D, scan_f1 = 0x3B;

}  // namespace editor_fixture
