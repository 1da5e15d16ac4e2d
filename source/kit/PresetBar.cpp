/*
 * Runs the one-row preset strip. It builds and lays out the children and wires their actions to a
 * PresetSource. It switches modes only by toggling visibility: the normal row, a name field in the
 * display's place, and a delete question that replaces the row. The display reads the index, name
 * and modified state back through getIndexText, getNameText and isModified. refresh runs at
 * construction, from the source's change callback, and after an import that succeeds. An 8 Hz
 * timer repaints only when the modified state flips. Menu and file-dialog results go to static
 * handlers that hold SafePointers. userItemId and userIndexForItemId map between menu ids and user
 * presets.
 */
#include "kit/PresetBar.h"

#include "kit/VeltharonTheme.h"

namespace veltharon
{
// These colour functions live outside the anonymous namespace so other kit files can use them; the
// display's separator uses dividerColour.
juce::Colour stampFaceTop() { return juce::Colour (0xff1e1e26); }
juce::Colour stampFaceBottom() { return juce::Colour (0xff111114); }
juce::Colour dividerColour() { return juce::Colour (0xff2a2a34); }
juce::Colour dangerColour() { return juce::Colour (0xffe04848); }

namespace
{
constexpr int rowHeight = 28;
constexpr int chevronWidth = 22;
constexpr int stampWidth = 50;
constexpr int gap = 6;
// Chevron, gap, (display), gap, chevron, gap, stamp, gap, stamp.
constexpr int fixedWidths = 2 * chevronWidth + 4 * gap + 2 * stampWidth;
// 2 x 22 + 4 x 6 + 2 x 50 = 168; the assertion catches any change to these constants that would
// break the layout offsets.
static_assert (fixedWidths == 168);

const juce::Colour accentBlue { 0xff378add };
const juce::Colour lightText { 0xffeef4fb };
const juce::Colour displayFace { 0xff0a0a0b };

// "F03", "U12": a letter and a number of at least two digits.
juce::String numberedText (const char* letter, int number)
{
    // Pads to at least two digits: 3 gives "F03", 12 gives "F12", and 123 stays "F123".
    return letter + juce::String (number).paddedLeft ('0', 2);
}
} // namespace

//==============================================================================
PresetBar::PresetBar (PresetSource& presetSource)
    : source (presetSource),
      lcd (*this),
      prevButton ("<"),
      nextButton (">"),
      saveButton ("SAVE", StampButton::save),
      deleteButton ("DEL", StampButton::remove),
      yesButton ("YES", StampButton::yes),
      noButton ("NO", StampButton::no)
{
    setOpaque (false);
    // The bar itself ignores clicks, but its children still receive them.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (lcd);

    const auto wireStep = [this] (ChevronButton& button, int direction)
    {
        // direction is captured by value, so each chevron keeps its own sign.
        button.onClick = [this, direction] { stepPreset (direction); };
        addAndMakeVisible (button);
    };
    wireStep (prevButton, -1);
    wireStep (nextButton, +1);

    saveButton.onClick = [this] { beginNaming(); };
    // SAVE is enabled once, at construction; refresh never changes it again.
    saveButton.setEnabled (source.canSaveUserPresets());
    addAndMakeVisible (saveButton);

    deleteButton.onClick = [this] { askToDelete(); };
    // DEL starts disabled until the refresh call at the end of the constructor decides its state.
    deleteButton.setEnabled (false);
    addAndMakeVisible (deleteButton);

    yesButton.onClick = [this]
    {
        source.deleteCurrentUserPreset();
        endConfirm();
    };
    // addChildComponent adds the button hidden; askToDelete shows it.
    addChildComponent (yesButton);

    noButton.onClick = [this] { endConfirm(); };
    addChildComponent (noButton);

    nameEditor.setFont (VeltharonTheme::bold (12.5f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, displayFace.darker (0.15f));
    nameEditor.setColour (juce::TextEditor::textColourId, lightText);
    nameEditor.setColour (juce::TextEditor::outlineColourId, accentBlue.withAlpha (0.65f));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, accentBlue);
    nameEditor.setColour (juce::TextEditor::highlightColourId, accentBlue.withAlpha (0.3f));
    nameEditor.setIndents (8, 4);

    // The editor may deliver keys or a focus loss while its owner is being torn down.
    const juce::Component::SafePointer<PresetBar> safeThis (this);
    nameEditor.onReturnKey = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->commitNaming();
    };
    nameEditor.onEscapeKey = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->cancelNaming();
    };
    // Losing focus discards the typed name just as Escape does; only Return saves.
    nameEditor.onFocusLost = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->cancelNaming();
    };
    addChildComponent (nameEditor);

    confirmLabel.setFont (VeltharonTheme::bold (12.5f));
    confirmLabel.setColour (juce::Label::textColourId, dangerColour());
    confirmLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (confirmLabel);

    // The source now holds a callback into this bar; the destructor clears it.
    source.onPresetsChanged = [this] { refresh(); };
    refresh();
    // Polls the modified state eight times a second; timerCallback repaints only when the state
    // changes.
    startTimerHz (8);
}

PresetBar::~PresetBar()
{
    // Stops the timer and detaches the source's callback before the members go away, so neither
    // calls into a half-destroyed bar. Any pending file chooser is released while the bar is still
    // whole.
    stopTimer();
    source.onPresetsChanged = nullptr;
    chooser.reset();
}

// Draws nothing itself; the bar is non-opaque and its children paint everything.
void PresetBar::paint (juce::Graphics&) {}

//==============================================================================
PresetBar::Layout PresetBar::computeLayout (juce::Rectangle<int> bounds)
{
    auto x = bounds.getX();
    auto y = bounds.getY();
    const auto w = bounds.getWidth();
    auto h = bounds.getHeight();

    // Rows taller than 36 px are reduced to 28 px and centred: a height of 40 gives y + 6 and h =
    // 28.
    if (h > 36)
    {
        y += (h - rowHeight) / 2;
        h = rowHeight;
    }

    // The display takes half of what the fixed parts leave, but at least 120 px. For w = 500, lcdW
    // = (500 - 168) / 2 = 166 and x0 = x + 166. For w = 300, lcdW = 120 and x0 = x + 12. The group
    // always ends at the right edge and overflows to the left when too narrow.
    const auto lcdW = std::max (120, (w - fixedWidths) / 2);
    const auto x0 = x + w - (lcdW + fixedWidths);

    Layout layout;
    layout.prevButton = { x0, y, chevronWidth, h };
    // The offsets follow the chain chevron + gap: the display starts at 22 + 6 = 28 and next at 28
    // + lcdW + 6. SAVE follows at lcdW + 62 and DEL at lcdW + 118, ending at x0 + lcdW + 168, the
    // right edge.
    layout.lcd = { x0 + 28, y, lcdW, h };
    // The name field is 1 px smaller top and bottom than the display it replaces.
    layout.nameEditor = { x0 + 28, y + 1, lcdW, h - 2 };
    layout.nextButton = { x0 + lcdW + 34, y, chevronWidth, h };
    layout.saveButton = { x0 + lcdW + 62, y, stampWidth, h };
    layout.deleteButton = { x0 + lcdW + 118, y, stampWidth, h };
    // The question covers the chevrons and the display, reaching up to SAVE's left edge.
    layout.confirmLabel = { x0, y, lcdW + 62, h };
    // YES and NO are placed from the right edge, independent of the display width. YES spans w -
    // 100 to w - 50.
    layout.yesButton = { x + w - 100, y, stampWidth, h };
    // NO starts 44 px from the right edge, so its last 6 px (outline included) are clipped.
    layout.noButton = { x + w - 44, y, stampWidth, h };
    return layout;
}

void PresetBar::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    prevButton.setBounds (layout.prevButton);
    lcd.setBounds (layout.lcd);
    nameEditor.setBounds (layout.nameEditor);
    nextButton.setBounds (layout.nextButton);
    saveButton.setBounds (layout.saveButton);
    deleteButton.setBounds (layout.deleteButton);
    confirmLabel.setBounds (layout.confirmLabel);
    yesButton.setBounds (layout.yesButton);
    noButton.setBounds (layout.noButton);
}

//==============================================================================
void PresetBar::refresh()
{
    const auto idx = source.getCurrentIndex();
    // A negative index (no current preset) counts as not factory, so DEL is enabled whenever user
    // presets can be saved.
    const auto isFactory = idx >= 0 && idx < source.getNumFactoryPresets();
    deleteButton.setEnabled (source.canSaveUserPresets() && ! isFactory);
    lcd.repaint();
}

void PresetBar::stepPreset (int direction)
{
    if (direction < 0)
        source.loadPrevious();
    else
        source.loadNext();
}

void PresetBar::beginNaming()
{
    lcd.setVisible (false);
    // The field starts empty on every SAVE. dontSendNotification keeps the clearing from firing
    // text-change callbacks.
    nameEditor.setText ({}, juce::dontSendNotification);
    nameEditor.setVisible (true);
    // Focus is needed so typing goes into the field; losing it later cancels.
    nameEditor.grabKeyboardFocus();
}

void PresetBar::commitNaming()
{
    // Trimming means a name of only spaces saves nothing.
    const auto name = nameEditor.getText().trim();
    // cancelNaming only repeats these two visibility changes, so a focus-loss callback triggered
    // by hiding the field does not stop the save below.
    nameEditor.setVisible (false);
    lcd.setVisible (true);

    if (name.isNotEmpty())
        source.saveUserPreset (name);
}

void PresetBar::cancelNaming()
{
    nameEditor.setVisible (false);
    lcd.setVisible (true);
}

void PresetBar::askToDelete()
{
    // DEL is already disabled for factory presets; this check also covers any direct call.
    if (isCurrentFactoryPreset())
        return;

    auto name = source.getCurrentPresetName();
    if (name.isEmpty())
        name = "(no preset)";

    // For a preset named Pad, the label reads DELETE  "Pad"  ?.
    confirmLabel.setText ("DELETE  \"" + name + "\"  ?", juce::dontSendNotification);

    // The question replaces the whole row; endConfirm reverses exactly these two lists.
    for (auto* c : std::initializer_list<juce::Component*> { &prevButton, &lcd, &nextButton, &saveButton, &deleteButton })
        c->setVisible (false);
    for (auto* c : std::initializer_list<juce::Component*> { &confirmLabel, &yesButton, &noButton })
        c->setVisible (true);
}

void PresetBar::endConfirm()
{
    for (auto* c : std::initializer_list<juce::Component*> { &confirmLabel, &yesButton, &noButton })
        c->setVisible (false);
    // DEL comes back with whatever enabled state the last refresh gave it.
    for (auto* c : std::initializer_list<juce::Component*> { &prevButton, &lcd, &nextButton, &saveButton, &deleteButton })
        c->setVisible (true);
}

void PresetBar::timerCallback()
{
    const auto modified = source.isCurrentPresetModified();
    // Ticks that see no change do nothing, so steady state costs no repaints.
    if (modified == modifiedShown)
        return;

    modifiedShown = modified;
    lcd.repaint();
}

//==============================================================================
juce::String PresetBar::getIndexText()
{
    const auto idx = source.getCurrentIndex();
    const auto numFactory = source.getNumFactoryPresets();

    // With 3 factory presets, index 1 gives "F02", index 4 gives "U02", and -1 gives "---".
    if (idx < 0)
        return "---";
    if (idx < numFactory)
        return numberedText ("F", idx + 1);
    return numberedText ("U", idx - numFactory + 1);
}

juce::String PresetBar::getNameText()
{
    const auto name = source.getCurrentPresetName();
    return name.isEmpty() ? juce::String ("(no preset)") : name;
}

bool PresetBar::isModified()
{
    return source.isCurrentPresetModified();
}

bool PresetBar::isCurrentFactoryPreset()
{
    const auto idx = source.getCurrentIndex();
    return idx >= 0 && idx < source.getNumFactoryPresets();
}

//==============================================================================
int PresetBar::userItemId (int userIndex) noexcept
{
    // Worked examples: n = 5 gives 1006, n = 998 gives 1999, n = 999 gives 3001, and n = 1000
    // gives 3002. No preset ever receives 2001 or 2002.
    return userIndex < maxUserItems ? userItemBase + userIndex
                                    : overflowUserItemBase + (userIndex - maxUserItems);
}

int PresetBar::userIndexForItemId (int itemId) noexcept
{
    // This inverts userItemId. Factory ids and ids from 2000 to 3000, including the file items,
    // give -1.
    if (itemId >= userItemBase && itemId < userItemBase + maxUserItems)
        return itemId - userItemBase;
    if (itemId >= overflowUserItemBase)
        return maxUserItems + (itemId - overflowUserItemBase);
    return -1;
}

juce::PopupMenu PresetBar::buildPresetMenu()
{
    juce::PopupMenu menu;
    // menuLook is a member, so the look outlives any menu shown while the bar exists.
    menu.setLookAndFeel (&menuLook);

    const auto numFactory = source.getNumFactoryPresets();
    const auto current = source.getCurrentIndex();

    menu.addSectionHeader ("FACTORY");
    for (int i = 0; i < numFactory; ++i)
        menu.addItem (factoryItemBase + i, numberedText ("F", i + 1) + "  " + source.getPresetName (i), true,
                      i == current);

    // The user count is the total minus the factory presets; the section is left out when it is
    // zero.
    const auto numUser = source.getNumPresets() - numFactory;
    if (numUser > 0)
    {
        menu.addSeparator();
        menu.addSectionHeader ("USER");
        for (int n = 0; n < numUser; ++n)
            menu.addItem (userItemId (n), numberedText ("U", n + 1) + "  " + source.getPresetName (numFactory + n),
                          true, numFactory + n == current);
    }

    if (source.supportsPresetFiles())
    {
        menu.addSeparator();
        menu.addItem (exportItemId, "Export current...", true, false);
        menu.addItem (importItemId, "Import...", true, false);
    }

    return menu;
}

juce::PopupMenu::Options PresetBar::buildMenuOptions()
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&lcd)
        .withMinimumWidth (lcd.getWidth())
        .withStandardItemHeight (22);
}

void PresetBar::showPresetMenu()
{
    const juce::Component::SafePointer<PresetBar> safeThis (this);
    // The menu is rebuilt on every press, so it shows the current preset list. The result reaches
    // the static handler through a SafePointer.
    buildPresetMenu().showMenuAsync (buildMenuOptions(),
                                     [safeThis] (int itemId) { menuResultHandler (safeThis, itemId); });
}

void PresetBar::menuResultHandler (juce::Component::SafePointer<PresetBar> bar, int itemId)
{
    // An id of 0 or less means the menu was dismissed.
    if (bar == nullptr || itemId <= 0)
        return;

    auto& source = bar->source;

    // Every id below userItemBase is a factory item: id 1 loads preset 0. This check must come
    // before the file-item and user checks.
    if (itemId < userItemBase)
    {
        source.loadPreset (itemId - factoryItemBase);
        return;
    }

    if (itemId == exportItemId)
    {
        bar->launchExportChooser();
        return;
    }

    if (itemId == importItemId)
    {
        bar->launchImportChooser();
        return;
    }

    const auto userIndex = userIndexForItemId (itemId);
    // User indexes are offset by the factory count to form source indexes; unmatched ids do
    // nothing.
    if (userIndex >= 0)
        source.loadPreset (source.getNumFactoryPresets() + userIndex);
}

//==============================================================================
juce::File PresetBar::proposedExportFile (const juce::String& presetName, const juce::File& folder)
{
    // Characters not legal in file names are removed; when nothing remains, "preset" is used. No
    // extension is added here.
    const auto base = juce::File::createLegalFileName (presetName);
    return folder.getChildFile (base.isEmpty() ? juce::String ("preset") : base);
}

void PresetBar::launchExportChooser()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The chooser is kept as a member, so it lives until the asynchronous dialog returns.
    // Assigning a new one releases any earlier chooser. A native dialog with no parent is
    // requested.
    chooser = std::make_unique<juce::FileChooser> ("Export preset",
                                                   proposedExportFile (source.getCurrentPresetName(), documents),
                                                   source.getFileWildcard(), true, false, nullptr);

    const juce::Component::SafePointer<PresetBar> safeThis (this);
    // warnAboutOverwriting makes the dialog ask before an existing file is replaced.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safeThis] (const juce::FileChooser& dialog)
                          { exportChosenHandler (safeThis, dialog.getResult()); });
}

void PresetBar::launchImportChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Import preset",
                                                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                   source.getFileWildcard(), true, false, nullptr);

    const juce::Component::SafePointer<PresetBar> safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis] (const juce::FileChooser& dialog)
                          { importChosenHandler (safeThis, dialog.getResult()); });
}

void PresetBar::exportChosenHandler (juce::Component::SafePointer<PresetBar> bar, const juce::File& result)
{
    // An empty juce::File means the dialog was cancelled.
    if (bar == nullptr || result == juce::File())
        return;

    bar->source.exportPreset (result);
}

void PresetBar::importChosenHandler (juce::Component::SafePointer<PresetBar> bar, const juce::File& result)
{
    if (bar == nullptr || ! result.existsAsFile())
        return;

    // The display refreshes only when the source reports that the import succeeded; the bar is
    // checked again after importPreset returns.
    if (bar->source.importPreset (result) && bar != nullptr)
        bar->refresh();
}
} // namespace veltharon
