// Image descriptions (.lbl): the image record, the program-wide values that a
// description sets, and the reader.
//
// The reader has one core (read_label_core) that both programs link: tarnu
// reads through the search directories with projection set-up, captions and
// menus (read_label_file, imageview/label_full.cpp); morvane reads one record
// from the current directory (read_label_file_reduced) with the core alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "imageview/palette_type.h"
#include "imageview/vector_file.h"

constexpr int label_slot_count = 15;   // image records of tarnu
constexpr int caption_line_count = 5;  // lines a caption holds
constexpr int vector_set_max = 24;     // vector sets of a description
constexpr int vector_entry_max = 24;   // line files of a vector set
constexpr int name_field = 100;        // file names and words: 99 characters
constexpr int set_name_field = 30;     // vector set names: 29 characters

struct caption_record {
    int16_t caption_count = 0;
    int16_t caption_colour = 0;  // palette index
    int16_t caption_size = 0;    // size divisor of the bitmap font
    int16_t caption_width = 0;   // characters in the longest line
    char caption_lines[caption_line_count][name_field] = {};
};

// One image description in memory.
struct image_label {
    int16_t image_lines = 0;
    int16_t line_samples = 0;
    int16_t reduction = 0;
    int16_t record_bytes = 0;
    int16_t file_records = 0;
    int16_t row_col_header = 0;
    int16_t scan_rate = 0;
    int32_t header_bytes = 0;
    int16_t sample_bits = 8;
    int16_t data_max = 255;
    int16_t data_min = 0;
    char base_name[name_field] = {};
    char image_pointer[name_field] = {};
    char pal_pointer[name_field] = {};
    char pal_type = 0;
    char label_name[name_field] = {};
    caption_record caption_block;
    int16_t colour16[256] = {};
    rgb_palette palette = {};
    rgb_palette work_palette = {};
    rgb_palette backup_palette = {};
};

struct vector_set_record {
    int16_t vector_set_count = 0;
    char set_name[vector_set_max][set_name_field] = {};
    int16_t entry_count[vector_set_max] = {};
    vector_file_entry entries[vector_set_max][vector_entry_max + 1] = {};
};

struct map_origin_record {
    double X0 = 0;
    double Y0 = 0;
    double pixel_size = 0;  // metres (Albers) or kilometres (Mercator)
};

// Polynomials of latitude, longitude, image line (y) and image sample (x);
// a count of 0 means the polynomial is not available.
struct poly_coef_record {
    int16_t lat_count = 0;
    int16_t lon_count = 0;
    int16_t y_count = 0;
    int16_t x_count = 0;
    double lat[6] = {};
    double lon[6] = {};
    double y[6] = {};
    double x[6] = {};
};

struct channel_input_record {
    int16_t flag = 0;
    char files[3][name_field] = {};  // red, green, blue channel files
};

struct scale_param {
    int16_t min = 0;
    int16_t mid = 127;
    int16_t max = 255;
};

// Program-wide values: they describe the description read last.
extern char projection_code;  // 0, 'A', 'm', 'P' or another letter
extern map_origin_record map_origin;
extern int16_t ellipsoid_index;
extern poly_coef_record poly_coefs;
extern channel_input_record channel_input;
extern int32_t sample_rate;
extern int16_t set_size;
extern vector_set_record vector_set_table;
extern scale_param scale_params[label_slot_count];
extern int16_t negative_flag[label_slot_count];

// Projection, map origin, ellipsoid, polynomials, channel input and sample
// rate back to their values before any description.
void reset_description_values();

// What distinguishes the two forms of the reader.
struct label_reader_mode {
    int16_t set_limit = label_slot_count;       // image counts must stay below it
    int16_t negative_flags = label_slot_count;  // set images whose flag is reset
    bool caption_key = true;                    // CAPTION is a key
    bool scan_rate_key = true;                  // scan_rate is a key
    bool mercator_block = true;                 // Projection 'm' is followed by its lines
    bool coef_projection = true;                // latitude_coef and y_coef set projection 'P'
    // Projection set-up; none in the reduced form.
    void (*albers)(int16_t row, double lat0, double lat1, double lat2, double lon0) = nullptr;
    // Mercator: false when the projection cannot be set up from the values.
    bool (*mercator)(double lat, double lon, double pixsize, double& x0, double& y0) = nullptr;
    // Called after a description was read (menu update); may be none.
    void (*after_read)(int16_t slot) = nullptr;
};

// The reduced form: one record, no caption, no projection set-up.
label_reader_mode reduced_label_mode();

// Outcome of the core: result 1, or N after a set_pointer key; a non-empty
// message is a fatal error that the caller prints before it ends the program.
struct label_read_result {
    int16_t result = 1;
    std::string message;
};

// Reads the open description `file` (named `name`) into slots[slot] and the
// program-wide values. An image set fills slots 0 to N-1.
label_read_result read_label_core(std::FILE* file, const char* name, std::span<image_label> slots, int16_t slot,
                                  const label_reader_mode& mode);

// Copies slot src into slot dst: all fields but scan_rate, data_max, data_min
// and the caption.
void copy_record(image_label& dst, const image_label& src);

// morvane's reader: opens `name` in the current directory; -1 when it cannot
// be opened; -2 after a bad value, whose message is then in `message`.
int16_t read_label_file_reduced(const char* name, image_label& label, std::string& message);

// The header of an open image file. With row_col_header 1 its two
// little-endian int16, lines then samples, replace the description's size;
// else header_bytes bytes are passed over. lines and samples receive the
// size found; the label takes a header's size only when it is usable.
// read; too_short: no whole size header; no_size: lines or samples below 1;
// no_seek: the file cannot be positioned past its header bytes.
enum class image_header { read, too_short, no_size, no_seek };
image_header read_image_header(std::FILE* fp, image_label& label, int16_t& lines, int16_t& samples);
