// The processor's parameter tree: the layout, the raw-value pointer cache and the engine snapshot.
#include "PluginProcessor.h"

namespace
{
using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Linear floats use the framework's (min, max, default) form: 0.01 steps counted from min.
void addLinear (ParameterList& list, const juce::String& id, const juce::String& name, float min, float max, float def)
{
    // Every parameter gets version hint 0, so all IDs in the layout share a single version.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, min, max, def));
}

// A skew below 1 gives more of the control's travel to the low end. The interval of 0 makes the
// value continuous rather than stepped.
void addSkewed (ParameterList& list, const juce::String& id, const juce::String& name, float start, float end, float skew, float def)
{
    // The mapping is start + (end - start) * p^(1 / skew). For the cutoff (20 to 20000, skew
    // 0.25), a normalised 0.5 gives 20 + 19980 * 0.0625 = 1268.75 Hz, not the linear midpoint of
    // 10010 Hz.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                 juce::NormalisableRange<float> (start, end, 0.0f, skew), def));
}

// The raw value of an int parameter is its whole number stored as a float, and the snapshot reads
// it back with truncated.
void addInt (ParameterList& list, const juce::String& id, const juce::String& name, int min, int max, int def)
{
    list.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, min, max, def));
}

// def is an index into choices. The raw value is the chosen index, so the order of the strings is
// the meaning the engine receives: reordering them changes what saved indices select.
void addChoice (ParameterList& list, const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, def));
}

// The raw value is 0 or 1, and isOn reads it against a 0.5 threshold.
void addBool (ParameterList& list, const juce::String& id, const juce::String& name, bool def)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, def));
}

// The ten suffixes here must match, string for string, those that cacheOsc asks for. A parameter
// added here without a matching pointer is never read into the snapshot.
void addOscGroup (ParameterList& list, const juce::String& id, const juce::String& name)
{
    addInt (list, id + "_table", name + " Table", 0, 63, 0);
    addLinear (list, id + "_position", name + " Position", 0.0f, 1.0f, 0.0f);
    addInt (list, id + "_coarse", name + " Coarse", -24, 24, 0);
    addLinear (list, id + "_fine", name + " Fine", -100.0f, 100.0f, 0.0f);
    addLinear (list, id + "_level", name + " Level", 0.0f, 1.0f, 0.8f);
    addLinear (list, id + "_pan", name + " Pan", -1.0f, 1.0f, 0.0f);
    // The index, 0 to 5, is stored rather than the label, and buildSnapshot turns it into a voice
    // count through unisonChoiceToCount.
    addChoice (list, id + "_unison", name + " Unison", { "1", "2", "3", "4", "6", "8" }, 0);
    addLinear (list, id + "_detune", name + " Detune", 0.0f, 1.0f, 0.0f);
    addChoice (list, id + "_phase_mode", name + " Phase Mode", { "Free", "Fixed", "Random" }, 0);
    addChoice (list, id + "_wt_mode", name + " WT Mode", { "Single", "Morph", "Scan" }, 0);
}

// These are parameters without a numbered group. Their IDs are looked up one by one in
// cacheParamPointers under the same strings.
void addSingles (ParameterList& list)
{
    addLinear (list, "osc1_width", "OSC1 Width", 0.0f, 1.0f, 1.0f);
    addLinear (list, "osc2_width", "OSC2 Width", 0.0f, 1.0f, 1.0f);
    // The default, 0.01, lies just above the 0.001 floor, so a fresh patch starts with a
    // near-instant pitch envelope attack.
    addSkewed (list, "pitchenv_attack", "Pitch Env Attack", 0.001f, 0.5f, 0.3f, 0.01f);
    addLinear (list, "pitchenv_amount", "Pitch Env Amount", -24.0f, 24.0f, 0.0f);
    addLinear (list, "osc_mix", "OSC Mix", 0.0f, 1.0f, 0.5f);
    addChoice (list, "osc_mix_mode", "OSC Mix Mode", { "Blend", "Ring", "Sync", "FM" }, 0);
    addLinear (list, "osc_fm_ratio", "FM Ratio", 0.5f, 8.0f, 1.0f);
    // The default index 1 selects LP24.
    addChoice (list, "filter_type", "Filter Type", { "LP12", "LP24", "HP12", "HP24", "BP", "Notch", "Comb", "Formant" }, 1);
    // With skew 0.25, the default of 5000 Hz sits at about 0.70 of the control's travel, since
    // ((5000 - 20) / 19980)^0.25 is about 0.706.
    addSkewed (list, "filter_cutoff", "Filter Cutoff", 20.0f, 20000.0f, 0.25f, 5000.0f);
    addLinear (list, "filter_res", "Filter Resonance", 0.0f, 1.0f, 0.0f);
    addLinear (list, "filter_drive", "Filter Drive", 0.0f, 1.0f, 0.0f);
    addLinear (list, "filter_keytrack", "Key Tracking", 0.0f, 2.0f, 0.0f);
    addLinear (list, "filter_veltrack", "Vel Tracking", 0.0f, 1.0f, 0.0f);
    addInt (list, "filter_route", "Filter Route", 0, 2, 0);
    addLinear (list, "sub_level", "Sub Level", 0.0f, 1.0f, 0.0f);
    addInt (list, "sub_octave", "Sub Octave", 0, 1, 0);
    addLinear (list, "noise_level", "Noise Level", 0.0f, 1.0f, 0.0f);
    addLinear (list, "noise_color", "Noise Color", 0.0f, 1.0f, 0.5f);
}

// When withDepth is false, the group has no _depth parameter. createParameterLayout passes true
// only for env1.
void addEnvGroup (ParameterList& list, const juce::String& id, const juce::String& name, bool withDepth)
{
    addSkewed (list, id + "_attack", name + " Attack", 0.001f, 10.0f, 0.3f, 0.01f);
    addSkewed (list, id + "_decay", name + " Decay", 0.001f, 10.0f, 0.3f, 0.1f);
    addLinear (list, id + "_sustain", name + " Sustain", 0.0f, 1.0f, 0.7f);
    addSkewed (list, id + "_hold", name + " Hold", 0.0f, 5.0f, 0.3f, 0.0f);
    addSkewed (list, id + "_release", name + " Release", 0.001f, 15.0f, 0.3f, 0.3f);
    addChoice (list, id + "_curve", name + " Curve", { "Linear", "Exp", "Log" }, 1);
    // Because env2 and env3 skip this line, buildSnapshot sets env1Depth alone.
    if (withDepth)
        addLinear (list, id + "_depth", name + " Depth", -1.0f, 1.0f, 0.5f);
    // Loop is added after the optional depth, so an envelope's position in host order shifts by
    // one parameter between env1 and the others.
    addBool (list, id + "_loop", name + " Loop", false);
    addLinear (list, id + "_vel_sens", name + " Vel Sens", 0.0f, 1.0f, 0.5f);
}

// The nine suffixes here are the ones cacheLfo looks up, in the same order as the fields of
// LfoParams.
void addLfoGroup (ParameterList& list, const juce::String& id, const juce::String& name)
{
    addChoice (list, id + "_shape", name + " Shape", { "Sine", "Tri", "Saw", "Ramp", "Square", "S&H", "Smooth Rand" }, 0);
    addSkewed (list, id + "_rate", name + " Rate", 0.01f, 20.0f, 0.4f, 1.0f);
    addBool (list, id + "_tempo_sync", name + " Tempo Sync", false);
    // The range runs from 0.03125 to 8 with skew 0.5. buildSnapshot hands the value on as a real
    // number, not as a choice.
    addSkewed (list, id + "_sync_div", name + " Sync Div", 0.03125f, 8.0f, 0.5f, 0.5f);
    // The range is in degrees, 0 to 360, with the 0.01 step that addLinear gives.
    addLinear (list, id + "_phase", name + " Phase", 0.0f, 360.0f, 0.0f);
    addChoice (list, id + "_trigger", name + " Trigger", { "Free", "Retrig", "One Shot" }, 0);
    addSkewed (list, id + "_fade", name + " Fade In", 0.0f, 10.0f, 0.3f, 0.0f);
    addLinear (list, id + "_depth", name + " Depth", -1.0f, 1.0f, 0.0f);
    // The target is read as a truncated index, so None is 0 and Amp Env Attack is 6.
    addChoice (list, id + "_target", name + " Target",
               { "None", "WT Position", "Blend (Osc Mix)", "Filter Cutoff", "Other LFO Rate", "Filter Env Amount", "Amp Env Attack" }, 0);
}

// Slot numbers start at 1, giving IDs such as mod1_source. cacheParamPointers rebuilds the same
// IDs from array index i as i + 1.
void addMatrixSlot (ParameterList& list, int slot)
{
    const auto id = "mod" + juce::String (slot);
    const auto name = "Mod " + juce::String (slot);
    // Source and destination are plain ints (0 to 14 and 0 to 18), not choices, so the host shows
    // numbers for them.
    addInt (list, id + "_source", name + " Source", 0, 14, 0);
    addInt (list, id + "_dest", name + " Dest", 0, 18, 0);
    addLinear (list, id + "_depth", name + " Depth", -1.0f, 1.0f, 0.0f);
    addBool (list, id + "_enabled", name + " Enabled", false);
}

void addVoiceAndMaster (ParameterList& list)
{
    // Polyphony ranges from 1 to 16 voices and starts at 8.
    addInt (list, "voice_poly", "Polyphony", 1, 16, 8);
    addSkewed (list, "voice_glide", "Glide", 0.0f, 5.0f, 0.3f, 0.0f);
    addChoice (list, "voice_glide_mode", "Glide Mode", { "Always", "Legato" }, 1);
    // The range in semitones starts at 2, the same value the processor's pitchBendRange field
    // starts with.
    addInt (list, "voice_pitch_bend", "Pitch Bend Range", 1, 24, 2);
    addLinear (list, "master_tune", "Master Tune", -100.0f, 100.0f, 0.0f);
    addLinear (list, "master_volume", "Master Volume", 0.0f, 1.0f, 0.8f);
}

// FX1 to FX3 each have a type choice and three values. FX3 adds a sync switch. FX4 has no type,
// only four values.
void addEffects (ParameterList& list)
{
    addChoice (list, "fx1_type", "FX1 Type", { "Soft Clip", "Hard Clip", "Tube Sat", "Foldback", "Bitcrusher" }, 0);
    addLinear (list, "fx1_param1", "FX1 Drive", 0.0f, 1.0f, 0.0f);
    addSkewed (list, "fx1_param2", "FX1 Tone", 20.0f, 20000.0f, 0.25f, 8000.0f);
    addLinear (list, "fx1_param3", "FX1 Mix", 0.0f, 1.0f, 0.0f);
    addChoice (list, "fx2_type", "FX2 Type", { "Chorus", "Ensemble", "Flanger", "Phaser" }, 0);
    addSkewed (list, "fx2_param1", "FX2 Rate", 0.01f, 20.0f, 0.4f, 1.0f);
    addLinear (list, "fx2_param2", "FX2 Depth", 0.0f, 1.0f, 0.5f);
    addLinear (list, "fx2_param3", "FX2 Mix", 0.0f, 1.0f, 0.5f);
    addChoice (list, "fx3_type", "FX3 Type", { "Mono", "Ping-Pong", "Stereo" }, 1);
    addSkewed (list, "fx3_param1", "FX3 Time", 1.0f, 2000.0f, 0.3f, 375.0f);
    addLinear (list, "fx3_param2", "FX3 Feedback", 0.0f, 1.0f, 0.4f);
    addLinear (list, "fx3_param3", "FX3 Mix", 0.0f, 1.0f, 0.3f);
    addBool (list, "fx3_sync", "FX3 Sync", false);
    // A skew of 1 maps linearly but keeps the continuous interval of addSkewed, unlike addLinear's
    // 0.01 steps.
    addSkewed (list, "fx4_param1", "FX4 Size", 0.0f, 1.0f, 1.0f, 0.5f);
    addLinear (list, "fx4_param2", "FX4 Damping", 0.0f, 1.0f, 0.5f);
    // With skew 0.5, a normalised 0.5 gives 200 * 0.25 = 50 ms of predelay.
    addSkewed (list, "fx4_param3", "FX4 Predelay", 0.0f, 200.0f, 0.5f, 0.0f);
    addLinear (list, "fx4_param4", "FX4 Mix", 0.0f, 1.0f, 0.3f);
}

// The cast truncates toward zero. The raw values of int and choice parameters are whole numbers,
// so for example -24.0 becomes -24.
int truncated (const std::atomic<float>* raw) noexcept { return static_cast<int> (raw->load (std::memory_order_relaxed)); }
float real (const std::atomic<float>* raw) noexcept { return raw->load (std::memory_order_relaxed); }
// The 0.5 threshold turns a bool's raw 0 or 1 into false or true.
bool isOn (const std::atomic<float>* raw) noexcept { return raw->load (std::memory_order_relaxed) > 0.5f; }

// Only indices 1 and 2 pass through unchanged. Any other value, such as 3, becomes 0, which is the
// first curve choice.
int curveIndex (const std::atomic<float>* raw) noexcept
{
    const auto index = truncated (raw);
    return index == 1 || index == 2 ? index : 0;
}
} // namespace

// The order of these calls is the order the host lists the parameters in. Each group must be added
// before the layout is built, because the layout takes the list's parameters when it returns.
juce::AudioProcessorValueTreeState::ParameterLayout OstrelWaveAudioProcessor::createParameterLayout()
{
    ParameterList list;
    addOscGroup (list, "osc1", "OSC 1");
    addOscGroup (list, "osc2", "OSC 2");
    addSingles (list);
    addEnvGroup (list, "env1", "ENV 1", true);
    addEnvGroup (list, "env2", "ENV 2", false);
    addEnvGroup (list, "env3", "ENV 3", false);
    addLfoGroup (list, "lfo1", "LFO 1");
    addLfoGroup (list, "lfo2", "LFO 2");
    // Exactly 12 slots are made, matching the 12 entries in each mod…Params array.
    for (int slot = 1; slot <= 12; ++slot)
        addMatrixSlot (list, slot);
    // This builds macro1 to macro4, one per entry of macroParams.
    for (int n = 1; n <= 4; ++n)
        addLinear (list, "macro" + juce::String (n), "Macro " + juce::String (n), 0.0f, 1.0f, 0.0f);
    addVoiceAndMaster (list);
    addEffects (list);
    // The layout is built from the iterator range and takes over the unique pointers the list
    // holds.
    return { list.begin(), list.end() };
}

// Each ID is looked up once here, and the address of its atomic raw value is kept. buildSnapshot
// can then read every parameter without a string lookup. This must run after apvts holds the
// layout, and every string must equal an ID made in createParameterLayout.
void OstrelWaveAudioProcessor::cacheParamPointers()
{
    // getRawParameterValue returns null for an ID the tree does not hold.
    const auto raw = [this] (const juce::String& id) { return apvts.getRawParameterValue (id); };

    // The brace list fills OscParams in declaration order. The ten lookups must follow the member
    // order table, position, coarse, fine, level, pan, unison, detune, phaseMode, wtMode, or a
    // pointer lands in the wrong field.
    const auto cacheOsc = [&raw] (OscParams& p, const juce::String& id)
    {
        p = { raw (id + "_table"), raw (id + "_position"), raw (id + "_coarse"), raw (id + "_fine"), raw (id + "_level"),
              raw (id + "_pan"), raw (id + "_unison"), raw (id + "_detune"), raw (id + "_phase_mode"), raw (id + "_wt_mode") };
    };
    // The _depth lookup is the seventh entry, matching the depth member of EnvParams.
    const auto cacheEnv = [&raw] (EnvParams& p, const juce::String& id)
    {
        p = { raw (id + "_attack"), raw (id + "_decay"), raw (id + "_sustain"), raw (id + "_hold"), raw (id + "_release"),
              raw (id + "_curve"), raw (id + "_depth"), raw (id + "_loop"), raw (id + "_vel_sens") };
    };
    // The nine lookups follow the member order of LfoParams, shape through target.
    const auto cacheLfo = [&raw] (LfoParams& p, const juce::String& id)
    {
        p = { raw (id + "_shape"), raw (id + "_rate"), raw (id + "_tempo_sync"), raw (id + "_sync_div"), raw (id + "_phase"),
              raw (id + "_trigger"), raw (id + "_fade"), raw (id + "_depth"), raw (id + "_target") };
    };

    cacheOsc (osc1Params, "osc1");
    cacheOsc (osc2Params, "osc2");

    osc1Width = raw ("osc1_width");
    osc2Width = raw ("osc2_width");
    pitchEnvAttack = raw ("pitchenv_attack");
    pitchEnvAmount = raw ("pitchenv_amount");
    oscMix = raw ("osc_mix");
    oscMixMode = raw ("osc_mix_mode");
    fmRatio = raw ("osc_fm_ratio");
    filterType = raw ("filter_type");
    filterCutoff = raw ("filter_cutoff");
    filterRes = raw ("filter_res");
    filterDrive = raw ("filter_drive");
    filterKeyTrack = raw ("filter_keytrack");
    filterVelTrack = raw ("filter_veltrack");
    filterRoute = raw ("filter_route");
    subLevel = raw ("sub_level");
    subOctave = raw ("sub_octave");
    noiseLevel = raw ("noise_level");
    noiseColor = raw ("noise_color");

    cacheEnv (env1Params, "env1"); // env2 and env3 have no depth: their pointer stays null
    cacheEnv (env2Params, "env2");
    cacheEnv (env3Params, "env3");
    cacheLfo (lfo1Params, "lfo1");
    cacheLfo (lfo2Params, "lfo2");

    // Array index 0 holds slot mod1, so index i refers to the parameters named with i + 1.
    for (size_t i = 0; i < 12; ++i)
    {
        const auto id = "mod" + juce::String (static_cast<int> (i) + 1);
        modSourceParams[i] = raw (id + "_source");
        modDestParams[i] = raw (id + "_dest");
        modDepthParams[i] = raw (id + "_depth");
        modEnabledParams[i] = raw (id + "_enabled");
    }
    // macroParams[0] to [3] point to macro1 to macro4.
    for (size_t i = 0; i < 4; ++i)
        macroParams[i] = raw ("macro" + juce::String (static_cast<int> (i) + 1));

    // Voice, master and effect pointers are cached here too, but buildSnapshot reads only
    // masterTune and masterVolume among them.
    voicePoly = raw ("voice_poly");
    voiceGlide = raw ("voice_glide");
    voiceGlideMode = raw ("voice_glide_mode");
    voicePitchBend = raw ("voice_pitch_bend");
    masterTune = raw ("master_tune");
    masterVolume = raw ("master_volume");

    fx1Type = raw ("fx1_type");
    fx1Param1 = raw ("fx1_param1");
    fx1Param2 = raw ("fx1_param2");
    fx1Param3 = raw ("fx1_param3");
    fx2Type = raw ("fx2_type");
    fx2Param1 = raw ("fx2_param1");
    fx2Param2 = raw ("fx2_param2");
    fx2Param3 = raw ("fx2_param3");
    fx3Type = raw ("fx3_type");
    fx3Param1 = raw ("fx3_param1");
    fx3Param2 = raw ("fx3_param2");
    fx3Param3 = raw ("fx3_param3");
    fx3Sync = raw ("fx3_sync");
    fx4Param1 = raw ("fx4_param1");
    fx4Param2 = raw ("fx4_param2");
    fx4Param3 = raw ("fx4_param3");
    fx4Param4 = raw ("fx4_param4");
}

// Each parameter is loaded separately with relaxed order. Two parameters changed together on
// another thread may therefore show up one old and one new within a single snapshot.
SynthParamSnapshot OstrelWaveAudioProcessor::buildSnapshot() const
{
    SynthParamSnapshot s;

    s.osc1Table = truncated (osc1Params.table);
    s.osc1Position = real (osc1Params.position);
    s.osc1Coarse = truncated (osc1Params.coarse);
    s.osc1Fine = real (osc1Params.fine);
    s.osc1Level = real (osc1Params.level);
    s.osc1Pan = real (osc1Params.pan);
    // The stored choice index, 0 to 5, is converted here rather than used as a count.
    s.osc1UnisonVoices = unisonChoiceToCount (truncated (osc1Params.unison));
    s.osc1Detune = real (osc1Params.detune);
    s.osc1PhaseMode = truncated (osc1Params.phaseMode);
    s.osc1WtMode = truncated (osc1Params.wtMode);

    s.osc2Table = truncated (osc2Params.table);
    s.osc2Position = real (osc2Params.position);
    s.osc2Coarse = truncated (osc2Params.coarse);
    s.osc2Fine = real (osc2Params.fine);
    s.osc2Level = real (osc2Params.level);
    s.osc2Pan = real (osc2Params.pan);
    s.osc2UnisonVoices = unisonChoiceToCount (truncated (osc2Params.unison));
    s.osc2Detune = real (osc2Params.detune);
    s.osc2PhaseMode = truncated (osc2Params.phaseMode);
    s.osc2WtMode = truncated (osc2Params.wtMode);

    s.osc1Width = real (osc1Width);
    s.osc2Width = real (osc2Width);
    s.pitchEnvAttack = real (pitchEnvAttack);
    s.pitchEnvAmount = real (pitchEnvAmount);
    s.oscMix = real (oscMix);
    s.oscMixMode = truncated (oscMixMode);
    s.fmRatio = real (fmRatio);

    s.filterType = truncated (filterType);
    s.filterCutoff = real (filterCutoff);
    s.filterResonance = real (filterRes);
    s.filterDrive = real (filterDrive);
    s.filterKeyTrack = real (filterKeyTrack);
    s.filterVelTrack = real (filterVelTrack);
    s.filterRoute = truncated (filterRoute);

    s.subLevel = real (subLevel);
    s.subOctave = truncated (subOctave);
    s.noiseLevel = real (noiseLevel);
    s.noiseColor = real (noiseColor);

    s.env1Attack = real (env1Params.attack);
    s.env1Decay = real (env1Params.decay);
    s.env1Sustain = real (env1Params.sustain);
    s.env1Hold = real (env1Params.hold);
    s.env1Release = real (env1Params.release);
    // curveIndex is used for every envelope curve, so an index outside 1 or 2 falls back to 0.
    s.env1Curve = curveIndex (env1Params.curve);
    // Only env1 has a depth pointer to read.
    s.env1Depth = real (env1Params.depth);
    s.env1Loop = isOn (env1Params.loop);
    s.env1VelSens = real (env1Params.velSens);

    s.env2Attack = real (env2Params.attack);
    s.env2Decay = real (env2Params.decay);
    s.env2Sustain = real (env2Params.sustain);
    s.env2Hold = real (env2Params.hold);
    s.env2Release = real (env2Params.release);
    s.env2Curve = curveIndex (env2Params.curve);
    // Env2 has no depth line, because its depth pointer is null.
    s.env2Loop = isOn (env2Params.loop);
    s.env2VelSens = real (env2Params.velSens);

    s.env3Attack = real (env3Params.attack);
    s.env3Decay = real (env3Params.decay);
    s.env3Sustain = real (env3Params.sustain);
    s.env3Hold = real (env3Params.hold);
    s.env3Release = real (env3Params.release);
    s.env3Curve = curveIndex (env3Params.curve);
    s.env3Loop = isOn (env3Params.loop);
    s.env3VelSens = real (env3Params.velSens);

    s.lfo1Shape = truncated (lfo1Params.shape);
    s.lfo1Rate = real (lfo1Params.rate);
    s.lfo1TempoSync = isOn (lfo1Params.tempoSync);
    s.lfo1SyncDiv = real (lfo1Params.syncDiv);
    s.lfo1Phase = real (lfo1Params.phase);
    s.lfo1Trigger = truncated (lfo1Params.trigger);
    s.lfo1Fade = real (lfo1Params.fade);
    s.lfo1Depth = real (lfo1Params.depth);
    s.lfo1Target = truncated (lfo1Params.target);

    s.lfo2Shape = truncated (lfo2Params.shape);
    s.lfo2Rate = real (lfo2Params.rate);
    s.lfo2TempoSync = isOn (lfo2Params.tempoSync);
    s.lfo2SyncDiv = real (lfo2Params.syncDiv);
    s.lfo2Phase = real (lfo2Params.phase);
    s.lfo2Trigger = truncated (lfo2Params.trigger);
    s.lfo2Fade = real (lfo2Params.fade);
    s.lfo2Depth = real (lfo2Params.depth);
    s.lfo2Target = truncated (lfo2Params.target);

    s.macro1 = real (macroParams[0]);
    s.macro2 = real (macroParams[1]);
    s.macro3 = real (macroParams[2]);
    s.macro4 = real (macroParams[3]);

    s.masterTune = real (masterTune);
    s.masterVolume = real (masterVolume);
    // These values are not parameters. They are the tempo and controller levels that the
    // processor's own atomics hold, last written by the audio thread or by prepare.
    s.bpm = hostBpm.load (std::memory_order_relaxed);
    s.modWheel = modWheel.load (std::memory_order_relaxed);
    s.aftertouch = aftertouch.load (std::memory_order_relaxed);
    s.breath = breath.load (std::memory_order_relaxed);
    s.expression = expression.load (std::memory_order_relaxed);
    return s;
}
