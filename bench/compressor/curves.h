#pragma once
// Curves of bytes against PSNR, one per encoder and clip: the size ratio of
// two encoders at equal PSNR (interpolated), and a PNG plot through gnuplot.

#include <string>
#include <vector>

namespace zbench {

struct CurvePoint {
  double bytes = 0, psnr = 0;
  std::string label;  // the setting that gave it
};

// The points no other point beats (fewer or equal bytes and higher or equal
// PSNR), by growing bytes.
std::vector<CurvePoint> Frontier(std::vector<CurvePoint> points);

// Bytes of a frontier at `psnr`, interpolated linearly in log(bytes) between
// the two points around it; a negative value when `psnr` lies outside it.
double BytesAtPsnr(const std::vector<CurvePoint>& frontier, double psnr);

struct Comparison {
  double ratio = -1;          // geometric mean of bytes(a) / bytes(b); -1 when the curves do not overlap
  double lowDb = 0, highDb = 0;  // the PSNR range compared
};
// The size ratio of `a` to `b` at equal PSNR over the PSNR range both reach.
Comparison CompareAtEqualPsnr(const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b);

struct PlotSeries {
  std::string title;
  std::vector<CurvePoint> points;
};
struct PlotPanel {
  std::string title;
  std::vector<PlotSeries> series;
};
// Draws the panels side by side into `png` with gnuplot (its data and script
// go into `workFolder`). False when gnuplot is missing or fails.
bool PlotCurves(const std::vector<PlotPanel>& panels, const std::string& png, const std::string& workFolder);

}  // namespace zbench
