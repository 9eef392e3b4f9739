#include "parameters/MetaAutomator.h"

MetaAutomator::MetaAutomator()
{
    ParameterSetup::configure (meta, "Meta", "%", -100.0f, 100.0f, 1.0f, 0.5f);
    meta.setValue (0.5f);
    modType = metaMod;
}

void MetaAutomator::processAutomation (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    output = meta.getValueObject()->value.load() / 100.0f;
}

void MetaAutomator::loadScene (juce::ValueTree tree)
{
    // A preset or project brings its meta knob back where it was saved.
    meta.loadScene (tree);
}

void MetaAutomator::saveScene (juce::ValueTree tree)
{
    meta.saveScene (tree);
}
