#include "engine/PluginProcessor.h"

VarnockProcessor::VarnockProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = looperType;
    initParams();
}

VarnockProcessor::~VarnockProcessor() { stopBackgroundWork(); }

const juce::String VarnockProcessor::getName() const
{
    return "Varnock";
}

void VarnockProcessor::prepareToPlay_internal (double, int) {}

void VarnockProcessor::processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

juce::Component* VarnockProcessor::createNativeUI()
{
    auto* view = new juce::Component ("Varnock");
    view->setSize (800, 500);
    return view;
}
