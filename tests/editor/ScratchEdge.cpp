/*
 * Compares TraceRasteriser with the framework's path fill on a stroked two-segment line at several
 * angles, printing alpha differences and total coverage. It also times whole-display paints in two
 * modes at two scales. Neither test asserts; both only print.
 */
#include <gtest/gtest.h>
#include "editor/TraceRasteriser.h"
#include <iostream>

TEST (ScratchEdge, Diagonal)
{
    for (float angleDeg : { 45.0f, 30.0f, 60.0f, 80.0f, 10.0f })
    {
        juce::Path line;
        const auto a = juce::degreesToRadians (angleDeg);
        line.startNewSubPath (5.3f, 5.7f);
        line.lineTo (5.3f + 40.0f * std::cos (a), 5.7f + 40.0f * std::sin (a));
        // The second segment turns back upward to make a corner, and every point stays inside the
        // 80 by 60 image. At 45 degrees, for example, the corners fall near (33.6, 34.0) and
        // (50.7, 19.8).
        line.lineTo (5.3f + 60.0f * std::cos (a) + 3, 5.7f + 20.0f * std::sin (a));
        juce::Path outline;
        juce::PathStrokeType (1.35f).createStrokedPath (outline, line);
        juce::Image fw (juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
        { juce::Graphics g (fw); g.setColour (juce::Colours::white); g.fillPath (outline); }
        juce::Image own (juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
        for (int k : { 1, 4, 8 })
        {
            TraceRasteriser r;
            r.begin (80, 60);
            r.addLayer (outline, {}, juce::Colours::white.getPixelARGB(), k);
            { juce::Image::BitmapData d (own, juce::Image::BitmapData::readWrite); r.composite (d); }
            double sum = 0; int mx = 0; double sumOwn = 0, sumFw = 0;
            // The figures are the mean absolute alpha difference over 80 x 60 = 4800 pixels, the
            // largest difference, and each image's summed alpha divided by 255, which gives
            // coverage in whole pixels.
            for (int y = 0; y < 60; ++y) for (int x = 0; x < 80; ++x) { int dd = (int) own.getPixelAt (x, y).getAlpha() - (int) fw.getPixelAt (x, y).getAlpha(); sum += std::abs (dd); mx = std::max (mx, std::abs (dd)); sumOwn += own.getPixelAt (x, y).getAlpha(); sumFw += fw.getPixelAt (x, y).getAlpha(); }
            std::cout << "angle " << angleDeg << " k " << k << " meanAbs " << sum / 4800 << " max " << mx << " totalOwn " << sumOwn / 255 << " totalFw " << sumFw / 255 << std::endl;
        }
    }
}

#include "editor/KavrinWaveformDisplay.h"
#include "WaveformTestSupport.h"
#include "kit/VeltharonTheme.h"
#include <BinaryData.h>
#include <chrono>
TEST (ScratchEdge, FixedCost)
{
    VeltharonTheme::setMonoTypeface (BinaryData::JetBrainsMonoRegular_ttf, (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
    KavrinAudioProcessor p;
    // Peak-hold values are stored directly, and no audio is fed before the timed paints.
    p.peakHoldDisplayL.store (0.5f);
    p.peakHoldDisplayR.store (0.3f);
    KavrinWaveformDisplay d (p);
    d.setBounds (0, 0, 540, 532);
    for (int mode : { 0, 1 })
      for (float s : { 1.0f, 2.0f })
      {
        wavetest::setParameter (p, "display_mode", (float) mode);
        juce::Image img (juce::Image::ARGB, (int) (540 * s), (int) (532 * s), true, juce::SoftwareImageType());
        auto paint = [&] { juce::Graphics g (img); g.addTransform (juce::AffineTransform::scale (s)); d.paintEntireComponent (g, true); };
        // One untimed paint comes first, then the printed time is the average of 50 paints into
        // the same image.
        paint();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) paint();
        auto t1 = std::chrono::steady_clock::now();
        std::cout << "fixed mode " << mode << " s " << s << " ms " << std::chrono::duration<double, std::milli> (t1 - t0).count() / 50 << std::endl;
      }
}
