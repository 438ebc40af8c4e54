#include "PluginProcessor.h"
#include "Presets/PresetFile.h"
#include "OutsideInput/SafeXmlReader.h"

#include <benchmark/benchmark.h>

#include <string>

// The worst outside XML the reader takes, beside the framework's own parser on writer output of the same size:
// text split by comments every eight bytes (1 MB, the largest preset, and 16 MB), the most attributes one element may hold, and the
// deepest nesting a state may hold. Each reader should stay within a small multiple of the framework's time.
namespace
{
constexpr int megabyte = 1 << 20;
constexpr int stateElements = 256; // what plugin_state::parse allows
constexpr int longName = 64;

std::string toStd (const juce::String& text) { return text.toStdString(); }

std::string writerOutput (const juce::XmlElement& element)
{
    return toStd (element.toString (juce::XmlElement::TextFormat().withoutHeader()));
}

// About `bytes` of text in one element, split by `comments` comments ("<!---->") into runs of the same length.
std::string commentSplitText (int bytes, int comments)
{
    const auto run = std::string ((size_t) ((bytes - 7 * comments) / (comments + 1)), 'x');
    std::string text = "<Parameters>" + run;
    text.reserve ((size_t) bytes + 8 * (size_t) comments + 32);
    for (int i = 0; i < comments; ++i)
        text += "<!---->" + run;
    return text + "</Parameters>";
}

// "x<!---->" repeated: a text piece and a comment for every eight bytes, as dense as comments split text. Comments
// take nothing from the element limits, so this is the worst text of its size the reader takes: pugixml makes a
// node of every piece, about ten times the framework's time on it, still linear in the size.
int densestComments (int bytes) { return bytes / 8 - 1; }

// What the framework's writer makes of one element holding text of about `bytes`.
std::string writtenText (int bytes)
{
    juce::XmlElement root ("Parameters");
    root.addTextElement (juce::String::repeatedString ("x", bytes));
    return writerOutput (root);
}

std::string writtenAttributes (int count)
{
    juce::XmlElement root ("Parameters");
    const auto padding = juce::String::repeatedString ("n", longName);
    for (int i = 0; i < count; ++i)
        root.setAttribute (padding + juce::String (i), i);
    return writerOutput (root);
}

std::string writtenNesting (int levels)
{
    juce::XmlElement root ("Parameters");
    auto* inner = &root;
    for (int i = 1; i < levels; ++i)
        inner = inner->createNewChildElement ("a");
    return writerOutput (root);
}

void readSafely (benchmark::State& state, const std::string& text, int maxElements)
{
    for (auto _ : state)
    {
        auto tree = SafeXmlReader::parse (text.data(), text.size(), maxElements);
        if (tree == nullptr)
            state.SkipWithError ("refused");
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

void readWithFramework (benchmark::State& state, const std::string& text)
{
    const auto asString = juce::String::fromUTF8 (text.data(), (int) text.size());
    for (auto _ : state)
    {
        auto tree = juce::XmlDocument::parse (asString);
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

// A saved state with `extra` in its root after the parameters, as a host would hand it back.
juce::MemoryBlock stateHolding (const std::string& extra)
{
    OstrelWaveAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto text = writerOutput (*xml);
    text.insert (text.rfind ("</Parameters>"), extra);

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

void restoreState (benchmark::State& state, const juce::MemoryBlock& block)
{
    OstrelWaveAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
} // namespace

static void BM_XmlCommentSplitText (benchmark::State& state)
{
    const auto bytes = (int) state.range (0) * megabyte;
    readSafely (state, commentSplitText (bytes, densestComments (bytes)), stateElements);
}
BENCHMARK (BM_XmlCommentSplitText)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

// The framework's parser on the same text, for comparison only (it is never given outside text).
static void BM_XmlCommentSplitTextFramework (benchmark::State& state)
{
    const auto bytes = (int) state.range (0) * megabyte;
    readWithFramework (state, commentSplitText (bytes, densestComments (bytes)));
}
BENCHMARK (BM_XmlCommentSplitTextFramework)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

static void BM_XmlWrittenText (benchmark::State& state)
{
    readSafely (state, writtenText ((int) state.range (0) * megabyte), 1);
}
BENCHMARK (BM_XmlWrittenText)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

static void BM_XmlWrittenTextFramework (benchmark::State& state)
{
    readWithFramework (state, writtenText ((int) state.range (0) * megabyte));
}
BENCHMARK (BM_XmlWrittenTextFramework)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

// Text split by comments as densely as they can split it, just under the largest state taken (1 MB); 16 MB is far
// past it, so that case measures the refusal.
static void BM_StateCommentSplitText (benchmark::State& state)
{
    const auto bytes = (int) state.range (0) * megabyte - 16384;
    const auto text = commentSplitText (bytes, densestComments (bytes));
    restoreState (state, stateHolding (text.substr (12, text.size() - 12 - 13)));
}
BENCHMARK (BM_StateCommentSplitText)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

static void BM_StateWrittenTextFramework (benchmark::State& state)
{
    const auto block = stateHolding (juce::String::repeatedString ("x", (int) state.range (0) * megabyte).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}
BENCHMARK (BM_StateWrittenTextFramework)->Arg (1)->Arg (16)->ArgName ("MB")->Unit (benchmark::kMillisecond);

// Long names, as in the worst case found: each is compared only where names collide.
static void BM_XmlMostAttributes (benchmark::State& state)
{
    readSafely (state, writtenAttributes ((int) state.range (0)), 1);
}
BENCHMARK (BM_XmlMostAttributes)->Arg (SafeXmlReader::maxAttributesPerElement)->ArgName ("attributes")->Unit (benchmark::kMillisecond);

static void BM_XmlMostAttributesFramework (benchmark::State& state)
{
    readWithFramework (state, writtenAttributes ((int) state.range (0)));
}
BENCHMARK (BM_XmlMostAttributesFramework)->Arg (SafeXmlReader::maxAttributesPerElement)->Arg (SafeXmlReader::maxAttributes)
    ->ArgName ("attributes")->Unit (benchmark::kMillisecond);

// The preset reader walks the attributes by index, which the framework's list answers by walking from the start.
static void BM_PresetMostAttributes (benchmark::State& state)
{
    const auto text = writtenAttributes (SafeXmlReader::maxAttributesPerElement);
    for (auto _ : state)
    {
        const auto root = PresetFile::parse (text.data(), text.size());
        if (root == nullptr)
            state.SkipWithError ("refused");
        else
            benchmark::DoNotOptimize (PresetFile::readValues (*root, true));
    }
}
BENCHMARK (BM_PresetMostAttributes)->Unit (benchmark::kMillisecond);

static void BM_StateMostMappingAttributes (benchmark::State& state)
{
    const auto written = writtenAttributes (SafeXmlReader::maxAttributesPerElement);
    restoreState (state, stateHolding ("<MidiMappings" + written.substr (11)));
}
BENCHMARK (BM_StateMostMappingAttributes)->Unit (benchmark::kMillisecond);

static void BM_XmlDeepestNesting (benchmark::State& state)
{
    readSafely (state, writtenNesting (stateElements), stateElements);
}
BENCHMARK (BM_XmlDeepestNesting)->Unit (benchmark::kMicrosecond);

static void BM_XmlDeepestNestingFramework (benchmark::State& state)
{
    readWithFramework (state, writtenNesting (stateElements));
}
BENCHMARK (BM_XmlDeepestNestingFramework)->Unit (benchmark::kMicrosecond);
