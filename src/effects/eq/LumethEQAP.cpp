#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"

LumethEQAP::LumethEQAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = lumethType;
    initParams();
}

LumethEQAP::~LumethEQAP() { stopBackgroundWork(); }

const juce::String LumethEQAP::getName() const { return "Lumeth EQ"; }
void LumethEQAP::prepareToPlay_internal (double, int) {}
void LumethEQAP::processBlock_internal (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
juce::Component* LumethEQAP::createNativeUI() { return new LumethEditor (this); }
void LumethEQAP::saveScene (juce::ValueTree) {}
void LumethEQAP::loadScene (juce::ValueTree) {}
