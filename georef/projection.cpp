// The table of the sixteen projections and the frame that every conversion
// shares: the tests of the radius, the latitude and the key, then the row's
// own set-up, forward or inverse (cylindrical_conic.cpp, azimuthal.cpp).
#include "georef/projection.h"

#include <cmath>

#include "georef/projection_forms.h"

namespace georef {

using namespace forms;

// Pastes the name onto three prefixes, so mercator becomes setup_mercator, fwd_mercator and
// inv_mercator. A new row needs all three functions in forms.
#define GEOREF_ROW(title, key, name)                     \
    {                                                    \
        title, key, setup_##name, fwd_##name, inv_##name \
    }
// For rows that share setup_centre and have only a forward and an inverse of their own.
#define GEOREF_CENTRED_ROW(title, key, name)             \
    {                                                    \
        title, key, setup_centre, fwd_##name, inv_##name \
    }

// Keys are case-sensitive: 's' is Stereographic and 'S' Sinusoidal. Moving a row changes its index
// and so the result codes.
constexpr projection_entry projection_table[projection_count] = {
    GEOREF_ROW("Mercator", 'm', mercator),
    GEOREF_ROW("Transverse Mercator", 'u', transverse_mercator),
    GEOREF_ROW("Oblique Mercator", 'o', oblique_mercator),
    GEOREF_ROW("Modified Plate Carree", 'p', plate_carree),
    GEOREF_ROW("Albers Equal-Area Conic", 'a', albers),
    GEOREF_ROW("Lambert Conformal Conic", 'l', lambert_conformal),
    GEOREF_ROW("Bonne", 'b', bonne),
    GEOREF_CENTRED_ROW("Orthographic", 't', orthographic),
    GEOREF_ROW("Stereographic", 's', stereographic),
    GEOREF_CENTRED_ROW("Gnomonic", 'g', gnomonic),
    GEOREF_ROW("Vertical Perspective", 'V', vertical_perspective),
    GEOREF_ROW("Tilted Perspective", 'P', tilted_perspective),
    GEOREF_CENTRED_ROW("Lambert Azimuthal Equal-Area", 'L', lambert_azimuthal),
    GEOREF_CENTRED_ROW("Azimuthal Equidistant", 'z', azimuthal_equidistant),
    GEOREF_ROW("Sinusoidal", 'S', sinusoidal),
    GEOREF_ROW("Polyconic", 'y', polyconic),
};

#undef GEOREF_ROW
#undef GEOREF_CENTRED_ROW

// Stops the build when the last row's constant and the table size disagree; it does not check the
// order of the rows between.
static_assert(row_polyconic + 1 == projection_count);

projection_constants Constant;

namespace {

// Row of every key, -1 for a character that names no projection; each
// conversion looks its key up here.
struct key_rows {
    int8_t row[256];
};

constexpr key_rows make_key_rows()
{
    key_rows k{};
    // Zero would mean row 0, Mercator, so unused characters must be set to -1 before the keys are
    // entered.
    for (auto& r : k.row) r = -1;
    // Counting down lets the first row win if two share a key. The cast keeps a negative char from
    // indexing before the array.
    for (int i = projection_count - 1; i >= 0; --i) k.row[uint8_t(projection_table[i].key)] = int8_t(i);
    return k;
}

constexpr key_rows rows_by_key = make_key_rows();

}  // namespace

int projection_index(char key) { return rows_by_key.row[uint8_t(key)]; }

int16_t ll2xy(double lat, double lon, double& x, double& y, const projection_constants& cc)
{
    if (cc.R == 0) return err_zero_radius;
    // NaN slips through both comparisons, hence the separate finiteness tests. The poles
    // themselves, 90 and -90, are accepted.
    if (lat > 90 || lat < -90 || !std::isfinite(lat) || !std::isfinite(lon)) return err_no_projection;
    int index = projection_index(cc.proj);
    if (index < 0) return err_no_projection;
    return projection_table[index].forward(lat, lon, x, y, cc);
}

int16_t xy2ll(double x, double y, double& lat, double& lon, const projection_constants& cc)
{
    if (cc.R == 0) return err_zero_radius;
    int index = projection_index(cc.proj);
    if (index < 0) return err_no_projection;
    // Tested after the lookup because the failure code is built from the row index.
    if (!std::isfinite(x) || !std::isfinite(y)) return inverse_fail(index);
    return projection_table[index].inverse(x, y, lat, lon, cc);
}

namespace {

setup_result derive(projection_constants& cc, bool pole_by_atan2)
{
    setup_result res;
    int index = projection_index(cc.proj);
    if (index < 0) {
        res.reason = "No projection has that key.";
        return res;
    }
    res.reason = projection_table[index].setup(cc, pole_by_atan2);
    // The index is set only when set-up gave no reason, so exactly one of the two marks the
    // outcome.
    if (!res.reason) res.index = index;
    return res;
}

}  // namespace

setup_result derive_constants(projection_constants& cc) { return derive(cc, false); }

int set_projection_constants(projection_constants* cc)
{
    // Turns kilometres per map unit into the radius in map units: 0.5 becomes 6367.65 / 0.5 =
    // 12735.3. A second call on the same record would turn it back to 0.5.
    cc->R = earth_radius_km / cc->R;
    // An R of 0 has become infinite by now and is refused here, as are negative values and NaN.
    if (!(cc->R > 0) || !std::isfinite(cc->R)) return -1;
    return derive(*cc, true).index;
}

}  // namespace georef
