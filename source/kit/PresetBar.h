#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/PresetSource.h"

#include <functional>
#include <memory>

namespace veltharon
{
juce::Colour stampFaceTop();
juce::Colour stampFaceBottom();
juce::Colour dividerColour();
juce::Colour dangerColour();

/** One-row preset strip: a display of the current preset (badge and name, "*" while modified),
    "<" and ">" to step, SAVE with an inline name field, DEL with a YES / NO question, and a
    menu of every preset with export and import.

    Everything goes through the PresetSource, which must outlive the bar. Message thread only:
    construction, layout, clicks, the name field's callbacks, the 8 Hz timer and the source's
    change callback. Callbacks that may arrive after the bar is gone (text editor keys and focus,
    menu and file dialog results) hold a SafePointer and then do nothing.
*/
class PresetBar : public juce::Component,
                  public juce::Timer
{
public:
    //==============================================================================
    /** The preset display; a press with any mouse button opens the preset menu. */
    class LcdDisplay : public juce::Component
    {
    public:
        explicit LcdDisplay (PresetBar& ownerBar);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** Where the display's parts go for the given local bounds. */
        struct Geometry
        {
            juce::Rectangle<float> badge;
            int separatorX = 0;
            float separatorTop = 0.0f, separatorBottom = 0.0f;
            juce::Rectangle<float> nameArea;
        };

        static Geometry computeGeometry (juce::Rectangle<float> bounds);
        /** The name's area with the marker's 16 px taken off its right end. */
        static juce::Rectangle<float> shortenedNameArea (juce::Rectangle<float> nameArea);
        /** Left edge of the "*": 4 px after a name of width textWidth, at most the shortened end. */
        static float markerX (juce::Rectangle<float> nameArea, float textWidth);

        bool isHovered() const noexcept { return hover; }

    private:
        PresetBar& owner;
        bool hover = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LcdDisplay)
    };

    //==============================================================================
    /** "<" or ">": a thin chevron over a hairline. */
    class ChevronButton : public juce::Button
    {
    public:
        explicit ChevronButton (const juce::String& glyphText);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        /** The open chevron path for the bounds: pointing left for "<", right otherwise. */
        static juce::Path chevronPath (juce::Rectangle<float> bounds, const juce::String& glyph);

        const juce::String& getGlyph() const noexcept { return glyph; }

    private:
        juce::String glyph;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChevronButton)
    };

    //==============================================================================
    /** A small labelled stamp with a coloured band along its top edge. */
    class StampButton : public juce::Button
    {
    public:
        enum Kind
        {
            save = 0,
            remove = 1,
            yes = 2,
            no = 3
        };

        StampButton (const juce::String& stampText, int stampKind);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        struct Colours
        {
            juce::Colour accent, text;
        };

        static Colours coloursFor (int kind, bool enabled);
        /** The band along the top: 3 px, 2 px while down. */
        static juce::Rectangle<float> bandBounds (juce::Rectangle<float> bounds, bool down);

        const juce::String& getText() const noexcept { return text; }
        int getKind() const noexcept { return kind; }

    private:
        juce::String text;
        int kind;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StampButton)
    };

    //==============================================================================
    /** The preset menu's own look, whatever look and feel the bar's parent sets. */
    class MenuLook : public juce::LookAndFeel_V4
    {
    public:
        MenuLook();

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                         const juce::String& sectionName) override;
        juce::Font getPopupMenuFont() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLook)
    };

    //==============================================================================
    /** Menu item ids: factory preset i is factoryItemBase + i, user preset n < maxUserItems is
        userItemBase + n; later user presets are numbered from overflowUserItemBase on, past the
        file items, so that no preset item is read as a file item or dropped. */
    static constexpr int factoryItemBase = 1;
    static constexpr int userItemBase = 1001;
    static constexpr int maxUserItems = 999;
    static constexpr int exportItemId = 2001;
    static constexpr int importItemId = 2002;
    static constexpr int overflowUserItemBase = 3001;

    /** Menu id of user preset n (0-based). */
    static int userItemId (int userIndex) noexcept;
    /** User preset n (0-based) of a menu id, -1 when the id names no user preset. */
    static int userIndexForItemId (int itemId) noexcept;

    //==============================================================================
    explicit PresetBar (PresetSource& presetSource);
    ~PresetBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Repaints the display when the source's modified state changed since the last tick. */
    void timerCallback() override;

    /** Bounds of the children for the bar's local bounds. */
    struct Layout
    {
        juce::Rectangle<int> prevButton, lcd, nameEditor, nextButton, saveButton, deleteButton,
            confirmLabel, yesButton, noButton;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    //==============================================================================
    /** Enables DEL when a user preset (or none) is current and repaints the display. */
    void refresh();
    /** Asks the source for the previous (negative direction) or next preset. */
    void stepPreset (int direction);

    /** Opens the name field in the display's place. */
    void beginNaming();
    /** Closes the name field and saves under the trimmed name unless it is blank. */
    void commitNaming();
    /** Closes the name field. */
    void cancelNaming();

    /** Shows the delete question unless a factory preset is current. */
    void askToDelete();
    /** Hides the delete question. */
    void endConfirm();

    juce::String getIndexText();
    juce::String getNameText();
    bool isModified();
    bool isCurrentFactoryPreset();

    //==============================================================================
    /** Opens the preset menu at the display; the choice arrives in menuResultHandler. Virtual,
        as the two dialogs below, so that a test can stand in for the menu window. */
    virtual void showPresetMenu();
    /** The menu showPresetMenu shows: factory and user sections, then the file items. */
    juce::PopupMenu buildPresetMenu();
    /** Where and how the menu opens: at the display, at least as wide, items 22 px high. */
    juce::PopupMenu::Options buildMenuOptions();

    /** Opens the export dialog; the file arrives in exportChosenHandler. */
    virtual void launchExportChooser();
    /** Opens the import dialog; the file arrives in importChosenHandler. */
    virtual void launchImportChooser();

    /** The file the export dialog proposes: the current preset's legal name, or "preset",
        in the given folder. */
    static juce::File proposedExportFile (const juce::String& presetName, const juce::File& folder);

    /** The menu's result: a preset to load, a file item, or 0 when dismissed. */
    static void menuResultHandler (juce::Component::SafePointer<PresetBar> bar, int itemId);
    /** The export dialog's result: the empty file when cancelled. */
    static void exportChosenHandler (juce::Component::SafePointer<PresetBar> bar, const juce::File& result);
    /** The import dialog's result: the empty file when cancelled. */
    static void importChosenHandler (juce::Component::SafePointer<PresetBar> bar, const juce::File& result);

private:
    PresetSource& source;
    LcdDisplay lcd;
    ChevronButton prevButton;
    ChevronButton nextButton;
    StampButton saveButton;
    StampButton deleteButton;
    StampButton yesButton;
    StampButton noButton;
    juce::TextEditor nameEditor;
    juce::Label confirmLabel;
    MenuLook menuLook;
    std::unique_ptr<juce::FileChooser> chooser;
    bool modifiedShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace veltharon
