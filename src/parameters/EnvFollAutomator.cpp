/*
 * Drives an EnvelopeFollower from the modulator's parameters: a block that plays reads attack,
 * release and slopes, runs the audio through the follower and puts the one value that comes back
 * in output. Hold takes another path: its change callback, a scene load or a new sample rate sizes
 * the window through setHold, and holdSizedForRate remembers the rate used. The input range lives
 * in the follower itself, so scenes store it beside the parameters.
 */
#include "parameters/EnvFollAutomator.h"

EnvFollAutomator::EnvFollAutomator()
{
    modType = envelopeFollowerMod;

    ParameterSetup::configureAttackRelease (attack, release, attackSlope, releaseSlope);
    ParameterSetup::configure (hold, "hold", "ms", 0.1f, 100.0f, 0.3f, 0.05f);
    hold.setValue (0.3f);

    refreshSmoothWindow();

    registerOnMessageThread ([this]
    {
        for (auto* p : { &releaseSlope, &attackSlope, &release, &attack, &hold })
            p->addChangeListener (this);
    });
}

EnvFollAutomator::~EnvFollAutomator()
{
    detachRegistrations();
}

void EnvFollAutomator::refreshSmoothWindow()
{
    const double rate = getSharedSampleRate();
    holdSizedForRate = rate;
    follower.setHold (valueOf (hold), rate);
}

void EnvFollAutomator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &hold)
        refreshSmoothWindow();
}

void EnvFollAutomator::processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto position = updatePlayHead (buffer.getNumSamples());
    // Returning here leaves the hold ring and the ramp as they were, so the level carries on from
    // there when play resumes.
    if (! position.getIsPlaying())
        return;

    // The window is sized before the sample rate may be known; it follows the rate once it is.
    const double rate = getSharedSampleRate();
    if (rate != holdSizedForRate.load())
    {
        holdSizedForRate = rate;
        follower.setHold (valueOf (hold), rate);
    }

    EnvelopeFollower::Settings settings;
    settings.attackMs = valueOf (attack);
    settings.releaseMs = valueOf (release);
    settings.attackSlopePercent = valueOf (attackSlope);
    settings.releaseSlopePercent = valueOf (releaseSlope);
    settings.sampleRate = rate;

    output = follower.process (buffer, settings);
}

void EnvFollAutomator::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &attack, &release, &attackSlope, &releaseSlope, &hold, &range, &sync })
        p->loadScene (tree);

    // The defaults equal the follower's own starting range, so a scene without these properties
    // gives -60..0 dB.
    const float low = (float) (double) tree.getProperty ("envRange_min", -60.0);
    const float high = (float) (double) tree.getProperty ("envRange_max", 0.0);
    // A minimum above the maximum comes down to it; a range of no width is guarded by the follower.
    follower.setRange (juce::jmin (low, high), high);

    refreshSmoothWindow();
}

void EnvFollAutomator::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &attack, &release, &attackSlope, &releaseSlope, &hold, &range, &sync })
        p->saveScene (tree);

    // Read back from the follower, so a loaded pair of 10 and 0 is saved as 0 and 0.
    tree.setProperty ("envRange_min", (double) follower.envRangeMin.load(), nullptr);
    tree.setProperty ("envRange_max", (double) follower.envRangeMax.load(), nullptr);
}
