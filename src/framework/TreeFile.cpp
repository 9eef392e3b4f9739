#include "framework/TreeFile.h"

juce::ValueTree readTreeFromFile (const juce::File& source)
{
    juce::FileInputStream in (source);
    return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
}

bool writeTreeToFile (const juce::ValueTree& tree, const juce::File& target)
{
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;
        tree.writeToStream (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
