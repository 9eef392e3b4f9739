#pragma once

#include "ui/style/HoverTooltip.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The click-to-dismiss overlay on which pop-up panels open: a temporary window over the
    main display's usable area, dimmed, with one panel centred on it. It owns the panel and
    deletes itself (with the panel) on a click beside it or when the panel is hidden; a panel
    deleted or taken away by someone else is let go without a second deletion.

    Make it with new and keep no pointer: it deletes itself. Message thread only. */
class Screen : public juce::Component,
               public juce::ComponentListener,
               public juce::DeletedAtShutdown
{
public:
    using CloseAction = std::function<void (juce::Component*)>;

    /** Shows the content at once; takes ownership of it. A null content gives an inert overlay. */
    Screen (juce::Component* content, CloseAction onClose = {});
    ~Screen() override;

    /** The one way panels open: the panel in a titled SettingsWindow at the given scale, on a
        new overlay. Ownership of the panel passes on; the caller keeps no pointer. Message thread. */
    static void showPanel (juce::Component* panel, const juce::String& title, float scale = 1.25f);

    void mouseDown (const juce::MouseEvent&) override;
    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    /** The panel shown, or null once it has been let go. */
    juce::Component* getContent() const noexcept { return content.get(); }

private:
    /** Forgets the content without deleting it. */
    void letGo();
    /** Deletes the overlay once the current callback has returned, so no caller is left
        running inside a deleted object. */
    void close();

    std::unique_ptr<juce::Component> content;
    CloseAction onClose;
    bool closing = false;

    /** A window of its own on the desktop: tips over it need the pointer followed here. */
    HoverTooltip tooltips { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
