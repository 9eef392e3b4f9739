/*
 * Takes the content's size as its own, then each resize insets the content 4 pixels from every
 * edge.
 */
#include "ui/looper/SimpleHolder.h"

SimpleHolder::SimpleHolder (juce::Component* c) : content (c)
{
    addAndMakeVisible (*content);
    setSize (content->getWidth(), content->getHeight());
}

SimpleHolder::~SimpleHolder() = default;

void SimpleHolder::resized()
{
    content->setBounds (4, 4, (int) ((float) getWidth() - 8.0f), (int) ((float) getHeight() - 8.0f));
}
