#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The kit's flat dark look for the framework widgets the editor does not paint itself:
// combo boxes with their popup menus, toggle buttons and plain text buttons.
class VeltharonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeltharonLookAndFeel();
    ~VeltharonLookAndFeel() override = default;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    // Separate so that a derived look can change the toggle text alone.
    virtual juce::Font getToggleButtonFont (juce::ToggleButton&);

    //==============================================================================
    // Geometry shared by the painters and checked by the tests.
    struct PopupItemLayout
    {
        juce::Rectangle<float> highlight; // rounded fill behind a highlighted item
        juce::Rectangle<int> text;
        juce::Rectangle<float> tickDot;   // empty unless ticked
        juce::Point<float> subMenuArrow;  // tip column and centre row of the chevron
    };

    static PopupItemLayout popupItemLayout (juce::Rectangle<int> area, bool isTicked);
    static juce::Rectangle<float> popupSeparatorLine (juce::Rectangle<int> area);
    static float toggleIndicatorDiameter (float boxHeight);
    static float toggleFontHeight (float buttonHeight);

private:
    JUCE_DECLARE_NON_COPYABLE (VeltharonLookAndFeel)
};
