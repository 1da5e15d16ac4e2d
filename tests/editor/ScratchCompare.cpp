/*
 * Renders the waveform display with its own trace rendering and with the framework's, for each
 * display mode, window length and scale, and either times the two or compares them pixel by pixel.
 * A signal chosen by SCRATCH_SIGNAL is fed into a processor first, and further environment
 * variables narrow the loops, set a repetition count for timing and turn on a pixel dump.
 * Comparison runs print mean and largest channel differences and the largest 3x3 local-mean
 * difference, then write a side-by-side PNG and a magnified crop under /tmp/cmp. Nothing is
 * asserted; the test only prints and writes files.
 */
#include <gtest/gtest.h>
#include "editor/KavrinWaveformDisplay.h"
#include "WaveformTestSupport.h"
#include "DisplaySignals.h"
#include "kit/VeltharonTheme.h"
#include <BinaryData.h>
#include <chrono>
#include <iostream>
#include <map>

namespace {
// Paints the whole display, scaled by s, into an ARGB image of 540 by 532 times s, so s = 2 gives
// 1080 by 1064. With reuse, one image per scale is kept in a static map keyed by s times 100 (200
// for s = 2) and painted over without being recreated, which keeps allocation out of the timing
// loops.
juce::Image paintAt (KavrinWaveformDisplay& d, float s, bool reuse = false)
{
    static std::map<int, juce::Image> cache;
    juce::Image img;
    if (reuse) { auto& c = cache[(int) (s * 100)]; if (c.isNull()) c = juce::Image (juce::Image::ARGB, juce::roundToInt (540 * s), juce::roundToInt (532 * s), true, juce::SoftwareImageType()); img = c; }
    else img = juce::Image (juce::Image::ARGB, juce::roundToInt (540 * s), juce::roundToInt (532 * s), true, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.addTransform (juce::AffineTransform::scale (s));
    d.paintEntireComponent (g, true);
    return img;
}
}

TEST (Scratch, Compare)
{
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf, (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    const auto sigEnv = juce::SystemStats::getEnvironmentVariable ("SCRATCH_SIGNAL", "0").getIntValue();
    KavrinAudioProcessor p;
    wavetest::setParameter (p, "hold_time_sec", 30.0f);
    wavetest::prepare (p, 48000.0, 64);
    displaysignals::Generator gen ((displaysignals::Signal) sigEnv);
    // The lambda keeps the last pair in statics and draws a new pair from the generator only for
    // channel 0. It therefore relies on channel 0 being asked for before channel 1 at each sample.
    wavetest::feed (p, 20000, [&] (int ch, int) { static float l, r; if (ch == 0) gen.next (l, r); return ch == 0 ? l : r; });
    KavrinWaveformDisplay d (p);
    d.setBounds (0, 0, 540, 532);
    for (int mode : { 0, 1, 2, 3 })
      for (float window : { 0.5f, 30.0f })
        for (float s : { 1.0f, 2.0f })
        {
            wavetest::setParameter (p, "display_mode", (float) mode);
            wavetest::setParameter (p, "window_sec", window);
            d.setTraceRendering (KavrinWaveformDisplay::TraceRendering::own);
            // An untimed paint with the own renderer right after the parameters change, before any
            // filtering or timing.
            paintAt (d, s);
            const int reps = juce::SystemStats::getEnvironmentVariable ("SCRATCH_REPS", "1").getIntValue();
            const int onlyMode = juce::SystemStats::getEnvironmentVariable ("SCRATCH_MODE", "-1").getIntValue();
            if (onlyMode >= 0 && onlyMode != mode) continue;
            const auto onlyScale = juce::SystemStats::getEnvironmentVariable ("SCRATCH_SCALE", "0").getFloatValue();
            if (onlyScale > 0 && ! juce::approximatelyEqual (onlyScale, s)) continue;
            const auto onlyWindow = juce::SystemStats::getEnvironmentVariable ("SCRATCH_WINDOW", "0").getFloatValue();
            if (onlyWindow > 0 && ! juce::approximatelyEqual (onlyWindow, window)) continue;
            // Setting SCRATCH_FW to 1 makes the first measured render the framework's too, so both
            // sides of the comparison use the same renderer.
            if (juce::SystemStats::getEnvironmentVariable ("SCRATCH_FW", "0") == "1") d.setTraceRendering (KavrinWaveformDisplay::TraceRendering::framework);
            juce::Image own;
            auto t0 = std::chrono::steady_clock::now();
            // With more than one repetition the cached image is reused, so the average covers
            // painting alone; only the last result is kept for comparison.
            for (int rep = 0; rep < reps; ++rep) own = paintAt (d, s, reps > 1);
            auto t1 = std::chrono::steady_clock::now();
            // SCRATCH_OWNONLY set to 1 prints only the own average and skips the framework timing
            // and all image output.
            if (reps > 1 && juce::SystemStats::getEnvironmentVariable ("SCRATCH_OWNONLY", "0") == "1") { std::cout << "mode " << mode << " win " << window << " s " << s << " own ms " << std::chrono::duration<double, std::milli> (t1 - t0).count() / reps << std::endl; continue; }
            // Timed runs print both averages and skip the pixel comparison. The framework renderer
            // gets one untimed paint first, as own did.
            if (reps > 1) {
                d.setTraceRendering (KavrinWaveformDisplay::TraceRendering::framework);
                paintAt (d, s, true);
                auto t2 = std::chrono::steady_clock::now();
                for (int rep = 0; rep < reps; ++rep) paintAt (d, s, true);
                auto t3 = std::chrono::steady_clock::now();
                std::cout << "mode " << mode << " win " << window << " s " << s << " own ms " << std::chrono::duration<double, std::milli> (t1 - t0).count() / reps << " fw ms " << std::chrono::duration<double, std::milli> (t3 - t2).count() / reps << std::endl; continue; }
            d.setTraceRendering (KavrinWaveformDisplay::TraceRendering::framework);
            auto fw = paintAt (d, s);
            // t2 is taken after the framework paint, so the printed framework time runs from t1
            // and also covers switching the renderer.
            auto t2 = std::chrono::steady_clock::now();
            double sum[3] = {}; int maxd = 0;
            const int W = own.getWidth(), H = own.getHeight();
            std::vector<float> da (W * H * 3), db (W * H * 3);
            for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) {
                auto a = own.getPixelAt (x, y), b = fw.getPixelAt (x, y);
                // Per-channel absolute differences feed each channel's mean and the single largest
                // difference; alpha is not compared.
                int c3[3] = { std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) };
                for (int c = 0; c < 3; ++c) { sum[c] += c3[c]; maxd = std::max (maxd, c3[c]); }
                da[(y*W+x)*3+0]=a.getRed(); da[(y*W+x)*3+1]=a.getGreen(); da[(y*W+x)*3+2]=a.getBlue();
                db[(y*W+x)*3+0]=b.getRed(); db[(y*W+x)*3+1]=b.getGreen(); db[(y*W+x)*3+2]=b.getBlue();
            }
            float blurMax = 0; int bx=0, by=0;
            for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) for (int c = 0; c < 3; ++c) {
                float sa = 0, sb = 0; int n = 0;
                // Each pixel's 3x3 neighbourhood is averaged, clipped at the borders, so n is 9
                // inside the image, 6 on an edge and 4 in a corner. One interior pixel off by 90
                // in one channel gives 90 / 9 = 10, so blurMax points to where the images differ
                // in overall level rather than at isolated pixels. bx and by keep the first place
                // the largest value occurs.
                for (int yy = std::max (0, y-1); yy <= std::min (H-1, y+1); ++yy) for (int xx = std::max (0, x-1); xx <= std::min (W-1, x+1); ++xx) { sa += da[(yy*W+xx)*3+c]; sb += db[(yy*W+xx)*3+c]; ++n; }
                float dd = std::abs (sa - sb) / n; if (dd > blurMax) { blurMax = dd; bx = x; by = y; }
            }
            std::cout << "mode " << mode << " win " << window << " s " << s << " mean " << sum[0]/(W*H) << " " << sum[1]/(W*H) << " " << sum[2]/(W*H) << " max " << maxd << " blurMax " << blurMax << " at " << bx << "," << by
                      << " own ms " << std::chrono::duration<double, std::milli> (t1 - t0).count() << " fw ms " << std::chrono::duration<double, std::milli> (t2 - t1).count() << std::endl;
            // The panels are own, framework and their difference, each W wide.
            juce::Image side (juce::Image::RGB, W * 3, H, true);
            for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) {
                side.setPixelAt (x, y, own.getPixelAt (x, y)); side.setPixelAt (x + W, y, fw.getPixelAt (x, y));
                auto a = own.getPixelAt (x, y), b = fw.getPixelAt (x, y);
                // Differences are multiplied by 8 and capped at 255, so a difference of 20 shows
                // as 160 and anything from 32 up saturates.
                auto amp = [] (int v) { return (juce::uint8) std::min (255, std::abs (v) * 8); };
                side.setPixelAt (x + 2*W, y, juce::Colour (amp (a.getRed()-b.getRed()), amp (a.getGreen()-b.getGreen()), amp (a.getBlue()-b.getBlue())));
            }
            if (juce::SystemStats::getEnvironmentVariable ("SCRATCH_DUMP", "0") == "1")
            {
                // Prints own/framework blue values for the 7 by 7 block around the largest blurred
                // difference, skipping positions outside the image.
                for (int y = by - 3; y <= by + 3; ++y) { for (int x = bx - 3; x <= bx + 3; ++x) { if (x < 0 || y < 0 || x >= W || y >= H) continue; std::cout << (int) own.getPixelAt (x, y).getBlue() << "/" << (int) fw.getPixelAt (x, y).getBlue() << "\t"; } std::cout << "\n"; }
            }
            {
                const int cw = 40, z = 8;
                // Each crop pixel becomes an 8 by 8 block. The result is two 320 by 320 panels,
                // own on the left and framework on the right, with an 8-pixel gap, giving 648 by
                // 320.
                juce::Image crop (juce::Image::RGB, cw * z * 2 + 8, cw * z, true);
                for (int y = 0; y < cw; ++y) for (int x = 0; x < cw; ++x) {
                    // The 40 by 40 crop is centred on bx, by. jlimit clamps each source
                    // coordinate, so near an edge the border pixels repeat.
                    const int sx = juce::jlimit (0, W - 1, bx - cw / 2 + x), sy = juce::jlimit (0, H - 1, by - cw / 2 + y);
                    for (int yy = 0; yy < z; ++yy) for (int xx = 0; xx < z; ++xx) {
                        crop.setPixelAt (x * z + xx, y * z + yy, own.getPixelAt (sx, sy));
                        crop.setPixelAt (cw * z + 8 + x * z + xx, y * z + yy, fw.getPixelAt (sx, sy));
                    }
                }
                juce::File cf ("/tmp/cmp/crop-" + juce::String (sigEnv) + "-" + juce::String (mode) + "-" + juce::String (window) + "-" + juce::String (s) + ".png");
                // The file is deleted first because a juce::FileOutputStream opened on an existing
                // file writes after its current end.
                cf.deleteFile(); juce::FileOutputStream cos (cf); juce::PNGImageFormat().writeImageToStream (crop, cos);
            }
            // Signal, mode, window and scale go into the name, so each combination writes its own
            // file.
            juce::File f ("/tmp/cmp/cmp-" + juce::String (sigEnv) + "-" + juce::String (mode) + "-" + juce::String (window) + "-" + juce::String (s) + ".png");
            f.getParentDirectory().createDirectory(); f.deleteFile();
            juce::FileOutputStream os (f); juce::PNGImageFormat().writeImageToStream (side, os);
        }
}
