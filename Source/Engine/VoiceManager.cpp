/*
 * Assigns MIDI notes to a fixed pool of voices and renders the pool block by block. noteOn takes a
 * free voice among the first maxVoices or else steals one. A stolen voice fades out over the steal
 * fade and then starts the note recorded in its pending fields. noteOff, the sustain pedal,
 * allNotesOff and allSoundOff release voices or end them for good. process splits the buffer into
 * chunks of at most the prepared block size. For each chunk, renderChunk sets up every active
 * voice's factors, renders all oscillators together, runs Voice::prepareSamples, steps all filters
 * together, adds the output, and finally frees or restarts voices. params holds the latest
 * snapshot and is read both at note start and at each block's set-up.
 */
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float twoPi = 6.2831855f;

// Per-block sums of what the two LFOs aim at.
struct LfoTargetSums
{
    float tablePosition = 0.0f;
    float mix = 0.0f;
    float cutoff = 0.0f;
    float envelopeAmount = 0.0f;
    float attack = 0.0f;

    // Two LFOs aimed at the same target add together. Target values with no case here fall to
    // default and change nothing.
    void add (int target, float value) noexcept
    {
        switch (static_cast<LFOTarget> (target))
        {
            case LFOTarget::WTPosition:      tablePosition += value; break;
            case LFOTarget::OscMix:          mix += value; break;
            case LFOTarget::FilterCutoff:    cutoff += value; break;
            case LFOTarget::FilterEnvAmount: envelopeAmount += value; break;
            case LFOTarget::AmpEnvAttack:    attack += value; break;
            case LFOTarget::None:
            case LFOTarget::OtherLFORate:
            default:                         break;
        }
    }
};

// The same frequency up to float rounding: a repeated note must not restart a running glide.
bool sameFrequency (float a, float b) noexcept
{
    // The tolerance is relative, so values one float step apart at 440 Hz count as the same. The
    // min() bound also covers values near zero.
    const float difference = std::abs (a - b);
    return a == b || difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

float semitoneRatio (int coarse, float fineCents) noexcept
{
    // Coarse 12 with fine 0 gives 2. Coarse 0 with fine 50 cents gives 2^(0.5/12), about 1.029.
    return std::exp2 ((static_cast<float> (coarse) + fineCents / 100.0f) / 12.0f);
}

float& source (Voice& voice, ModSource which) noexcept
{
    return voice.modValues.sources[static_cast<size_t> (which)];
}

float dest (const Voice& voice, ModDest which) noexcept
{
    return voice.modValues.dests[static_cast<size_t> (which)];
}

// Drift random walk shared by pitch and table position.
void stepDrift (juce::Random& random, float& value, float& rate, float step, float damping, float limit) noexcept
{
    const float u = random.nextFloat();
    // rate acts as a damped random velocity. Each call draws one uniform value, adds (u - 0.5) *
    // step, scales by damping, and then moves value, which is clamped to plus or minus limit.
    rate = ((u - 0.5f) * step + rate) * damping;
    value = juce::jlimit (-limit, limit, value + rate);
}
} // namespace

VoiceManager::VoiceManager()
{
    sustainedNotes.ensureStorageAllocated (sustainedNotesCapacity);
}

void VoiceManager::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    const auto rate = static_cast<float> (sampleRate);
    // The fade-in lasts 0.005 s, which is 220.5 samples at 44100 Hz. The steal fade lasts 0.003 s,
    // which is 132.3 samples.
    fadeInStep = 1.0f / (0.005f * rate);
    stealFadeStep = 1.0f / (rate * 0.003f);

    for (auto& voice : voices)
        voice.prepare (sampleRate, blockSize);
    // prepare ends in reset, so after a new rate or block size every voice is silent and no note
    // is held.
    reset();
}

void VoiceManager::reset()
{
    for (auto& voice : voices)
        voice.reset();
    sustainedNotes.clearQuick();
}

void VoiceManager::setMaxVoices (int count)
{
    // The limit is clamped to 1 through numVoices. Only a lower limit retires voices; a higher one
    // simply lets noteOn search further.
    const int newLimit = juce::jlimit (1, numVoices, count);
    if (newLimit == maxVoices)
        return;
    maxVoices = newLimit;
    retireVoicesAboveLimit();
}

// Voices above the limit fade out like a steal and are then freed, so none is frozen mid-note.
void VoiceManager::retireVoicesAboveLimit()
{
    // Allocation and release scan only the first maxVoices. renderChunk still renders every active
    // voice, however, so these voices play out their fade.
    for (size_t i = static_cast<size_t> (maxVoices); i < voices.size(); ++i)
        if (voices[i].active)
            fadeOutAndFree (voices[i]);
}

// The steal fade without a note to follow it: the voice is freed when the fade ends.
void VoiceManager::fadeOutAndFree (Voice& voice)
{
    voice.stealPending = true;
    // With no pending note, finishVoiceBlock resets the voice once the fade ends, instead of
    // activating a note.
    voice.pendingNote = -1;
    voice.pendingReleased = false;
}

void VoiceManager::setGlideTime (float seconds)
{
    glideTime = seconds;
    // NaN, negative and absurd times give no glide or the longest one instead of an overflow.
    const double samples = std::floor (static_cast<double> (seconds) * sampleRate);
    const int length = samples > 0.0 ? static_cast<int> (std::min (samples, double (std::numeric_limits<int>::max()))) : 0;
    for (auto& voice : voices)
        voice.glideLength = length;
}

void VoiceManager::setGlideMode (GlideMode mode) { glideMode = mode; }
void VoiceManager::setPitchBend (float semitones) { pitchBend = semitones; }
void VoiceManager::setModMatrix (const ModMatrix* matrixToUse) { matrix = matrixToUse; }

float VoiceManager::midiNoteToHz (int note, float semitones, float cents)
{
    // Note 69 with no offsets gives 440 Hz and note 81 gives 880 Hz; cents are divided by 100 to
    // become semitones.
    return 440.0f * std::exp2 ((static_cast<float> (note - 69) + semitones + cents / 100.0f) / 12.0f);
}

int VoiceManager::getNumActiveVoices() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;
    return count;
}

//==============================================================================
void VoiceManager::noteOn (int note, float velocity)
{
    // Whether any key is still held is checked before allocation, because Legato mode glides only
    // when a note is already held.
    bool held = false;
    for (int i = 0; i < maxVoices; ++i)
        held = held || (voices[static_cast<size_t> (i)].active && ! voices[static_cast<size_t> (i)].released);

    bool glide = false;
    if (glideMode == GlideMode::Always)
        glide = true;
    else if (glideMode == GlideMode::Legato)
        glide = held;

    if (auto* freeVoice = findFreeVoice())
    {
        activateVoice (*freeVoice, note, velocity, glide);
        return;
    }

    // The stolen voice keeps playing its old note while it fades. The new note's parameters wait
    // in the pending fields until finishVoiceBlock starts it.
    if (auto* stolen = stealVoice())
    {
        stolen->stealPending = true;
        stolen->pendingNote = note;
        stolen->pendingVelocity = velocity;
        stolen->pendingGlide = glide;
        stolen->pendingReleased = false;
    }
}

Voice* VoiceManager::findFreeVoice()
{
    for (int i = 0; i < maxVoices; ++i)
        if (! voices[static_cast<size_t> (i)].active)
            return &voices[static_cast<size_t> (i)];
    return nullptr;
}

// Oldest voice, lowest index on a tie; voices already fading for an earlier steal are taken
// only when every voice is, so a fast chord does not replace its own pending notes.
Voice* VoiceManager::stealVoice()
{
    Voice* oldest = nullptr;
    Voice* oldestPending = nullptr;
    for (int i = 0; i < maxVoices; ++i)
    {
        auto& voice = voices[static_cast<size_t> (i)];
        if (! voice.active)
            continue;
        // The reference picks which of the two candidates this voice competes for. A larger age
        // means older, and the strict comparison keeps the lower index on a tie.
        auto*& best = voice.stealPending ? oldestPending : oldest;
        if (best == nullptr || voice.age > best->age)
            best = &voice;
    }
    return oldest != nullptr ? oldest : oldestPending;
}

void VoiceManager::activateVoice (Voice& voice, int note, float velocity, bool glide)
{
    voice.note = note;
    voice.velocity = velocity;
    voice.active = true;
    voice.released = false;
    voice.age = 0;
    voice.fadeInGain = 0.0f;
    voice.stealFadeGain = 1.0f;
    voice.stealPending = false;
    voice.pendingReleased = false;
    // finalRelease is cleared before applyParamsToVoice, so that env2's loop follows params again
    // for the new note.
    voice.finalRelease = false;

    applyParamsToVoice (voice, params);

    const float f = midiNoteToHz (note, pitchBend, params.masterTune);
    // The comparison uses the target this voice held from its previous note. A glide therefore
    // starts from wherever this voice's currentFreq was left.
    const bool sameTarget = sameFrequency (f, voice.targetFreq);
    // A glide to the same target leaves the running glide and currentFreq untouched.
    if (! (glide && sameTarget))
    {
        if (glide && voice.glideLength > 0)
        {
            voice.targetFreq = f;
            voice.glideRemaining = voice.glideLength;
            // The glide is linear in Hz: from 220 to 440 Hz over 4800 samples, each sample adds
            // about 0.0458 Hz.
            voice.glideStep = (f - voice.currentFreq) / static_cast<float> (voice.glideLength);
        }
        else
        {
            voice.currentFreq = voice.targetFreq = f;
            voice.glideRemaining = 0;
        }
    }

    // The oscillators are set to the target here. setUpVoiceBlock overwrites these frequencies
    // with the gliding, bent and drifting ones in each block.
    voice.osc1.setFrequency (f * semitoneRatio (params.osc1Coarse, params.osc1Fine));
    voice.osc2.setFrequency (f * semitoneRatio (params.osc2Coarse, params.osc2Fine));
    voice.osc1.triggerNote();
    voice.osc2.triggerNote();

    voice.env1.noteOn (velocity);
    voice.env2.noteOn (velocity);
    voice.env3.noteOn (velocity);

    // Only the pitch envelope's attack comes from params; its decay, sustain and release are
    // fixed.
    voice.pitchEnv.setAttack (params.pitchEnvAttack);
    voice.pitchEnv.setDecay (0.05f);
    voice.pitchEnv.setSustain (0.0f);
    voice.pitchEnv.setRelease (0.01f);
    voice.pitchEnv.noteOn (velocity);

    voice.lfo1.noteOn();
    voice.lfo2.noteOn();
    voice.osc1Pan.reset();
    voice.osc2Pan.reset();
    voice.coupling.reset();
    voice.filterL.reset();
    voice.filterR.reset();

    // Both drift walks restart from rest for each note.
    voice.pitchDrift = voice.pitchDriftRate = 0.0f;
    voice.tableDrift = voice.tableDriftRate = 0.0f;
}

//==============================================================================
void VoiceManager::noteOff (int note)
{
    if (sustainDown)
    {
        // A note already being held by the pedal is not stored twice.
        if (sustainedNotes.contains (note))
            return;
        // The storage holds every MIDI note; anything beyond it is released at once
        // rather than grown on the audio thread.
        if (sustainedNotes.size() < sustainedNotesCapacity)
        {
            sustainedNotes.add (note);
            return;
        }
    }
    releaseNote (note);
}

void VoiceManager::releaseNote (int note)
{
    // Every voice playing this note among the first maxVoices is released, so repeated notes on
    // the same key all end.
    for (int i = 0; i < maxVoices; ++i)
    {
        auto& voice = voices[static_cast<size_t> (i)];
        if (! voice.active)
            continue;

        // A note still waiting for its stolen voice is released the moment it starts.
        if (voice.stealPending && voice.pendingNote == note)
            voice.pendingReleased = true;

        if (voice.note != note)
            continue;
        // A released note that a looping envelope has started again: the key's next release ends it.
        if (voice.released)
        {
            endForGood (voice);
            continue;
        }
        voice.released = true;
        voice.env1.noteOff();
        voice.env2.noteOff();
        voice.env3.noteOff();
    }
}

void VoiceManager::setSustain (bool down)
{
    sustainDown = down;
    if (down)
        return;
    // Releasing the pedal releases every note collected while it was down. The list is then
    // emptied without freeing its storage.
    for (const int note : sustainedNotes)
        releaseNote (note);
    sustainedNotes.clearQuick();
}

void VoiceManager::allNotesOff()
{
    for (auto& voice : voices)
    {
        // A stolen voice then fades out and is freed instead of starting the note that waited for it.
        voice.pendingNote = -1;
        // finalRelease stops applyParamsToVoice from switching env2's loop back on. The release
        // then runs out, and finishVoiceBlock resets the voice once env2 is no longer active.
        voice.finalRelease = true;
        voice.env2.setLoop (false);
        voice.env1.noteOff();
        voice.env2.noteOff();
        voice.env3.noteOff();
    }
}

void VoiceManager::allSoundOff()
{
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        // Each active voice fades over the steal fade and is reset by finishVoiceBlock when the
        // fade ends.
        fadeOutAndFree (voice);
        voice.released = true; // nothing is held any more: the next note does not glide as legato
        voice.finalRelease = true;
    }
}

// From here the amplitude envelope releases without looping: once more if it has started again, or else to the
// end of the release it is in.
void VoiceManager::endForGood (Voice& voice)
{
    voice.finalRelease = true;
    voice.env2.setLoop (false);
    // An envelope that is already releasing is left to finish; one that is not is released now.
    if (voice.env2.isReleasing())
        return;
    voice.env1.noteOff();
    voice.env2.noteOff();
    voice.env3.noteOff();
}

// Released, and its envelope's loop has taken it back to attack, decay or sustain.
bool VoiceManager::restsAfterLoop (const Voice& voice)
{
    return voice.released && voice.env2.isActive() && ! voice.env2.isReleasing();
}

//==============================================================================
void VoiceManager::updateFromParams (const SynthParamSnapshot& snapshot)
{
    // Only active voices take the new values immediately. Idle voices receive them from
    // activateVoice when a note starts.
    params = snapshot;
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        applyParamsToVoice (voice, params);
        // The loop switched off under a note it had started again: that note's key is up, so it ends.
        if (! params.env2Loop && restsAfterLoop (voice))
            endForGood (voice);
    }
}

void VoiceManager::applyParamsToVoice (Voice& voice, const SynthParamSnapshot& s) const
{
    const auto setUpOscillator = [this] (UnisonVoice& osc, int table, float position, float level, int unison,
                                         float detune, float width, int phaseMode, int wtMode)
    {
        osc.setTableIndex (table);
        // Table data is passed only when a bank is set, together with whether that table may be
        // rewritten during playback.
        if (bank != nullptr)
            osc.setTableData (bank->getTableData (table), WavetableBank::isRewrittenWhilePlaying (table));
        osc.setPosition (position);
        osc.setLevel (level);
        osc.setNumVoices (unison);
        osc.setDetune (detune);
        osc.setWidth (width);
        osc.setPhaseMode (static_cast<PhaseMode> (phaseMode));
        osc.setWTMode (static_cast<WTMode> (wtMode));
    };
    setUpOscillator (voice.osc1, s.osc1Table, s.osc1Position, s.osc1Level, s.osc1UnisonVoices, s.osc1Detune,
                     s.osc1Width, s.osc1PhaseMode, s.osc1WtMode);
    setUpOscillator (voice.osc2, s.osc2Table, s.osc2Position, s.osc2Level, s.osc2UnisonVoices, s.osc2Detune,
                     s.osc2Width, s.osc2PhaseMode, s.osc2WtMode);

    for (auto* filter : { &voice.filterL, &voice.filterR })
    {
        filter->setType (static_cast<FilterType> (s.filterType));
        filter->setCutoff (s.filterCutoff);
        filter->setResonance (s.filterResonance);
        filter->setDrive (s.filterDrive);
    }

    const auto setUpEnvelope = [] (EnvelopeGenerator& env, float attack, float decay, float sustain, float hold,
                                   float release, int curve, bool loop, float velSens)
    {
        env.setAttack (attack);
        env.setDecay (decay);
        env.setSustain (sustain);
        env.setHold (hold);
        env.setRelease (release);
        env.setCurve (static_cast<CurveType> (curve));
        env.setLoop (loop);
        env.setVelocitySensitivity (velSens);
    };
    setUpEnvelope (voice.env1, s.env1Attack, s.env1Decay, s.env1Sustain, s.env1Hold, s.env1Release, s.env1Curve,
                   s.env1Loop, s.env1VelSens);
    setUpEnvelope (voice.env2, s.env2Attack, s.env2Decay, s.env2Sustain, s.env2Hold, s.env2Release, s.env2Curve,
                   s.env2Loop && ! voice.finalRelease, s.env2VelSens);
    setUpEnvelope (voice.env3, s.env3Attack, s.env3Decay, s.env3Sustain, s.env3Hold, s.env3Release, s.env3Curve,
                   s.env3Loop, s.env3VelSens);

    const auto setUpLfo = [&s] (LFO& lfo, int shape, float rate, bool sync, float division, float phase,
                                int trigger, float fade, float depth)
    {
        lfo.setShape (static_cast<LFOShape> (shape));
        lfo.setRate (rate);
        lfo.setTempoSync (sync);
        lfo.setSyncDivision (division);
        lfo.setPhaseOffset (phase);
        lfo.setTriggerMode (trigger);
        lfo.setFadeIn (fade);
        lfo.setDepth (depth);
        // The host tempo reaches every LFO for tempo-synced rates.
        lfo.setHostBPM (s.bpm);
    };
    setUpLfo (voice.lfo1, s.lfo1Shape, s.lfo1Rate, s.lfo1TempoSync, s.lfo1SyncDiv, s.lfo1Phase, s.lfo1Trigger,
              s.lfo1Fade, s.lfo1Depth);
    setUpLfo (voice.lfo2, s.lfo2Shape, s.lfo2Rate, s.lfo2TempoSync, s.lfo2SyncDiv, s.lfo2Phase, s.lfo2Trigger,
              s.lfo2Fade, s.lfo2Depth);
}

//==============================================================================
void VoiceManager::process (juce::AudioBuffer<float>& buffer)
{
    // The owner flushes denormals too; releases and filter tails must never slow down here either.
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = buffer.getNumChannels();
    // A missing channel gives a null pointer, which the voices skip.
    float* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // The voices' buffers hold one prepared block; anything longer is rendered in pieces.
    const int chunkSize = static_cast<int> (voices[0].filterBufferL.size());
    const int total = buffer.getNumSamples();
    if (chunkSize <= 0)
        return;

    int done = 0;
    // For example, 1000 samples with a chunk of 512 render as 512 and then 488. An empty buffer
    // still runs one chunk of zero samples.
    do
    {
        const int count = juce::jmin (chunkSize, total - done);
        renderChunk (left != nullptr ? left + done : nullptr, right != nullptr ? right + done : nullptr, count);
        done += count;
    } while (done < total);
}

void VoiceManager::renderChunk (float* left, float* right, int numSamples)
{
    // These fixed arrays avoid allocating on the audio thread. Only the first count entries are
    // used.
    std::array<Voice*, numVoices> rendering {};
    std::array<Voice::SampleFactors, numVoices> factors {};
    size_t count = 0;
    std::array<OscillatorBlock, numVoices> oscillatorBlocks {};
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;
        // The block set-up comes first because it sets the frequencies, positions, pans and
        // coupling that renderOscillators uses.
        factors[count] = setUpVoiceBlock (voice, numSamples, oscillatorBlocks[count]);
        rendering[count++] = &voice;
    }

    // The oscillators write the filter and direct buffers. prepareSamples then adds sub and noise
    // and writes the cutoffs that runFilters reads.
    renderOscillators (rendering.data(), oscillatorBlocks.data(), count, numSamples);
    Voice::prepareSamples (rendering.data(), factors.data(), count, numSamples);

    runFilters (rendering.data(), count, numSamples);

    for (size_t k = 0; k < count; ++k)
    {
        rendering[k]->addOutput (factors[k], left, right, numSamples);
        // A voice is freed or restarted only after its last block has been added to the output.
        finishVoiceBlock (*rendering[k]);
    }
}

// Each filter runs a long chain of dependent steps per sample; stepping all voices' filters
// together lets the filter share SIMD lanes between them. The voices stay independent.
void VoiceManager::runFilters (Voice* const* rendering, size_t count, int numSamples)
{
    if (count == 0)
        return;

    std::array<Filter*, 2 * numVoices> filters {};
    std::array<float*, 2 * numVoices> buffers {};
    std::array<const float*, 2 * numVoices> cutoffs {};
    for (size_t k = 0; k < count; ++k)
    {
        auto& voice = *rendering[k];
        filters[2 * k] = &voice.filterL;
        filters[2 * k + 1] = &voice.filterR;
        buffers[2 * k] = voice.filterBufferL.data();
        buffers[2 * k + 1] = voice.filterBufferR.data();
        // Both channels of a voice share one cutoff array.
        cutoffs[2 * k] = cutoffs[2 * k + 1] = voice.sampleCutoffs();
    }

    Filter::processBlocks (filters.data(), buffers.data(), cutoffs.data(), static_cast<int> (2 * count), numSamples);
}

void VoiceManager::finishVoiceBlock (Voice& voice)
{
    if (! voice.stealPending)
    {
        // Without a steal, the voice is freed when its amplitude envelope (env2) has finished.
        if (! voice.env2.isActive())
            voice.reset();
        return;
    }

    // The voice waits until the steal fade has fallen to 0.001 or below.
    if (voice.stealFadeGain > 0.001f)
        return;

    if (voice.pendingNote < 0)
    {
        voice.reset();
        return;
    }

    // This is read before activateVoice clears pendingReleased.
    const bool startReleased = voice.pendingReleased;
    activateVoice (voice, voice.pendingNote, voice.pendingVelocity, voice.pendingGlide);
    voice.pendingNote = -1;
    if (startReleased)
    {
        voice.released = true;
        voice.env1.noteOff();
        voice.env2.noteOff();
        voice.env3.noteOff();
    }
}

Voice::SampleFactors VoiceManager::setUpVoiceBlock (Voice& voice, int n, OscillatorBlock& oscillators)
{
    const auto& s = params;
    const auto rate = static_cast<float> (sampleRate);

    // Age grows by the block length and saturates at the largest int instead of overflowing.
    voice.age = voice.age > std::numeric_limits<int>::max() - n ? std::numeric_limits<int>::max() : voice.age + n;

    // This block plays at the frequency from the block's start, while the glide moves currentFreq
    // on for the next block. For example, 4800 remaining samples with 512-sample blocks take 9
    // steps, then snap to the target once 192 remain.
    const float f0 = voice.currentFreq;
    if (voice.glideRemaining > n)
    {
        voice.currentFreq += voice.glideStep * static_cast<float> (n);
        voice.glideRemaining -= n;
    }
    else
    {
        voice.currentFreq = voice.targetFreq;
        voice.glideRemaining = 0;
    }

    stepDrift (voice.random, voice.pitchDrift, voice.pitchDriftRate, 0.0012f, 0.993f, 1.5f);

    const float pluckLength = 0.004f * rate;
    float pluckCents = 0.0f;
    // Within the first 0.004 s, pitch rises by up to 3 cents, fading quadratically. age already
    // includes this block.
    if (voice.age < static_cast<int> (pluckLength))
    {
        const float p = 1.0f - static_cast<float> (voice.age) / pluckLength;
        pluckCents = 3.0f * p * p;
    }

    const float pitchEnvValue = voice.pitchEnv.advance (n);
    // Pluck and drift are in cents (divided by 1200). The pitch envelope is in semitones, scaled
    // by its amount (divided by 12).
    const float pitchFactor = std::exp2 ((pluckCents + voice.pitchDrift) / 1200.0f)
                              * std::exp2 (pitchEnvValue * s.pitchEnvAmount / 12.0f);
    const float freq1 = f0 * semitoneRatio (s.osc1Coarse, s.osc1Fine) * pitchFactor;
    const float freq2 = f0 * semitoneRatio (s.osc2Coarse, s.osc2Fine) * pitchFactor;
    voice.osc1.setFrequency (freq1);
    voice.osc2.setFrequency (freq2);

    source (voice, ModSource::Velocity) = voice.velocity;
    // Notes map to the range -1 to 1: note 0 gives -1, note 127 gives 1, and note 60 gives about
    // -0.055.
    source (voice, ModSource::Note) = 2.0f * static_cast<float> (voice.note) / 127.0f - 1.0f;
    source (voice, ModSource::Macro1) = s.macro1;
    source (voice, ModSource::Macro2) = s.macro2;
    source (voice, ModSource::Macro3) = s.macro3;
    source (voice, ModSource::Macro4) = s.macro4;
    source (voice, ModSource::ModWheel) = s.modWheel;
    source (voice, ModSource::Aftertouch) = s.aftertouch;
    source (voice, ModSource::Breath) = s.breath;
    source (voice, ModSource::MidiCC) = s.expression;

    // The LFOs' own rate and depth are set before they run, so the matrix is asked first with the envelope and
    // LFO values of the block before; every other destination takes this block's values below.
    if (matrix != nullptr)
        matrix->process (voice.modValues);
    const auto lfoRate = [&voice] (float knobRate, ModDest d) {
        const float sum = dest (voice, d);
        // A rate sum of 1 multiplies the knob rate by 16. The depth sum is added to the depth and
        // clamped to plus or minus 1.
        return sum != 0.0f ? knobRate * std::exp2 (4.0f * sum) : knobRate;
    };
    const auto lfoDepth = [&voice] (float depth, ModDest d) {
        const float sum = dest (voice, d);
        return sum != 0.0f ? juce::jlimit (-1.0f, 1.0f, depth + sum) : depth;
    };
    const float lfo1Depth = lfoDepth (s.lfo1Depth, ModDest::LFO1Depth);
    const float lfo2Depth = lfoDepth (s.lfo2Depth, ModDest::LFO2Depth);

    // LFO 2's pull on LFO 1 uses its value from the previous block.
    float lfo1Rate = lfoRate (s.lfo1Rate, ModDest::LFO1Rate);
    if (s.lfo2Target == static_cast<int> (LFOTarget::OtherLFORate))
        lfo1Rate *= std::exp2 (2.0f * source (voice, ModSource::LFO2));
    voice.lfo1.setRate (lfo1Rate);
    const float lfo1Value = voice.lfo1.processBlock (n) * lfo1Depth;

    float lfo2Rate = lfoRate (s.lfo2Rate, ModDest::LFO2Rate);
    if (s.lfo1Target == static_cast<int> (LFOTarget::OtherLFORate))
        lfo2Rate *= std::exp2 (2.0f * lfo1Value);
    voice.lfo2.setRate (lfo2Rate);
    const float lfo2Value = voice.lfo2.processBlock (n) * lfo2Depth;

    LfoTargetSums sums;
    sums.add (s.lfo1Target, lfo1Value);
    sums.add (s.lfo2Target, lfo2Value);

    // env3 advances the whole block and gives one value for it.
    const float env3Value = voice.env3.advance (n);

    source (voice, ModSource::Env3) = env3Value;
    source (voice, ModSource::LFO1) = lfo1Value;
    source (voice, ModSource::LFO2) = lfo2Value;

    // The second pass sees this block's LFO and env3 values. Env1 and Env2 are still the last
    // samples of the previous block, as written by Voice::renderControlValues.
    if (matrix != nullptr)
        matrix->process (voice.modValues);

    stepDrift (voice.random, voice.tableDrift, voice.tableDriftRate, 0.0005f, 0.996f, 0.055f);
    // Half the LFO sum, the matrix destination and the drift all add to the knob position, which
    // is then clamped to 0 through 1.
    const float lfoPosition = 0.5f * sums.tablePosition;
    voice.osc1.setPosition (juce::jlimit (0.0f, 1.0f, s.osc1Position + dest (voice, ModDest::Osc1WTPos) + lfoPosition + voice.tableDrift));
    voice.osc2.setPosition (juce::jlimit (0.0f, 1.0f, s.osc2Position + dest (voice, ModDest::Osc2WTPos) + lfoPosition + voice.tableDrift));

    const float pitch1 = dest (voice, ModDest::Osc1Pitch);
    // Sums within 0.001 semitones are ignored, which keeps freq1 unchanged.
    if (std::abs (pitch1) > 0.001f)
        voice.osc1.setFrequency (std::exp2 (pitch1 / 12.0f) * freq1);
    const float pitch2 = dest (voice, ModDest::Osc2Pitch);
    if (std::abs (pitch2) > 0.001f)
        voice.osc2.setFrequency (std::exp2 (pitch2 / 12.0f) * freq2);

    // Key tracking of 1 doubles the cutoff per octave above note 60, so note 72 gives twice the
    // knob cutoff. With a velocity tracking of 1 the cutoff scales with velocity; with 0, velocity
    // has no effect.
    const float keyCutoff = s.filterCutoff * std::exp2 (static_cast<float> (voice.note - 60) * s.filterKeyTrack / 12.0f);
    const float baseCutoff = juce::jlimit (20.0f, 20000.0f,
                                           dest (voice, ModDest::FilterCutoff) * 10000.0f
                                               + keyCutoff * (voice.velocity * s.filterVelTrack + 1.0f - s.filterVelTrack));
    const float resonance = juce::jlimit (0.0f, 1.0f, s.filterResonance + dest (voice, ModDest::FilterRes));
    const float drive = juce::jlimit (0.0f, 1.0f, s.filterDrive + dest (voice, ModDest::FilterDrive));
    for (auto* filter : { &voice.filterL, &voice.filterR })
    {
        filter->setResonance (resonance);
        filter->setDrive (drive);
    }

    oscillators.mix = juce::jlimit (0.0f, 1.0f, s.oscMix + sums.mix);
    applyOscillatorDestinations (voice, oscillators);

    Voice::SampleFactors factors;
    factors.gain = 1.0f + dest (voice, ModDest::Amp);
    factors.envelopeDepth = juce::jlimit (-1.0f, 1.0f, s.env1Depth + sums.envelopeAmount + dest (voice, ModDest::Env1Depth));
    factors.baseCutoff = baseCutoff;
    // Each unit of the summed LFO value moves the cutoff by 4000 Hz.
    factors.lfoCutoff = 4000.0f * sums.cutoff;
    factors.modulateAttack = std::abs (sums.attack) > 0.001f;
    // Each unit of LFO attack sum multiplies the attack by 4, clamped to between 0.001 and 10.
    factors.attack = juce::jlimit (0.001f, 10.0f, s.env2Attack * std::exp2 (2.0f * sums.attack));
    factors.fadeInStep = fadeInStep;
    factors.stealFadeStep = stealFadeStep;
    factors.subLevel = s.subLevel;
    // Sub octave 0 sits one octave below the start frequency, and any other value two octaves
    // below. At 440 Hz and 48000 Hz, one octave down steps the phase by about 0.00458 per sample.
    const float subRatio = s.subOctave == 0 ? 0.5f : 0.25f;
    factors.subIncrement = static_cast<float> (static_cast<double> (subRatio * f0) / sampleRate);
    factors.noiseLevel = s.noiseLevel;
    // This is a one-pole coefficient whose corner goes from 200 Hz at a colour of 0 to 20000 Hz at
    // a colour of 1.
    factors.noiseCoefficient = 1.0f - std::exp (-twoPi * (200.0f * std::pow (100.0f, s.noiseColor)) / rate);
    // Every route other than Osc1And2 leaves something in the direct buffers to add after the
    // filter.
    factors.addDirect = s.filterRoute != static_cast<int> (FilterRoute::Osc1And2);
    return factors;
}

// Level, detune and pan of both oscillators with their destinations, and how the two meet in this block. A sum
// of 0 leaves the knob's own value alone.
void VoiceManager::applyOscillatorDestinations (Voice& voice, OscillatorBlock& oscillators) const
{
    const auto& s = params;
    const auto withSum = [&voice] (float value, ModDest d, float low, float high) {
        const float sum = dest (voice, d);
        return sum != 0.0f ? juce::jlimit (low, high, value + sum) : value;
    };
    if (dest (voice, ModDest::Osc1Level) != 0.0f)
        voice.osc1.setLevel (withSum (s.osc1Level, ModDest::Osc1Level, 0.0f, 1.0f));
    if (dest (voice, ModDest::Osc2Level) != 0.0f)
        voice.osc2.setLevel (withSum (s.osc2Level, ModDest::Osc2Level, 0.0f, 1.0f));
    if (dest (voice, ModDest::Osc1Detune) != 0.0f)
        voice.osc1.setDetune (withSum (s.osc1Detune, ModDest::Osc1Detune, 0.0f, 1.0f));
    if (dest (voice, ModDest::Osc2Detune) != 0.0f)
        voice.osc2.setDetune (withSum (s.osc2Detune, ModDest::Osc2Detune, 0.0f, 1.0f));
    oscillators.pan1 = withSum (s.osc1Pan, ModDest::Osc1Pan, -1.0f, 1.0f);
    oscillators.pan2 = withSum (s.osc2Pan, ModDest::Osc2Pan, -1.0f, 1.0f);
    // The coupling's next state decides this block's FM, sync and ramp from the mix mode, the
    // route and the final mix.
    oscillators.coupling = voice.coupling.next (s.oscMixMode, s.filterRoute, oscillators.mix);
}

bool VoiceManager::rendersOsc2 (const OscillatorBlock& oscillators) const
{
    // During a ramp the coupling decides. Otherwise oscillator 2 is rendered when it is audible in
    // the mix or routed alone through the filter.
    if (oscillators.coupling.ramped)
        return oscillators.coupling.rendersOsc2();
    return oscillators.mix > 0.001f || params.filterRoute == static_cast<int> (FilterRoute::Osc2);
}

// Every voice's oscillators in one pass: the first oscillators, then the second ones, so that voices whose
// oscillator is a lone scanning one stand next to each other and share lanes. A phase-modulated oscillator 1
// and a synced oscillator 2 render on their own after that, the sync from its master's phases at the block start.
void VoiceManager::renderOscillators (Voice* const* rendering, const OscillatorBlock* blocks, size_t count, int n) const
{
    // Modulated oscillator 1s and synced oscillator 2s are left out of this batch and rendered one
    // by one below.
    std::array<UnisonVoice::Target, 2 * numVoices> targets {};
    std::array<std::array<float, UnisonVoice::maxVoices>, numVoices> masterPhases {};
    int used = 0;
    for (size_t k = 0; k < count; ++k)
    {
        auto& voice = *rendering[k];
        const auto& coupling = blocks[k].coupling;
        if (coupling.synced)
            masterPhases[k] = voice.osc1.oscillatorPhases();
        if (! coupling.modulated)
            targets[static_cast<size_t> (used++)] = { &voice.osc1, voice.filterBufferL.data(), voice.filterBufferR.data() };
    }
    for (size_t k = 0; k < count; ++k)
    {
        auto& voice = *rendering[k];
        if (rendersOsc2 (blocks[k]) && ! blocks[k].coupling.synced)
            targets[static_cast<size_t> (used++)] = { &voice.osc2, voice.directBufferL.data(), voice.directBufferR.data() };
    }
    UnisonVoice::processAll (targets.data(), used, n);

    const float ratio = juce::jlimit (0.5f, 8.0f, params.fmRatio);
    for (size_t k = 0; k < count; ++k)
    {
        auto& voice = *rendering[k];
        const auto& block = blocks[k];
        const auto& coupling = block.coupling;
        const bool osc2Heard = rendersOsc2 (block);
        if (coupling.modulated)
            voice.osc1.processModulated (voice.filterBufferL.data(), voice.filterBufferR.data(), n, voice.osc2, ratio,
                                         coupling.indexFrom, coupling.indexTo);
        // A synced oscillator 2 renders only after its master has rendered.
        if (osc2Heard && coupling.synced)
            voice.osc2.processSynced (voice.directBufferL.data(), voice.directBufferR.data(), n, voice.osc1,
                                      masterPhases[k]);

        // Panning works in place after rendering: the filter buffers hold oscillator 1 and the
        // direct buffers hold oscillator 2.
        voice.osc1Pan.process (voice.filterBufferL.data(), voice.filterBufferR.data(), n, block.pan1);
        if (osc2Heard)
            voice.osc2Pan.process (voice.directBufferL.data(), voice.directBufferR.data(), n, block.pan2);

        if (coupling.ramped)
            mixCoupled (voice, n, coupling);
        else
            mixOscillators (voice, n, block.mix);
    }
}

void VoiceManager::mixOscillators (Voice& voice, int n, float mix) const
{
    const auto& s = params;
    const auto route = s.filterRoute;
    // On the Osc1And2 route, mix 0.25 gives 0.75 of oscillator 1 plus 0.25 of oscillator 2 into
    // the filter, or their product in Ring mode.
    if (mix > 0.001f || route == static_cast<int> (FilterRoute::Osc2))
    {
        if (route == static_cast<int> (FilterRoute::Osc1And2))
        {
            for (auto [filtered, direct] : { std::pair { voice.filterBufferL.data(), voice.directBufferL.data() },
                                             std::pair { voice.filterBufferR.data(), voice.directBufferR.data() } })
            {
                if (s.oscMixMode == static_cast<int> (OscMixMode::Ring))
                    juce::FloatVectorOperations::multiply (filtered, direct, n);
                else
                    for (int i = 0; i < n; ++i)
                        filtered[i] = filtered[i] * (1.0f - mix) + direct[i] * mix;
            }
        }
        else if (route == static_cast<int> (FilterRoute::Osc2))
        {
            // Swapping exchanges the vectors' storage without copying, so oscillator 2 goes
            // through the filter and oscillator 1 goes direct. The next block takes data() afresh,
            // so the swap is never undone.
            std::swap (voice.filterBufferL, voice.directBufferL);
            std::swap (voice.filterBufferR, voice.directBufferR);
        }
    }
    else if (route != static_cast<int> (FilterRoute::Osc1And2))
    {
        // Oscillator 2 was not rendered, yet addOutput adds the direct buffers on these routes, so
        // they are cleared.
        juce::FloatVectorOperations::clear (voice.directBufferL.data(), n);
        juce::FloatVectorOperations::clear (voice.directBufferR.data(), n);
    }
}

// FM, or a block that goes into or out of it: oscillator 2's weight moves across the block to where its route
// puts it, and oscillator 1 (phase-modulated) takes its own place on the route.
void VoiceManager::mixCoupled (Voice& voice, int n, const OscillatorCoupling::Block& coupling) const
{
    const auto route = params.filterRoute;
    const bool osc2Heard = coupling.rendersOsc2();
    // The weight reaches osc2To at the last sample: going from 0 to 1 over 4 samples gives 0.25,
    // 0.5, 0.75 and 1.
    const float step = (coupling.osc2To - coupling.osc2From) / static_cast<float> (n);
    const auto weight = [&coupling, step] (int i) { return coupling.osc2From + step * static_cast<float> (i + 1); };

    for (auto [filtered, direct] : { std::pair { voice.filterBufferL.data(), voice.directBufferL.data() },
                                     std::pair { voice.filterBufferR.data(), voice.directBufferR.data() } })
    {
        if (route == static_cast<int> (FilterRoute::Osc1And2))
        {
            if (osc2Heard)
                for (int i = 0; i < n; ++i)
                    filtered[i] = filtered[i] * (1.0f - weight (i)) + direct[i] * weight (i);
        }
        else if (osc2Heard)
        {
            for (int i = 0; i < n; ++i)
                direct[i] *= weight (i);
        }
        else
        {
            // Oscillator 2 was not rendered, and addOutput would otherwise add stale data.
            juce::FloatVectorOperations::clear (direct, n);
        }
    }

    // The swap comes after weighting, so on this route the weighted oscillator 2 goes through the
    // filter.
    if (route == static_cast<int> (FilterRoute::Osc2))
    {
        std::swap (voice.filterBufferL, voice.directBufferL);
        std::swap (voice.filterBufferR, voice.directBufferR);
    }
}
