/*
 * Stores value trees in binary form; writing goes through replaceFileContent, which fills a
 * sibling file and then moves it over the target.
 */
#include "framework/TreeFile.h"

juce::ValueTree readTreeFromFile (const juce::File& source)
{
    juce::FileInputStream in (source);
    return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
}

bool writeTreeToFile (const juce::ValueTree& tree, const juce::File& target)
{
    return replaceFileContent (target, [&tree] (juce::OutputStream& out) {
        tree.writeToStream (out);
        return true;
    });
}

juce::File temporarySiblingOf (const juce::File& target)
{
    return target.getParentDirectory().getNonexistentChildFile (target.getFileNameWithoutExtension() + "_temp"
                                                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()),
                                                                ".tmp", false);
}

bool replaceFileContent (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    // Its destructor deletes the sibling on an early return; out, declared later, has closed the
    // file by then.
    juce::TemporaryFile temp (target, temporarySiblingOf (target));
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;
        if (! write (out))
            return false;
        // A full disk may show only when the buffered bytes are pushed out, so the status is read
        // after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
