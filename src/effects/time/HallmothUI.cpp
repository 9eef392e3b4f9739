/*
 * Shows the reverb's editor: a picture of the space behind the knobs, the output meter, the preset
 * browser and a feedback alert. Changes reach it by two routes that meet in
 * changeListenerCallback: the processor reports a new preset, and the web client reports answers
 * about pictures. refreshUI picks the picture from links already learnt, and otherwise asks the
 * web client while a local file fills in. A room chosen by the user goes to the processor first,
 * and the metadata is then rewritten around it. What is visible is decided in resized, which reads
 * the two toggles and the curator state.
 */
#include "effects/time/HallmothUI.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
// Answers from the web client to any other path are removed from its list without being used.
const juce::String clipInfoPath { "clip/get_audio_info/" };

/** Accounts whose e-mail contains one of these names see the curator tools. */
const juce::StringArray curatorNames { "curator@tarnwick", "content@tarnwick" };

// Looks for the kind anywhere in the lower-cased extension, so "aif" also accepts ".aiff" and
// ".WAV" passes as "wav". A file without an extension matches nothing.
bool extensionHasOneOf (const juce::File& file, std::initializer_list<const char*> kinds)
{
    const auto ext = file.getFileExtension().toLowerCase();
    for (auto* kind : kinds)
        if (ext.contains (kind))
            return true;
    return false;
}

// The member pointer names which drawable of the style sheet to use. Without a default style sheet
// the button simply keeps no picture; the null images for hovering and pressing make it fall back
// to the normal one.
void setIcon (juce::DrawableButton& button, juce::DrawablePath StyleSheet::*icon)
{
    if (auto* style = StyleSheet::getDefault())
        button.setImages (&(style->*icon), nullptr, nullptr, &(style->*icon));
}
}   // namespace

//==============================================================================
HallmothUI::ParamPanel::ParamPanel (HallmothProcessor& p) : processor (p)
{
    // One knob per parameter, in the processor's order; resized relies on that order to tell the
    // wide sliders from the band knobs.
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* knob = sliders.add (new TW_Slider (processor.getMidiParam (i)));
        knob->forceKnob = true;
        addAndMakeVisible (knob);
    }
}

HallmothUI::ParamPanel::~ParamPanel()
{
    // Runs from the end so that a removal does not shift the entries still to come.
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void HallmothUI::ParamPanel::paint (juce::Graphics& g)
{
    // The cast picks the overload of withAlpha that counts from 0 to 255, so 230 is about 90 per
    // cent opaque. The other translucent fills in this editor do the same.
    const auto base = findColour (10000).withAlpha ((juce::uint8) 230);
    g.setColour (base);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f);
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (base.withMultipliedBrightness (1.35f), w * 0.2f, h * 0.2f,
                                             base.withMultipliedBrightness (0.75f).withRotatedHue (w / 15000.0f), w * 0.9f, h * 0.9f,
                                             false));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.5f), 4.0f, 1.5f);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.75f), 4.0f, 1.5f);
}

void HallmothUI::ParamPanel::resized()
{
    const int W = getWidth(), H = getHeight(), n = sliders.size();
    if (n < 3)
        return;
    // For a panel of 115 by 423 with eight sliders, s is 415 / 6 = 69, so Mix, Push and PreDelay
    // start at 0, 69 and 138 and are 65 high.
    const int s = (H - 8) / juce::jmax (1, n - 2);
    for (int i = 0; i < 3; ++i)
        sliders[i]->setBounds (4, i * s, W - 8, s - 4);
    if (n >= 5)
    {
        // Continuing that example, t is 207 and k is 208 / 4 = 52, which stacks the four band
        // knobs from 207 down to 415. The loop stops before the last slider, "Out", which gets no
        // bounds here because the output meter carries that parameter.
        const int t = sliders[2]->getBottom() + 4;
        const int k = (H - t - 8) / 4;
        for (int i = 3; i <= n - 2; ++i)
            sliders[i]->setBounds (W / 2 - k / 2, t + (i - 3) * k, k, k);
    }
}

//==============================================================================
HallmothUI::FeedbackAlert::FeedbackAlert (HallmothProcessor& p) : processor (p) { startTimer (333); }

HallmothUI::FeedbackAlert::~FeedbackAlert() { stopTimer(); }

// The alert spans the whole editor, so it takes the mouse only while the flag is up; otherwise
// clicks fall through to the controls beneath.
bool HallmothUI::FeedbackAlert::hitTest (int, int) { return processor.feedbackDetected.load(); }

void HallmothUI::FeedbackAlert::mouseDown (const juce::MouseEvent&)
{
    processor.feedbackDetected = false;
    setVisible (false);
}

void HallmothUI::FeedbackAlert::paint (juce::Graphics& g)
{
    // The component can be visible with the flag down, as it is right after construction, and must
    // then draw nothing.
    if (! processor.feedbackDetected.load())
        return;
    g.fillAll (findColour (10000).withAlpha ((juce::uint8) 178));
    g.setColour (juce::Colours::darkorange);
    g.setFont (22.0f);
    g.drawText ("-= Feedback Detected =-", getLocalBounds(), juce::Justification::centred);
}

// Polls on the message thread, because the audio thread can raise the flag but must not touch
// components. An alert hidden by a click returns within about a third of a second if the flag
// rises again.
void HallmothUI::FeedbackAlert::timerCallback()
{
    if (! isVisible() && processor.feedbackDetected.load())
    {
        setVisible (true);
        repaint();
    }
}

//==============================================================================
HallmothUI::HallmothUI (HallmothProcessor& p)
    : processor (p), outputMeter (&p.outNode, "Volume"), browser (&p), alert (p), knobPanel (p)
{
    spaceImage.showVignette = true;

    if (curatorView())
    {
        // The cast gives null both when there is no compressor and when it is of another class;
        // curveGraph then stays empty, which resized allows for.
        if (auto* compressor = dynamic_cast<CompressorProcessor*> (processor.compressor.get()))
        {
            curveGraph = std::make_unique<DynamicsCurveGraph> (compressor);
            addAndMakeVisible (*curveGraph);
        }
        // The equaliser hands over ownership of its editor, and the smart pointer keeps it.
        equaliserEditor.reset (processor.equaliser.createNativeUI());
        addAndMakeVisible (*equaliserEditor);
    }

    addAndMakeVisible (outputMeter);
    // Index 7 is "Out", the last parameter the processor's constructor adds.
    if (auto* out = processor.getMidiParam (7))
        outputMeter.addSliderParam (out, false);
    // Lays the meter out again, now that it has a slider to place.
    outputMeter.resized();

    addAndMakeVisible (knobPanel);
    knobPanel.setAlpha (0.85f);
    addAndMakeVisible (spaceImage);
    spaceImage.toBack();

    addAndMakeVisible (browser);
    browser.setAlpha (0.9f);
    browser.resultTable.setColumnNames ({ "name", "user_name", "pack_name" });

    loadButton.setTooltip ("Load IR\nLoad your own impulse responses!");
    imageButton.setTooltip ("Image\nAdd an image of the space");
    controlsToggle.setTooltip ("Show Controls");
    browserToggle.setTooltip ("Show Browser");
    setIcon (loadButton, &StyleSheet::folderIcon);
    setIcon (imageButton, &StyleSheet::cameraIcon);
    setIcon (controlsToggle, &StyleSheet::slidersIcon);
    setIcon (browserToggle, &StyleSheet::searchIcon);
    loadButton.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    imageButton.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
    controlsToggle.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
    controlsToggle.setColour (10020, juce::Colours::green);
    browserToggle.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
    browserToggle.setColour (10020, juce::Colours::orange);
    // A click flips these two by itself; buttonClicked only has to lay the editor out again from
    // their new state.
    for (auto* toggle : { &controlsToggle, &browserToggle })
        toggle->setClickingTogglesState (true);
    for (auto* button : { &loadButton, &imageButton, &controlsToggle, &browserToggle })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }
    browserToggle.setAlwaysOnTop (true);
    loadButton.setAlwaysOnTop (true);

    addAndMakeVisible (alert);
    webClient.addChangeListener (this);
    refreshUI();
    // Setting the size calls resized, so it comes after the children have been created and added.
    setSize (920, 460);
    processor.addChangeListener (this);
}

// Listeners go first, so that neither broadcaster calls into a half-destroyed editor. The meter
// holds a bare pointer to the glow, which is a member here, and has to let go of it before the
// members are destroyed.
HallmothUI::~HallmothUI()
{
    processor.removeChangeListener (this);
    webClient.removeChangeListener (this);
    for (auto* button : { &loadButton, &imageButton, &controlsToggle, &browserToggle })
        button->removeListener (this);
    outputMeter.setComponentEffect (nullptr);
}

bool HallmothUI::isCurator (const juce::String& email)
{
    if (email.isEmpty())
        return false;
    for (const auto& name : curatorNames)
        if (email.containsIgnoreCase (name))
            return true;
    return false;
}

// Evaluated on each call, while the curve graph and the equaliser editor are created in the
// constructor alone. If the e-mail changes while the editor is open, resized can hide them or show
// the image button, but cannot create them.
bool HallmothUI::curatorView() const { return isCurator (sharedData->getEmail()); }

//==============================================================================
void HallmothUI::refreshUI()
{
    const int id = processor.getAssetId();
    // -1 stands for no asset: there is nothing to ask about, and the picture is emptied.
    if (id == -1)
    {
        spaceImage.setImageURL ({});
        return;
    }
    if (const auto known = thumbnailLinks.find (id); known != thumbnailLinks.end())
    {
        // An empty entry means that the service has answered without a usable link, so the local
        // picture is shown and no new request is made.
        known->second.isNotEmpty() ? showThumbnail (known->second) : showLocalPicture();
        return;
    }
    askedAssetId = id;
    // The answer arrives later through changeListenerCallback; the local picture bridges the wait.
    webClient.getClipInfo (id, false);
    showLocalPicture();
}

void HallmothUI::showThumbnail (const juce::String& link)
{
    // A copy already on disk is preferred to the link, and its file name is noted in the metadata.
    const auto cached = getLocalFileForDownload (juce::URL (link));
    if (cached != juce::File() && cached.existsAsFile())
    {
        spaceImage.setImageFile (cached);
        processor.getCurrentMetadata().setProperty ("thumb_fileName", cached.getFileName(), nullptr);
    }
    else
        spaceImage.setImageURL (link);
}

void HallmothUI::showLocalPicture()
{
    // Spaces are dropped before the look-up, so a preset called "Large Hall" is sought as
    // LargeHall.png, then .jpeg, .jpg and .JPG, and the first file found wins. The last spelling
    // matters where file names are case-sensitive.
    const auto name = juce::File::createLegalFileName (processor.getCurrentMetadata()["preset_name"].toString().removeCharacters (" "));
    const auto folder = mediaDirectory.getChildFile ("30").getChildFile ("Hallmoth");
    if (name.isNotEmpty() && name != "." && name != "..")
        for (auto* ext : { ".png", ".jpeg", ".jpg", ".JPG" })
        {
            const auto f = folder.getChildFile (name + ext);
            // The name comes from metadata, so the result must still lie inside the picture folder
            // to be used.
            if (f.existsAsFile() && f.isAChildOf (folder))
            {
                spaceImage.setImageFile (f);
                return;
            }
        }
    spaceImage.setImageURL ({});
}

void HallmothUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The processor sends this after loading a scene and after irChosen has changed the room.
    if (source == &processor)
    {
        refreshUI();
        return;
    }
    if (source != &webClient)
        return;

    // Iterates over a copy, because removeResponse alters the client's own list during the loop.
    const auto answers = webClient.responses;
    for (const auto& answer : answers)
    {
        webClient.removeResponse (answer);
        if (! answer.isAnswerTo (clipInfoPath))
            continue;
        const auto& names = answer.url.getParameterNames();
        // The id is taken from the request's URL, which ties the answer to the asset that was
        // asked about, whatever preset is loaded by now.
        const int id = answer.url.getParameterValues()[names.indexOf ("id")].getIntValue();
        const auto link = answer.tree["thumb_link"].toString();
        const bool isLink = link.startsWithIgnoreCase ("http://") || link.startsWithIgnoreCase ("https://");
        // Anything but a web link is stored as an empty string, which refreshUI reads as "asked,
        // no picture".
        thumbnailLinks[id] = isLink ? link : juce::String();
        // A late answer for an earlier asset is remembered but not shown.
        if (id == processor.getAssetId())
            isLink ? showThumbnail (link) : showLocalPicture();
    }
}

//==============================================================================
void HallmothUI::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
    {
        // Kept in a member because the dialog runs asynchronously and the chooser must outlive
        // this call.
        fileChooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), "*.wav;*.aif;*.aiff;*.mp3");
        juce::Component::SafePointer<HallmothUI> self (this);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::canSelectDirectories,
                                  [self] (const juce::FileChooser& chooser) {
                                      // The safe pointer becomes null when the editor is deleted,
                                      // so a late result is dropped.
                                      if (self != nullptr)
                                          self->irChosen (chooser.getResult());
                                  });
    }
    else if (button == &imageButton)
    {
        fileChooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), "*.png;*.jpeg;*.jpg");
        juce::Component::SafePointer<HallmothUI> self (this);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [self] (const juce::FileChooser& chooser) {
                                      if (self != nullptr)
                                          self->pictureChosen (chooser.getResult());
                                  });
    }
    else if (button == &controlsToggle || button == &browserToggle)
        resized();
}

void HallmothUI::irChosen (const juce::File& file)
{
    // A cancelled dialog returns an empty file and ends here, before the processor or its metadata
    // has been touched.
    if (file == juce::File() || ! extensionHasOneOf (file, { "wav", "aif", "mp3", "aiff" }))
        return;

    if (file.existsAsFile())
        processor.loadUserImpulse (file);
    spaceImage.setImageURL ({});

    // Old metadata is cleared before the new is written below. The change message is asynchronous,
    // so the editor's refresh runs after this method and sees the finished entries.
    processor.clearMetaAndState();
    processor.sendChangeMessage();
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    // A ValueTree is a handle to shared data, so these edits reach the tree it was taken from and
    // not a private copy.
    auto meta = processor.getCurrentMetadata();
    meta.setProperty ("product_name", processor.getName(), nullptr);
    meta.setProperty ("product_version", (double) 9.07f, nullptr);
    meta.setProperty ("name", file.getFileNameWithoutExtension(), nullptr);
    meta.setProperty ("preset_name", file.getFileNameWithoutExtension(), nullptr);
    // Without an id the preset no longer refers to the entry it was loaded from.
    meta.removeProperty ("id", nullptr);

    if (curatorView())
    {
        const auto saved = processor.saveCurrentPreset();
        if (saved.existsAsFile())
            processor.apiAdaptor.uploadPreset (meta, saved, false);
    }
}

void HallmothUI::pictureChosen (const juce::File& file)
{
    if (file == juce::File() || ! extensionHasOneOf (file, { "png", "jpg", "jpeg" }))
        return;

    spaceImage.setImageURL (file.getFullPathName());
    const int assetId = processor.getAssetId();
    // The picture is shown in any case, but sent only when the metadata has an id and there is an
    // asset to attach it to.
    if (processor.getCurrentMetadata().hasProperty ("id") && assetId != -1)
        webClient.setAudioThumbnail (assetId, file);
}

//==============================================================================
void HallmothUI::resized()
{
    const int W = getWidth(), H = getHeight();
    const bool controls = controlsToggle.getToggleState();
    const bool browsing = browserToggle.getToggleState();
    // The curator tools need both the right account and debug mode.
    const bool curatorTools = curatorView() && sharedData->debugMode.load();

    spaceImage.setBounds (0, 0, W, H);
    spaceImage.toBack();
    spaceImage.setOpaque (true);
    controlsToggle.setBounds (4, 4, 25, 25);

    knobPanel.setVisible (controls);
    // At 920 by 460 the panel is 115 wide and 423 high, which puts the meter at x 123 and y 306.
    knobPanel.setBounds (4, 33, W / 8, H - 37);
    outputMeter.setVisible (controls);
    outputMeter.setBounds (knobPanel.getRight() + 4, 2 * H / 3, 25, H / 3 - 4);
    // Brings the meter in front of the alert as well, so it stays within reach while the alert
    // covers the editor.
    outputMeter.toFront (false);

    browserToggle.setBounds (W - 24, 4, 20, 20);
    browser.setVisible (browsing);
    browser.setBounds ((int) (0.7 * W), 28, (int) (0.3 * W), H - 32);
    loadButton.setVisible (browsing);
    loadButton.setBounds (browser.getX(), browser.getY() - 24, 20, 20);

    imageButton.setVisible (curatorTools);
    imageButton.setBounds (W / 2 - 140, H - 34, 30, 30);
    imageButton.toFront (false);
    // Both editors below exist only if the constructor found a curator, hence the null checks.
    if (curveGraph != nullptr)
    {
        curveGraph->setVisible (curatorTools);
        curveGraph->setBounds (100, H - 100, 100, 100);
    }
    if (equaliserEditor != nullptr)
    {
        equaliserEditor->setVisible (curatorTools);
        equaliserEditor->setBounds (300, 50, 300, 300);
    }

    alert.setSize (W, H);
}

void HallmothUI::paint (juce::Graphics& g)
{
    g.setColour (findColour (10000).withAlpha ((juce::uint8) 128));
    g.fillRect (0, 0, 70, getHeight());
}

void HallmothUI::paintOverChildren (juce::Graphics& g)
{
    const auto path = processor.impulseTester.currentImpulsePath;
    // An empty path means that no room is set and shows no notice; the notice is for a path whose
    // file is not on disk.
    if (path.isNotEmpty() && ! juce::File (path).existsAsFile())
    {
        spaceImage.setImageURL ({});
        const juce::Rectangle<int> box (getWidth() / 2 - 200, getHeight() / 2 - 20, 400, 40);
        g.setColour (findColour (10000).withAlpha ((juce::uint8) 178));
        g.fillRect (box);
        g.setColour (juce::Colours::darkorange);
        g.setFont (22.0f);
        g.drawText ("-= Not Loaded =-", box, juce::Justification::centred);
    }

    if (processor.feedbackDetected.load())
    {
        glow.setGlowProperties (3.0f, juce::Colours::orange);
        outputMeter.setComponentEffect (&glow);
        // Shown even when the controls are switched off; the next resized applies the toggle
        // again.
        outputMeter.setVisible (true);
        g.setColour (juce::Colours::orange);
        g.drawText ("Volume lowered", outputMeter.getRight() + 4, outputMeter.getBottom() - 20, 100, 20,
                    juce::Justification::centredLeft);
    }
    else
        outputMeter.setComponentEffect (nullptr);
}
