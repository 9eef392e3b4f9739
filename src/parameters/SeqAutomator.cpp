/*
 * A step sequencer that turns the song position into a modulation output and can record a
 * parameter's movements into its curve. Its settings are gathered by getCurveSettings and shape
 * the StepCurve, which is rebuilt when one of them changes or a scene is loaded. In each block
 * processAutomation finds the place in the sequence, reads the curve there and, while recording,
 * passes the same place to record. The audio side uses the curve's try methods, and recording is
 * controlled through shared flags whose order of writing matters.
 */
#include "parameters/SeqAutomator.h"
#include "parameters/BarPosition.h"

SeqAutomator::SeqAutomator()
{
    ParameterSetup::configure (steps, "Steps", "", 4.0f, 64.0f, ParameterSetup::skewForCentre (4.0f, 64.0f, 16.0f), 0.5f);
    ParameterSetup::makeWholeNumbers (steps);
    steps.setParamValue (16.0f);

    ParameterSetup::configure (shape, "Shape", "", 1.0f, 4.0f, 1.0f, 0.0f);
    ParameterSetup::makeWholeNumbers (shape);
    shape.valueNames = { "linear", "bezier", "quad", "exp" };
    shape.setParamValue (1.0f);

    ParameterSetup::configure (skew, "Skew", "%", -100.0f, 100.0f, 1.0f, 0.5f);
    skew.setParamValue (0.0f);

    ParameterSetup::configure (dest, "Dest", "", 1.0f, 5.0f, 1.0f, 0.0f);
    ParameterSetup::makeWholeNumbers (dest);
    dest.valueNames = { "next", "prev", "max", "min", "zero" };
    dest.setParamValue (1.0f);

    ParameterSetup::configure (amount, "Amt", "%", 0.0f, 100.0f, 1.0f, 1.0f);
    amount.setParamValue (100.0f);

    const float lengthSkew = ParameterSetup::skewForCentre (0.125f, 8.0f, 1.0f);
    ParameterSetup::configure (length, "Len", "", 0.125f, 8.0f, lengthSkew, 0.5f);
    juce::NormalisableRange<float> bars (0.125f, 8.0f);
    bars.skew = lengthSkew;
    // The beat range is supplied before setBeatQuant, which clamps the current value into it at
    // once. Straight division rounds to powers of two, which is what the seven names from 1/8 to 8
    // stand for.
    length.setQProps (beatQuantized, bars, 0);
    length.getValueObject()->getProps (beatQuantized).defaultValue = 0.5f;
    length.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    length.valueStyle = "1/";
    length.valueNames = { "1/8", "1/4", "1/2", "1", "2", "4", "8" };
    length.valueNamesAreNumbers = true;
    length.setParamValue (1.0f);

    modType = sequencerMod;

    // Only the parameters read by getCurveSettings are watched. The length changes how fast the
    // curve is run through, not its shape, so it needs no rebuild.
    registerOnMessageThread ([this]
    {
        for (auto* p : { &steps, &skew, &shape, &amount, &dest })
            p->addChangeListener (this);
    });
}

SeqAutomator::~SeqAutomator()
{
    // Runs while the parameters are still alive, since members are destroyed only after this body.
    detachRegistrations();
}

StepCurve::Settings SeqAutomator::getCurveSettings() const
{
    // Steps are held to 4 to 64 whatever the parameter says, so record can divide by them. The
    // skew goes in twice, as a percentage and as the normalised parameter value.
    StepCurve::Settings s;
    s.steps = juce::jlimit (4, 64, (int) valueOf (steps));
    s.shape = (int) valueOf (shape);
    s.skewPercent = valueOf (skew);
    s.skewNormalised = skew.getValue();
    s.destination = (int) valueOf (dest);
    s.amountPercent = valueOf (amount);
    return s;
}

void SeqAutomator::rebuildAutomation()
{
    curve.rebuild (getCurveSettings());
}

void SeqAutomator::setAutomationData (float position, float value)
{
    curve.setStepLevel (position, value, drawing.load(), getCurveSettings());
}

float SeqAutomator::getAutoVal (double position) const
{
    return curve.getValue (position);
}

double SeqAutomator::getSequencePosition (const juce::AudioPlayHead::PositionInfo& position) const
{
    // Wrapped into one sequence whatever the song position (before the first bar too) and
    // whatever the length (dotted and triplet lengths are not whole bars).
    const double lengthInBars = juce::jmax (0.015625, (double) valueOf (length));
    // The length has a floor of 1/64 bar, which keeps it above zero.
    return BarPosition::fractionOfLength (BarPosition::bars (position), lengthInBars);
}

void SeqAutomator::processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto position = updatePlayHead (buffer.getNumSamples());
    const double where = getSequencePosition (position);

    // The editor may hold the curve for a moment; the last value stands in for this block.
    float v = lastCurveValue;
    if (curve.tryGetValue (where, v))
        lastCurveValue = v;

    // Curve values run from -1 to 1. A bipolar output takes them as they are, while a unipolar one
    // maps them to 0 to 1, so -0.5 becomes 0.25.
    output = isBipolar() ? juce::jlimit (-1.0f, 1.0f, v)
                         : juce::jlimit (0.0f, 1.0f, (v + 1.0f) * 0.5f);

    if (recording.load())
        record (where, position.getIsPlaying());
}

void SeqAutomator::record (double position, bool playing)
{
    // Read once into a local, so stopRecording clearing the target midway cannot turn the pointer
    // null between the uses below.
    auto* param = target.load();
    if (param == nullptr)
        return;

    auto* vo = param->getValueObject();
    if (vo->isGestureOn())
    {
        // The curve stores the distance from where the parameter stood when recording began: a
        // baseline of 0.4 and a present value of 0.7 write 0.3. Modulation is suspended meanwhile
        // so that the curve does not act on the parameter being moved.
        const float offset = param->getValue() - baseline.load();
        const auto settings = getCurveSettings();
        curve.trySetStepLevel ((float) position, offset, drawing.load(), settings);
        vo->modSuspended = true;

        // With the transport stopped the position stands still: write the next step too.
        if (! playing)
            curve.trySetStepLevel ((float) position + 1.0f / (float) settings.steps, offset, drawing.load(), settings);
    }
    else
    {
        // With the control released, the parameter returns to the baseline and the recorded
        // offsets take over through modulation. The comparison avoids a setValue in each block.
        if (param->getValue() != baseline.load())
            param->setValue (baseline.load());
        vo->modSuspended = false;
    }
}

void SeqAutomator::startRecording (MidiParam* parameter)
{
    if (parameter == nullptr)
        return;

    recorded = true;
    // The baseline and target are stored before the recording flag goes up, because
    // processAutomation tests that flag first and record then relies on both.
    baseline = parameter->getValue();
    range.setValue (1.0f);
    target = parameter;
    recording = true;
}

void SeqAutomator::stopRecording()
{
    // Stops new blocks from recording before the stroke is ended and the target released. The
    // exchange yields null on a repeated call, so modulation is resumed once only.
    recording = false;
    recorded = true;
    curve.endStroke();
    if (auto* param = target.exchange (nullptr))
        param->getValueObject()->modSuspended = false;
}

void SeqAutomator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The sender does not matter, as a rebuild reads the whole set of settings again.
    rebuildAutomation();
}

void SeqAutomator::loadScene (juce::ValueTree tree)
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    // Parameters come first, because the rebuild at the end takes its settings from them.
    for (auto* p : { &steps, &shape, &skew, &dest, &amount, &range, &sync, &length })
        p->loadScene (tree);

    // A scene without an autoData array clears the curve, so nothing from the previous scene stays
    // behind.
    const auto data = tree.getProperty ("autoData");
    if (const auto* points = data.getArray())
    {
        // Only the first 128 values fit the curve; points beyond a shorter array keep their values.
        std::array<float, StepCurve::numPoints> values {};
        const int count = juce::jmin (points->size(), StepCurve::numPoints);
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = (float) (double) points->getReference (i);
        curve.setPoints (values.data(), count);
    }
    else
    {
        curve.clear();
    }

    rebuildAutomation();
}

void SeqAutomator::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &steps, &shape, &skew, &dest, &amount, &length, &range, &sync })
        p->saveScene (tree);

    // Points are stored as doubles, which hold a float exactly, so loadScene gets back the same
    // values. The tree is passed by value but shares its data, so the property reaches the
    // caller's tree.
    juce::Array<juce::var> points;
    for (float v : curve.getPoints())
        points.add ((double) v);
    tree.setProperty ("autoData", points, nullptr);
}
