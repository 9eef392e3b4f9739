#include "framework/PlugLoadSave.h"

InternalPlugin::PlugLoadSave::PlugLoadSave (InternalPlugin& owner)
    : juce::Thread ("Plug Load-Save Thread"), plugin (owner)
{
}

InternalPlugin::PlugLoadSave::~PlugLoadSave()
{
    signalThreadShouldExit();
    stopThread (3000);
}

void InternalPlugin::PlugLoadSave::startJob (int newJob)
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        stopThread (newJob == loadSettingsJob ? 1000 : 3000);
    }
    job = newJob;
    startThread();
}

void InternalPlugin::PlugLoadSave::run()
{
    if (job.load() == loadSettingsJob && ! threadShouldExit())
        plugin.loadSettings();
}
