// A scratch directory mapped as the DOS drives of the virtual PC.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "pc/devices.h"
#include "pc/vpc.h"
#include "tests/support/scratch.h"

namespace test_support {

// How a scratch drive is laid out.
struct drive_layout {
    bool with_d = false;     // C: and D: on root/c and root/d; else C: on root itself
    bool enter = false;      // root is also the host's current directory until the end
    bool close_all = false;  // every file dos_fopen opened is closed at the end
    const char* prefix = "scratch";
};

// A scratch directory mapped as drive C: (and D:), E: unmapped, the DOS
// layer set up from it; at the end the mappings go and the DOS layer is set
// up again from the settings left.
struct scratch_drive {
    scratch_dir dir;
    fs::path root, c, d;
    drive_layout layout;

    explicit scratch_drive(const drive_layout& l = {}) : dir(l.prefix), layout(l)
    {
        root = dir.path;
        c = l.with_d ? root / "c" : root;
        if (l.with_d) {
            d = root / "d";
            fs::create_directories(c);
            fs::create_directories(d);
        }
        if (l.enter) {
            old_cwd = fs::current_path();
            fs::current_path(root);
        }
        setenv("VPC_DRIVE_C", c.c_str(), 1);
        if (l.with_d) setenv("VPC_DRIVE_D", d.c_str(), 1);
        unsetenv("VPC_DRIVE_E");
        vpc::dev::dos_reset_from_settings();
    }
    ~scratch_drive()
    {
        if (layout.close_all) vpc::dos_close_all();
        unsetenv("VPC_DRIVE_C");
        if (layout.with_d) unsetenv("VPC_DRIVE_D");
        std::error_code ec;
        if (layout.enter) fs::current_path(old_cwd, ec);
        vpc::dev::dos_reset_from_settings();
    }
    scratch_drive(const scratch_drive&) = delete;
    scratch_drive& operator=(const scratch_drive&) = delete;
    fs::path operator/(const std::string& name) const { return c / name; }

private:
    fs::path old_cwd;
};

}  // namespace test_support
