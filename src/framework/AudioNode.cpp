#include "framework/AudioNode.h"
#include "framework/MySharedData.h"

AudioNode::AudioNode (const juce::String& n) : name (n) {}

AudioNode::~AudioNode() = default;
