#pragma once

#include "effectshost/EffectsHost.h"

class SamplePlayer;

/** The effects chain of one loop player. Besides the player's slots it offers the player's
    own controls to the editor: a list of named control panels, the control ids 1101 and 1102
    for the output strip's "Volume" and "Pan", and one linked copy of every player parameter
    in its parameter array, so that whatever walks a chain's parameters also reaches the
    player's.

    Threads: built and destroyed with its player on the message thread; the queries may be
    asked from any thread, as the plain chain's. */
class SamplePlayerEffectsHost : public EffectsHost
{
public:
    /** A chain for `owner`, whose parameters must all exist already: the copies are made once. */
    explicit SamplePlayerEffectsHost (SamplePlayer& owner);
    /** Deletes the copies, the last first, then the chain. It never touches the player, which
        is already partly gone when its chain goes. */
    ~SamplePlayerEffectsHost() override;

    /** Below 1101 and from 1103 to 1199 the output "Volume", 1102 its "Pan", 2000 to 2999 the
        chain's slot parameters; null for every other id. */
    MidiParam* getControlParameter (int controlId) override;
    /** "Volume" for 1101, "Pan" for 1102, "none" for the rest of 1000 to 1999, otherwise the
        chain's answer. */
    juce::String getControlParameterName (int controlId) override;
    /** The eight panels of a player, in the order whose positions createCustomControl takes. */
    juce::StringArray getListOfControls() override;
    /** Makes the player's chain the focused one. Message thread. */
    void focus() override;
    /** A new component for the control at that position of getListOfControls, owned by the
        caller; null for any other id. Message thread. */
    juce::Component* createCustomControl (int id) override;
    /** The player's default tiles, new and owned by the caller: its strip and transport, each
        in a holder, a free controls container, then one row per slot. Message thread. */
    juce::Array<juce::Component*> buildUIArray() override;

    /** Positions in getListOfControls. */
    enum ControlId
    {
        mixingControl = 0,
        transportControl,
        tempoControl,
        cuesControl,
        loopRollControl,
        effectsRackControl,
        automationControl,
        adsrControl
    };

    static constexpr int volumeControlId = 1101;
    static constexpr int panControlId = 1102;

private:
    SamplePlayer& player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerEffectsHost)
};
