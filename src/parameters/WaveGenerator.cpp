/*
 * Draws six wave shapes as 1024-point tables on a background thread and hands the selected one to
 * readers on other threads. Setters and scene loads store atomics and wake the renderer; a pass
 * then builds the step table, draws each shape, smooths its jumps, keeps the result under a lock
 * and publishes the chosen table. The hand-over rests on two buffers, an atomic index and a reader
 * count per buffer: readers announce themselves on the published buffer, and the renderer writes
 * the other one once its count is zero. Shape settings stored straight into the atomics need
 * requestRender() to reach the table.
 */
#include "parameters/WaveGenerator.h"
#include "engine/Resampler.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;
// Smaller differences between neighbouring points count as slope, not as a jump. One unwarped sine
// cycle moves at most about 2 pi / 1024 = 0.006 per point, so it queues no steps.
constexpr float minimumJump = 0.1f;
}   // namespace

//==============================================================================
WaveGenerator::WaveGenerator()
{
    // Started in the body, when the members the thread reaches through its owner exist. Until the
    // first pass publishes, readers get the zeros the buffers start with.
    renderer.startThread();
    requestRender();
}

WaveGenerator::~WaveGenerator()
{
    // Signal first: the pass checks the flag between samples, so it ends well inside the wait.
    renderer.signalThreadShouldExit();
    renderer.notify();
    renderer.stopThread (1000);
}

void WaveGenerator::requestRender()
{
    // The renderer waits on its event between passes; a request during a pass leaves the event
    // set, so exactly one further pass follows and sees every setting made meanwhile.
    renderer.notify();
}

void WaveGenerator::setWaveType (int newType)
{
    waveType = limitWaveType (newType);
    requestRender();
}

// The temporary reader lives to the end of the expression, so the buffer stays held for the whole
// lookup.
float WaveGenerator::getValueAt (float angle) noexcept { return TableReader (*this).valueAt (angle); }

WaveGenerator::TableReader::TableReader (WaveGenerator& generator) noexcept : owner (generator)
{
    for (;;)
    {
        index = owner.publishedIndex.load();
        owner.readers[(size_t) index].fetch_add (1);
        // Only a buffer that is still the published one after we announced ourselves is safe:
        // the renderer never writes a buffer while a reader is announced on it.
        if (owner.publishedIndex.load() == index)
            break;
        // Withdraw before retrying: a count left behind would keep publish() waiting on this
        // buffer for good.
        owner.readers[(size_t) index].fetch_sub (1);
    }
}

WaveGenerator::TableReader::~TableReader() { owner.readers[(size_t) index].fetch_sub (1); }

// The destination needs room for tableLength floats. This takes the lock the renderer holds while
// it stores a table, so it is not meant for the audio thread.
void WaveGenerator::copyWaveTable (int type, float* destination) const
{
    const juce::ScopedLock sl (renderer.typeTablesLock);
    const auto& table = renderer.typeTables[(size_t) limitWaveType (type)];
    std::copy (table.begin(), table.end(), destination);
}

bool WaveGenerator::publish (const std::array<float, tableLength>& table)
{
    const int target = 1 - publishedIndex.load();

    // A reader that announced itself on the back buffer just before the last swap may still be
    // in it; it leaves within one lookup.
    while (readers[(size_t) target].load() > 0)
    {
        // A reader may hold the buffer for a whole block, so the wait must also end when the
        // thread is told to stop.
        if (renderer.threadShouldExit())
            return false;
        juce::Thread::yield();
    }

    buffers[(size_t) target] = table;
    // Stored after the copy, so a reader that sees the new index finds a complete table behind it.
    publishedIndex.store (target);
    ++handOvers;
    return true;
}

void WaveGenerator::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    ready = true;

    // A tenth of a second in samples: 4410 at 44.1 kHz.
    const int gainRamp = (int) std::floor (0.1 * newSampleRate);
    for (auto* gain : { &leftGain, &rightGain })
    {
        gain->reset (gainRamp);
        // Playback starts at the target gains instead of finishing an old ramp.
        gain->setCurrentAndTargetValue (gain->getTargetValue());
    }
}

void WaveGenerator::setBaseAngleDelta (float baseAngleDelta) noexcept
{
    // With a base step of 0.01, a master ratio of 2 and a tone ratio of 3, the master step is 0.02
    // and the tone step 0.03.
    masterAngleDelta = baseAngleDelta * masterPitchOffset.load();
    toneAngleDelta = baseAngleDelta * toneRatio.load();
    angleIncrement = toneAngleDelta.load();
}

float WaveGenerator::getToneOffset() const noexcept
{
    // Both ratios must be above zero for the logarithms to be finite. A tone ratio of 4 over a
    // master ratio of 2 gives 24 - 12 = 12 semitones.
    return 12.0f * std::log2 (toneRatio.load()) - 12.0f * std::log2 (masterPitchOffset.load());
}

void WaveGenerator::saveScene (juce::ValueTree tree) const
{
    tree.setProperty ("waveType", waveType.load(), nullptr);
    tree.setProperty ("masterPitchOffset", (double) masterPitchOffset.load(), nullptr);
    tree.setProperty ("volume", (double) volume.load(), nullptr);
    tree.setProperty ("pan", (double) pan.load(), nullptr);
    tree.setProperty ("skew", (double) skew.load(), nullptr);
    tree.setProperty ("blepOvertoneDepth", (double) blepOvertoneDepth.load(), nullptr);
    tree.setProperty ("phaseAngleTarget", (double) phaseAngleTarget.load(), nullptr);
    tree.setProperty ("stereo", stereo.load(), nullptr);
    tree.setProperty ("hardSync", hardSync.load(), nullptr);
    tree.setProperty ("toneOffset", (double) getToneOffset(), nullptr);
}

void WaveGenerator::loadScene (juce::ValueTree tree)
{
    // A damaged scene may hold any number here; there are six tables.
    setWaveType ((int) tree.getProperty ("waveType", 0));
    masterPitchOffset = (float) (double) tree.getProperty ("masterPitchOffset", 1.0);
    volume = (float) (double) tree.getProperty ("volume", (double) volume.load());
    pan = (float) (double) tree.getProperty ("pan", (double) pan.load());
    skew = (float) (double) tree.getProperty ("skew", (double) skew.load());
    blepOvertoneDepth = (float) (double) tree.getProperty ("blepOvertoneDepth", 64.0);
    phaseAngleTarget = (float) (double) tree.getProperty ("phaseAngleTarget", (double) phaseAngleTarget.load());
    stereo = (bool) tree.getProperty ("stereo", false);
    hardSync = true;

    const float toneOffset = (float) (double) tree.getProperty ("toneOffset", 0.0);
    // Inverse of getToneOffset(), so masterPitchOffset must be loaded first: a ratio of 2 and an
    // offset of 12 give 2^((12 + 12) / 12) = 4.
    toneRatio = std::pow (2.0f, (12.0f * std::log2 (masterPitchOffset.load()) + toneOffset) / 12.0f);

    // setWaveType() already asked for a pass, which may have begun with half the old settings;
    // this request guarantees one that sees them all.
    requestRender();
    sendChangeMessage();
}

//==============================================================================
WaveGenerator::WaveRenderer::WaveRenderer (WaveGenerator& ownerToUse)
    : juce::Thread ("wave renderer"), owner (ownerToUse)
{
}

void WaveGenerator::WaveRenderer::run()
{
    while (! threadShouldExit())
    {
        wait (-1);
        if (threadShouldExit())
            return;
        renderPass();
    }
}

void WaveGenerator::WaveRenderer::buildStepTable (float depth)
{
    // A depth of 128 gives c = 0.5, a rate of 8 x 0.5 x 0.5 = 2 and a length of 161 / 2, cut to 80
    // points. Greater depth makes a shorter step; the lower limit keeps the division below away
    // from zero.
    const float c = juce::jlimit (0.001f, 1.0f, depth / 256.0f);
    stepGenerator.bandwidth = c;

    const float rate = stepGenerator.overSampling * c * 0.5f;
    const auto& residual = MinBlepGenerator::getResidual();
    const int length = juce::jmax (1, (int) ((float) residual.size() / rate));

    auto& steps = stepGenerator.stepTable;
    if (steps.getNumSamples() != length || steps.getNumChannels() != 1)
        steps.setSize (1, length);
    steps.clear();

    // The residual at the table's rate, read in equal steps of `rate` source points; the
    // resampler low-passes the residual when it steps over more than one point.
    resampleSource.assign (residual.begin(), residual.end());
    // The residual starts at 1; shifted down it starts at 0, like a resampler at rest. The shift
    // is undone after resampling.
    juce::FloatVectorOperations::add (resampleSource.data(), -1.0f, (int) resampleSource.size());

    juce::Array<float> speeds;
    speeds.insertMultiple (0, rate, length);
    SimpleResampler resampler;
    resampler.reset();
    auto* out = steps.getWritePointer (0);
    resampler.resample (out, resampleSource.data(), (int) resampleSource.size(), 0.0f, speeds);
    juce::FloatVectorOperations::add (out, 1.0f, length);

    // One NaN or infinity spoils the RMS of the whole table. A cleared table adds nothing, so the
    // jumps then stay raw.
    if (! std::isfinite (steps.getRMSLevel (0, 0, length)))
        steps.clear();

    owner.lastStepLength = length;
}

float WaveGenerator::WaveRenderer::waveValue (int type, float theta, juce::Random& random) noexcept
{
    switch (type)
    {
        case Sine: return std::sin (theta);
        // The half-turn shift puts the saw's jump at pi, so it passes through 0 at angle 0.
        case SawDown: return 1.0f - std::fmod (theta + pi, twoPi) / pi;
        case SawUp: return std::fmod (theta + pi, twoPi) / pi - 1.0f;
        case Triangle:
        {
            const float t = std::fmod (theta + pi * 0.5f, twoPi) / twoPi;
            return t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        }
        case Square: return theta < pi ? 1.0f : -1.0f;
        case Noise: return 2.0f * (random.nextFloat() - 0.5f);
        default: return 0.0f;
    }
}

bool WaveGenerator::WaveRenderer::applyPendingSteps (std::array<float, tableLength>& table)
{
    const auto* steps = stepGenerator.stepTable.getReadPointer (0);
    const int stepLength = stepGenerator.stepTable.getNumSamples();
    const juce::ScopedLock sl (stepGenerator.pendingLock);
    auto& pending = stepGenerator.pending;

    // Each sweep adds the part of every step that falls inside this cycle; a step whose tail
    // runs past the end of the cycle comes back round at its start in the next sweep.
    while (! pending.isEmpty())
    {
        if (threadShouldExit())
            return false;

        // Backwards, so that removing an entry leaves the indices still to visit unchanged.
        for (int e = pending.size(); --e >= 0;)
        {
            // With an 80-point step, a jump at index 1000 has offset -1000: this sweep adds points
            // 0 to 23 at indices 1000 to 1023. The offset becomes 24, and the next sweep adds
            // points 24 to 79 at indices 0 to 55.
            const auto step = pending.getReference (e);
            const float end = step.offset + (float) tableLength;

            if (end < 0.0f)
            {
                pending.getReference (e).offset = end;
                continue;
            }

            for (int j = 0; j < tableLength; ++j)
            {
                const float p = step.offset + (float) j;
                if (p < 0.0f)
                    continue;
                if (p >= (float) stepLength)
                    break;

                const int i = (int) p;
                const float fraction = p - (float) i;
                const float a = steps[i];
                const float b = i + 1 < stepLength ? steps[i + 1] : a;
                table[(size_t) j] += step.magnitude * (a + fraction * (b - a));
            }

            if (end > (float) stepLength)
                pending.remove (e);
            else
                pending.getReference (e).offset = end;
        }
    }

    return true;
}

bool WaveGenerator::WaveRenderer::renderPass()
{
    // Must precede the drawing loop, because addBlep() stamps each step with the bandwidth set
    // here.
    buildStepTable (owner.blepOvertoneDepth.load());

    // Equals toneRatio / masterPitchOffset: 3 over 2 gives 1.5 cycles, so the table's end need not
    // meet its start.
    const float cycles = std::pow (2.0f, (12.0f * std::log2 (owner.toneRatio.load())
                                          - 12.0f * std::log2 (owner.masterPitchOffset.load()))
                                             / 12.0f);
    const bool blep = owner.blepEnabled.load();
    {
        const juce::ScopedLock sl (stepGenerator.pendingLock);
        stepGenerator.pending.clearQuick();
    }

    juce::Random random;   // fresh seed per pass: independent noise each time

    // All types are drawn, not just the chosen one, because copyWaveTable() serves any of them.
    for (int type = 0; type < numWaveTypes; ++type)
    {
        if (threadShouldExit())
            return false;

        float first = 0.0f, previous = 0.0f;
        for (int i = 0; i < tableLength; ++i)
        {
            if (threadShouldExit())
                return false;

            float theta = std::fmod (((float) i / (float) tableLength) * twoPi * cycles, twoPi);
            const float warp = owner.skew.load();
            if (warp != 0.0f)
                theta += warp * std::cos (theta);
            theta = std::fmod (theta, twoPi);
            // fmod keeps the sign: at angle 0 a warp of -1 gives -1, which becomes about 5.28.
            if (theta < 0.0f)
                theta += twoPi;

            const float value = waveValue (type, theta, random);
            work[(size_t) i] = value;

            if (i == 0)
                first = value;
            else if (blep && std::abs ((double) (previous - value)) >= (double) minimumJump)
                stepGenerator.addBlep ({ (float) -i, 0.0f, previous - value });

            previous = value;
        }

        // Readers wrap from the last point to the first, so that jump is smoothed too, starting at
        // index 0.
        if (blep && std::abs ((double) (previous - first)) >= (double) minimumJump)
            stepGenerator.addBlep ({ 0.0f, 0.0f, previous - first });

        // Runs after the whole cycle is drawn, since a step's tail changes points that drawing
        // would overwrite.
        if (! applyPendingSteps (work))
            return false;

        const juce::ScopedLock sl (typeTablesLock);
        typeTables[(size_t) type] = work;
    }

    if (threadShouldExit())
        return false;

    std::array<float, tableLength> chosen;
    {
        const juce::ScopedLock sl (typeTablesLock);
        // Read at the end, so a type chosen during the pass already counts. The lock is released
        // before publish(), which may have to wait for readers.
        chosen = typeTables[(size_t) limitWaveType (owner.waveType.load())];
    }

    if (! owner.publish (chosen))
        return false;

    // Listeners are called later on the message thread, not on this one.
    owner.sendChangeMessage();
    return true;
}
