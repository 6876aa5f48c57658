/*
 * Feeds the colour table to JUCE's standard widgets and paints scroll bars, message boxes, file
 * rows, buttons and text field outlines. applyColourScheme copies the table into the colour ids,
 * once at construction and again when Palette::apply asks for it, so a change to the table alone
 * does not reach widgets drawn from ids. Most painting here looks colours up through the
 * component, which lets an override on a single widget win; the scroll bar reads the table
 * directly. Focus rings are painted after the widget itself so that they lie on top.
 */
#include "ui/look/QuilloryLookAndFeel.h"

#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

namespace vesk::theme
{

QuilloryLookAndFeel* QuilloryLookAndFeel::instance = nullptr;

QuilloryLookAndFeel::QuilloryLookAndFeel()
{
    // With several objects made this way, the last one constructed is the one that theme changes
    // reach.
    instance = this;
    applyColourScheme();
}

// The ids filled here stay as they are until applyColourScheme is called on this object, since
// Palette::apply refreshes only the registered one.
QuilloryLookAndFeel::QuilloryLookAndFeel (Unregistered)
{
    applyColourScheme();
}

QuilloryLookAndFeel::~QuilloryLookAndFeel()
{
    // The check keeps an unregistered object, or one that a later object has replaced, from
    // clearing the registration of the one in use.
    if (instance == this)
        instance = nullptr;
}

void QuilloryLookAndFeel::applyColourScheme()
{
    const auto& c = colourTable;

    // The V4 scheme first, so that the ids below leave none of JUCE's dark defaults behind
    // (property rows, tick boxes, tabs, carets, labels being edited).
    using Ui = ColourScheme::UIColour;
    // Starts from the scheme in force and replaces its roles, so calling this repeatedly gives the
    // same result for the same table.
    auto scheme = getCurrentColourScheme();
    const std::pair<Ui, juce::Colour> roles[] = {
        { Ui::windowBackground, c.bg },     { Ui::widgetBackground, c.bg },  { Ui::menuBackground, c.popupBg },
        { Ui::outline, c.border },          { Ui::defaultText, c.text },     { Ui::defaultFill, c.blue },
        { Ui::highlightedText, juce::Colours::white }, { Ui::highlightedFill, c.blue }, { Ui::menuText, c.text },
    };
    for (const auto& [role, colour] : roles)
        scheme.setUIColour (role, colour);
    // Setting the scheme makes JUCE rewrite its own colour ids from it. Done after the loop over
    // ids below, it would undo part of that loop's work.
    setColourScheme (scheme);

    // Text over a blue fill is white in every theme instead of c.text, which in the light palette
    // is nearly black (0xff1b1e24). Combo boxes take the deeper bgDeep where text editors take bg.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId,          c.bg },
        { juce::TextButton::buttonColourId,                   c.panelHi },
        { juce::TextButton::buttonOnColourId,                 c.blue },
        { juce::TextButton::textColourOffId,                  c.text },
        { juce::TextButton::textColourOnId,                   juce::Colours::white },
        { juce::Label::textColourId,                          c.text },
        { juce::PopupMenu::backgroundColourId,                c.popupBg },
        { juce::PopupMenu::highlightedBackgroundColourId,     c.blue },
        { juce::PopupMenu::textColourId,                      c.text },
        { juce::AlertWindow::backgroundColourId,              c.popupBg },
        { juce::AlertWindow::textColourId,                    c.text },
        { juce::AlertWindow::outlineColourId,                 c.border },
        { juce::TextEditor::backgroundColourId,               c.bg },
        { juce::TextEditor::textColourId,                     c.text },
        { juce::TextEditor::outlineColourId,                  c.border },
        { juce::TextEditor::focusedOutlineColourId,           c.blue },
        { juce::ScrollBar::thumbColourId,                     c.scrollThumb },
        { juce::TooltipWindow::backgroundColourId,            c.tooltipBg },
        { juce::ComboBox::backgroundColourId,                 c.bgDeep },
        { juce::ComboBox::textColourId,                       c.text },
        { juce::ComboBox::outlineColourId,                    c.border },
        { juce::ComboBox::arrowColourId,                      c.dim },
        { juce::ComboBox::buttonColourId,                     c.panelHi },
        { juce::ToggleButton::textColourId,                   c.text },
        { juce::ToggleButton::tickColourId,                   c.text },
        { juce::ListBox::textColourId,                        c.text },
        { juce::Slider::textBoxTextColourId,                  c.text },
        { juce::Slider::textBoxOutlineColourId,               c.border },
        { juce::TooltipWindow::textColourId,                  c.text },
        { juce::TooltipWindow::outlineColourId,               c.border },
    };

    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

//==============================================================================
void QuilloryLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool isMouseOver, bool isMouseDown)
{
    // Both colours come straight from the table, so a colour override set on a single scroll bar
    // has no effect on this painting.
    g.setColour (colourTable.bgDeep);
    g.fillRect (x, y, width, height);

    // The thumb is inset by 3 px on each side across the bar: at the default width of 12 it is 6
    // px wide, and the corner radius of 3 gives it fully round ends. The start position is already
    // in the component's coordinates, so neither x nor y is added to it.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 3, thumbStartPosition, width - 6, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y + 3, thumbSize, height - 6);
    auto colour = colourTable.scrollThumb;
    // Pressed is tested first because the mouse is normally over the bar as well while it is held
    // down.
    if (isMouseDown)
        colour = colour.brighter (0.3f);
    else if (isMouseOver)
        colour = colour.brighter (0.15f);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}

int QuilloryLookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

void QuilloryLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                        juce::TextLayout& textLayout)
{
    // JUCE's AlertWindow keeps an 80 px column for the icon and puts the text right of it.
    constexpr int iconColumn = 80, cornerSize = 4;
    // The 2 px stroke is centred on the component's edge, so its outer half is cut off. The
    // background fill, inset by 1 px, then leaves the remaining 1 px visible as the outline.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), (float) cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // From here on nothing can paint over the outline, neither the icon nor a long text.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), (float) cornerSize);

    // Stays 0 for a box without an icon, so its text begins at the left edge instead of after an
    // empty column.
    int iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // Centres the 48 px icon in the 80 px column and moves it 4 px right: (80 - 48) / 2 + 4 =
        // 20, so it covers 20..68 across and 26..74 down. A larger alertIconSize has to keep
        // within the column.
        const juce::Rectangle<float> iconRect ((float) (iconColumn - alertIconSize) / 2.0f + 4.0f, 26.0f, (float) alertIconSize,
                                               (float) alertIconSize);
        juce::Path icon;
        juce::Colour colour;
        char character = '?';
        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(), iconRect.getX(),
                              iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (4.0f);
            colour = juce::Colour (0xffe0521f);
        }
        else
        {
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect);
            colour = juce::Colour (0xff00a0a8);
        }

        juce::GlyphArrangement glyph;
        // A triangle is narrow at the top, so its sign is fitted into the lower 70 %: 33.6 px of
        // 48, with a font height of 25.2 where a circle gets 36.
        const auto glyphArea = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon
                                   ? iconRect.withTrimmedTop (iconRect.getHeight() * 0.3f)
                                   : iconRect;
        glyph.addFittedText ({ glyphArea.getHeight() * 0.75f, juce::Font::bold }, juce::String::charToString (character),
                             glyphArea.getX(), glyphArea.getY(), glyphArea.getWidth(), glyphArea.getHeight(),
                             juce::Justification::centred, 1);
        // createPath appends the sign's outline to the icon's shape. With even-odd filling the
        // overlap becomes a hole, so the sign shows the box's background and needs no colour of
        // its own.
        glyph.createPath (icon);
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        iconSpaceUsed = iconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // With an icon the text begins at x = 81, without one at x = 1. The height leaves out the
    // button row and a further 20 px.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

juce::String QuilloryLookAndFeel::fileTimeText (juce::Time time)
{
    // formatted() supplies only digits here, the day padded to two ("05"); the month is joined in
    // between because getMonthName goes through the translations.
    return time.formatted ("%d ") + time.getMonthName (true) + time.formatted (" '%y %H:%M");
}

void QuilloryLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                              const juce::String& filename, juce::Image* icon,
                                              const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                              bool isDirectory, bool isItemSelected, int itemIndex,
                                              juce::DirectoryContentsDisplayComponent& display)
{
    // The row is handed JUCE's text only; the time is read again from the file it names.
    const auto time = fileTimeDescription.isNotEmpty() ? file.getLastModificationTime() : juce::Time();
    // A row without a date text gets a zero time, and so does a file whose time can't be read.
    // Both fall back to the text that was passed in, so 1970 is never shown.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, fileSizeDescription,
                                        time.toMilliseconds() != 0 ? fileTimeText (time) : fileTimeDescription, isDirectory,
                                        isItemSelected, itemIndex, display);
}

void QuilloryLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool on = button.getToggleState();
    // The colour comes from the button's own ids for its toggle state, and the background colour
    // JUCE passes in is ignored.
    auto base = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);

    // A disabled button is only dulled, even under the mouse. A pressed one gets no hover
    // lightening, as JUCE can report both states together.
    if (! button.isEnabled())
        base = base.withMultipliedSaturation (0.4f).darker (0.2f);
    else if (shouldDrawButtonAsHighlighted && ! shouldDrawButtonAsDown)
        base = base.brighter (0.1f);

    // A button without the property counts as not square.
    const bool square = button.getProperties().getWithDefault ("square", false);
    paintButtonFace (g, button.getLocalBounds().toFloat(), base, square ? 1.5f : 6.0f, on,
                     shouldDrawButtonAsDown && button.isEnabled(), base.brighter (0.5f));
    paintFocusRing (g, button, button.getLocalBounds().toFloat(), 1.5f);
}

void QuilloryLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    paintFocusRing (g, button, button.getLocalBounds().toFloat(), 3.0f);
}

void QuilloryLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                        int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    paintFocusRing (g, box, box.getLocalBounds().toFloat(), 3.0f, true);
}

void QuilloryLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor. Fields that are disabled,
    // read-only, under 10 px in either direction or placed directly in an AlertWindow go to JUCE's
    // own outline, as do those without focus.
    if (editor.isEnabled() && ! editor.isReadOnly() && editor.hasKeyboardFocus (true) && width >= 10 && height >= 10
        && dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) == nullptr)
        paintRing (g, juce::Rectangle<int> (width, height).toFloat(), 0.0f,
                   editor.findColour (juce::TextEditor::focusedOutlineColourId));
    else
        LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
}

juce::Font QuilloryLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size grows with the button until the cap: a height of 24 gives 8.64, and from about 34
    // px on it stays at 12.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.36f, 12.0f), juce::Font::bold);
}

void QuilloryLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // Asks the same method JUCE asks for the button font, so the size drawn agrees with the size
    // used when a button is fitted to its text.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // A pressed button's text moves down by 1 px, and the 2 px taken off the height leave room for
    // that. The jmax calls keep very small buttons from giving a negative size: a width of 4
    // becomes 0.
    g.drawFittedText (button.getButtonText(), 3, shouldDrawButtonAsDown ? 1 : 0, juce::jmax (button.getWidth() - 6, 0),
                      juce::jmax (button.getHeight() - 2, 0), juce::Justification::centred, 1);
}

} // namespace vesk::theme
