// Screenshots as 8-bit RGB PNG files through libpng: written at a fast
// compression level, read back through the simplified interface.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "pc/frontend.h"

namespace vpc::fe {

namespace {

// Writes and reads pictures as PNG files, returning false with a reason in err on failure. Writing
// checks the picture, opens the file and runs write_rows; a libpng error there calls on_error,
// which saves the message in this struct and jumps back into write_rows to free the PNG state.
// Reading uses an interface that returns its failures, so it needs no jump.
struct write_failure {
    std::jmp_buf jump;
    char message[200];
};

// libpng requires that an error handler does not return, hence the jump. It is valid only while
// write_rows is still running. The message is copied, and cut to fit, so that it outlasts the PNG
// state.
void on_error(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<write_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// Rows with filter None at zlib's fastest level: screens are flat areas and
// repeated rows, which that level already packs well, at a fraction of the
// default level's time. The pixels are the same either way.
bool write_rows(std::FILE* f, const dev::screen_image& img, write_failure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The jump target must be set before the calls below, which may fail. png and info do not
    // change after it, so both still hold their values when a jump lands here. A jump skips
    // destructors, so no object that needs one may be created below.
    if (!info || setjmp(failure.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Rows are packed without padding: at width 640 each has 1920 bytes, and row 2 starts at byte
    // 3840.
    const size_t row = size_t(img.width) * 3;
    for (int y = 0; y < img.height; ++y) png_write_row(png, img.rgb.data() + row * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool png_write_compressed(const std::string& path, const dev::screen_image& img, std::string& err)
{
    // write_rows trusts the size, so a short buffer would be read past its end.
    if (img.width <= 0 || img.height <= 0 || img.rgb.size() != size_t(img.width) * size_t(img.height) * 3) {
        err = "no picture to write to " + path;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    write_failure failure{};
    const bool rows = write_rows(f, img, failure);
    // Closing writes out what is still buffered, so a full disk may show only here. The file is
    // closed even when the rows failed.
    const bool closed = std::fclose(f) == 0;
    if (!rows || !closed) {
        err = "cannot write " + path + (failure.message[0] ? std::string(": ") + failure.message : std::string());
        return false;
    }
    return true;
}

bool png_read_file(const std::string& path, dev::screen_image& img, std::string& err)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified interface needs a zeroed struct with its version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        err = "cannot read " + path + ": " + image.message;
        return false;
    }
    // Asks libpng to convert whatever the file holds to 8-bit RGB. It must be set before
    // PNG_IMAGE_SIZE, which depends on it: 320 by 200 gives 192000 bytes.
    image.format = PNG_FORMAT_RGB;
    img.width = int(image.width);
    img.height = int(image.height);
    img.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // The stride of 0 means packed rows. With no background given, transparent pixels blend with
    // the buffer, which was zeroed and so is black. On failure img keeps its new size.
    if (!png_image_finish_read(&image, nullptr, img.rgb.data(), 0, nullptr)) {
        err = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace vpc::fe
