// The Mercator's log tangent for a block of latitudes, eight at a time; on
// processors with wider vector instructions a build of the loop for them is
// chosen when the program starts. Floating-point contraction is off for
// the whole build, so both give the single form's values bit for bit.
#include "mapproj/mercator_kernel.h"

// Eight-wide values stay inside this file's inlined code (see the kernel).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace mapproj_detail {

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void mercator_log_tan_block(
    const double* lat, int32_t n, double* out)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        mercator_v8 in, r;
        std::memcpy(&in, lat + i, sizeof in);
        mercator_log_tan<mercator_v8>(in, r);
        std::memcpy(out + i, &r, sizeof r);
    }
    if (i < n) {
        // The last few through the same eight-wide form, the rest of it 0.
        mercator_v8 in{}, r;
        std::memcpy(&in, lat + i, sizeof(double) * size_t(n - i));
        mercator_log_tan<mercator_v8>(in, r);
        std::memcpy(out + i, &r, sizeof(double) * size_t(n - i));
    }
}

}  // namespace mapproj_detail
