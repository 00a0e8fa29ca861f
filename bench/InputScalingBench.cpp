#include <benchmark/benchmark.h>

#include "processor/Parameters.h"
#include "processor/VelkasKirvaAudioProcessor.h"
#include "processor/input/UntrustedXml.h"
#include "processor/presets/ShippedPresets.h"
#include "BenchmarkHome.h"
#include "tests/processor/input/BinaryXmlText.h"
#include "tests/processor/input/XmlTreeText.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

// How the cost of reading outside input grows with its size. Each shape is a document KIRVA
// writes with one part flooded (many attributes, many references, many elements, long names and
// values...), loaded at 1, 4 and 16 times a base size through the path a host or a user takes:
// setStateInformation for host states and the slot states inside them, the preset store for
// preset files, the shipped-presets sync for its marker, the parameters for typed text.
//
// Every shape's time must grow at most in proportion to its size: 16x the input may cost about
// 16x the time, not 256x. The complexity lines (BigO, RMS) fit each family's three sizes to
// O(N); a low RMS means the fit holds. The 16x host states are about the largest a host may
// hand over (4 MiB), the 16x slot states, preset files and markers the largest read at all.
// Flooded shapes are refused by the reader of outside XML; what is timed then is pugixml's parse
// and the count on what it read. The bypass shapes hide a flood behind a comment inside the
// root's start tag, which a hand-written reading of the grammar once took for the tag's end:
// pugixml refuses the tag where the comment begins.

using namespace kirva::test;

namespace
{
    /** Base sizes: 16 times each is the largest input of its kind that is read at all. */
    constexpr int hostStateBase = 256 * 1024 - 8 * 1024;
    constexpr int slotStateBase = 64 * 1024 - 4 * 1024;
    constexpr int presetFileBase = 4 * 1024 - 256;
    constexpr int markerBase = 4 * 1024 - 64;
    constexpr int typedTextBase = 4 * 1024;

    /** One instance for the whole run, as a host keeps one while it loads a project. */
    VelkasKirvaAudioProcessor& sharedProcessor()
    {
        static kirva::bench::BenchmarkHome home;
        static VelkasKirvaAudioProcessor processor;
        return processor;
    }

    //==============================================================================
    /** Repeats unit (i) for i = 0, 1, 2... until the text has at least the given number of bytes. */
    juce::String flood (size_t bytes, const std::function<juce::String (int)>& unit)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; out.getDataSize() < bytes; ++i)
            out << unit (i);

        return out.toUTF8();
    }

    /** The host state and the slot state a fresh instance writes, as text. */
    struct WrittenDocuments
    {
        juce::String hostState, slotState;

        WrittenDocuments()
        {
            juce::MemoryBlock state;
            sharedProcessor().getStateInformation (state);
            hostState = binaryXmlText (state);

            juce::MemoryBlock slot;
            sharedProcessor().getSlotState (0, slot);
            slotState = binaryXmlText (slot);
        }
    };

    const WrittenDocuments& written()
    {
        static const WrittenDocuments documents;
        return documents;
    }

    juce::String replaced (const juce::String& text, const juce::String& part, const juce::String& replacement)
    {
        const auto index = text.indexOf (part);
        jassert (index >= 0);
        return text.replaceSection (index, part.length(), replacement);
    }

    /** KIRVA's host state with one part replaced, in binary form. */
    juce::MemoryBlock hostStateWith (const juce::String& part, const juce::String& replacement)
    {
        return binaryXml (replaced (written().hostState, part, replacement));
    }

    /** A host state's text with the slot text of one slot ("STATE_A" or "STATE_B") holding the
        given slot state.
    */
    juce::String withSlotText (const juce::String& hostState, const juce::String& slotTag, const juce::String& slotState)
    {
        const auto start = hostState.indexOf ("<" + slotTag + ">") + slotTag.length() + 2;
        const auto end = hostState.indexOf ("</" + slotTag + ">");
        return hostState.replaceSection (start, end - start, binaryXml (slotState).toBase64Encoding());
    }

    /** KIRVA's host state whose slot A text holds KIRVA's slot state with one part replaced. */
    juce::MemoryBlock hostStateWithSlotState (const juce::String& part, const juce::String& replacement)
    {
        return binaryXml (withSlotText (written().hostState, "STATE_A", replaced (written().slotState, part, replacement)));
    }

    /** A preset file as the store writes it, with one part replaced. */
    juce::String presetFileText (const juce::String& part, const juce::String& replacement)
    {
        static const auto preset = []
        {
            auto& store = *sharedProcessor().presetStore;
            const auto file = store.getPresetFile ("User/Written");
            store.savePreset (file);
            return file.loadFileAsString();
        }();

        return replaced (preset, part, replacement);
    }

    //==============================================================================
    const juce::String rootTag ("<KIRVAStateV1 ");
    const juce::String rootEnd ("</KIRVAStateV1>");
    const juce::String slotName ("slotPresetA=\"Factory/Default\"");
    const juce::String stateB ("<STATE_B>0.</STATE_B>");
    const juce::String paramsTag ("<KIRVAParamsV1 ");
    const juce::String paramsEnd ("</KIRVAParamsV1>");

    const juce::String firstAttribute ("isStateA=\"1\"");

    juce::String uniqueAttribute (int i)         { return "a" + juce::String (i) + "=\"1\" "; }
    juce::String bypassAttribute (int i)         { return "a" + juce::String (i) + "='x' "; }
    juce::String uniqueElement (int i)           { return "<E" + juce::String (i) + "/>"; }

    /** Elements of 100 attributes each, every attribute name different from every other. */
    juce::String attributeElement (int i)
    {
        juce::String element ("<E");

        for (int k = 0; k < 100; ++k)
            element << " a" << juce::String (i * 100 + k) << "=\"1\"";

        return element + "/>";
    }

    using Shape = std::function<juce::MemoryBlock (size_t bytes)>;

    const std::map<juce::String, Shape>& hostStateShapes()
    {
        static const std::map<juce::String, Shape> shapes {
            { "RootAttributes",     [] (size_t n) { return hostStateWith (rootTag, rootTag + flood (n, uniqueAttribute)); } },
            { "ElementAttributes",  [] (size_t n) { return hostStateWith (rootEnd, flood (n, attributeElement) + rootEnd); } },
            { "NameReferences",     [] (size_t n) { return hostStateWith (slotName, "slotPresetA=\"" + flood (n, [] (int) { return "&#1;"; }) + "\""); } },
            { "LongValueReferences",[] (size_t n) { return hostStateWith (slotName, "slotPresetA=\"" + juce::String::repeatedString ("x", (int) n / 2)
                                                                                    + flood (n / 2, [] (int) { return "&amp;"; }) + "\""); } },
            { "TextReferences",     [] (size_t n) { return hostStateWith (stateB, "<STATE_B>" + flood (n, [] (int) { return "&lt;"; }) + "</STATE_B>"); } },
            { "LongValue",          [] (size_t n) { return hostStateWith (slotName, "slotPresetA=\"" + juce::String::repeatedString ("x", (int) n) + "\""); } },
            { "LongNames",          [] (size_t n) { return hostStateWith (rootEnd, "<E" + juce::String::repeatedString ("e", (int) n / 2) + " a"
                                                                                   + juce::String::repeatedString ("a", (int) n / 2) + "=\"1\"/>" + rootEnd); } },
            { "ManyElements",       [] (size_t n) { return hostStateWith (rootEnd, flood (n, [] (int) { return "<E/>"; }) + rootEnd); } },
            { "UniqueElements",     [] (size_t n) { return hostStateWith (rootEnd, flood (n, uniqueElement) + rootEnd); } },
            { "ManyTextNodes",      [] (size_t n) { return hostStateWith (stateB, "<STATE_B>" + flood (n, [] (int) { return "<![CDATA[0]]>"; }) + "</STATE_B>"); } },
            { "SlotRootAttributes", [] (size_t n) { return hostStateWithSlotState (paramsTag, paramsTag + flood (n, uniqueAttribute)); } },
            { "SlotUniqueElements", [] (size_t n) { return hostStateWithSlotState (paramsEnd, flood (n, uniqueElement) + paramsEnd); } },
            { "SlotElementAttributes", [] (size_t n) { return hostStateWithSlotState (paramsEnd, flood (n, attributeElement) + paramsEnd); } },
            { "SlotDuplicateParams", [] (size_t n) { return hostStateWithSlotState (paramsEnd, flood (n, [] (int) { return "<PARAM id=\"inputGain\" value=\"1\"/>"; }) + paramsEnd); } },
            { "SlotValueReferences", [] (size_t n) { return hostStateWithSlotState (paramsTag, paramsTag + "n=\"" + flood (n, [] (int) { return "&#1;"; }) + "\" "); } },
            { "SlotLongComment",    [] (size_t n) { return hostStateWithSlotState (paramsEnd, "<!--" + juce::String::repeatedString ("c", (int) n) + "-->" + paramsEnd); } },
            { "BypassRootAttributes", [] (size_t n) { return hostStateWith (rootTag, rootTag + "<!-- > --> " + flood (n, bypassAttribute)); } },
            { "BypassBlanksAroundComment", [] (size_t n) { return hostStateWith (rootTag, rootTag + "\t\n<!-- > -->\n\t" + flood (n, bypassAttribute)); } },
            { "BypassAfterAttribute", [] (size_t n) { return hostStateWith (firstAttribute, firstAttribute + " <!-- > --> " + flood (n, bypassAttribute)); } },
            { "BypassReferences",   [] (size_t n) { return hostStateWith (rootTag, rootTag + "<!-- > --> r=\"" + flood (n, [] (int) { return "&amp;"; }) + "\" "); } },
            { "SlotBypassRootAttributes", [] (size_t n) { return hostStateWithSlotState (paramsTag, paramsTag + "<!-- > --> " + flood (n, bypassAttribute)); } },
        };

        return shapes;
    }

    void loadHostState (benchmark::State& state, const juce::String& shapeName, int base)
    {
        auto& processor = sharedProcessor();
        const auto block = hostStateShapes().at (shapeName) ((size_t) (base * state.range (0)));

        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        state.SetComplexityN ((benchmark::IterationCount) block.getSize());
        state.counters["KiB"] = (double) block.getSize() / 1024.0;
    }
}

#define KIRVA_HOST_STATE_SHAPE(name, base) \
    static void HostState_##name (benchmark::State& state) { loadHostState (state, #name, base); } \
    BENCHMARK (HostState_##name)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

KIRVA_HOST_STATE_SHAPE (RootAttributes, hostStateBase)
KIRVA_HOST_STATE_SHAPE (ElementAttributes, hostStateBase)
KIRVA_HOST_STATE_SHAPE (NameReferences, hostStateBase)
KIRVA_HOST_STATE_SHAPE (LongValueReferences, hostStateBase)
KIRVA_HOST_STATE_SHAPE (TextReferences, hostStateBase)
KIRVA_HOST_STATE_SHAPE (LongValue, hostStateBase)
KIRVA_HOST_STATE_SHAPE (LongNames, hostStateBase)
KIRVA_HOST_STATE_SHAPE (ManyElements, hostStateBase)
KIRVA_HOST_STATE_SHAPE (UniqueElements, hostStateBase)
KIRVA_HOST_STATE_SHAPE (ManyTextNodes, hostStateBase)
KIRVA_HOST_STATE_SHAPE (SlotRootAttributes, slotStateBase)
KIRVA_HOST_STATE_SHAPE (SlotUniqueElements, slotStateBase)
KIRVA_HOST_STATE_SHAPE (SlotElementAttributes, slotStateBase)
KIRVA_HOST_STATE_SHAPE (SlotDuplicateParams, slotStateBase)
KIRVA_HOST_STATE_SHAPE (SlotValueReferences, slotStateBase)
KIRVA_HOST_STATE_SHAPE (SlotLongComment, slotStateBase)
KIRVA_HOST_STATE_SHAPE (BypassRootAttributes, hostStateBase)
KIRVA_HOST_STATE_SHAPE (BypassBlanksAroundComment, hostStateBase)
KIRVA_HOST_STATE_SHAPE (BypassAfterAttribute, hostStateBase)
KIRVA_HOST_STATE_SHAPE (BypassReferences, hostStateBase)
KIRVA_HOST_STATE_SHAPE (SlotBypassRootAttributes, slotStateBase)

namespace
{
    /** Loads a new host state each iteration (made by the function from the iteration's number,
        untimed) and times the load alone; the counters give the first and the last load.
    */
    void timeLoadsOfNewStates (benchmark::State& state, const std::function<juce::MemoryBlock (int run)>& makeState)
    {
        auto& processor = sharedProcessor();
        int run = 0;
        double first = 0.0, last = 0.0;

        for (auto _ : state)
        {
            const auto block = makeState (run++);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            processor.setStateInformation (block.getData(), (int) block.getSize());
            last = juce::Time::getMillisecondCounterHiRes() - start;
            first = run == 1 ? last : first;
            state.SetIterationTime (last / 1000.0);
            state.counters["KiB"] = (double) block.getSize() / 1024.0;
        }

        state.counters["firstMs"] = first;
        state.counters["lastMs"] = last;
    }

    /** A host state with as many names as a document may bring, none seen before, each sorting
        before every name already in the framework's process-wide string pool: elements and
        attributes at their bounds.
    */
    juce::MemoryBlock hostStateWithFreshNames (int run)
    {
        // What the written state already holds, counted, so that the new ones fill each bound.
        static const kirva::test::XmlTreeCounts writtenCounts (*juce::parseXML (written().hostState));
        const auto prefix = "A" + juce::String (999999 - run) + "_";
        const auto elements = kirva::maximumXmlNodes - writtenCounts.nodes;
        const auto attributes = kirva::maximumXmlAttributes - writtenCounts.attributes;
        juce::MemoryOutputStream children;

        for (int i = 0; i < elements; ++i)
        {
            children << "<" << prefix << i;

            for (int k = i; k < attributes; k += elements)
                children << " " << prefix << i << "_" << k << "=\"1\"";

            children << "/>";
        }

        return hostStateWith (rootEnd, children.toUTF8() + rootEnd);
    }
}

/** Every new name is inserted into the framework's string pool (a sorted array), which keeps the
    names of earlier loads until it sweeps them (at most every 30 s). So each load of a state with
    new names costs a little more than the one before: this is a host opening a project of many
    instances whose crafted states all bring new names, 200 loads in a row. The counters give the
    first and the last load.
*/
static void HostState_FreshNamesAtTheBounds (benchmark::State& state)
{
    timeLoadsOfNewStates (state, hostStateWithFreshNames);
}

BENCHMARK (HostState_FreshNamesAtTheBounds)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);

namespace
{
    /** A host state whose two slot texts each hold as many 5 KiB element and attribute names as
        fit in a slot state (1 MiB), none seen before. The names of one load share all but their
        last characters, so that each comparison in the framework's string pool walks them.
    */
    juce::MemoryBlock hostStateWithLongSlotNames (int run)
    {
        constexpr int nameBytes = 5 * 1024, elementsPerSlot = 95;
        const auto prefix = juce::String::repeatedString ("n", nameBytes - 16);
        auto host = written().hostState;

        for (const juce::String slotTag : { "STATE_A", "STATE_B" })
        {
            juce::MemoryOutputStream children;

            for (int i = 0; i < elementsPerSlot; ++i)
            {
                const auto name = prefix + juce::String (run * 1000 + i).paddedLeft ('0', 9) + slotTag.getLastCharacters (1);
                children << "<E" << name << " a" << name << "=\"1\"/>";
            }

            host = withSlotText (host, slotTag, replaced (written().slotState, paramsEnd, children.toUTF8() + paramsEnd));
        }

        return binaryXml (host);
    }
}

/** Slot texts whose names are 5 KiB long: each load, 380 new names. Names are bounded to 64 bytes,
    counted before any is pooled: before, such a state cost 145-316 ms a load, 77 % of it in the
    string pool, and left megabytes in it until its sweep. 50 loads in a row; the counters give the
    first and the last.
*/
static void HostState_SlotLongNames (benchmark::State& state)
{
    timeLoadsOfNewStates (state, hostStateWithLongSlotNames);
}

BENCHMARK (HostState_SlotLongNames)->Iterations (50)->UseManualTime()->Unit (benchmark::kMillisecond);

//==============================================================================
namespace
{
    const std::map<juce::String, std::function<juce::String (size_t bytes)>>& presetFileShapes()
    {
        static const std::map<juce::String, std::function<juce::String (size_t)>> shapes {
            { "RootAttributes",    [] (size_t n) { return presetFileText (paramsTag, paramsTag + flood (n, uniqueAttribute)); } },
            { "ElementAttributes", [] (size_t n) { return presetFileText (paramsEnd, flood (n, attributeElement) + paramsEnd); } },
            { "UniqueElements",    [] (size_t n) { return presetFileText (paramsEnd, flood (n, uniqueElement) + paramsEnd); } },
            { "DuplicateParams",   [] (size_t n) { return presetFileText (paramsEnd, flood (n, [] (int) { return "<PARAM id=\"inputGain\" value=\"1\"/>"; }) + paramsEnd); } },
            { "ValueReferences",   [] (size_t n) { return presetFileText (paramsTag, paramsTag + "n=\"" + flood (n, [] (int) { return "&#1;"; }) + "\" "); } },
            { "BypassRootAttributes", [] (size_t n) { return presetFileText (paramsTag, paramsTag + "<!-- > --> " + flood (n, bypassAttribute)); } },
        };

        return shapes;
    }

    void loadPresetFile (benchmark::State& state, const juce::String& shapeName)
    {
        auto& processor = sharedProcessor();
        const auto text = presetFileShapes().at (shapeName) ((size_t) (presetFileBase * state.range (0)));
        const auto file = processor.presetStore->getPresetFile ("User/Flooded " + shapeName);
        file.replaceWithText (text);

        for (auto _ : state)
            processor.presetStore->loadPreset (file);

        state.SetComplexityN ((benchmark::IterationCount) file.getSize());
        state.counters["KiB"] = (double) file.getSize() / 1024.0;
        file.deleteFile();
    }
}

#define KIRVA_PRESET_FILE_SHAPE(name) \
    static void PresetFile_##name (benchmark::State& state) { loadPresetFile (state, #name); } \
    BENCHMARK (PresetFile_##name)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

KIRVA_PRESET_FILE_SHAPE (RootAttributes)
KIRVA_PRESET_FILE_SHAPE (ElementAttributes)
KIRVA_PRESET_FILE_SHAPE (UniqueElements)
KIRVA_PRESET_FILE_SHAPE (DuplicateParams)
KIRVA_PRESET_FILE_SHAPE (ValueReferences)
KIRVA_PRESET_FILE_SHAPE (BypassRootAttributes)

//==============================================================================
namespace
{
    const std::map<juce::String, std::function<juce::String (size_t bytes)>>& markerShapes()
    {
        static const std::map<juce::String, std::function<juce::String (size_t)>> shapes {
            { "ManyLines",       [] (size_t n) { return flood (n, [] (int i) { return "Factory/Retired " + juce::String (i) + ".tarv\n"; }); } },
            { "LeadingSlashes",  [] (size_t n) { return juce::String::repeatedString ("/", (int) n) + "Factory/Retired.tarv\n"; } },
            { "DoubledSlashes",  [] (size_t n) { return "Factory" + flood (n, [] (int) { return "//a"; }) + ".tarv\n"; } },
            { "LongLine",        [] (size_t n) { return "Factory/" + juce::String::repeatedString ("x", (int) n) + ".tarv\n"; } },
            { "DotSegments",     [] (size_t n) { return "Factory" + juce::String::repeatedString ("/.", (int) n / 2) + "/Retired.tarv\n"; } },
        };

        return shapes;
    }

    void syncWithMarker (benchmark::State& state, const juce::String& shapeName)
    {
        sharedProcessor();
        const auto root = kirva::test::createUniqueTemporaryFolder ("kirva-bench-presets-");
        const auto shipped = kirva::makeFactoryPresetList();
        kirva::syncShippedPresets (root, shipped);

        const auto text = markerShapes().at (shapeName) ((size_t) (markerBase * state.range (0)));
        const auto marker = root.getChildFile (kirva::shippedPresetsMarkerName);

        for (auto _ : state)
        {
            state.PauseTiming();
            marker.replaceWithText (text);
            state.ResumeTiming();

            kirva::syncShippedPresets (root, shipped);
        }

        state.SetComplexityN ((benchmark::IterationCount) text.getNumBytesAsUTF8());
        state.counters["KiB"] = (double) text.getNumBytesAsUTF8() / 1024.0;
        root.deleteRecursively();
    }
}

#define KIRVA_MARKER_SHAPE(name) \
    static void Marker_##name (benchmark::State& state) { syncWithMarker (state, #name); } \
    BENCHMARK (Marker_##name)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oN);

KIRVA_MARKER_SHAPE (ManyLines)
KIRVA_MARKER_SHAPE (LeadingSlashes)
KIRVA_MARKER_SHAPE (DoubledSlashes)
KIRVA_MARKER_SHAPE (LongLine)
KIRVA_MARKER_SHAPE (DotSegments)

//==============================================================================
namespace
{
    const std::map<juce::String, std::function<juce::String (size_t bytes)>>& typedTextShapes()
    {
        static const std::map<juce::String, std::function<juce::String (size_t)>> shapes {
            { "Digits",        [] (size_t n) { return "1." + juce::String::repeatedString ("5", (int) n) + " dB"; } },
            { "Blanks",        [] (size_t n) { return juce::String::repeatedString (" ", (int) n) + "5"; } },
            { "Letters",       [] (size_t n) { return juce::String::repeatedString ("x", (int) n); } },
        };

        return shapes;
    }

    void readTypedText (benchmark::State& state, const juce::String& shapeName)
    {
        auto& processor = sharedProcessor();
        const auto text = typedTextShapes().at (shapeName) ((size_t) (typedTextBase * state.range (0)));
        float sum = 0.0f;

        for (auto _ : state)
            for (auto* parameter : processor.getParameters())
                sum += parameter->getValueForText (text);

        benchmark::DoNotOptimize (sum);
        state.SetComplexityN ((benchmark::IterationCount) text.length());
    }

    void namePreset (benchmark::State& state, const juce::String& unit)
    {
        const auto text = "a" + juce::String::repeatedString (unit, typedTextBase * (int) state.range (0) / unit.length());

        for (auto _ : state)
            benchmark::DoNotOptimize (PresetStore::sanitisePresetName (text));

        state.SetComplexityN ((benchmark::IterationCount) text.length());
    }

    void nameSlots (benchmark::State& state)
    {
        auto& processor = sharedProcessor();
        const auto text = juce::String::repeatedString (" x", typedTextBase * (int) state.range (0) / 2);

        for (auto _ : state)
            processor.setSlotPresetNames (text, text);

        state.SetComplexityN ((benchmark::IterationCount) text.length());
    }
}

#define KIRVA_TYPED_TEXT_SHAPE(name) \
    static void TypedText_##name (benchmark::State& state) { readTypedText (state, #name); } \
    BENCHMARK (TypedText_##name)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);

KIRVA_TYPED_TEXT_SHAPE (Digits)
KIRVA_TYPED_TEXT_SHAPE (Blanks)
KIRVA_TYPED_TEXT_SHAPE (Letters)

static void PresetName_Letters (benchmark::State& state)      { namePreset (state, "x"); }
static void PresetName_Dots (benchmark::State& state)         { namePreset (state, "."); }
static void PresetName_Blanks (benchmark::State& state)       { namePreset (state, " \t"); }
static void SlotNames_Blanks (benchmark::State& state)        { nameSlots (state); }

BENCHMARK (PresetName_Letters)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
BENCHMARK (PresetName_Dots)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
BENCHMARK (PresetName_Blanks)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
BENCHMARK (SlotNames_Blanks)->RangeMultiplier (4)->Range (1, 16)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
