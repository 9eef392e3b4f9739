#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The system's look and feel: one per process, juce's default, shared by every editor.

    It builds the palette (colour ids 10000 to 10034) from one seed colour, copies it into the
    standard juce colour ids of the stock widgets, draws the 90 icons in the palette's colours,
    hands out the two embedded Poppins faces for every font and draws the stock widgets.

    Message thread only: it makes typefaces and drawables. juce deletes it at shut-down.
    Palette changes tell no component; whoever changes the palette sends the look-and-feel
    change to the windows that must redraw.
*/
class StyleSheet : public juce::LookAndFeel_V4,
                   public juce::DeletedAtShutdown
{
public:
    /** The two embedded faces, loaded once per process and shared by every style sheet. */
    struct Typefaces
    {
        Typefaces();

        juce::Typeface::Ptr semiBold;
        juce::Typeface::Ptr semiBoldItalic;
    };

    /** The first and last colour ids the palette answers. */
    static constexpr int firstColourId = 10000, lastColourId = 10034;

    // Palette ids by meaning. Numbers between them that have no name here are never set.
    static constexpr int backgroundColourId = 10000, widgetColourId = 10001, edgeColourId = 10002,
                         accentColourId = 10005, textColourId = 10006, brightTextColourId = 10007,
                         secondTextColourId = 10008, textHalfToHighlightColourId = 10009,
                         textMostlyHighlightColourId = 10010, darkWidgetColourId = 10017,
                         outlineColourId = 10020, seedColourId = 10021, linkColourId = 10023,
                         redColourId = 10024, greenColourId = 10025, blueColourId = 10026,
                         greyColourId = 10027, muteColourId = 10028, soloColourId = 10029,
                         orangeRedColourId = 10030, bandColourId = 10031, bandTextColourId = 10032,
                         whiteColourId = 10033, shadowColourId = 10034;

    /** Builds the faces, the default palette from a dark sky blue, the accent and the icons. */
    StyleSheet();
    ~StyleSheet() override;

    /** The style sheet that is juce's default look and feel, or null when another one is. */
    static StyleSheet* getDefault();

    /** Returns the installed style sheet, first making and installing one when none is; open
        windows that still wear the stock window colour take the palette's.
        Message thread only (or with the message manager locked). */
    static StyleSheet& installIfMissing();

    //==============================================================================
    /** Rebuilds the whole palette from one seed (its alpha is ignored) and the current accent,
        then the icons, then the standard colour ids. Runs on every move of the colour panel. */
    void buildColors (juce::Colour seed);

    /** Redraws every icon in the current palette; the two random ones get new values. */
    void buildIcons();

    /** Copies the palette into the standard juce colour ids of the stock widgets. */
    void refreshComponentColors();

    //==============================================================================
    /** The body of every button: a soft radial fill and outline from the button's colours.
        Honours the properties "alwaysOn" (present: always the on colour) and "square". */
    void paintAsButton (juce::Graphics& g, juce::Component& c, bool highlighted, bool down, bool on);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    void playAlertSound() override {}

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    //==============================================================================
    /** Never changed here; the editor window saves it under "contrast". */
    float contrast = 0.0f;
    /** The last seed's saturation clamped to 0.1 .. 0.66; the editor window saves it under "sat". */
    float saturation = 0.0f;

    juce::SharedResourcePointer<Typefaces> typefaces;

    // The icon set. Readers name a member; copies keep the colours of the moment they were taken.
    juce::DrawablePath powerIcon, powerOnIcon, liveIcon, recordIcon, recordOnIcon, dotIcon, dotOnIcon, stackIcon,
        playIcon, pauseIcon, playOnIcon, playOutlineIcon, coinIcon, stopIcon, deleteIcon, nextIcon, previousIcon,
        stopOnIcon, uploadIcon, downloadIcon, folderPlusIcon, shareIcon, trayRightIcon, trayLeftIcon, clearIcon,
        loopDarkGreenIcon, loopIcon, loopYellowGreenIcon, targetWhiteIcon, targetIcon, targetYellowGreenIcon,
        muteIcon, muteOnIcon, rampIcon, rampGoldenrodIcon, swapIcon, forwardIcon, forwardLightBlueIcon, backIcon,
        backLightBlueIcon, windowIcon, listIcon, listGoldIcon, menuIcon, copyIcon, copyLemonChiffonIcon,
        arrowUpIcon, arrowRightIcon, arrowUpGoldenrodIcon, arrowDownIcon, arrowDownGoldenrodIcon, homeIcon,
        homeGoldIcon, starIcon, keyboardIcon, speakerIcon, gridIcon, plusIcon, crossIcon, pencilIcon, folderIcon,
        fileIcon, metronomeIcon, fadersIcon, lockIcon, dollarIcon, checkIcon, searchIcon, zoomInIcon, cameraIcon,
        cloudIcon, bookIcon, userIcon, adsrIcon, slidersIcon, noiseIcon, lfoIcon, colorsIcon, gearIcon,
        reloadIcon, stepSeqIcon, envFollowerIcon, automationIcon, lowPassIcon, highPassIcon, bandPassIcon,
        notchIcon, lowShelfIcon, highShelfIcon, peakIcon;

    // Colours derived with the palette; the same values as the ids named beside them.
    juce::Colour backgroundColour,   // 10000
        shadowColour,                // 10034
        widgetColour,                // 10001
        outlineColour,               // 10020
        edgeColour,                  // 10002
        highlightColour,             // no id: the complement of the outline, mixed with gold
        textColour;                  // 10006

private:
    /** The label's text as shown: password fields show one star per character. */
    static juce::String textToShow (const juce::Label& label);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyleSheet)
};
