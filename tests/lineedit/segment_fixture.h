// An editing screen for the segment commands: the 640 x 480 display, a
// Mercator view on (0, 0) at 10 km a pixel, and an edited line "coast" laid
// out in screen pixels (each point at a pixel centre), plotted once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lineedit/editor.h"
#include "lineedit/map_display.h"
#include "mapproj/mapproj.h"
#include "screen/pickers.h"
#include "pc/frontend.h"
#include "tests/lineedit/editor_fixture.h"
#include "tests/lineedit/line_fixture.h"

namespace segment_fixture {

using pixel_points = std::vector<std::pair<int, int>>;

struct editing_screen : editor_fixture::scratch {
    void SetUp() override
    {
        scratch::SetUp();
        ec.projection = 'm';
        ec.pixsize = 10.0f;
        ec.clat = 0.0f;
        ec.clon = 0.0f;
        std::snprintf(list_lines[0], list_width, "coast");
        line_name_count = 1;
        edited_line = 0;
        boot_display();
        set_palette('v');
        set_view(10.0, 0.0, 0.0);
        zoom_stack[0] = zoom_entry{10.0f, 0.0f, 0.0f};
        zoom_depth = 0;
        ASSERT_EQ(open_work_files(), 0);
    }

    // The position of a pixel centre.
    static line_point at(int x, int y)
    {
        double lat = 0, lon = 0;
        cc_xy2ll(x + 0.5, y + 0.5, &lat, &lon);
        return {float(lat), float(lon)};
    }
    static std::pair<int, int> pixel_of(const line_point& p)
    {
        double x = 0, y = 0;
        cc_ll2xy(&x, &y, p.lat, p.lon);
        return {to_pixel(x), to_pixel(y)};
    }

    // Writes coast.bin/.hdr/.atr (attributes 11, 22, 33, ...) and plots the
    // view as the first plot of a run.
    void lay(const std::vector<pixel_points>& segments, bool with_atr = true)
    {
        std::vector<line_fixture::seg> segs;
        int32_t attribute = 11;
        for (const pixel_points& s : segments) {
            line_fixture::seg g{attribute, {}};
            attribute += 11;
            for (auto [x, y] : s) {
                const line_point p = at(x, y);
                g.points.push_back({p.lat, p.lon});
            }
            segs.push_back(g);
        }
        line_fixture::write(dir / "coast", line_fixture::make(segs), with_atr);
        ASSERT_EQ(plot_map(10.0, 0.0, 0.0, 1), 1);
    }

    // 0: ten points 16 pixels apart on row 100; 1: two on row 300; 2: three
    // far off the screen; 3: two just left of it; 4 and 5: one point in
    // common at (600, 400).
    void lay_default()
    {
        pixel_points ten;
        for (int k = 0; k < 10; ++k) ten.push_back({100 + 16 * k, 100});
        lay({ten,
             {{400, 300}, {450, 300}},
             {{-300, 50}, {-310, 60}, {-320, 70}},
             {{-40, 200}, {-30, 210}},
             {{600, 400}, {610, 400}},
             {{590, 400}, {600, 400}}});
    }

    // Script steps of n presses of an arrow key.
    static std::string rights(int n) { return repeat("key Right\n", n); }
    static std::string downs(int n) { return repeat("key Down\n", n); }
    static std::string repeat(const std::string& step, int n)
    {
        std::string s;
        for (int k = 0; k < n; ++k) s += step;
        return s;
    }

    // The map area as it shows now (colour indices).
    static std::vector<uint8_t> map_area()
    {
        std::vector<uint8_t> px;
        for (int16_t y = 0; y < screen_height; ++y)
            for (int16_t x = 0; x < screen_width; ++x) px.push_back(read_pixel(0, x, y));
        return px;
    }
};

}  // namespace segment_fixture
