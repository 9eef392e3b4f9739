#pragma once

#include "browser/SearchLayout.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "online/API_Adaptor.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ImageBox.h"
#include "ui/style/TW_Slider.h"
#include <map>

class HallmothProcessor;

/** The convolution reverb's editor, 920 x 460: a picture of the room, over it a toggle for the
    knob panel with its output meter, a toggle for the room browser with the load button, and a
    full-size alert for the processor's feedback flag. Curator accounts with the debug view also
    get the picture button, the compressor's transfer curve and the equaliser's editor. Nothing here waits on the network: the
    room's clip information and the picture upload are queued on the editor's web client.
    Message thread only. */
class HallmothUI : public ColorShiftingComponent,
                   public juce::Button::Listener,
                   public juce::ChangeListener
{
public:
    /** The knobs of the processor's eight parameters: three sliders, four band knobs. */
    class ParamPanel : public ColorShiftingComponent
    {
    public:
        explicit ParamPanel (HallmothProcessor& processor);
        ~ParamPanel() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        HallmothProcessor& processor;
        juce::OwnedArray<TW_Slider> sliders;
    };

    /** "-= Feedback Detected =-" over the whole editor while the flag is set; a click clears the
        flag. It takes clicks only while it shows. */
    class FeedbackAlert : public juce::Component,
                          public juce::Timer
    {
    public:
        explicit FeedbackAlert (HallmothProcessor& processor);
        ~FeedbackAlert() override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void timerCallback() override;
        bool hitTest (int x, int y) override;

        HallmothProcessor& processor;
    };

    explicit HallmothUI (HallmothProcessor& processor);
    ~HallmothUI() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows the picture of the preset's room: a cached one at once, else asks for the clip's
        information (queued) or looks in the media folder by the preset's name. */
    void refreshUI();
    /** What the impulse-response chooser does with its result. */
    void irChosen (const juce::File& file);
    /** What the picture chooser does with its result: shows it, and uploads it (queued) for a
        preset with an id and a known asset when the file has at most 20000000 bytes. */
    void pictureChosen (const juce::File& file);
    /** True when the signed-in e-mail names a curator account; it decides only what is shown. */
    static bool isCurator (const juce::String& email);

    HallmothProcessor& processor;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton imageButton { "art", juce::DrawableButton::ImageOnButtonBackground };
    AudioLevelIndicator outputMeter;
    juce::DrawableButton controlsToggle { "controls", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton browserToggle { "controls", juce::DrawableButton::ImageOnButtonBackground };
    ImageBox spaceImage;
    API_Adaptor webClient;
    SearchLayout browser;
    juce::SharedResourcePointer<MySharedData> sharedData;
    /** Made at construction for curator accounts only, when the compressor stage exists. */
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    std::unique_ptr<juce::Component> equaliserEditor;
    FeedbackAlert alert;
    ParamPanel knobPanel;
    juce::GlowEffect glow;
    std::unique_ptr<juce::FileChooser> fileChooser;

private:
    void showThumbnail (const juce::String& link);
    void showLocalPicture();
    bool curatorView() const;

    /** Picture addresses already learnt, per asset id. */
    std::map<int, juce::String> thumbnailLinks;
    int askedAssetId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HallmothUI)
};
