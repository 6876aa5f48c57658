/*
 * Samples the machine's load twice a second, keeps the last 60 valid readings of each view in a
 * ring, and paints the chosen view as figures and a graph. Each tick passes its reading to
 * addSample, which fills all three rings at once, so switching tabs shows a full history
 * immediately. The rings share one write position and one count. Painting reads only stored values
 * and takes no reading of its own.
 */
#include "ui/mixer/ResourceMonitor.h"

#include "base/Settings.h"
#include "ui/look/Painting.h"
#include "ui/look/Theme.h"

#include <sstream>

namespace vesk
{

namespace
{
juce::String tabLabel (int tab)
{
    switch (tab)
    {
        case 0: return TRANS ("CPU");
        case 1: return TRANS ("RAM");
        default: return TRANS ("DISCO");
    }
}

double memoryPercent (const ResourceSample& s)
{
    // A total of zero, as in a sample that was not filled in, gives 0 instead of a division by
    // zero.
    return s.totalMemoryGb > 0.0 ? s.usedMemoryGb * 100.0 / s.totalMemoryGb : 0.0;
}

juce::String gb (double value)
{
    return ResourceMonitor::formatFigure (value) + " GB";
}

juce::String tooltipFor (int tab)
{
    switch (tab)
    {
        case 0: return TRANS ("Carico del processore di tutto il computer (in piccolo: la parte di Quillory)");
        case 1: return TRANS ("Memoria usata dal computer (in piccolo: quella di Quillory)");
        default: return TRANS ("Velocita' di lettura e scrittura su disco di Quillory (in piccolo: spazio libero sul disco della sessione)");
    }
}
} // namespace

ResourceMonitor::ResourceMonitor (std::function<juce::File()> folder) : sessionFolder (std::move (folder))
{
    // setMode clamps the stored number and writes it back, so a setting outside 0 to 2 is
    // corrected here.
    setMode (settings::read (settings::resmonMode));
    // The first reading only primes the sampler: the display shows "--" until the first tick.
    sampler.sample();
    startTimer (500);
}

ResourceMonitor::~ResourceMonitor()
{
    stopTimer();
}

void ResourceMonitor::setMode (int newMode)
{
    mode = juce::jlimit (0, 2, newMode);
    settings::writeWithoutSaving (settings::resmonMode, mode);
    repaint();
}

void ResourceMonitor::timerCallback()
{
    addSample (sampler.sample());
}

void ResourceMonitor::addSample (const ResourceSample& sample)
{
    // Kept before the validity check, so after a failed reading the figures turn to "--" at the
    // next repaint while the graph keeps its points.
    last = sample;
    if (! sample.valid)
        return;

    history[0][(size_t) next] = sample.systemCpu;
    history[1][(size_t) next] = (float) memoryPercent (sample);
    history[2][(size_t) next] = (float) sample.diskMbPerSecond;
    // next is the slot to write; once the ring is full it is also the oldest reading, the one
    // overwritten next.
    next = (next + 1) % historySize;
    count = juce::jmin (count + 1, historySize);

    // The count is tested before it grows, so readings 1, 11, 21 and so on pass: about once in
    // five seconds at the 500 ms tick.
    if (validReadings++ % 10 == 0)
        readFreeSpace();
    repaint();
}

void ResourceMonitor::readFreeSpace()
{
    auto folder = sessionFolder != nullptr ? sessionFolder() : juce::File();
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    freeGb = (double) folder.getBytesFreeOnVolume() / (1024.0 * 1024.0 * 1024.0);
}

//==============================================================================
juce::String ResourceMonitor::formatFigure (double value)
{
    if (value < 10.0)
        return juce::String (value, 1);
    // The stream's default format gives six significant digits without trailing zeros, and the
    // classic locale keeps a point as the decimal sign. So 12.34567 becomes "12.3457" and 10
    // becomes "10", while 9.96 takes the branch above and becomes "10.0".
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

juce::Colour ResourceMonitor::levelColour (double percent)
{
    const auto& c = theme::colourTable;
    return percent < 60.0 ? c.green : percent < 85.0 ? c.yellow : c.accent;
}

juce::Colour ResourceMonitor::currentLevelColour() const
{
    switch (mode)
    {
        case 0: return levelColour (last.systemCpu);
        case 1: return levelColour (memoryPercent (last));
        default: return theme::colourTable.blue.brighter (0.3f);
    }
}

ResourceMonitor::Texts ResourceMonitor::textsFor (int mode, const ResourceSample& s, double freeSpaceGb)
{
    if (! s.valid)
        return { "--", {} };

    switch (mode)
    {
        case 0:
            return { juce::String (juce::roundToInt (s.systemCpu)) + "%",
                     TRANS ("app ") + juce::String (juce::roundToInt (s.processCpu)) + "%" };
        case 1:
            return { juce::String (juce::roundToInt (memoryPercent (s))) + "%",
                     gb (s.usedMemoryGb) + " / " + gb (s.totalMemoryGb) + TRANS (" - app ") + gb (s.processMemoryGb) };
        default:
            return { formatFigure (s.diskMbPerSecond) + " MB/s",
                     freeSpaceGb >= 0.0 ? TRANS ("liberi ") + gb (freeSpaceGb) : juce::String() };
    }
}

ResourceMonitor::Heading ResourceMonitor::headingFor (int width, const juce::String& word, const juce::String& figures)
{
    Heading heading;
    heading.wordFont = juce::Font (10.0f, juce::Font::bold);
    // The line starts right of the tabs at 60 and ends 6 pixels before the edge, hence width - 66:
    // a monitor 184 wide has 118 pixels for word and figures.
    const juce::Rectangle<int> line (60, 5, juce::jmax (0, width - 66), 14);
    // Adding 0.5 before rounding rounds the width up, 20.2 to 21, so that the word is not cut by a
    // fraction of a pixel.
    const int wordWidth = juce::jmin (line.getWidth(), juce::roundToInt (heading.wordFont.getStringWidthFloat (word) + 0.5f));
    heading.word = line.withWidth (wordWidth);
    heading.figures = line.withTrimmedLeft (juce::jmin (line.getWidth(), wordWidth + 6));
    heading.figuresFont = juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.5f, juce::Font::bold);
    // Shrinks from 9.5 in half-point steps, six at most. Figures still too wide at 6.5 stay that
    // size, and paint shortens them with an ellipsis.
    while (heading.figuresFont.getHeight() > 6.5f
           && heading.figuresFont.getStringWidthFloat (figures) > (float) heading.figures.getWidth())
        heading.figuresFont.setHeight (heading.figuresFont.getHeight() - 0.5f);
    return heading;
}

//==============================================================================
void ResourceMonitor::resized()
{
    const int tabWidth = juce::jmin (getWidth() - 12, 46);
    // The 14 pixels are 5 above, 5 below and two gaps of 2. At a height of 68 each tab is 18 high,
    // at y 5, 25 and 45.
    const int tabHeight = (getHeight() - 14) / 3;
    int y = 5;
    for (auto& tab : tabs)
    {
        tab = { 6, y, juce::jmax (0, tabWidth), juce::jmax (0, tabHeight) };
        y = tab.getBottom() + 2;
    }
}

void ResourceMonitor::paint (juce::Graphics& g)
{
    const auto& c = theme::colourTable;
    const int x = 0, y = 0, w = getWidth(), h = getHeight();

    // The labels keep their colours where they stand out from every row of their tab's face,
    // else (a light or a high-contrast theme) they are moved just far enough.
    for (int i = 0; i < 3; ++i)
    {
        const bool selected = i == mode;
        const auto face = selected ? c.yellow : c.borderAlt;
        const auto inner = theme::paintButtonFace (g, tabs[(size_t) i].toFloat(), face, 1.5f, selected, false,
                                                   c.yellow.brighter (0.4f));
        const auto [faceTop, faceBottom] = theme::buttonFaceEnds (face, selected);
        const auto ink = selected ? juce::Colours::black : face.overlaidWith (c.text.withAlpha (0.8f));
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.setColour (theme::readableOn (ink, faceTop, faceBottom));
        g.drawText (tabLabel (i), inner, juce::Justification::centred, false);
    }

    const auto level = currentLevelColour();
    const auto texts = textsFor (mode, last, freeGb);

    // The toolbar paints a sunken panel behind the monitor, from bgDeep darkened at the top to
    // bgDeep at the bottom; the heading keeps `dim` and the value its level's colour where that
    // stands out from the panel on every row of its line, else (a light or a very dark theme)
    // it is moved just far enough.
    const auto panelAt = [&c, h] (int row) {
        // Gives the panel's colour at a row; readableOn gets it for the top and bottom of a text
        // line, the two extremes behind that text.
        return c.bgDeep.darker (0.5f).interpolatedWith (c.bgDeep, (float) row / (float) juce::jmax (1, h));
    };
    const auto word = tabLabel (mode).toUpperCase();
    const auto heading = headingFor (w, word, texts.small);
    g.setColour (theme::readableOn (c.dim, panelAt (heading.word.getY()), panelAt (heading.word.getBottom())));
    g.setFont (heading.wordFont);
    g.drawText (word, heading.word, juce::Justification::centredLeft, true);
    g.setFont (heading.figuresFont);
    g.drawText (texts.small, heading.figures, juce::Justification::centredRight, true);

    const juce::Rectangle<int> value (x + 60, y + 19, w - 66, 20);
    g.setColour (theme::readableOn (last.valid ? level : c.dim, panelAt (value.getY()), panelAt (value.getBottom())));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 17.0f, juce::Font::bold));
    g.drawText (texts.large, value, juce::Justification::centredLeft, false);

    const float top = (float) (y + 39);
    const float height = (float) (h - 39 - 2);
    // A line needs two points, and a strip of 4 pixels or less is too low for a graph.
    if (count < 2 || height <= 4.0f)
        return;

    const auto& ring = history[(size_t) mode];
    // CPU and RAM are percentages on a fixed scale of 100. Disk traffic has no upper limit, so it
    // is scaled to the largest value in the ring, but to at least 1 MB/s, which keeps small
    // traffic low and avoids dividing by zero.
    float scale = 100.0f;
    if (mode == 2)
    {
        scale = 1.0f;
        for (int i = 0; i < count; ++i)
            scale = juce::jmax (scale, ring[(size_t) ((next - count + i + historySize) % historySize)]);
    }

    const float right = (float) (x + w - 6);
    const float step = (float) (w - 66) / (float) (historySize - 1);
    const float bottom = top + height;
    juce::Path graph;
    for (int i = 0; i < count; ++i)
    {
        // Reads from oldest to newest. With the ring full and next at 5, i = 0 gives (5 - 60 + 0 +
        // 60) % 60 = 5, the oldest slot; adding historySize keeps the index from going negative.
        const float value = ring[(size_t) ((next - count + i + historySize) % historySize)];
        // The newest reading sits at the right edge and older ones step left, so a graph that is
        // still filling grows from the right. At a width of 184 the step is 118 / 59 = 2 pixels.
        const float px = right - (float) (count - 1 - i) * step;
        const float py = bottom - juce::jlimit (0.0f, 1.0f, value / scale) * height;
        if (i == 0)
            graph.startNewSubPath (px, py);
        else
            graph.lineTo (px, py);
    }
    g.setColour (level.withAlpha (0.85f));
    g.strokePath (graph, juce::PathStrokeType (1.3f));
}

void ResourceMonitor::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < 3; ++i)
        if (tabs[(size_t) i].contains (e.getPosition()))
            setMode (i);
}

void ResourceMonitor::mouseMove (const juce::MouseEvent& e)
{
    // Away from the tabs the tooltip explains the view on display.
    int over = mode;
    for (int i = 0; i < 3; ++i)
        if (tabs[(size_t) i].contains (e.getPosition()))
            over = i;
    const auto tip = tooltipFor (over);
    if (getTooltip() != tip)
        setTooltip (tip);
}

} // namespace vesk
