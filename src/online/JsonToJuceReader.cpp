/*
 * Converts JSON text into a juce::ValueTree in three steps: a bracket scan that refuses deep
 * nesting, JUCE's parser, and then ReadObject() and ReadArray(), which recurse once per level. The
 * scan has to come first because the later steps use stack for each level. Scalars end up as
 * properties and nested values as children, so the order between the two kinds is not kept.
 */
#include "online/JsonToJuceReader.h"

JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread") {}

JsonToJuceReader::~JsonToJuceReader() = default;

bool JsonToJuceReader::nestsDeeperThan (const juce::String& json, int limit) noexcept
{
    int depth = 0;
    bool inString = false;
    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            // For {"a":[1]} the depth reaches 2 at the [, so a limit of 1 is exceeded there and a
            // limit of 2 is not.
            if (++depth > limit)
                return true;
        }
        else if ((c == '}' || c == ']') && depth > 0)
        {
            // A surplus closing bracket is ignored: a negative depth would let later nesting
            // exceed the limit unnoticed.
            --depth;
        }
    }
    return false;
}

bool JsonToJuceReader::ReadJsonSynchronous (juce::String json, juce::ValueTree& target)
{
    // A ValueTree is a handle to shared data, so what is added through targetTree appears in the
    // caller's tree.
    targetTree = target;
    if (nestsDeeperThan (json, maximumDepth))
        return false;

    juce::var parsed;
    if (juce::JSON::parse (json, parsed).failed())
        return false;

    parsedJson = parsed;
    ReadObject (parsedJson, targetTree, 0);
    return true;
}

void JsonToJuceReader::ReadObject (juce::var value, juce::ValueTree& tree, unsigned short depth)
{
    if (! value.isObject() && ! value.isArray())
        return;

    if (auto* object = value.getDynamicObject())
    {
        const auto members = object->getProperties();
        // Last member first: the answer's consumers were written against this order.
        for (int i = members.size(); --i >= 0;)
        {
            const auto name = members.getName (i);
            const auto& member = *members.getVarPointerAt (i);
            if (member.isArray())
            {
                tree.appendChild (juce::ValueTree (name), nullptr);
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadArray (member, child, (unsigned short) (depth + 1));
            }
            else if (member.isObject())
            {
                tree.appendChild (juce::ValueTree (name), nullptr);
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadObject (member, child, (unsigned short) (depth + 1));
            }
            else
            {
                tree.setProperty (name, member, nullptr);
            }
        }
    }
    else if (value.isArray())
    {
        ReadArray (value, tree, depth);
    }
}

void JsonToJuceReader::ReadArray (juce::var value, juce::ValueTree& tree, unsigned short depth)
{
    const auto* elements = value.getArray();
    if (elements == nullptr || elements->isEmpty())
        return;

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);
        if (element.isArray())
        {
            tree.appendChild (juce::ValueTree ("array"), nullptr);
            auto child = tree.getChild (tree.getNumChildren() - 1);
            ReadArray (element, child, (unsigned short) (depth + 1));
        }
        else if (element.isObject())
        {
            tree.appendChild (juce::ValueTree ("object"), nullptr);
            auto child = tree.getChild (tree.getNumChildren() - 1);
            ReadObject (element, child, (unsigned short) (depth + 1));
        }
        else
        {
            // The name is the element's position among all elements: [5,{"x":1},"z"] gives "0" =
            // "5" and "2" = "z", with the object as a child. Numbers become text here, while
            // ReadObject() keeps a member's own type.
            tree.setProperty (juce::String (i), element.toString(), nullptr);
        }
    }
}

void JsonToJuceReader::run()
{
    if (readLock == nullptr)
    {
        ReadObject (parsedJson, targetTree, 0);
        return;
    }
    const juce::ScopedLock sl (*readLock);
    ReadObject (parsedJson, targetTree, 0);
}
