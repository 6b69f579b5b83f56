// Segment search, cut and add.
#include "lineedit/segments.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lineedit/map_display.h"
#include "mapproj/mapproj.h"
#include "pc/binio.h"
#include "pc/vpc.h"
#include "screen/draw.h"
#include "screen/keys.h"

// ---------------------------------------------------------------- prompts and pointing

// One key; an extended key is read whole and gives 0.
int16_t wait_key()
{
    const int c = vpc::getch();
    // The second code of an extended key must be taken too, or it would pass for the next key: F1
    // sends 0 and then 59, which is ';'.
    if (c == 0) {
        vpc::getch();
        return 0;
    }
    return int16_t(c & 0xFF);
}

prompt_line::prompt_line(std::string t) : text(std::move(t))
{
    show_prompt(text.c_str(), colour_prompt_field, colour_text);
    shown = true;
}

prompt_line::~prompt_line() { clear(); }

// Clearing needs the text that was shown, which is why the object keeps it. The shown flag makes a
// second call harmless, as when add_segment clears its prompt early and the destructor follows.
void prompt_line::clear()
{
    if (!shown) return;
    clear_prompt(text.c_str(), colour_prompt_field, colour_text);
    text.clear();
    shown = false;
}

void prompt_line::replace(std::string t)
{
    // The old text has to go before text is overwritten, since clear works from it. After an
    // earlier clear this simply shows the new prompt.
    clear();
    text = std::move(t);
    show_prompt(text.c_str(), colour_prompt_field, colour_text);
    shown = true;
}

// A message in the prompt field until a key is pressed.
void tell(const char* text)
{
    prompt_line p(text);
    wait_key();
}

// Moves the cursor with the pointer until Enter or Esc, marked by a cross
// and a plus without the tablet (the tablet draws its own cross-hair).
int16_t point_until_enter(int16_t* x, int16_t* y, int16_t* step)
{
    cursor_mark mark;
    for (;;) {
        if (!tablet_on) mark.draw(*x, *y);
        const int16_t key = input_key(nullptr, x, y, step, 0);
        // Erased after each key, before the next position is marked, so the cursor leaves no
        // trail. On Esc as on Enter, x and y stay where the pointer was last.
        mark.erase();
        if (key == key_enter || key == key_esc) return key;
    }
}

// The pixel of a point of the current view (no shift).
void point_pixel(const line_point& p, int16_t* x, int16_t* y)
{
    double px = 0, py = 0;
    cc_ll2xy(&px, &py, double(p.lat), double(p.lon));
    *x = to_pixel(px);
    *y = to_pixel(py);
}

std::string line_prompt(int16_t segment, int32_t attribute)
{
    char text[80];
    // Segments count from 0 in the tables and from 1 on the screen.
    std::snprintf(text, sizeof text, "line number %d  attribute %ld:   CHOOSE OPTION:", segment + 1, long(attribute));
    return text;
}

// ---------------------------------------------------------------- marks

void cursor_mark::draw(int16_t at_x, int16_t at_y)
{
    // There is one save buffer for one position, so the old mark must be taken off before the
    // buffer is filled again.
    erase();
    x = at_x;
    y = at_y;
    // The cross comes first so that save takes the map's pixels and not those of the plus.
    draw_cross(0, x, y, 5, save);
    draw_plus(0, x, y, colour, 5);
    shown = true;
}

void cursor_mark::erase()
{
    if (!shown) return;
    erase_cross(0, x, y, 5, save);
    shown = false;
}

// ---------------------------------------------------------------- search

int16_t search_segment(const char* line, int32_t* position, int16_t* x, int16_t* y)
{
    const std::string base(line);
    vpc::dos_file bin(base + ".bin", "rb");
    if (!bin) return -1;
    vpc::dos_file hdr(base + ".hdr", "rb");
    if (!hdr) return -1;
    int16_t hdr_count = 0;
    if (read_segment_total(hdr.get(), hdr_count) != line_ok) return -1;

    // Distances are compared as squares, so no root is needed. A point must lie strictly inside
    // the pick radius to count, and on a tie the earlier segment stays chosen.
    double best = pick_radius_squared;
    int16_t best_segment = -1;
    int32_t best_position = 0;
    int16_t best_x = *x, best_y = *y;
    std::vector<line_point> points;
    bool hdr_ok = true;
    for (int16_t i = 0; i < segment_count; ++i) {
        // Esc ends a long search with -2; position, x and y are still untouched, as they are
        // written only after the loop.
        if (esc_dropping_others()) return -2;
        // The .hdr entries are read in step with the segments they index.
        segment_index_entry entry{};
        const bool indexed = hdr_ok && i < hdr_count && (hdr_ok = read_index_entry(hdr.get(), entry) == line_ok);
        const int16_t state = segment_state[i];
        if (state == state_deleted) continue;

        int32_t offset = 0;
        line_segment head{};
        std::FILE* source = nullptr;
        if (state >= 0) {
            if (!temp_file || state >= temp_count) continue;
            offset = temp_offsets[state];
            int32_t attribute = 0;
            // In the temp file the offset leads to the attribute, with the head behind it; in the
            // .bin it leads straight to the head. After either head the file stands at the points,
            // which read_points then takes.
            if (seek_line_file(temp_file, offset) != line_ok || !binio::read_int32(temp_file, attribute) ||
                read_segment_head(temp_file, head) != line_ok)
                continue;
            source = temp_file;
        } else {
            if (!indexed) continue;
            offset = entry.offset;
            std::copy(entry.box, entry.box + 4, head.box);
        }
        // Segments outside the view are dropped on their box alone, before their points are read.
        // For those indexed by the .hdr this also saves the visit to the .bin.
        if (box_outside_view(head.box)) continue;
        if (!source) {
            line_segment bin_head{};
            if (seek_line_file(bin.get(), offset) != line_ok || read_segment_head(bin.get(), bin_head) != line_ok)
                continue;
            // Only the point count is needed from the .bin, as the box already came from the .hdr
            // entry.
            head.npts = bin_head.npts;
            source = bin.get();
        }
        points.resize(size_t(head.npts));
        if (read_points(source, head.npts, points.data()) != line_ok) continue;

        for (const line_point& p : points) {
            double sx = 0, sy = 0;
            cc_ll2xy(&sx, &sy, double(p.lat), double(p.lon));
            // The distance is to the stored points, not to the lines between them. A pointer at
            // (100, 100) and a point at (103, 104) give 9 + 16 = 25. On success x and y are moved
            // onto the winning point.
            const double dx = sx - double(*x), dy = sy - double(*y);
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                best_segment = i;
                best_position = offset;
                best_x = to_pixel(sx);
                best_y = to_pixel(sy);
            }
        }
    }
    if (best_segment < 0) return -1;
    *position = best_position;
    *x = best_x;
    *y = best_y;
    return best_segment;
}

int16_t find_segment(const char* line, int32_t* position, int16_t* x, int16_t* y)
{
    int16_t step = 16;
    // -4 tells Esc while pointing apart from the search's own -1 (nothing found or a file that
    // cannot be read) and -2 (search broken off).
    if (point_until_enter(x, y, &step) == key_esc) return -4;
    return search_segment(line, position, x, y);
}

// Enter and Esc both end the pointing here, and the caller is not told which.
void mark_point(int16_t* x, int16_t* y, int16_t* step) { point_until_enter(x, y, step); }

int16_t nearest_point(const working_segment& buf, double lat, double lon)
{
    // Squared degrees, with latitude and longitude weighed alike, not screen distance. Ties go to
    // the lower index, so in a closed segment the shared point is found as 0, which cut_segment
    // treats as an end. A segment without points gives -1.
    double best = 100000.0;
    int16_t found = -1;
    // The count comes from the buffer, so it is held to the array's size before it is used as an
    // index limit.
    const int16_t n = std::clamp<int16_t>(buf.npts, 0, max_segment_points);
    for (int16_t k = 0; k < n; ++k) {
        const double dlat = double(buf.points[k].lat) - lat, dlon = double(buf.points[k].lon) - lon;
        const double d = dlat * dlat + dlon * dlon;
        if (d < best) {
            best = d;
            found = k;
        }
    }
    return found;
}

void segment_bounds(const line_point* points, int16_t n, float box[4])
{
    // The start values lie beyond real latitudes and longitudes, so the first point replaces all
    // four. With n = 0 they remain, giving a box whose minimum exceeds its maximum.
    float max_lat = -100.0f, min_lat = 100.0f, max_lon = -400.0f, min_lon = 400.0f;
    for (int16_t k = 0; k < n; ++k) {
        max_lat = std::max(max_lat, points[k].lat);
        min_lat = std::min(min_lat, points[k].lat);
        max_lon = std::max(max_lon, points[k].lon);
        min_lon = std::min(min_lon, points[k].lon);
    }
    box[box_min_lon] = min_lon;
    box[box_max_lon] = max_lon;
    box[box_min_lat] = min_lat;
    box[box_max_lat] = max_lat;
}

int16_t save_new_segment(const working_segment& buf)
{
    // Tested before the write so that a full table does not leave a record in the temp file that
    // no segment refers to.
    if (segment_count < 0 || segment_count >= max_segments) return -1;
    const int16_t record = append_temp_record(buf);
    if (record < 0) return -1;
    return add_segment(record);
}

// ---------------------------------------------------------------- cut

int16_t write_cut_pieces(const working_segment& buf, const bool* cut_marks)
{
    const int16_t n = std::clamp<int16_t>(buf.npts, 0, max_segment_points);
    if (n < 2) return -1;
    // n cuts make n + 1 pieces. Only inner points are counted; a mark on either end has no effect.
    int pieces = 1;
    for (int16_t k = 1; k < n - 1; ++k)
        if (cut_marks[k]) ++pieces;
    // All pieces must fit beside the existing segments. The segment being cut keeps its own place
    // in the table, so it frees no room.
    if (segment_count < 0 || segment_count + pieces > max_segments) return -1;

    // Every record is written before any becomes a segment, so that a failed
    // write leaves the line as it was.
    static working_segment piece;
    piece.attribute = buf.attribute;
    std::copy(buf.box, buf.box + 4, piece.box);
    std::vector<int16_t> records;
    int16_t start = 0;
    for (int16_t k = 1; k < n; ++k) {
        // The last point closes the final piece without a mark. With 6 points and cuts at 2 and 4
        // the pieces are 0..2, 2..4 and 4..5, that is 3, 3 and 2 points: a cut point belongs to
        // both neighbours, so the line shows no gap.
        if (!cut_marks[k] && k != n - 1) continue;
        piece.npts = int16_t(k - start + 1);
        std::copy(buf.points + start, buf.points + k + 1, piece.points);
        const int16_t record = append_temp_record(piece);
        if (record < 0) return -1;
        records.push_back(record);
        start = k;
    }
    for (int16_t record : records) add_segment(record);
    return int16_t(records.size());
}

int16_t cut_segment(int16_t* x, int16_t* y)
{
    static bool cut_marks[max_segment_points];
    // The marks are static and would otherwise carry over from the previous cut. They are indexed
    // by point and not by pixel, so they stay valid when the view is zoomed.
    std::fill(std::begin(cut_marks), std::end(cut_marks), false);

    int32_t position = 0;
    int16_t segment;
    {
        prompt_line p("Move near line & hit <Enter>");
        segment = find_segment(edited_name(), &position, x, y);
    }
    // Nothing picked: the cut is left, and the run goes on with its changes.
    if (segment < 0) return 0;
    // From here segment_buffer holds the picked segment, and cut_marks refers to its points, until
    // write_cut_pieces has used both.
    if (plot_segment(segment_buffer, colour_picked, colour_marker, edited_name(), position, segment) < 0) {
        tell("Could not read the segment  'HIT ANY KEY'");
        return 0;
    }

    int16_t cuts = 0;
    int16_t step = 16;
    int16_t key = 0;
    for (;;) {
        {
            prompt_line p(line_prompt(segment, segment_buffer.attribute));
            key = cursor_key(nullptr, x, y, &step, 0);
        }
        if (key == 'x' || key == key_esc) break;
        if (key == 'z' && zoom_depth < zoom_max - 1) {
            const int16_t z = zoom_command(7);
            if (z != key_esc && z != 0) draw_segment(segment_buffer, colour_picked, colour_marker);
            continue;
        }
        if (key != 'c' || tablet_on) continue;

        {
            prompt_line p("Move near point to cut & hit <Enter>");
            int16_t mark_step = 16;
            mark_point(x, y, &mark_step);
        }
        double lat = 0, lon = 0;
        cc_xy2ll(double(*x), double(*y), &lat, &lon);
        // The pointer need not hit a point: the nearest one is taken, and x and y are moved onto
        // it so that the mark shows what would be cut.
        const int16_t k = nearest_point(segment_buffer, lat, lon);
        if (k < 0) continue;
        point_pixel(segment_buffer.points[k], x, y);
        cursor_mark mark;
        mark.draw(*x, *y);
        // A cut at an end would split off a piece of a single point.
        if (k == 0 || k == segment_buffer.npts - 1) {
            tell("End Point -- Cannot Cut  'HIT ANY KEY'");
            mark.erase();
        } else if (cut_marks[k]) {
            // Erasing puts back the pixels that were there before the new mark was drawn.
            tell("Point Already Cut  'HIT ANY KEY'");
            mark.erase();
        } else {
            int16_t answer;
            {
                prompt_line p("hit <Enter> to cut <Esc> to ignor");
                answer = wait_key();
            }
            // A cut point keeps its cross; any other key takes it away.
            if (answer != key_enter) mark.erase();
            if (answer == key_enter) {
                cut_marks[k] = true;
                draw_plus(0, *x, *y, colour_marker, 7);
                ++cuts;
            }
        }
    }
    // 'x' carries out the cuts marked so far; Esc drops them all, and nothing has been stored yet.
    if (key == key_esc || cuts == 0) return 0;

    if (write_cut_pieces(segment_buffer, cut_marks) < 0) {
        tell("Could not write the cut segments to 'skarvel.tmp'  'HIT ANY KEY'");
        return 0;
    }
    draw_segment(segment_buffer, colour_cut, colour_saved_marker);
    // The whole segment is deleted only once its pieces are stored, so a failed write loses
    // nothing. However many pieces result, this counts as one change.
    segment_state[segment] = state_deleted;
    ++change_count;
    return 1;
}

// ---------------------------------------------------------------- add

int16_t add_segment(int16_t* x, int16_t* y)
{
    show_menu(3);
    int16_t step = 16;
    {
        prompt_line p("Move to start of line & hit <Enter> [<Esc> to quit");
        if (point_until_enter(x, y, &step) == key_esc) return -1;
    }

    // The shared buffer is filled directly, replacing whatever segment was in it. Its count,
    // attribute and box are set only when the line is ended. The result is 1 when saved, 0 when
    // abandoned or not written, and -1 for Esc at the start.
    working_segment& buf = segment_buffer;
    struct pixel {
        int16_t x, y;
    };
    std::vector<pixel> entered;  // the pixels of the points, to erase them exactly
    double lat = 0, lon = 0;
    cc_xy2ll(double(*x), double(*y), &lat, &lon);
    buf.points[0] = {float(lat), float(lon)};
    int16_t n = 1;
    entered.push_back({*x, *y});

    auto next_prompt = [&] {
        char text[64];
        std::snprintf(text, sizeof text, "Move to point %d & hit <Enter> or option", n + 1);
        return std::string(text);
    };
    prompt_line p(next_prompt());

    cursor_mark mark;
    std::vector<uint8_t> rubber_save;
    pixel rubber_from{}, rubber_to{};
    auto draw_rubber = [&] {
        // The ends are kept because cursor_key changes x and y before the line is erased, and
        // erasing must follow the very pixels that were drawn.
        rubber_from = entered.back();
        rubber_to = {*x, *y};
        // One byte for each pixel along the longer direction: from (10, 10) to (40, 25) that is
        // max(30, 15) + 1 = 31.
        rubber_save.assign(
            size_t(1 + std::max(std::abs(rubber_to.x - rubber_from.x), std::abs(rubber_to.y - rubber_from.y))), 0);
        draw_line_save(0, rubber_from.x, rubber_from.y, rubber_to.x, rubber_to.y, rubber_save.data(), colour_marker);
    };
    auto erase_rubber = [&] {
        erase_line(0, rubber_from.x, rubber_from.y, rubber_to.x, rubber_to.y, rubber_save.data());
    };
    mark.draw(*x, *y);
    draw_rubber();

    for (;;) {
        const int16_t key = cursor_key(nullptr, x, y, &step, 0);
        // Undone in the reverse order of drawing: the rubber line was drawn over the mark, so its
        // saved pixels may include parts of the mark.
        erase_rubber();
        mark.erase();
        if (key == key_enter) {
            if (n >= max_segment_points) {
                tell("The segment holds 1000 points: (e)nd and save  'HIT ANY KEY'");
            } else {
                const pixel last = entered.back();
                draw_line(0, last.x, last.y, *x, *y, colour_picked);
                // Plotted after the line, which starts on this pixel and would cover the marker.
                plot_pixel(0, last.x, last.y, colour_marker);
                cc_xy2ll(double(*x) + 0.5, double(*y) + 0.5, &lat, &lon);
                buf.points[n++] = {float(lat), float(lon)};
                entered.push_back({*x, *y});
                p.replace(next_prompt());
            }
        } else if (key == 'c' || key == 'e') {
            if (key == 'c') {
                if (n >= max_segment_points) {
                    tell("The segment holds 1000 points: (e)nd and save  'HIT ANY KEY'");
                    // continue skips the redrawing at the foot of the loop, and the next pass
                    // erases both first, so they must be drawn here.
                    mark.draw(*x, *y);
                    draw_rubber();
                    continue;
                }
                // Closing repeats the first point exactly and so needs a free place: 4 entered
                // points become 5.
                buf.points[n++] = buf.points[0];
            }
            buf.npts = n;
            buf.attribute = 9999;
            segment_bounds(buf.points, n, buf.box);
            // The prompt goes first because tell, on a failed write, uses the same field.
            p.clear();
            if (save_new_segment(buf) < 0) {
                tell("Could not write the segment to 'skarvel.tmp'  'HIT ANY KEY'");
                return 0;
            }
            draw_segment(buf, colour_saved, colour_saved_marker);
            ++change_count;
            return 1;
        } else if (key == 'x' || key == key_esc) {
            // The line is taken off by drawing it again in colour_map. There is one stretch fewer
            // than there are points, hence the test on k; the shared buffer still holds the
            // abandoned points, but no segment refers to them.
            for (size_t k = 0; k < entered.size(); ++k) {
                if (k > 0) draw_line(0, entered[k - 1].x, entered[k - 1].y, entered[k].x, entered[k].y, colour_map);
                plot_pixel(0, entered[k].x, entered[k].y, colour_map);
            }
            return 0;
        }
        mark.draw(*x, *y);
        draw_rubber();
    }
}
