// Clipping of line segments in floating point, before their ends become
// 16-bit pixel positions.
#pragma once

// Cuts the segment from (x0, y0) to (x1, y1) back to the part inside the
// rectangle xmin..xmax by ymin..ymax (edges included), Liang-Barsky; false
// when nothing of it is inside. Both ends are recomputed along the line, so
// an inside second end may move by rounding. Meant for finite ends.
bool clip_segment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax);
