/*
 * An overlay that lists the preset manager's entries by category and patch and shows details of
 * the selected one. refresh rebuilds the manager's list and derives the sorted categories;
 * buildPatches then keeps, for the selected category, indices into the manager's preset vector
 * (patches) with their names (patchNames). Every selection, hover and scroll value is a row of
 * those lists. Mouse clicks, the wheel and keys change the selection or scroll, and loading a
 * patch or making the Init preset also calls onClose. Dialog answers arrive later through a
 * SafePointer, so they do nothing once the browser is gone.
 */
#include "PresetBrowser.h"

#include "EditorDialogs.h"
#include "EditorKeyboardFocus.h"
#include "PresetLoadProblem.h"
#include "PresetOverwriteQuestion.h"
#include "PresetSaveProblem.h"
#include "PluginProcessor.h"

namespace
{
const juce::Colour AMBER { 0xFFF5A623 };
const juce::Colour BG { 0xFF050508 };
const juce::Colour BG_COL { 0xFF0A0B10 };
const juce::Colour BORDER { 0xFF2B2A2F };
const juce::Colour TXT { 0xFF7A8099 };
const juce::Colour VEIL { 0xAA000000 };
const juce::Colour BUTTON_FILL { 0xFF111318 };
const juce::Colour EVEN_ROW { 0xFF0D0E13 };
const juce::Colour SEPARATOR { 0xFF1C2030 };

// The pitch of every list row, used both to draw rows and to hit-test them.
constexpr int rowHeight = 19;
constexpr int headerHeight = 22;
// On a wider window the columns keep the positions they have at this width, anchored to the left.
constexpr int maxLayoutWidth = 830;
// The category under which user presets are listed, and the one the Init preset is written into.
const char* const userCategory = "USER";

juce::Font mono (float height, int style = juce::Font::plain)
{
    return { juce::Font::getDefaultMonospacedFontName(), height, style };
}

// A column shorter than the header gets a header as tall as itself, and so no list rows.
int headerHeightOf (juce::Rectangle<int> column) { return juce::jmin (column.getHeight(), headerHeight); }

// Rows that fit whole below the header.
int fullRowsIn (juce::Rectangle<int> column) { return (column.getHeight() - headerHeightOf (column)) / rowHeight; }

// Takes a size_t so it can check vector indices; a negative index is rejected before the
// comparison.
bool isValidIndex (int index, size_t size) { return index >= 0 && index < static_cast<int> (size); }

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification = juce::Justification::centredLeft)
{
    // The final true lets text that does not fit end in an ellipsis instead of running past its
    // area.
    g.drawText (text, area, justification, true);
}
// The column's background, outline and titled header; returns the header's height.
int drawColumnFrame (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, juce::Colour accent)
{
    g.setColour (BG_COL);
    g.fillRect (area);
    g.setColour (BORDER);
    g.drawRect (area, 1);

    const int header = headerHeightOf (area);
    // The header is a faint wash of the accent (18% alpha) under a title in the full accent.
    g.setColour (accent.withAlpha (0.18f));
    g.fillRect (area.withHeight (header));
    g.setColour (accent);
    g.setFont (mono (8.5f, juce::Font::bold));
    drawText (g, title, { area.getX() + 6, area.getY(), area.getWidth() - 12, header });
    return header;
}
} // namespace

PresetBrowser::PresetBrowser (OstrelWaveAudioProcessor& processor) : processorRef (processor)
{
    // Children take clicks too, so the buttons still work while the browser catches clicks
    // everywhere else, including on the veil outside the panel.
    setInterceptsMouseClicks (true, true);
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    for (auto* button : { &newPresetButton, &exportButton })
    {
        button->setColour (juce::TextButton::buttonColourId, BUTTON_FILL);
        button->setColour (juce::TextButton::textColourOffId, AMBER);
        // The browser keeps the keys: a focused button would take Return for itself, and the window would
        // hand the focus back to it after a dialog.
        button->setWantsKeyboardFocus (false);
        // Should one have the keys all the same, they keep the browser's meaning.
        button->addKeyListener (this);
        addAndMakeVisible (button);
    }

    newPresetButton.onClick = [this] { askBeforeNewPreset(); };
    exportButton.onClick = [this] { exportUserPresets(); };

    // Fills the lists from the manager so the browser has content as soon as it is built.
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // Undoes each addKeyListener made in the constructor; the buttons are members and are still
    // alive here.
    for (auto* button : { &newPresetButton, &exportButton })
        button->removeKeyListener (this);
    removeKeyListener (this);
}

// A USER "Init" that holds only what "+ New Preset" writes is replaced silently; the user's own sound saved under
// that name is replaced only when the user says so.
void PresetBrowser::askBeforeNewPreset()
{
    // When the Init file would not replace another preset, nothing is asked.
    if (! processorRef.presetManager.newPresetReplacesAnotherPreset())
    {
        newPreset();
        return;
    }

    // The answer may come after the browser has been deleted; the SafePointer turns that case into
    // a no-op.
    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    EditorDialogs::ask (PresetOverwriteQuestion::forFile (PresetManager::userPresetFile ("Init", userCategory)),
                        [safeThis] (bool overwrite) {
                            if (safeThis != nullptr && overwrite)
                                safeThis->newPreset();
                        });
}

void PresetBrowser::newPreset()
{
    // The list is refreshed and the browser closed whether or not the Init file was saved, and any
    // save problem is shown only after closing.
    const auto saved = processorRef.presetManager.loadInitPreset();
    refresh();
    closeBrowser();
    if (! saved)
        PresetSaveProblem::show (PresetSaveProblem::forUserFile (PresetManager::userPresetFile ("Init", userCategory)));
}

void PresetBrowser::refresh()
{
    const auto& manager = processorRef.presetManager;
    // The manager's list is rebuilt first; manager refers to the same object, so the loop below
    // sees the new list.
    processorRef.presetManager.refresh();

    categories.clearQuick();
    for (const auto& entry : manager.presets)
        categories.addIfNotAlreadyThere (entry.category);
    // Duplicates are dropped first, then the names are sorted with case counted (false means case
    // is not ignored).
    categories.sort (false);

    // Every index starts over because the old ones may point past the new, possibly shorter,
    // lists.
    selectedCategory = 0;
    hoverCategory = -1;
    categoryScroll = 0;
    patchScroll = 0;
    buildPatches();
    repaint();
}

void PresetBrowser::buildPatches()
{
    const auto& presets = processorRef.presetManager.presets;
    // An out-of-range selection, such as 0 with no categories, matches only entries whose category
    // is empty.
    const auto category = juce::isPositiveAndBelow (selectedCategory, categories.size()) ? categories[selectedCategory]
                                                                                    : juce::String();
    patches.clear();
    patchNames.clearQuick();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].category == category)
        {
            // Indices into the manager's presets, in the manager's order, so a row maps back to
            // its entry.
            patches.push_back (static_cast<int> (i));
            patchNames.add (presets[i].name);
        }
    }
    patchScroll = 0;
    // A new patch list never keeps the old list's selection.
    selectedPatch = -1;
}

void PresetBrowser::resized()
{
    // Positions are fixed pixel offsets; only the panel, patch and info widths follow the width.
    // At 830 the patch column is 368 wide, from x 270 to 638, and the info column starts at x 644.
    const int w = juce::jmin (getWidth(), maxLayoutWidth);
    panelArea = { 110, 56, w - 130, 350 };
    // The category column is 296 tall, which leaves room under it for the two buttons at y 356 and
    // 382.
    categoryArea = { 116, 56, 148, 296 };
    patchArea = { 270, 56, w - 462, 350 };
    infoArea = { w - 186, 56, 160, 350 };
    closeArea = { panelArea.getRight() - 22, panelArea.getY() + 4, 16, 16 };
    newPresetButton.setBounds (116, 356, 148, 22);
    exportButton.setBounds (116, 382, 148, 22);
}

// With the patch column 350 tall this is (350 - 22) / 19 = 17 whole rows.
int PresetBrowser::getVisiblePatchRows() const noexcept { return fullRowsIn (patchArea); }

//==============================================================================
void PresetBrowser::paint (juce::Graphics& g)
{
    // In order: the veil over the whole editor, an offset shadow, the panel fill, then a faint
    // accent outline.
    g.fillAll (VEIL);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (panelArea.translated (3, 3).toFloat(), 5.0f);
    g.setColour (BG);
    g.fillRoundedRectangle (panelArea.toFloat(), 4.0f);
    g.setColour (AMBER.withAlpha (0.35f));
    g.drawRoundedRectangle (panelArea.toFloat(), 4.0f, 1.0f);

    drawColumn (g, categoryArea, "CATEGORY", categories, selectedCategory, hoverCategory, categoryScroll, AMBER);
    drawColumn (g, patchArea, "PATCH", patchNames, selectedPatch, hoverPatch, patchScroll, AMBER);
    // Up, Down and Return act on the patch list: while the keys show, it is outlined as a focused menu is.
    if (EditorKeyboardFocus::showsFocusRing (*this))
    {
        g.setColour (AMBER.withAlpha (0.7f));
        g.drawRect (patchArea, 1);
    }
    // Info, close box and scrollbar are drawn after the columns, so they sit on top; the scrollbar
    // lies along the patch column's right edge.
    drawInfo (g);
    drawCloseBox (g);
    drawPatchScrollbar (g);
}

void PresetBrowser::drawColumn (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                const juce::StringArray& items, int selected, int hover, int scroll,
                                juce::Colour accent) const
{
    const int header = drawColumnFrame (g, area, title, accent);

    // The clip is restored when clipped goes out of scope, so a row cut off at the bottom does not
    // spill into anything drawn later.
    juce::Graphics::ScopedSaveState clipped (g);
    const int listTop = area.getY() + header;
    g.reduceClipRegion (area.withTop (listTop));
    g.setFont (mono (9.0f));
    // One row past the whole rows is drawn, so a partly visible row shows, cut by the clip. With
    // 17 whole rows, scroll 5 and 40 items, rows 5 to 22 are drawn.
    const int end = juce::jmin (items.size(), scroll + fullRowsIn (area) + 1);

    for (int r = juce::jmax (0, scroll); r < end; ++r)
    {
        const juce::Rectangle<int> row { area.getX(), listTop + (r - scroll) * rowHeight, area.getWidth(), rowHeight };
        // Even rows get a stripe; the selected row's tint replaces the stripe rather than adding
        // to it.
        if (r == selected || r % 2 == 0)
        {
            g.setColour (r == selected ? accent.withAlpha (0.12f) : EVEN_ROW);
            g.fillRect (row);
        }
        // Selection wins over hover, and hover wins over the plain text colour.
        g.setColour (r == selected ? accent : (r == hover ? AMBER : TXT));
        drawText (g, items[r], row.withTrimmedLeft (6).withWidth (area.getWidth() - 12));
        if (r == selected)
        {
            g.setColour (accent);
            g.fillRect (row.withWidth (2));
        }
        g.setColour (SEPARATOR);
        // 18 px into a 19 px row is the row's last pixel line.
        g.drawHorizontalLine (row.getY() + 18, static_cast<float> (area.getX() + 2),
                              static_cast<float> (area.getRight() - 2));
    }
}

void PresetBrowser::drawInfo (juce::Graphics& g) const
{
    const int header = drawColumnFrame (g, infoArea, "INFO", AMBER);

    const auto body = infoArea.withTrimmedTop (header);
    const auto texts = getInfoTexts();
    // With nothing selected, texts holds only the prompt, drawn dim in the middle of the column.
    if (selectedEntry() == nullptr)
    {
        g.setColour (TXT.withAlpha (0.3f));
        g.setFont (mono (8.0f));
        drawText (g, texts[0], body.reduced (6, 20), juce::Justification::centred);
        return;
    }

    const int left = body.getX() + 6;
    const int width = body.getWidth() - 12;
    // texts is label and value pairs plus one footer, so 5 texts give 2 rows and 7 texts (with
    // TYPE) give 3.
    const int numRows = (texts.size() - 1) / 2;
    for (int i = 0; i < numRows; ++i)
    {
        // Each pair takes 32 px: an 11 px label with a 13 px value under it.
        const int y = body.getY() + 8 + i * 32;
        g.setColour (TXT);
        g.setFont (mono (7.5f));
        drawText (g, texts[2 * i], { left, y, width, 11 });
        g.setColour (AMBER.withAlpha (0.85f));
        g.setFont (mono (8.5f, juce::Font::bold));
        drawText (g, texts[2 * i + 1], { left, y + 11, width, 13 });
    }
    g.setColour (TXT.withAlpha (0.4f));
    g.setFont (mono (7.5f));
    // The footer is pinned near the bottom of the column, not placed after the pairs.
    drawText (g, texts[texts.size() - 1], { left, body.getBottom() - 18, width, 12 });
}

juce::StringArray PresetBrowser::getInfoTexts() const
{
    const auto* entry = selectedEntry();
    if (entry == nullptr)
        return { "select a patch" };

    // TYPE is added only when a sub-category is set, and always as a pair, keeping the layout
    // drawInfo expects.
    juce::StringArray texts { "NAME", entry->name, "CATEGORY", entry->category };
    if (entry->subCategory.isNotEmpty())
        texts.addArray ({ "TYPE", entry->subCategory });
    const auto& presets = processorRef.presetManager.presets;
    // The number is the preset's place in the manager's whole list, not in the category: index 4
    // of 30 presets reads "#5 of 30". selectedEntry being non-null means selectedPatch is a valid
    // row.
    texts.add ("#" + juce::String (patches[static_cast<size_t> (selectedPatch)] + 1) + " of "
               + juce::String (presets.size()));
    return texts;
}

void PresetBrowser::drawCloseBox (juce::Graphics& g) const
{
    g.setColour (BUTTON_FILL);
    g.fillRoundedRectangle (closeArea.toFloat(), 3.0f);
    g.setColour (TXT);
    g.setFont (mono (9.0f, juce::Font::bold));
    drawText (g, "X", closeArea, juce::Justification::centred);
}

void PresetBrowser::drawPatchScrollbar (juce::Graphics& g) const
{
    // The track is the column height under the header; no thumb is drawn when every patch fits.
    const int track = patchArea.getHeight() - headerHeight;
    const int visible = getVisiblePatchRows();
    const auto count = static_cast<float> (patches.size());
    if (visible >= static_cast<int> (patches.size()))
        return;

    g.setColour (AMBER.withAlpha (0.25f));
    // Thumb position and length are the scroll and the visible rows as fractions of the patch
    // count: with 34 patches, 17 visible, scroll 17 and a 328 px track, the thumb starts 164 px
    // down and is 164 px long.
    const auto y = patchArea.getY() + headerHeight + static_cast<int> (static_cast<float> (patchScroll) / count * static_cast<float> (track));
    const auto height = static_cast<int> (static_cast<float> (visible) / count * static_cast<float> (track));
    g.fillRoundedRectangle (juce::Rectangle<int> (patchArea.getRight() - 3, y, 2, height).toFloat(), 1.0f);
}

const PresetEntry* PresetBrowser::selectedEntry() const
{
    const auto& presets = processorRef.presetManager.presets;
    // Both steps are checked: the row must be in the patch list and its stored index still inside
    // the manager's list.
    if (! isValidIndex (selectedPatch, patches.size()))
        return nullptr;
    const int index = patches[static_cast<size_t> (selectedPatch)];
    return isValidIndex (index, presets.size()) ? &presets[static_cast<size_t> (index)] : nullptr;
}

//==============================================================================
int PresetBrowser::rowAt (juce::Rectangle<int> area, juce::Point<int> point, int scroll, int numItems) const
{
    // A point in the header or outside the column gives -1.
    const int listTop = area.getY() + headerHeight;
    if (! area.contains (point) || point.y < listTop)
        return -1;
    // Example: 50 px below the list top with scroll 3 gives row 50 / 19 + 3 = 5; a row past the
    // item count gives -1.
    const int row = (point.y - listTop) / rowHeight + scroll;
    return juce::isPositiveAndBelow (row, numItems) ? row : -1;
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    const int category = rowAt (categoryArea, point, categoryScroll, categories.size());
    const int patch = rowAt (patchArea, point, patchScroll, static_cast<int> (patches.size()));
    // Repaints only when the hovered row changes in either column, and then only the two columns.
    if (category == hoverCategory && patch == hoverPatch)
        return;
    hoverCategory = category;
    hoverPatch = patch;
    repaint (categoryArea);
    repaint (patchArea);
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    hoverCategory = -1;
    hoverPatch = -1;
    repaint();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    // A click on the close box, or on the veil outside the panel, closes the browser.
    if (closeArea.contains (point) || ! panelArea.contains (point))
    {
        closeBrowser();
        return;
    }

    // A click in the panel that hits no row of either column does nothing.
    const int category = rowAt (categoryArea, point, categoryScroll, categories.size());
    if (category >= 0)
    {
        selectCategory (category);
        return;
    }

    const int patch = rowAt (patchArea, point, patchScroll, static_cast<int> (patches.size()));
    if (patch >= 0)
        loadPatch (patch);
}

void PresetBrowser::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Any wheel motion moves one row; a positive deltaY moves toward the top.
    const int step = wheel.deltaY > 0.0f ? -1 : 1;
    const auto point = e.getPosition();
    // The patch limit stops once the last patch sits in the last whole row; scrollTo turns a
    // negative limit into 0.
    if (categoryArea.contains (point))
        scrollTo (categoryScroll, categoryScroll + step, categories.size() - 1, categoryArea);
    else if (patchArea.contains (point))
        scrollTo (patchScroll, patchScroll + step, static_cast<int> (patches.size()) - getVisiblePatchRows(),
                  patchArea);
}

void PresetBrowser::scrollTo (int& scroll, int target, int maximum, juce::Rectangle<int> column)
{
    // jmax keeps the range valid when the list is shorter than the view, so the scroll stays at 0.
    const int limited = juce::jlimit (0, juce::jmax (0, maximum), target);
    if (limited == scroll)
        return;
    scroll = limited;
    repaint (column);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (handleKey (key))
        return true;
    // A control inside the browser never acts on these itself: a button would take Return as a click.
    const int code = key.getKeyCode();
    // Unhandled Escape, arrows and Return that came through a child are still consumed, so a
    // button never acts on them; from the browser itself they are passed on.
    return origin != this
        && (code == juce::KeyPress::escapeKey || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
            || code == juce::KeyPress::returnKey);
}

bool PresetBrowser::handleKey (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        closeBrowser();
        return true;
    }
    // With no patches, Up and Down fall through, so stepSelection never divides by a zero count.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && ! patches.empty())
    {
        stepSelection (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }
    if (code == juce::KeyPress::returnKey && isValidIndex (selectedPatch, patches.size()))
    {
        loadPatch (selectedPatch);
        return true;
    }
    return false;
}

void PresetBrowser::stepSelection (int step)
{
    const int count = static_cast<int> (patches.size());
    // Stepping wraps: Up from the first row or from no selection goes to the last row, Down from
    // the last goes to the first, and Down from no selection (-1) gives 0.
    if (step < 0)
        selectedPatch = (selectedPatch > 0 ? selectedPatch : count) - 1;
    else
        selectedPatch = (selectedPatch + 1) % count;

    // The selection sits near the middle of the visible rows.
    const int visible = getVisiblePatchRows();
    // Example: 40 patches, 17 visible and selection 30 give scroll 30 - 8 = 22, inside the limit
    // of 23.
    patchScroll = juce::jlimit (0, juce::jmax (0, count - visible), selectedPatch - visible / 2);
    repaint();
}

void PresetBrowser::selectCategory (int row)
{
    // Rebuilding the patch list also clears the patch selection and scroll.
    selectedCategory = row;
    buildPatches();
    repaint();
}

void PresetBrowser::loadPatch (int row)
{
    // row must be inside patches; the mouse and key paths check this before calling.
    selectedPatch = row;
    repaint();
    const int index = patches[static_cast<size_t> (row)];
    PresetManager::LoadFailure failure;
    const auto loaded = processorRef.presetManager.loadPreset (index, &failure);
    // onPresetLoaded gets the manager index, not the row, and only after a successful load.
    if (loaded && onPresetLoaded)
        onPresetLoaded (index);
    // The browser closes whether or not the load worked; any problem is shown after closing.
    closeBrowser();
    if (! loaded)
        PresetLoadProblem::showIfAny (failure);
}

void PresetBrowser::closeBrowser()
{
    // Closing is left to the owner; with onClose unset, closing does nothing.
    if (onClose)
        onClose();
}

//==============================================================================
void PresetBrowser::exportUserPresets()
{
    EditorDialogs::ChooserRequest request;
    request.title = "Export User Presets";
    request.initialFileOrDirectory = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Where native choosers pick folders they do so in open mode; in save mode some offer only a file name.
    request.useNativeDialog = EditorDialogs::nativeChoosersPickFolders;
    // The native dialog picks a folder in open mode and the framework's own chooser in save mode;
    // both may select directories.
    request.flags = (request.useNativeDialog ? juce::FileBrowserComponent::openMode : juce::FileBrowserComponent::saveMode)
                  | juce::FileBrowserComponent::canSelectDirectories;

    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    EditorDialogs::launchChooser (fileChooser, request, [safeThis] (const juce::Array<juce::File>& chosen) {
        // Only a single chosen directory leads on; a cancel, several picks or a file do nothing.
        if (safeThis != nullptr && chosen.size() == 1 && chosen.getFirst().isDirectory())
            safeThis->exportInto (chosen.getFirst());
    });
}

// Identical files count as up to date; files that differ are replaced only when the user says so, all or none.
void PresetBrowser::exportInto (const juce::File& folder)
{
    const auto plan = PresetExport::plan (processorRef.presetManager.presets, folder);
    // With no differing files there is nothing to ask, and the export runs with replacing off.
    if (plan.differing.empty())
    {
        finishExport (plan, false);
        return;
    }

    const auto count = juce::String ((int) plan.differing.size());
    const EditorDialogs::Question question {
        "Replace Exported Presets?",
        count + " of the user presets already have a file of the same name in\n" + folder.getFullPathName()
            + "\nand those files differ from them.\n\nReplace all of them with the current presets, or skip all of them?",
        "Replace All", "Skip All", EditorDialogs::ReturnKey::no
    };

    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    // plan is captured by value, so the answer acts on the plan made before the question was
    // asked.
    EditorDialogs::ask (question, [safeThis, plan] (bool replace) {
        if (safeThis != nullptr)
            safeThis->finishExport (plan, replace);
    });
}

void PresetBrowser::finishExport (const PresetExport::Plan& plan, bool replaceDiffering)
{
    const auto result = PresetExport::run (plan, replaceDiffering);
    // A warning when wroteNothing reports that nothing was written, a plain message otherwise.
    const auto show = PresetExport::wroteNothing (result) ? EditorDialogs::showWarning : EditorDialogs::showMessage;
    show ("Export Complete", PresetExport::describe (result), {});
}
