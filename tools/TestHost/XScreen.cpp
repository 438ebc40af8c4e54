/*
 * Reads an area of the X root window into a JUCE image one pixel at a time, turning each pixel
 * into 8-bit RGB through the image's channel masks. It also writes images as PNG. writeScreenshot
 * grabs and writes an area, then returns failure when every pixel equals the first one.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Returning 0 makes Xlib carry on after any error instead of ending the process.
int ignore (Display*, XErrorEvent*) { return 0; }

int channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto bits = static_cast<double> (mask >> shift);
    return static_cast<int> (static_cast<double> ((pixel & mask) >> shift) * 255.0 / bits + 0.5);
}
} // namespace

void ignoreXErrors() { XSetErrorHandler (ignore); }

juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    // At least 1×1 and cleared. If the display cannot be opened, this blank image is returned, and
    // writeScreenshot then reports it as flat.
    juce::Image image (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;

    XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              static_cast<unsigned> (image.getWidth()), static_cast<unsigned> (image.getHeight()),
                              AllPlanes, ZPixmap);
    if (shot != nullptr)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (shot, x, y);
                image.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (channel (pixel, shot->red_mask)),
                                                      static_cast<juce::uint8> (channel (pixel, shot->green_mask)),
                                                      static_cast<juce::uint8> (channel (pixel, shot->blue_mask))));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

int writeScreenshot (const juce::File& file, juce::Rectangle<int> area, std::ostream& out)
{
    const auto shot = grabScreenArea (area);
    if (! writePng (shot, file))
    {
        out << "could not write " << file.getFullPathName() << "\n";
        return 1;
    }
    // A single flat colour counts as failure even when the PNG was written.
    const auto first = shot.getPixelAt (0, 0);
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (shot.getPixelAt (x, y) != first)
                return 0;
    out << "the screenshot is one flat colour\n";
    return 1;
}
