/*
 * Checks PresetBar against RecordingPresetSource in three ways: the geometry computeLayout gives
 * for several bar sizes, the children and texts the bar builds from the source, and the three
 * states browsing, naming and confirming as the visibility strings show them. The interaction
 * tests drive the real children with clicks, key presses and focus loss, and pump messages after
 * each so the bar has answered before anything is checked. Every request the bar makes ends up as
 * a string in the source's calls list, so a test reads what the bar asked for by comparing that
 * list.
 */
#include "kit/PresetBar.h"

#include "kit/KitTestSupport.h"
#include "kit/PresetBarTestSupport.h"

using namespace kittest;
using veltharon::PresetBar;

namespace
{
// A fixture for one test: a recording source, a bar over it and its children, with helpers that
// act as a user would. Members are built in declaration order, so the source exists before the bar
// that takes it, and the bar exists before BarChildren looks up its children.
struct BarOverFake
{
    // 840 by 44 is the size whose child rectangles the layout table test lists.
    BarOverFake() { bar->setSize (840, 44); }

    ~BarOverFake()
    {
        // Destroys the bar explicitly and only then pumps messages, so anything left queued is
        // handled after the bar is gone but while the source, a member destroyed later, still
        // exists.
        bar.reset();
        pumpMessages();
    }

    RecordingPresetSource source;
    std::unique_ptr<PresetBar> bar = std::make_unique<PresetBar> (source);
    BarChildren children { *bar };

    void press (int keyCode)
    {
        // The key goes straight to the name editor, so no keyboard focus is needed; the pump lets
        // the bar's reaction run before the caller checks it.
        children.nameEditor.keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    // Does not pump; the tests follow it with a key press or a focus loss that does.
    void type (const juce::String& text) { children.nameEditor.insertTextAtCaret (text); }
};
} // namespace

//==============================================================================
TEST (PresetBarLayoutTests, EditorBarLaysOutAsTheTable)
{
    RecordingPresetSource source;
    PresetBar bar (source);
    // The bar sits 260 pixels into its parent, yet the expected rectangles start from 336, so
    // children are placed in the bar's own coordinates: width 840 gives a display of (840 - 168) /
    // 2 = 336 and a group starting at 840 - 168 - 336 = 336, and height 44 centres a 28-pixel row
    // at y 8.
    bar.setBounds (260, 0, 840, 44);
    BarChildren c (bar);

    EXPECT_EQ (c.prevButton.getBounds(), juce::Rectangle<int> (336, 8, 22, 28));
    EXPECT_EQ (c.lcd.getBounds(), juce::Rectangle<int> (364, 8, 336, 28));
    EXPECT_EQ (c.nameEditor.getBounds(), juce::Rectangle<int> (364, 9, 336, 26));
    EXPECT_EQ (c.nextButton.getBounds(), juce::Rectangle<int> (706, 8, 22, 28));
    EXPECT_EQ (c.saveButton.getBounds(), juce::Rectangle<int> (734, 8, 50, 28));
    EXPECT_EQ (c.deleteButton.getBounds(), juce::Rectangle<int> (790, 8, 50, 28));
    // The question label spans the previous button, display, next button and the gap before save:
    // 336 + 62 = 398 wide.
    EXPECT_EQ (c.confirmLabel.getBounds(), juce::Rectangle<int> (336, 8, 398, 28));
    EXPECT_EQ (c.yesButton.getBounds(), juce::Rectangle<int> (740, 8, 50, 28));
    // The no button ends at 846, six pixels past the bar's right edge, which the next test checks
    // for every size.
    EXPECT_EQ (c.noButton.getBounds(), juce::Rectangle<int> (796, 8, 50, 28));
}

TEST (PresetBarLayoutTests, WidthsAndHeights)
{
    struct Case
    {
        juce::Rectangle<int> bounds;
        int rowY, rowH, lcdW, x0;
    };
    // Each row gives the bounds and the expected row y and height, display width and group left
    // edge x0; the other rectangles follow from these in the loop. Worked: {10, 5, 408, 44} has w
    // - 168 = 240, display 120, x0 = 10 + 240 - 120 = 130 and row y = 5 + (44 - 28) / 2 = 13.
    const Case cases[] = {
        { { 0, 0, 840, 37 }, 4, 28, 336, 336 },   // just above 36: centred 28-px row
        { { 0, 0, 840, 36 }, 0, 36, 336, 336 },   // 36 and lower: full height
        { { 0, 0, 840, 20 }, 0, 20, 336, 336 },
        { { 10, 5, 408, 44 }, 13, 28, 120, 130 }, // from 408 up the display takes half of w - 168
        { { 0, 0, 409, 30 }, 0, 30, 120, 121 },   // odd w - 168: x0 takes the lost half pixel
        { { 0, 0, 841, 44 }, 8, 28, 336, 337 },
        { { 0, 0, 350, 44 }, 8, 28, 120, 62 },    // below 408 the display keeps 120
        { { 0, 0, 288, 28 }, 0, 28, 120, 0 },
        { { 0, 0, 250, 28 }, 0, 28, 120, -38 },   // below 288 the group starts left of the bar
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        const auto layout = PresetBar::computeLayout (c.bounds);
        const auto x = c.bounds.getX(), right = c.bounds.getRight();

        EXPECT_EQ (layout.prevButton, juce::Rectangle<int> (c.x0, c.rowY, 22, c.rowH));
        EXPECT_EQ (layout.lcd, juce::Rectangle<int> (c.x0 + 28, c.rowY, c.lcdW, c.rowH));
        EXPECT_EQ (layout.nameEditor, juce::Rectangle<int> (c.x0 + 28, c.rowY + 1, c.lcdW, c.rowH - 2));
        EXPECT_EQ (layout.nextButton, juce::Rectangle<int> (c.x0 + c.lcdW + 34, c.rowY, 22, c.rowH));
        EXPECT_EQ (layout.saveButton, juce::Rectangle<int> (c.x0 + c.lcdW + 62, c.rowY, 50, c.rowH));
        EXPECT_EQ (layout.deleteButton, juce::Rectangle<int> (c.x0 + c.lcdW + 118, c.rowY, 50, c.rowH));
        EXPECT_EQ (layout.confirmLabel, juce::Rectangle<int> (c.x0, c.rowY, c.lcdW + 62, c.rowH));
        EXPECT_EQ (layout.yesButton, juce::Rectangle<int> (right - 100, c.rowY, 50, c.rowH));
        EXPECT_EQ (layout.noButton, juce::Rectangle<int> (right - 44, c.rowY, 50, c.rowH));

        EXPECT_EQ (layout.deleteButton.getRight(), right);
        EXPECT_EQ (layout.noButton.getRight(), right + 6);
        // The group always ends at the bar's right edge: x0's offset, the display and the fixed
        // 168 pixels of chevrons, gaps and stamps add up to the width, even when x0 is negative.
        EXPECT_EQ (c.x0 - x + c.lcdW + 168, c.bounds.getWidth());
    }
}

//==============================================================================
TEST (PresetBarTests, ChildrenAndTheirStartingState)
{
    BarOverFake b;
    auto& c = b.children;

    // Nine children in the order BarChildren reads them; BarChildren throws if any index holds
    // another type.
    EXPECT_EQ (b.bar->getNumChildComponents(), 9);
    EXPECT_EQ (c.visibility(), browsing);
    EXPECT_FALSE (b.bar->isOpaque());

    bool barTakesClicks = true, childrenTakeClicks = false;
    // The bar lets clicks through to whatever lies behind it, while its children still receive
    // theirs.
    b.bar->getInterceptsMouseClicks (barTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (barTakesClicks);
    EXPECT_TRUE (childrenTakeClicks);

    EXPECT_EQ (c.prevButton.getGlyph(), "<");
    EXPECT_EQ (c.nextButton.getGlyph(), ">");
    const std::pair<PresetBar::StampButton*, const char*> stamps[] = {
        { &c.saveButton, "SAVE" }, { &c.deleteButton, "DEL" }, { &c.yesButton, "YES" }, { &c.noButton, "NO" }
    };
    // The loop index doubles as the expected kind, so save, delete, yes and no must be kinds 0 to
    // 3 in that order; their labels come from getText while the component name and button text
    // stay empty.
    for (int kind = 0; kind < 4; ++kind)
    {
        EXPECT_EQ (stamps[kind].first->getText(), stamps[kind].second);
        EXPECT_EQ (stamps[kind].first->getKind(), kind);
        EXPECT_TRUE (stamps[kind].first->getName().isEmpty());
        EXPECT_TRUE (stamps[kind].first->getButtonText().isEmpty());
    }
    EXPECT_TRUE (c.prevButton.getButtonText().isEmpty());

    EXPECT_EQ (c.nameEditor.getPasswordCharacter(), 0);
    EXPECT_EQ (c.nameEditor.getLeftIndent(), 8);
    EXPECT_EQ (c.nameEditor.getTopIndent(), 4);
    EXPECT_EQ (c.nameEditor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff0a0a0b).darker (0.15f));
    EXPECT_EQ (c.nameEditor.findColour (juce::TextEditor::outlineColourId), juce::Colour (0xff378add).withAlpha (0.65f));
    EXPECT_EQ (c.confirmLabel.findColour (juce::Label::textColourId), juce::Colour (0xffe04848));
    EXPECT_EQ (c.confirmLabel.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_TRUE (c.confirmLabel.getText().isEmpty());
}

TEST (PresetBarTests, TextsAndDeleteState)
{
    struct Case
    {
        int current;
        bool canSave;
        const char* index;
        const char* name;
        bool deleteEnabled;
    };
    // Each row is a current index and canSave, then the expected index text, name text and delete
    // state. Delete is enabled only when saving is allowed and the current preset is not a factory
    // one, so no preset at all (-1) still enables it. The index text pads to two digits but grows
    // beyond: list index 7 + 99 is user 100, "U100".
    const Case cases[] = {
        { -1, true, "---", "(no preset)", true },
        { 0, true, "F01", "DEFAULT", false },
        { 2, true, "F03", "BROADCAST -23 LUFS", false },
        { 7 + 11, true, "U12", "user 12", true },
        { 7 + 99, true, "U100", "user 100", true },
        { 7 + 11, false, "U12", "user 12", false },
        { -1, false, "---", "(no preset)", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        RecordingPresetSource source;
        // 120 user presets, so the U100 row points at an existing preset.
        for (int n = 1; n <= 120; ++n)
            source.user.add ("user " + juce::String (n));
        source.current = c.current;
        source.canSave = c.canSave;

        PresetBar bar (source);
        BarChildren children (bar);
        EXPECT_EQ (bar.getIndexText(), c.index);
        EXPECT_EQ (bar.getNameText(), c.name);
        EXPECT_EQ (children.deleteButton.isEnabled(), c.deleteEnabled);
        EXPECT_EQ (children.saveButton.isEnabled(), c.canSave);
        EXPECT_EQ (bar.isCurrentFactoryPreset(), c.current >= 0 && c.current < 7);
    }
}

TEST (PresetBarTests, ChangeCallbackRefreshesAndIsEmptiedByTheDestructor)
{
    BarOverFake b;
    b.source.current = 3;
    // The bar installs its own handler on the source's onPresetsChanged when it is built.
    ASSERT_TRUE (b.source.onPresetsChanged);

    // Attaching resets the count, so the 1 below is the refresh's repaint of the display alone.
    auto& repaints = RepaintCounter::attachTo (b.children.lcd);
    b.source.onPresetsChanged();
    EXPECT_FALSE (b.children.deleteButton.isEnabled());
    EXPECT_EQ (repaints, 1);

    // List index 8 is the second user preset, so the index text becomes U02 and delete turns on.
    b.source.current = 8;
    b.source.user.add ("mine");
    b.source.user.add ("yours");
    b.source.onPresetsChanged();
    EXPECT_TRUE (b.children.deleteButton.isEnabled());
    EXPECT_EQ (b.bar->getIndexText(), "U02");

    // Destroying the bar empties the callback it installed, so a later call from the source cannot
    // reach the freed bar.
    b.bar.reset();
    EXPECT_FALSE (b.source.onPresetsChanged);
}

TEST (PresetBarTests, SaveStaysAsBuiltWhateverTheSourceSaysLater)
{
    BarOverFake b;
    // The save button's state is taken from canSave when the bar is built; a refresh re-evaluates
    // only delete, which goes off because saving is no longer allowed.
    b.source.canSave = false;
    b.source.onPresetsChanged();
    EXPECT_TRUE (b.children.saveButton.isEnabled());
    EXPECT_FALSE (b.children.deleteButton.isEnabled());
}

TEST (PresetBarTests, ChevronsStepThroughTheSource)
{
    BarOverFake b;
    b.click (b.children.prevButton);
    b.click (b.children.nextButton);
    b.click (b.children.nextButton);
    EXPECT_EQ (b.source.calls, juce::StringArray ({ "loadPrevious", "loadNext", "loadNext" }));

    // A step of -5 is answered with loadPrevious and a step of 0 with loadNext.
    b.bar->stepPreset (-5);
    b.bar->stepPreset (0);
    EXPECT_EQ (b.source.calls[3], "loadPrevious");
    EXPECT_EQ (b.source.calls[4], "loadNext");
}

//==============================================================================
TEST (PresetBarNamingTests, ReturnSavesTheTrimmedName)
{
    BarOverFake b;
    // Leftover text, to show that entering the naming state clears the editor.
    b.children.nameEditor.setText ("left over", juce::dontSendNotification);

    b.click (b.children.saveButton);
    // Naming hides the display and shows the editor over the same spot; chevrons and stamps stay
    // visible.
    EXPECT_EQ (b.children.visibility(), naming);
    EXPECT_TRUE (b.children.nameEditor.getText().isEmpty());

    // Leading spaces and a trailing tab are trimmed before the name reaches saveUserPreset.
    b.type ("  Late Night Mix \t");
    b.press (juce::KeyPress::returnKey);
    EXPECT_EQ (b.children.visibility(), browsing);
    EXPECT_EQ (b.source.calls, juce::StringArray ({ "saveUserPreset Late Night Mix" }));
}

TEST (PresetBarNamingTests, BlankNameSavesNothing)
{
    // Empty and whitespace-only names return the bar to browsing without any call to the source.
    for (const auto* blank : { "", "   ", " \t " })
    {
        BarOverFake b;
        b.click (b.children.saveButton);
        b.type (blank);
        b.press (juce::KeyPress::returnKey);
        EXPECT_EQ (b.children.visibility(), browsing);
        EXPECT_TRUE (b.source.calls.isEmpty());
    }
}

TEST (PresetBarNamingTests, EscapeAndFocusLossCancel)
{
    {
        BarOverFake b;
        b.click (b.children.saveButton);
        b.type ("abandoned");
        b.press (juce::KeyPress::escapeKey);
        EXPECT_EQ (b.children.visibility(), browsing);
        EXPECT_TRUE (b.source.calls.isEmpty());
    }
    {
        BarOverFake b;
        b.click (b.children.saveButton);
        b.type ("abandoned");
        b.children.nameEditor.focusLost (juce::Component::focusChangedByMouseClick);
        pumpMessages();
        EXPECT_EQ (b.children.visibility(), browsing);
        EXPECT_TRUE (b.source.calls.isEmpty());
    }
}

TEST (PresetBarNamingTests, EditorCallbacksAfterTheBarIsGoneDoNothing)
{
    RecordingPresetSource source;
    std::function<void()> returnKey, escapeKey, focusLost;
    {
        PresetBar bar (source);
        BarChildren c (bar);
        // The editor's three callbacks are copied out while the bar lives and called after the bar
        // and editor are destroyed; none of them may reach the source.
        bar.beginNaming();
        c.nameEditor.insertTextAtCaret ("never saved");
        returnKey = c.nameEditor.onReturnKey;
        escapeKey = c.nameEditor.onEscapeKey;
        focusLost = c.nameEditor.onFocusLost;
    }

    returnKey();
    escapeKey();
    focusLost();
    pumpMessages();
    EXPECT_TRUE (source.calls.isEmpty());
}

//==============================================================================
TEST (PresetBarDeleteTests, QuestionYesAndNo)
{
    BarOverFake b;
    b.source.user.add ("Alpha");
    // List index 7 is the first user preset, Alpha; the refresh makes the bar read the new state.
    b.source.current = 7;
    b.source.onPresetsChanged();
    auto& c = b.children;

    b.click (c.deleteButton);
    // Confirming hides everything but the question and the yes and no buttons.
    EXPECT_EQ (c.visibility(), confirming);
    EXPECT_EQ (c.confirmLabel.getText(), "DELETE  \"Alpha\"  ?");

    b.click (c.noButton);
    EXPECT_EQ (c.visibility(), browsing);
    // No leaves without deleting; a second question answered with yes calls the source once.
    EXPECT_TRUE (b.source.calls.isEmpty());

    b.click (c.deleteButton);
    b.click (c.yesButton);
    EXPECT_EQ (c.visibility(), browsing);
    EXPECT_EQ (b.source.calls, juce::StringArray ({ "deleteCurrentUserPreset" }));
}

TEST (PresetBarDeleteTests, NoPresetIsNamedAndStillAsked)
{
    BarOverFake b;
    // With no current preset (-1) the question is still asked and names the placeholder text.
    b.bar->askToDelete();
    EXPECT_EQ (b.children.confirmLabel.getText(), "DELETE  \"(no preset)\"  ?");
    b.click (b.children.yesButton);
    EXPECT_EQ (b.source.calls, juce::StringArray ({ "deleteCurrentUserPreset" }));
}

TEST (PresetBarDeleteTests, FactoryPresetIsNeverAsked)
{
    BarOverFake b;
    // The source changes without a refresh, so the refusal rests on the source's state at the
    // moment of asking.
    b.source.current = 2;
    b.bar->askToDelete();
    EXPECT_EQ (b.children.visibility(), browsing);
    EXPECT_TRUE (b.children.confirmLabel.getText().isEmpty());
}

TEST (PresetBarDeleteTests, QuestionLeavesTheNameFieldAlone)
{
    BarOverFake b;
    b.bar->beginNaming();
    b.bar->askToDelete();
    b.bar->endConfirm();
    // The display was hidden by the naming and is shown again by the end of the question.
    EXPECT_EQ (b.children.visibility(), "111110010");
}

//==============================================================================
TEST (PresetBarTimerTests, RepaintsTheDisplayOnlyWhenTheModifiedStateChanges)
{
    BarOverFake b;
    auto& repaints = RepaintCounter::attachTo (b.children.lcd);
    EXPECT_TRUE (b.bar->isTimerRunning());
    // The timer starts with the bar and ticks every 125 ms.
    EXPECT_EQ (b.bar->getTimerInterval(), 125);

    const struct
    {
        bool modified;
        int repaintsAfter;
    } ticks[] = { { false, 0 }, { false, 0 }, { true, 1 }, { true, 1 }, { true, 1 }, { false, 2 }, { false, 2 } };

    for (const auto& tick : ticks)
    {
        b.source.modified = tick.modified;
        const auto queries = b.source.modifiedQueries;
        b.bar->timerCallback();
        // Each tick queries the source exactly once, whether or not it repaints.
        EXPECT_EQ (b.source.modifiedQueries, queries + 1);
        EXPECT_EQ (repaints, tick.repaintsAfter);
    }
}

TEST (PresetBarTimerTests, StopsWithTheBar)
{
    RecordingPresetSource source;
    {
        PresetBar bar (source);
        EXPECT_TRUE (bar.isTimerRunning());
    }
    // The source's callback is empty again once the bar has gone out of scope.
    EXPECT_FALSE (source.onPresetsChanged);
}
