#pragma once

#include "effectshost/EffectsReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

class EffectsHost;
class SettingsWindow;

/** The horizontal strip that shows one effects chain as a row of tiles, followed by an "add"
    button that appends an empty slot. It lays the tiles out left to right at one height, sizes
    itself to fit them, and keeps their widths and viewed controls in the chain's "UIState", so a
    chain shown again comes back as it was left. Dragging a tile out of the plug-in's window opens
    a new tile chosen by the dragged tile's place in a floating "Control" window; releasing a
    press on a slot row outside the window opens its plug-in's window.

    The row follows the chain it shows: when the chain's slot count no longer matches the slot
    rows it holds (a plug-in dropped into a new slot, a slot added elsewhere), it rebuilds. Other
    changes of the chain leave its tiles alone. Message thread only. */
class CollapsingRowUI : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster,
                        public juce::ChangeListener,
                        public juce::Button::Listener,
                        public juce::ValueTree::Listener,
                        private juce::ComponentListener
{
public:
    /** A row on the focused chain of the moment (none allowed), built at once. The build holds
        the message-manager lock, or runs on the message thread when that cannot be gained. */
    CollapsingRowUI();
    ~CollapsingRowUI() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override;
    /** Tear-off: see the class comment. */
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** A tile that changed size is remembered, and the row follows it. */
    void childBoundsChanged (juce::Component* child) override;
    /** The add button: one new slot and its row, the other tiles untouched. */
    void buttonClicked (juce::Button*) override;
    /** A change of the shown chain. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { stateChanged = true; }

    /** Replaces every tile by a fresh set from the chain to show, saving the layout of the chain
        shown so far first. Does nothing while there is no chain to show. */
    void rebuildRowItems();
    /** The chain to show at the next rebuild (null allowed). */
    void setHost (EffectsHost* chain);
    /** Deletes every tile and forgets both chains, without saving a layout: for a chain that
        has gone, whose tiles must not outlive it. */
    void clearItems();
    /** The chain to show, or null. */
    EffectsHost* getHost() const;
    /** The chain whose tiles the row holds, or null. */
    EffectsHost* getShownHost() const;

    /** The tiles, in row order. */
    juce::Array<juce::Component*> getItems() const;
    juce::DrawableButton& getAddButton() noexcept { return addButton; }

    /** A new tile for a floating window, chosen by the dragged tile's place in the row: 0 a mix
        tile, 1 a controls container for the chain, from 2 on the row of slot position - 2;
        null when that slot or the chain is missing. */
    juce::Component* createTearOff (int position) const;
    /** Shows a new tile in a floating "Control" window, which owns it, at a screen position. */
    static SettingsWindow* openControlWindow (juce::Component* tile, juce::Point<int> screenPosition);

    /** Space between the tiles and around the add button. */
    static constexpr int firstGap = 4, gap = 2, addButtonMargin = 14;

private:
    void componentBeingDeleted (juce::Component&) override;
    void addItem (juce::Component* item);
    void deleteItems();
    int countSlotRows() const;
    bool isWiderThanParent() const;

    juce::ValueTree uiStateTree;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageOnButtonBackground };
    juce::WeakReference<EffectsHost> host;
    juce::WeakReference<EffectsHost> shownHost;
    juce::OwnedArray<juce::Component> items;
    /** Follows the shown chain. */
    EffectsReferencer::Ptr referencer { new EffectsReferencer() };
    bool stateChanged = false;
    /** Set while resized() moves the tiles, whose bounds changes it causes itself. */
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollapsingRowUI)
};
