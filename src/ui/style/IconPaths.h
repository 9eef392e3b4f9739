#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shapes of the code-drawn icons, each in its own units (y grows downwards).

    Geometry never depends on the palette, so the style sheet colours these paths when it builds
    its icon set and parameter owners copy them straight into their value objects. Every function
    builds a fresh path and touches no shared state: any thread may call them, including a host's
    thread that builds a processor while no style sheet exists yet.

    Some shapes start with or end on a lone point; it only widens the path's bounds, which fixes
    how the icon is framed once a button or a menu scales it into place.
*/
namespace IconPaths
{
/** A circle open at the top with a bar through the gap. */
juce::Path power();
/** A lightning bolt. */
juce::Path lightningBolt();
/** A 20-unit disc. */
juce::Path recordDisc();
/** A 45-unit disc. */
juce::Path largeDisc();
/** Three stacked layers. */
juce::Path stack();
/** A play triangle pointing right. */
juce::Path playTriangle();
/** Two upright bars. */
juce::Path pause();
/** A disc with an inner ring. */
juce::Path coin();
/** A square. */
juce::Path stopSquare();
/** A thin diagonal cross. */
juce::Path thinCross();
/** A play triangle against a bar on its right. */
juce::Path next();
/** A triangle pointing left against a bar on its left. */
juce::Path previous();
/** An arrow rising out of a tray. */
juce::Path upload();
/** An arrow falling into a tray. */
juce::Path download();
/** An arrow running right into a tray standing on its side. */
juce::Path trayRight();
/** An arrow running left into a tray standing on its side. */
juce::Path trayLeft();
/** A folder with a plus. */
juce::Path folderPlus();
/** Three discs joined by two lines. */
juce::Path share();
/** A large cross of two bare lines. */
juce::Path clear();
/** A circle with two arrowheads. */
juce::Path loop();
/** Four nested circles. */
juce::Path target();
/** A circle crossed from its lower left to its upper right. */
juce::Path mute();
/** A right-angled triangle. */
juce::Path ramp();
/** Two opposed half-arrows. */
juce::Path swap();
/** A double chevron pointing right. */
juce::Path forward();
/** A double chevron pointing left. */
juce::Path back();
/** A square inside a square. */
juce::Path window();
/** Three bulleted lines. */
juce::Path list();
/** Three bars. */
juce::Path menu();
/** Stacked pages. */
juce::Path copy();
/** An arrow pointing up. */
juce::Path arrowUp();
/** An arrow pointing right. */
juce::Path arrowRight();
/** An arrow pointing down. */
juce::Path arrowDown();
/** A house. */
juce::Path home();
/** A seven-pointed star. */
juce::Path star();
/** Three piano keys with two black keys. */
juce::Path keyboard();
/** A loudspeaker. */
juce::Path speaker();
/** A hash grid in a rounded square. */
juce::Path grid();
/** A plus in a 20-unit frame. */
juce::Path plus();
/** A small cross. */
juce::Path cross();
/** A pencil. */
juce::Path pencil();
/** A folder. */
juce::Path folder();
/** A page with a folded corner. */
juce::Path file();
/** A metronome with its pendulum. */
juce::Path metronome();
/** Four faders whose knobs sit at whole heights 2 to 17 drawn from the generator. */
juce::Path faders (juce::Random& random);
/** A padlock. */
juce::Path lock();
/** The outline of a "$" set in the given face at height 25, baseline at y = 0. */
juce::Path dollar (juce::Typeface::Ptr face);
/** A tick. */
juce::Path check();
/** A magnifying glass. */
juce::Path search();
/** A magnifying glass with a plus. */
juce::Path zoomIn();
/** A camera. */
juce::Path camera();
/** A cloud. */
juce::Path cloud();
/** A book seen at an angle. */
juce::Path book();
/** Head and shoulders. */
juce::Path user();
/** An envelope polyline. */
juce::Path adsr();
/** Four sliders. */
juce::Path sliders();
/** A random wave drawn from the generator, stretched to fill 200 x 100 exactly. */
juce::Path noise (juce::Random& random);
/** One sine period with room above and below. */
juce::Path lfo();
/** A 10-unit square. */
juce::Path colourSquare();
/** A five-tooth gear. */
juce::Path gear();
/** A circular arrow. */
juce::Path reload();
/** Four bars of a step sequence. */
juce::Path stepSeq();
/** A zigzag line. */
juce::Path envFollower();
/** A polyline with two nodes. */
juce::Path automation();

// Filter responses, all open curves in a 40-unit-wide box.
juce::Path lowPass();
juce::Path highPass();
juce::Path bandPass();
juce::Path notch();
juce::Path lowShelf();
juce::Path highShelf();
juce::Path peak();
}   // namespace IconPaths
