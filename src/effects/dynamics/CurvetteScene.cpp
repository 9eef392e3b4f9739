// Curvette's scene: its own flags, both banks of points and the limiter.
#include "effects/dynamics/CurvetteAP.h"

namespace
{
// Bank 0 uses bare keys, "numCntlPoints" and "cntl0", while bank 1 uses "numCntlPointsB" and
// "cntlB0". Saving and loading share these helpers; changing a key would make loadScene miss what
// existing scenes hold.
const char* suffixOf (int bank) { return bank == 0 ? "" : "B"; }
juce::Identifier countKey (int bank) { return juce::String ("numCntlPoints") + suffixOf (bank); }
juce::Identifier pointKey (int bank, int i) { return juce::String ("cntl") + suffixOf (bank) + juce::String (i); }
}   // namespace

void CurvetteAP::ControlNode::saveScene (juce::ValueTree node)
{
    inLevel.saveScene (node);
    outLevel.saveScene (node);
    node.setProperty ("active", active, nullptr);
    node.setProperty ("curve_x", (double) curve_x, nullptr);
    node.setProperty ("curve_y", (double) curve_y, nullptr);
    node.setProperty ("curveType", curveType, nullptr);
}

void CurvetteAP::saveScene (juce::ValueTree scene)
{
    scene.setProperty ("midCompBy", midCompBy, nullptr);
    scene.setProperty ("sideCompBy", sideCompBy, nullptr);
    scene.setProperty ("useMidSideMode", useMidSideMode, nullptr);
    scene.setProperty ("bandOnly", bandOnly.load(), nullptr);

    for (int b = 0; b < 2; ++b)
    {
        auto& bank = controlNodes[(size_t) b];
        // Held over the count and the points together, so the stored count matches the points
        // written. Children left in the tree by an earlier, longer save do no harm, since loading
        // goes by the count.
        const juce::ScopedLock sl (bank.lock);
        scene.setProperty (countKey (b), bank.nodes.size(), nullptr);
        for (int i = 0; i < bank.nodes.size(); ++i)
            bank.nodes.getUnchecked (i)->saveScene (scene.getOrCreateChildWithName (pointKey (b, i), nullptr));
    }
    limiter.saveScene (scene);
}

void CurvetteAP::loadScene (juce::ValueTree scene)
{
    // Values from files are limited before anyone uses them.
    midCompBy = juce::jlimit (0, 2, (int) scene.getProperty ("midCompBy", 0));
    sideCompBy = juce::jlimit (0, 2, (int) scene.getProperty ("sideCompBy", 0));
    useMidSideMode = (bool) scene.getProperty ("useMidSideMode", false);
    bandOnly = (bool) scene.getProperty ("bandOnly", false);

    for (int b = 0; b < 2; ++b)
    {
        auto& bank = controlNodes[(size_t) b];
        const juce::ScopedLock sl (bank.lock);
        // A scene without a count leaves this bank's points as they are, whereas a count of 0
        // empties the bank.
        const int count = scene.hasProperty (countKey (b)) ? (int) scene.getProperty (countKey (b)) : -1;
        if (count == -1)
            continue;

        // Deletes the old points, so pointers to them must not be kept beyond the lock.
        bank.nodes.clear (true);
        bank.nodes.minimiseStorageOverheads();
        // A count from outside never makes more than a bank's worth of points.
        const int n = juce::jmin (count, maxPointsPerBank);
        for (int i = 0; i < n; ++i)
        {
            auto* node = bank.nodes.add (new ControlNode());
            // A missing child is created in the scene passed in, and the point then takes the
            // defaults given below.
            auto child = scene.getOrCreateChildWithName (pointKey (b, i), nullptr);
            node->inLevel.loadScene (child);
            node->outLevel.loadScene (child);
            node->active = (bool) child.getProperty ("active", false);
            node->curve_x = juce::jlimit (0.0f, 1.0f, (float) (double) child.getProperty ("curve_x", 0.5));
            // This is the bend that segmentValue uses. The default of 0.5 makes a type 1 segment
            // straight: t * t + 2 * 0.5 * (t - t * t) = t.
            node->curve_y = juce::jlimit (0.0f, 1.0f, (float) (double) child.getProperty ("curve_y", 0.5));
            // Any type other than 0 becomes 1, because segmentValue answers an unknown type with a
            // constant instead of a curve.
            const int type = (int) child.getProperty ("curveType", 1);
            node->curveType = type == 0 ? 0 : 1;
        }
    }
    // Sorts the loaded points and refills the look-up tables that the gain is read from. A bank
    // left empty keeps its previous table, as refreshTable returns early.
    for (int b = 0; b < 2; ++b)
        refreshTable (b);

    limiter.loadScene (scene);

    // The bank choice and whether "Morph" acts are part of the state, editor open or not.
    bankBSelected = (bool) scene.getProperty ("bankB", false);
    param (morphIndex).setEnabled ((bool) scene.getProperty ("morphEnabled", false));
}
