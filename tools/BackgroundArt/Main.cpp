// Draws the editor's background image at twice the window size:
//   OstrelBackgroundArt <out.png>            writes the image
//   OstrelBackgroundArt --check <file.png>   exits 1 unless the file holds exactly that picture
#include "BackgroundPainter.h"
#include "UI/EditorLayout.h"
#include "GeneratorCommandLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Pixels per window unit: the image is twice EditorLayout's size in each direction.
constexpr int scale = 2;

juce::Image drawBackground()
{
    // A software image, so the pixels come from the framework's software renderer wherever the
    // tool runs, which the exact comparison in --check mode relies on.
    juce::Image image (juce::Image::RGB, EditorLayout::width * scale, EditorLayout::height * scale, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    // The transform lets the painter work in window coordinates, with each unit covering 2 by 2
    // pixels.
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    BackgroundPainter().paint (g);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first; pixels are then compared as exact ARGB values, with no tolerance.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const GeneratorCommandLine commandLine (argc, argv);
    const auto fail = GeneratorCommandLine::fail;

    // Exactly one file is needed in either mode; fail's result becomes the exit status.
    if (commandLine.files.size() != 1)
        return fail ("usage: OstrelBackgroundArt [--check] <file.png>");

    const auto file = commandLine.files[0];
    // The picture is drawn in both modes: --check compares the file against a fresh render.
    const auto image = drawBackground();

    if (commandLine.check)
    {
        if (! samePixels (juce::ImageFileFormat::loadFrom (file), image))
            return fail (file.getFullPathName() + " is not the current artwork: run OstrelBackgroundArt to redraw it");

        std::cout << "the background image matches its program" << std::endl;
        return 0;
    }

    juce::MemoryOutputStream png;

    // The PNG is built in memory first, so a failed encode never touches the file.
    if (! juce::PNGImageFormat().writeImageToStream (image, png) || ! file.replaceWithData (png.getData(), png.getDataSize()))
        return fail ("cannot write " + file.getFullPathName());

    std::cout << "wrote " << file.getFullPathName() << " (" << png.getDataSize() << " bytes)" << std::endl;
    return 0;
}
