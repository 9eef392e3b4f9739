#pragma once

#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "parameters/DeferredNotifier.h"
#include "ui/looper/Varnock_Editor.h"
#include "ui/style/StyleSheet.h"
#include "../../engine/LooperRig.h"
#include "../style/ControlTestHelpers.h"
#include "../style/StyleTestHelpers.h"

#include <gtest/gtest.h>

namespace looper_view_testing
{
using testing_helpers::runMessageLoopUntil;
using testing_helpers::runPostedMessages;

/** The product at 120 bpm, 4/4 and 48 kHz with its looper editor built off screen. */
struct EditorRig
{
    EditorRig()
    {
        StyleSheet::installIfMissing();
        rig.h.processBlocks (2);
        editor = std::make_unique<Varnock_Editor> (&rig.looper);
    }
    ~EditorRig() { editor = nullptr; }

    VarnockProcessor& looper() { return rig.looper; }
    SamplePlayer& player (int i) { return rig.player (i); }

    /** Lets commands, change messages and the views' timers run. */
    void settle()
    {
        rig.settle();
        runPostedMessages();
        runPostedMessages();
    }
    /** A click on a control held while the message thread has its turns, as a hand holds one. */
    void clickHeld (juce::Component& c)
    {
        const juce::Point<float> centre { c.getWidth() / 2.0f, c.getHeight() / 2.0f };
        c.mouseDown (control_testing::mouseEvent (c, centre, centre));
        settle();
        c.mouseUp (control_testing::mouseEvent (c, centre, centre));
        settle();
    }
    void press (int looperParam)
    {
        rig.press (looperParam);
        settle();
    }
    /** Publishes a transport as the audio thread does at each block. */
    void publishTransport (bool withTempo, bool withSignature, double bpm = 120.0)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (withTempo)
            info.setBpm (bpm);
        if (withSignature)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (0.0);
        sharedData->playHead.setPositionInfo (info);
    }

    looper_testing::Looper rig;
    std::unique_ptr<Varnock_Editor> editor;
    juce::SharedResourcePointer<MySharedData> sharedData;
};

/** A press and release at a point, as the mouse gives them, with the release where wanted. */
template <typename C>
void click (C& c, juce::Point<float> down, juce::Point<float> up, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (control_testing::mouseEvent (c, down, down, mods));
    c.mouseUp (control_testing::mouseEvent (c, up, down, mods, up != down));
}

/** A one-bar stereo WAV of a sine, written to a file. */
inline juce::File writeTone (const juce::File& file, double seconds = 0.5, double rate = 48000.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), rate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    out.release();
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.05 * i));
    writer->writeFromAudioSampleBuffer (buffer, 0, n);
    return file;
}
}   // namespace looper_view_testing
