/*
 * Checks how JSON text becomes a juce::ValueTree: which shapes are accepted, what a reused tree
 * keeps, and how deep nesting may go. The reader fills a tree handed in by the caller and returns
 * whether the text parsed, so the tests look at both the result and the tree. describe() flattens
 * a tree into one string, which lets a single comparison cover names, value types, values and
 * order.
 */
#include "online/JsonToJuceReader.h"

#include <gtest/gtest.h>

namespace
{
/** A tree written out with its properties and children in order: type{name=value,...;child...}. */
juce::String describe (const juce::ValueTree& tree)
{
    juce::String text = tree.getType().toString() + "{";
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& v = tree.getProperty (name);
        // The kind tells apart values that print alike: the number 1 gives "int=1", true gives
        // "bool=1" and the string "1" gives "text=1". What matches none of the tested kinds counts
        // as text.
        const char* kind = v.isVoid() ? "void" : v.isBool() ? "bool"
                                             : v.isInt()    ? "int"
                                             : v.isInt64()  ? "int64"
                                             : v.isDouble() ? "double"
                                                            : "text";
        text << (i > 0 ? "," : "") << name.toString() << ":" << kind << "=" << v.toString();
    }
    // Each child brings its own leading semicolon, so a tree with children but no properties reads
    // "r{;y{};x{}}".
    for (const auto& child : tree)
        text << ";" << describe (child);
    return text + "}";
}
}   // namespace

TEST (JsonToJuceReader, TurnsAnswersIntoTreesByItsRules)
{
    struct Case
    {
        const char* json;
        bool parses;
        const char* tree;
    };
    // Object members are expected in reverse, so a then b gives b, a, while array elements keep
    // their order. Plain array elements become text named by their index, and an object between
    // them still uses up a number: [5, {"k": 2}, "z"] gives 0 and 2. Empty or blank text parses to
    // nothing, but a lone scalar is refused.
    const Case cases[] = {
        { R"({"a": 1, "b": "x", "c": {"d": true}})", true, "r{b:text=x,a:int=1;c{d:bool=1}}" },
        { R"({"x": {}, "y": {}})", true, "r{;y{};x{}}" },
        { R"({"list": [{"id": 1}, {"id": 2}]})", true, "r{;list{;object{id:int=1};object{id:int=2}}}" },
        { R"({"tags": ["a", "b"]})", true, "r{;tags{0:text=a,1:text=b}}" },
        { R"([5, {"k": 2}, "z"])", true, "r{0:text=5,2:text=z;object{k:int=2}}" },
        { R"([[1, 2]])", true, "r{;array{0:text=1,1:text=2}}" },
        { R"({"n": null})", true, "r{n:void=}" },
        { R"([null, true, false, 2.5, 3.0])", true, "r{0:text=,1:text=1,2:text=0,3:text=2.5,4:text=3.0}" },
        { R"({"a": 1, "a": 2})", true, "r{a:int=2}" },
        { R"({"big": 4294967296, "f": 1.5})", true, "r{f:double=1.5,big:int64=4294967296}" },
        { R"("text")", false, "r{}" },
        { "42", false, "r{}" },
        { "true", false, "r{}" },
        { "null", false, "r{}" },
        { "", true, "r{}" },
        { "   \n ", true, "r{}" },
        { R"({"a": 1} trailing words)", true, "r{a:int=1}" },
        { "<html><body>502 Bad Gateway</body></html>", false, "r{}" },
        { R"({"a": [1, )", false, "r{}" },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("r");
        EXPECT_EQ (JsonToJuceReader().ReadJsonSynchronous (c.json, tree), c.parses) << c.json;
        EXPECT_EQ (describe (tree), juce::String (c.tree)) << c.json;
    }
}

TEST (JsonToJuceReader, AReusedTreeKeepsWhatItHeldAndAFailureChangesNothing)
{
    juce::ValueTree tree ("r");
    tree.setProperty ("kept", 1, nullptr);
    EXPECT_TRUE (JsonToJuceReader().ReadJsonSynchronous (R"({"new": 2})", tree));
    EXPECT_FALSE (JsonToJuceReader().ReadJsonSynchronous (R"({"broken": )", tree));
    EXPECT_EQ (describe (tree), "r{kept:int=1,new:int=2}");

    // A tree without a type cannot take properties; the text still parses, and the tree stays
    // invalid.
    juce::ValueTree invalid;
    EXPECT_TRUE (JsonToJuceReader().ReadJsonSynchronous (R"({"a": 1})", invalid));
    EXPECT_FALSE (invalid.isValid());
}

TEST (JsonToJuceReader, HostileNestingIsRefusedEvenOnASmallStack)
{
    // Nesting up to the limit is read; one level more is refused before the parser recurses.
    const auto nested = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };
    // The last text in this tree ends its string with an escaped quote, so the depth count has to
    // follow escapes to know where the string closes.
    juce::ValueTree tree ("r");
    EXPECT_TRUE (JsonToJuceReader().ReadJsonSynchronous (nested (JsonToJuceReader::maximumDepth), tree));
    EXPECT_FALSE (JsonToJuceReader().ReadJsonSynchronous (nested (JsonToJuceReader::maximumDepth + 1), tree));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE (JsonToJuceReader().ReadJsonSynchronous ("{\"s\": \"" + juce::String::repeatedString ("[", 500) + "\\\"\"}", tree));

    struct SmallStack : juce::Thread
    {
        // With 256 KB for 100000 open brackets there are under three bytes of stack per level, so
        // a parser that recursed for each bracket would overflow before it could refuse.
        SmallStack() : juce::Thread ("small stack", 256 * 1024) {}
        void run() override
        {
            juce::ValueTree target ("r");
            parsed = JsonToJuceReader().ReadJsonSynchronous (juce::String::repeatedString ("[", 100000), target);
            untouched = target.getNumChildren() == 0 && target.getNumProperties() == 0;
        }
        // Both flags start at the opposite of what is expected, so a thread that never reached its
        // checks fails the test.
        std::atomic<bool> parsed { true }, untouched { false };
    } thread;
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
    EXPECT_FALSE (thread.parsed.load());
    EXPECT_TRUE (thread.untouched.load());
}
