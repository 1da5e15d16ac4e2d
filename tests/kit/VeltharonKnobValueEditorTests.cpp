/*
 * Tests the knob's inline value editor, a TextEditor that a double-click opens in the knob's
 * parent. Return, focus loss and a press outside it commit the typed value; Escape cancels.
 * valueEditorBounds and valueEditorText are tested as static helpers, and the rest goes through
 * KnobInParent, a decibel knob in a 400 × 300 parent. On close the field leaves its parent at
 * once, its callbacks are cleared and it is deleted at the next message, so tests pump messages
 * after a close. A commit clamps to the range, snaps to the interval and notifies listeners
 * asynchronously.
 */
#include "kit/VeltharonKnob.h"

#include "kit/KitTestSupport.h"

using namespace kittest;

namespace
{
struct KnobInParent
{
    // The range comes before the value so the start value is not clamped to the default range; the
    // bounds match the first FieldBounds case.
    KnobInParent (double minimum = 0.0, double maximum = 10.0, double value = 2.0)
    {
        parent.setSize (400, 300);
        knob.setRange (minimum, maximum, 0.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setBounds (15, 158, 100, 82);
        parent.addAndMakeVisible (knob);
    }

    // Runs before the members are destroyed, so a closed field awaiting deletion goes while its
    // knob and parent still exist.
    ~KnobInParent() { pumpMessages(); }

    juce::TextEditor* open()
    {
        // Returns the open field, or nullptr when the double-click opened none.
        knob.mouseDoubleClick (mouseEventOn (knob, 2));
        return knob.getValueEditor();
    }

    // The field reports its keys through posted messages.
    void press (juce::TextEditor& field, int keyCode)
    {
        field.keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    juce::Component parent;
    // Decibel format puts a unit on the knob, so the tests can show that the field leaves it out.
    VeltharonKnob knob { VeltharonKnob::cyan, VeltharonKnob::decibels };
};
} // namespace

TEST (VeltharonKnobValueEditorTests, FieldBounds)
{
    struct Case
    {
        juce::Rectangle<int> knob, field;
    };
    // The field is 20 high, centred on the knob and at least 54 wide: 158 + 41 − 10 = 189; a 40 px
    // knob at x 100 gives 100 + 20 − 27 = 93; a 41 px knob centres at 20.5, and 20.5 − 27 = −6.5
    // lands on −7; a 0 × 0 knob still gets 54 × 20.
    const Case cases[] = {
        { { 15, 158, 100, 82 }, { 15, 189, 100, 20 } },
        { { 100, 0, 40, 40 }, { 93, 10, 54, 20 } },
        { { 0, 0, 41, 41 }, { -7, 10, 54, 20 } },
        { { 5, 5, 0, 0 }, { -22, -5, 54, 20 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VeltharonKnob::valueEditorBounds (c.knob), c.field) << c.knob.toString();
}

TEST (VeltharonKnobValueEditorTests, FieldText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // One decimal, trailing zero dropped, no unit: 2.04 → "2", −14.46 → "-14.5", and 9.96 rounds
    // up to "10".
    for (const auto c : { Case { 2.04, "2" }, Case { 2.5, "2.5" }, Case { -18.0, "-18" }, Case { -14.46, "-14.5" },
                          Case { 9.96, "10" } })
        EXPECT_EQ (VeltharonKnob::valueEditorText (c.value), juce::String (c.text)) << c.value;
}

TEST (VeltharonKnobValueEditorTests, DoubleClickOpensAFieldInTheParent)
{
    KnobInParent k (0.0, 10.0, 2.04);
    auto* field = k.open();
    ASSERT_NE (field, nullptr);

    EXPECT_TRUE (k.knob.isEditingValue());
    EXPECT_EQ (field->getParentComponent(), &k.parent);
    // Added last among the parent's children, so it paints above the knob and its siblings.
    EXPECT_EQ (k.parent.getIndexOfChildComponent (field), k.parent.getNumChildComponents() - 1);
    EXPECT_TRUE (field->isVisible());
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (15, 189, 100, 20));
    // No unit: the knob itself shows "+2.0 dB".
    EXPECT_EQ (field->getText(), "2");
    // The whole text is selected ("2" is one character), so typing replaces it.
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 1));
    EXPECT_EQ (field->findColour (juce::TextEditor::focusedOutlineColourId), k.knob.getAccentColour());
    EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff1e1e28));

    k.press (*field, juce::KeyPress::escapeKey);
}

TEST (VeltharonKnobValueEditorTests, NothingOpensWhenDisabledOrAlreadyOpenOrOrphaned)
{
    {
        KnobInParent k;
        // A disabled knob opens nothing and adds no child.
        k.knob.setEnabled (false);
        EXPECT_EQ (k.open(), nullptr);
        EXPECT_EQ (k.parent.getNumChildComponents(), 1);
    }
    {
        KnobInParent k;
        auto* first = k.open();
        ASSERT_NE (first, nullptr);
        // A second double-click returns the open field instead of adding another.
        EXPECT_EQ (k.open(), first);
        EXPECT_EQ (k.parent.getNumChildComponents(), 2);
        k.knob.finishValueEditing (false);
    }
    {
        // A knob with no parent has nowhere to put the field, so none is made.
        VeltharonKnob knob (VeltharonKnob::lime, VeltharonKnob::plain);
        knob.setSize (40, 40);
        knob.mouseDoubleClick (mouseEventOn (knob, 2));
        EXPECT_FALSE (knob.isEditingValue());
        EXPECT_EQ (knob.getValueEditor(), nullptr);
    }
}

TEST (VeltharonKnobValueEditorTests, ReturnCommitsClampedToTheRange)
{
    struct Case
    {
        double minimum, maximum;
        const char* typed;
        double expected;
    };
    // The leading number is parsed and then clamped: "500" → 10, "-3" → 0, "-60 dB" → −60. Text
    // with no number, and empty text, read as 0, which clamps to −20 within −120..−20.
    const Case cases[] = {
        { 0, 10, "7.25", 7.25 },
        { 0, 10, "500", 10 },
        { 0, 10, "-3", 0 },
        { -120, -20, "abc", -20 },
        { -120, -20, "-60 dB", -60 },
        { -120, -20, "", -20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Starting at the minimum means a commit to the maximum still shows a change.
        KnobInParent k (c.minimum, c.maximum, c.minimum);
        auto* field = k.open();
        ASSERT_NE (field, nullptr);
        field->setText (c.typed, juce::dontSendNotification);
        k.press (*field, juce::KeyPress::returnKey);

        EXPECT_DOUBLE_EQ (k.knob.getValue(), c.expected);
        // Return also closes the field, and the knob stops handing it out.
        EXPECT_FALSE (k.knob.isEditingValue());
        EXPECT_EQ (k.knob.getValueEditor(), nullptr);
    }
}

TEST (VeltharonKnobValueEditorTests, CommitFollowsTheSliderInterval)
{
    KnobInParent k;
    // 7.3 snaps to the nearest multiple of the 0.5 interval, 7.5.
    k.knob.setRange (0.0, 10.0, 0.5);
    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    field->setText ("7.3", juce::dontSendNotification);
    k.press (*field, juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 7.5);
}

TEST (VeltharonKnobValueEditorTests, CommitNotifiesListenersAsynchronously)
{
    KnobInParent k;
    int changes = 0;
    k.knob.onValueChange = [&] { ++changes; };

    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    field->setText ("4", juce::dontSendNotification);
    // Calling the callback directly pumps no messages, which shows the value is set at once while
    // onValueChange waits for the message loop.
    field->onReturnKey();
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 4.0);
    EXPECT_EQ (changes, 0);
    pumpMessages();
    EXPECT_EQ (changes, 1);
}

TEST (VeltharonKnobValueEditorTests, EscapeLeavesTheValue)
{
    KnobInParent k (0.0, 10.0, 2.0);
    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    field->setText ("9", juce::dontSendNotification);
    // Escape discards the typed "9".
    k.press (*field, juce::KeyPress::escapeKey);

    EXPECT_DOUBLE_EQ (k.knob.getValue(), 2.0);
    EXPECT_FALSE (k.knob.isEditingValue());
}

TEST (VeltharonKnobValueEditorTests, ClosedFieldLeavesAtOnceAndDiesAtTheNextMessage)
{
    KnobInParent k;
    juce::Component::SafePointer<juce::TextEditor> field (k.open());
    ASSERT_NE (field.getComponent(), nullptr);

    field->setText ("9", juce::dontSendNotification);
    field->onReturnKey();
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 9.0);
    // The commit removes the field from the parent at once, though the object still exists.
    EXPECT_EQ (k.parent.getNumChildComponents(), 1);
    ASSERT_NE (field.getComponent(), nullptr);
    EXPECT_EQ (field->getParentComponent(), nullptr);

    // Callbacks were cleared, so the closed field cannot reach the knob again.
    EXPECT_TRUE (field->onReturnKey == nullptr);
    EXPECT_TRUE (field->onEscapeKey == nullptr);
    EXPECT_TRUE (field->onFocusLost == nullptr);

    pumpMessages();
    // Deletion arrived through a posted message.
    EXPECT_EQ (field.getComponent(), nullptr);

    // A second close is harmless.
    k.knob.finishValueEditing (true);
    // The value stays 9, so closing again does not commit a second time.
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 9.0);
}

TEST (VeltharonKnobValueEditorTests, PressOutsideCommitsPressInsideDoesNot)
{
    KnobInParent k (0.0, 10.0, 2.0);
    VeltharonKnob other (VeltharonKnob::lime, VeltharonKnob::plain);
    k.parent.addAndMakeVisible (other);

    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    field->setText ("6", juce::dontSendNotification);

    // The knob watches presses anywhere; a press on the field or on its first child counts as
    // inside.
    auto& listener = k.knob.getGlobalClickListener();
    listener.mouseDown (mouseEventOn (*field));
    ASSERT_EQ (field->getNumChildComponents() > 0, true);
    listener.mouseDown (mouseEventOn (*field->getChildComponent (0)));
    EXPECT_TRUE (k.knob.isEditingValue());

    // A press on another component commits the typed 6 and closes the field.
    listener.mouseDown (mouseEventOn (other));
    EXPECT_FALSE (k.knob.isEditingValue());
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 6.0);

    // The listener is disarmed after the close.
    listener.mouseDown (mouseEventOn (other));
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 6.0);
}

TEST (VeltharonKnobValueEditorTests, FocusLossCommits)
{
    KnobInParent k;
    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    field->setText ("3.5", juce::dontSendNotification);
    ASSERT_TRUE (field->onFocusLost != nullptr);
    // Called directly because the field was never given keyboard focus.
    field->onFocusLost();
    EXPECT_DOUBLE_EQ (k.knob.getValue(), 3.5);
    EXPECT_FALSE (k.knob.isEditingValue());
}

TEST (VeltharonKnobValueEditorTests, OpenFieldGoesWithItsKnob)
{
    juce::Component parent;
    parent.setSize (300, 300);
    juce::Component::SafePointer<juce::TextEditor> field;
    std::function<void()> returnKey;
    {
        VeltharonKnob knob (VeltharonKnob::cyan, VeltharonKnob::plain);
        knob.setRange (0.0, 10.0, 0.0);
        knob.setBounds (10, 10, 100, 82);
        parent.addAndMakeVisible (knob);
        knob.mouseDoubleClick (mouseEventOn (knob, 2));
        field = knob.getValueEditor();
        ASSERT_NE (field.getComponent(), nullptr);
        EXPECT_EQ (parent.getNumChildComponents(), 2);
    }

    // Destroying the knob deletes its open field at once, without waiting for a message, and
    // leaves the parent empty.
    EXPECT_EQ (field.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    pumpMessages();
}

TEST (VeltharonKnobValueEditorTests, CallbackAfterTheKnobIsGoneDoesNothing)
{
    KnobInParent k;
    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    // Keep a copy of the commit callback beyond the knob's life.
    auto commit = field->onReturnKey;
    {
        // A second knob in the same parent opens its own field; its commit callback is copied out
        // before that knob is destroyed.
        auto doomed = std::make_unique<VeltharonKnob> (VeltharonKnob::lime, VeltharonKnob::plain);
        k.parent.addAndMakeVisible (*doomed);
        doomed->setBounds (200, 0, 40, 40);
        doomed->mouseDoubleClick (mouseEventOn (*doomed, 2));
        commit = doomed->getValueEditor()->onReturnKey;
    }
    commit(); // the knob is gone; nothing happens
    // Cancels the fixture knob's field, which is still open.
    k.knob.finishValueEditing (false);
}

TEST (VeltharonKnobValueEditorTests, ValueAlreadyInTheFieldShowsInTheFieldsFontAndColour)
{
    // Rows of near-white ink inside the outline.
    const auto inkRows = [] (const juce::Image& image)
    {
        // Counts rows holding at least one bright pixel, skipping 2 px at the top and bottom and 3
        // px at the sides to stay inside the outline.
        int rows = 0;
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150)
                {
                    ++rows;
                    break;
                }
        return rows;
    };

    KnobInParent k (0.0, 100.0, 88.0);
    auto* field = k.open();
    ASSERT_NE (field, nullptr);
    // Clearing the selection keeps the highlight colour out of the pixels.
    field->setHighlightedRegion ({});

    const auto shown = paintComponent (*field);
    // Reference image: the field's own text drawn centred in its font and text colour.
    const auto expected = paintInto (field->getWidth(), field->getHeight(), [&] (juce::Graphics& g)
    {
        g.setColour (field->findColour (juce::TextEditor::textColourId));
        g.setFont (field->getFont());
        g.drawText (field->getText(), field->getLocalBounds(), juce::Justification::centred, false);
    });

    // The reference must contain ink, or two zero counts would match trivially.
    EXPECT_GT (inkRows (expected), 0);
    // A difference of one row allows for vertical placement differing by a pixel.
    EXPECT_NEAR (inkRows (shown), inkRows (expected), 1);

    k.press (*field, juce::KeyPress::escapeKey);
}
