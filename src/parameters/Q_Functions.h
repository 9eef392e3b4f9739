#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

class MidiParam;
class InternalPlugin;
class ParaFreqGraph;

/** The musical choice lists of the parameter menus. */
class Q_Functions
{
public:
    /** The beat divisions (ids 50000 + division) or, with `pitch`, the scales (ids 40000 + mask), `current` ticked. */
    static juce::PopupMenu getMenu (int current, bool pitch);

    Q_Functions() = delete;
};

/** The ids of the parameter menus; a result of 0 means dismissed. */
namespace ParameterMenuIds
{
constexpr int mixMods = 11, invert = 12, parameterEditor = 13;
constexpr int addMidiTrigger = 221, clearShortcuts = 222;
constexpr int firstAdminLine = 1111, lastAdminLine = 1116;
constexpr int linkBase = 30000, pitchBase = 40000, beatBase = 50000, keyBase = 60000, keyEnd = 70000;
/** The frequency graph's menu holds two parameters' menus; their ids are moved above every id a
    parameter menu uses (learned messages included), so no entry of one can be read as the other's. */
constexpr int graphFirstParam = 1000000, graphSecondParam = 2000000;
}   // namespace ParameterMenuIds

/** A parameter's menu: MIDI learn, quantisation, base key, "Mix Mods" and inversion. Controls
    add their own sections around it. Message thread only. */
juce::PopupMenu getMidiParamMenu (MidiParam* p, bool unused = false);

/** Carries out a choice of getMidiParamMenu on the parameter; `source` is the control it was
    opened from. Returns true when the choice changed the quantisation. */
bool midiParamMenuCallback (int result, MidiParam* p, juce::Component* source);

/** The frequency graph's menu: the menus of its first and second parameter as two submenus named
    after them, their ids moved up by graphFirstParam and graphSecondParam. Message thread only. */
juce::PopupMenu getFreqGraphMenu (ParaFreqGraph& graph);

/** Routes a choice of getFreqGraphMenu to the parameter it belongs to; 0 and other results do nothing. */
void FreqGraphMenuCallback (int result, ParaFreqGraph* graph);

/** Where the modulation mixer of a parameter would open: the plug-in of the nearest editor
    frame around `source` and the parameter's index in it. */
struct ModMixerTarget
{
    InternalPlugin* plugin = nullptr;
    int index = -1;
};

/** The mixer's plug-in and parameter index, or nothing outside an editor frame or when the
    parameter is not the plug-in's. */
std::optional<ModMixerTarget> findModMixerTarget (juce::Component* source, MidiParam* p);
