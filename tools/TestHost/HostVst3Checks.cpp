// The bundle through the VST3 interfaces themselves, as a host that is not built on the framework meets it: a preset
// recalled under the host's own lock, and each parameter's info and texts as the host's lists and lanes show them.
#include "BundleModule.h"
#include "HostChecks.h"
#include "PresetRecallCheck.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <map>
#include <set>

namespace
{
// The ParamID the checks expect for a string ID: its hash with the top bit cleared, so a negative
// hash still gives an ID below 2^31. Parameters are matched by this ID, not by their index.
Steinberg::Vst::ParamID hostIdOf (const juce::String& id) { return static_cast<Steinberg::Vst::ParamID> (id.hashCode() & 0x7fffffff); }

// A list parameter whose step i shows names[i].
struct Choice
{
    juce::String id;
    juce::StringArray names;
};

// An integer parameter over min..max inclusive, which gives max - min steps. For example,
// osc1_coarse runs -24..24, giving 48 steps and 49 texts.
struct WholeNumber
{
    juce::String id;
    int min, max;
};

// The layout's choices, whole numbers and on/off parameters.
std::vector<Choice> choices()
{
    std::vector<Choice> all;
    for (const juce::String osc : { "osc1", "osc2" })
    {
        all.push_back ({ osc + "_unison", { "1", "2", "3", "4", "6", "8" } });
        all.push_back ({ osc + "_phase_mode", { "Free", "Fixed", "Random" } });
        all.push_back ({ osc + "_wt_mode", { "Single", "Morph", "Scan" } });
    }
    all.push_back ({ "osc_mix_mode", { "Blend", "Ring", "Sync", "FM" } });
    all.push_back ({ "filter_type", { "LP12", "LP24", "HP12", "HP24", "BP", "Notch", "Comb", "Formant" } });
    for (const juce::String env : { "env1", "env2", "env3" })
        all.push_back ({ env + "_curve", { "Linear", "Exp", "Log" } });
    for (const juce::String lfo : { "lfo1", "lfo2" })
    {
        all.push_back ({ lfo + "_shape", { "Sine", "Tri", "Saw", "Ramp", "Square", "S&H", "Smooth Rand" } });
        all.push_back ({ lfo + "_trigger", { "Free", "Retrig", "One Shot" } });
        all.push_back ({ lfo + "_target", { "None", "WT Position", "Blend (Osc Mix)", "Filter Cutoff", "Other LFO Rate",
                                            "Filter Env Amount", "Amp Env Attack" } });
    }
    all.push_back ({ "voice_glide_mode", { "Always", "Legato" } });
    all.push_back ({ "fx1_type", { "Soft Clip", "Hard Clip", "Tube Sat", "Foldback", "Bitcrusher" } });
    all.push_back ({ "fx2_type", { "Chorus", "Ensemble", "Flanger", "Phaser" } });
    all.push_back ({ "fx3_type", { "Mono", "Ping-Pong", "Stereo" } });
    return all;
}

std::vector<WholeNumber> wholeNumbers()
{
    std::vector<WholeNumber> all;
    for (const juce::String osc : { "osc1", "osc2" })
    {
        all.push_back ({ osc + "_table", 0, 63 });
        all.push_back ({ osc + "_coarse", -24, 24 });
    }
    all.push_back ({ "filter_route", 0, 2 });
    all.push_back ({ "sub_octave", 0, 1 });
    for (int slot = 1; slot <= 12; ++slot)
    {
        // Each of the 12 mod slots adds a source of 0..14 and a destination of 0..18.
        all.push_back ({ "mod" + juce::String (slot) + "_source", 0, 14 });
        all.push_back ({ "mod" + juce::String (slot) + "_dest", 0, 18 });
    }
    all.push_back ({ "voice_poly", 1, 16 });
    all.push_back ({ "voice_pitch_bend", 1, 24 });
    return all;
}

// Two-state parameters: only their info is checked (one step, not a list), and their texts are not
// compared.
juce::StringArray onOffs()
{
    juce::StringArray all { "env1_loop", "env2_loop", "env3_loop", "lfo1_tempo_sync", "lfo2_tempo_sync", "fx3_sync" };
    for (int slot = 1; slot <= 12; ++slot)
        all.add ("mod" + juce::String (slot) + "_enabled");
    return all;
}

juce::String fromVst (const Steinberg::Vst::TChar* text)
{
    // TChar is a 16-bit UTF-16 unit, so the zero-terminated String128 is read through JUCE's
    // UTF-16 pointer.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::String textOf (Steinberg::Vst::IEditController& controller, Steinberg::Vst::ParamID id, double normalised)
{
    Steinberg::Vst::String128 text {};
    // A failed call gives a text that matches no expected name, so the failure is reported along
    // with the step.
    if (controller.getParamStringByValue (id, normalised, text) != Steinberg::kResultOk)
        return "(no text)";
    return fromVst (text);
}

// Each step's text: a choice's name, or the whole number; and the text read back gives the step's value.
juce::String stepTextProblem (Steinberg::Vst::IEditController& controller, const juce::String& id, const juce::StringArray& texts)
{
    const auto hostId = hostIdOf (id);
    // Step k sits at k / steps. For example, filter_type has 8 names and 7 steps, so 3/7 ≈ 0.4286
    // should show "HP24".
    const auto steps = texts.size() - 1;
    for (int step = 0; step <= steps; ++step)
    {
        const auto normalised = static_cast<double> (step) / steps;
        const auto text = textOf (controller, hostId, normalised);
        if (text != texts[step])
            return id + " shows \"" + text + "\" at step " + juce::String (step) + ", expected \"" + texts[step] + "\"";
        Steinberg::Vst::String128 typed {};
        // The expected text is written back in UTF-16. sizeof(typed) is the buffer's size in
        // bytes, 128 16-bit units.
        texts[step].copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (typed), sizeof (typed));
        // Starts outside 0..1, so a call that leaves it unset fails the 1e-6 comparison.
        Steinberg::Vst::ParamValue readBack = -1.0;
        if (controller.getParamValueByString (hostId, typed, readBack) != Steinberg::kResultOk
            || std::abs (readBack - normalised) > 1.0e-6)
            return id + " reads \"" + texts[step] + "\" back as " + juce::String (readBack);
    }
    return {};
}

juce::String infoProblem (const Steinberg::Vst::ParameterInfo& info, const juce::String& id, bool list, int stepCount)
{
    const auto isList = (info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0;
    // One message covers all three demands (list flag, step count and automatable) and gives the
    // actual flags in hex.
    if (isList != list || info.stepCount != stepCount || (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) == 0)
        return id + " has " + juce::String (info.stepCount) + " steps, flags " + juce::String::toHexString (info.flags)
               + "; expected " + juce::String (stepCount) + (list ? ", a list" : ", no list") + ", automatable";
    return {};
}
} // namespace

juce::String HostChecks::checkPresetLoadUnderHostLock()
{
    const BundleModule module (bundle);
    if (module.getFactory() == nullptr)
        return "the bundle's binary gives no factory";
    return presetRecallProblem (*module.getFactory());
}

juce::String HostChecks::checkParameterInfo()
{
    const BundleModule module (bundle);
    const auto instance = module.createInstance (nullptr);
    if (instance == nullptr)
        return "the bundle's binary gives no component and controller";
    auto& controller = instance->getController();

    // Keyed by ParamID. An index whose getParameterInfo fails is skipped, so that parameter is
    // later reported as "no <id>".
    std::map<Steinberg::Vst::ParamID, Steinberg::Vst::ParameterInfo> infos;
    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == Steinberg::kResultOk)
            infos[info.id] = info;
    }

    juce::StringArray problems;
    std::set<Steinberg::Vst::ParamID> checked;
    // Every call marks the ID as checked, so the continuous sweep below leaves it out. A passing
    // check adds an empty string.
    const auto expect = [&] (const juce::String& id, bool list, int stepCount, const juce::StringArray& stepTexts)
    {
        checked.insert (hostIdOf (id));
        const auto found = infos.find (hostIdOf (id));
        if (found == infos.end())
            problems.add ("no " + id);
        else
            problems.add (infoProblem (found->second, id, list, stepCount));
        if (! stepTexts.isEmpty())
            problems.add (stepTextProblem (controller, id, stepTexts));
    };
    for (const auto& choice : choices())
        expect (choice.id, true, choice.names.size() - 1, choice.names);
    for (const auto& number : wholeNumbers())
    {
        juce::StringArray texts;
        for (int value = number.min; value <= number.max; ++value)
            texts.add (juce::String (value));
        expect (number.id, false, number.max - number.min, texts);
    }
    for (const auto& id : onOffs())
        expect (id, false, 1, {});

    // Everything else of the plug-in's own (not the wrapper's bypass or controllers) is continuous.
    for (const auto& [id, info] : infos)
    {
        // Only automatable parameters without the bypass flag count as the plug-in's own; anything
        // not named above must be continuous.
        const auto own = (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0
                         && (info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) == 0;
        if (own && checked.count (id) == 0)
            problems.add (infoProblem (info, fromVst (info.title), false, 0));
    }
    // Drops the empty results of passing checks, so the joined text is empty exactly when every
    // check passed.
    problems.removeEmptyStrings();
    notes.add (juce::String (choices().size()) + " choices as lists, " + juce::String (wholeNumbers().size()) + " whole numbers in steps, "
               + juce::String (onOffs().size()) + " on/off");
    return problems.joinIntoString ("; ");
}
