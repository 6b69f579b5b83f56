// Fit of scale, rotation, x stretch and offsets between digitized positions
// and projected map positions.
#pragma once

#include <cstdint>

#include "georef/projection.h"

namespace georef {

inline constexpr int max_control_points = 30;
inline constexpr int fit_rounds = 20;

// Control points: latitude and longitude in degrees, X (column, or tablet
// distance right) and Y (row, or tablet distance) as read.
struct control_table {
    int16_t n = 0;
    double lat[max_control_points] = {};
    double lon[max_control_points] = {};
    double X[max_control_points] = {};
    double Y[max_control_points] = {};
};

// Positions predicted with zero offsets, filled by each evaluation.
struct predicted_table {
    double X[max_control_points] = {};
    double Y[max_control_points] = {};
};

struct fit_parameters {
    double theta = 0;  // radians
    double xcor = 1;
    double X0 = 0, Y0 = 0;
    double error = 0;  // RMS residual in image units
};

struct rotation {
    double s, c;
};

rotation set_rotation(double theta);
double img2map_x(double X, double Y, double X0, double Y0, double s, double c, double xcor);
double img2map_y(double X, double Y, double X0, double Y0, double s, double c, double xcor);
double map2img_x(double x, double y, double X0, double s, double c, double xcor);
double map2img_y(double x, double y, double Y0, double s, double c);

// RMS residual for the R of cc, theta and xcor; sets X0, Y0 and the
// predicted positions. Points that the projection refuses are left out of
// the means; with none left the result is HUGE_VAL.
double eval_fit(const control_table& pts, predicted_table& pred, const projection_constants& cc, double theta,
                double xcor, double& X0, double& Y0);

// Line searches: up and down moves until neither improves (at most 100
// steps); the error of the last step.
double set_scale(const control_table& pts, predicted_table& pred, projection_constants& cc, double f, double theta,
                 double xcor, double& X0, double& Y0);
double set_theta(const control_table& pts, predicted_table& pred, const projection_constants& cc, double step_deg,
                 double& theta, double xcor, double& X0, double& Y0);
double set_xcor(const control_table& pts, predicted_table& pred, const projection_constants& cc, double f, double theta,
                double& xcor, double& X0, double& Y0);

// The whole fit: a closed-form start, then fit_rounds cycles of the three
// searches with shrinking steps, then a last evaluation at the final values.
// Sets cc.R; prints its progress on the console when show is set.
fit_parameters fit_transform(const control_table& pts, predicted_table& pred, projection_constants& cc, bool show);

}  // namespace georef
