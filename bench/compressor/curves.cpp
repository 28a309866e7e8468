/*
 * Reduces encoder measurements of bytes against PSNR to frontiers, then compares two frontiers at
 * equal quality or plots them. Frontier sorts and filters the points. BytesAtPsnr reads a frontier
 * at a given PSNR and needs that frontier's PSNR to rise strictly. CompareAtEqualPsnr samples both
 * frontiers through BytesAtPsnr over the range they share, and PlotCurves writes gnuplot inputs
 * and runs gnuplot.
 */
#include "bench/compressor/curves.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace zbench {

std::vector<CurvePoint> Frontier(std::vector<CurvePoint> points) {
  std::sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) {
    // Among equal sizes the higher PSNR sorts first, so the loop below keeps only the best point
    // of each size.
    return a.bytes != b.bytes ? a.bytes < b.bytes : a.psnr > b.psnr;
  });
  std::vector<CurvePoint> frontier;
  // Keeps a point only when it raises the PSNR, and drops points of zero bytes, whose log would be
  // undefined; from (100 B, 30 dB), (100 B, 32 dB), (150 B, 31 dB), (200 B, 35 dB) it keeps (100,
  // 32) and (200, 35).
  for (const CurvePoint& p : points)
    if (p.bytes > 0 && (frontier.empty() || p.psnr > frontier.back().psnr)) frontier.push_back(p);
  return frontier;
}

double BytesAtPsnr(const std::vector<CurvePoint>& f, double psnr) {
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i].psnr == psnr) return f[i].bytes;
    if (i + 1 < f.size() && f[i].psnr < psnr && psnr < f[i + 1].psnr) {
      const double t = (psnr - f[i].psnr) / (f[i + 1].psnr - f[i].psnr);
      // Geometric interpolation: 100 bytes at 30 dB and 400 at 40 dB give t = 0.5 and 200 bytes at
      // 35 dB.
      return std::exp(std::log(f[i].bytes) * (1 - t) + std::log(f[i + 1].bytes) * t);
    }
  }
  return -1;
}

Comparison CompareAtEqualPsnr(const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) {
  Comparison c;
  if (a.empty() || b.empty()) return c;
  c.lowDb = std::max(a.front().psnr, b.front().psnr);
  c.highDb = std::min(a.back().psnr, b.back().psnr);
  if (c.highDb < c.lowDb) return c;
  constexpr int kSamples = 21;
  double logSum = 0;
  int used = 0;
  for (int i = 0; i < kSamples; ++i) {
    // Twenty-one evenly spaced levels from lowDb to highDb; when the shared range is a single
    // value, every sample uses it.
    const double psnr = c.highDb == c.lowDb ? c.lowDb : c.lowDb + (c.highDb - c.lowDb) * i / (kSamples - 1);
    const double x = BytesAtPsnr(a, psnr), y = BytesAtPsnr(b, psnr);
    if (x <= 0 || y <= 0) continue;
    logSum += std::log(x / y);
    ++used;
  }
  if (used) c.ratio = std::exp(logSum / used);
  return c;
}

bool PlotCurves(const std::vector<PlotPanel>& panels, const std::string& png, const std::string& workFolder) {
  const std::string base = workFolder + "/curves";
  std::ofstream script(base + ".gp");
  script << "set terminal png size " << 640 * panels.size() << ",480 font ',10'\n"
         << "set output '" << png << "'\n"
         << "set multiplot layout 1," << panels.size() << "\n"
         << "set logscale x\nset xlabel 'bytes'\nset ylabel 'PSNR (dB) to the true-colour source'\n"
         << "set key bottom right\nset grid\n";
  for (size_t p = 0; p < panels.size(); ++p) {
    script << "set title '" << panels[p].title << "'\nplot ";
    for (size_t s = 0; s < panels[p].series.size(); ++s) {
      const std::string data = base + "_" + std::to_string(p) + "_" + std::to_string(s) + ".dat";
      std::ofstream out(data);
      for (const CurvePoint& pt : panels[p].series[s].points) out << pt.bytes << " " << pt.psnr << "\n";
      script << (s ? ", " : "") << "'" << data << "' with linespoints title '" << panels[p].series[s].title << "'";
    }
    script << "\n";
  }
  script << "unset multiplot\n";
  script.close();
  return std::system(("gnuplot '" + base + ".gp' 2>/dev/null").c_str()) == 0;
}

}  // namespace zbench
