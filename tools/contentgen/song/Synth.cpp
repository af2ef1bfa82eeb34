/*
 * Sound-synthesis and mastering primitives for the song renderer: per-sample generators and
 * filters (table sine, band-limited saw and pulse oscillators, ADSR envelope, state-variable
 * filter, pan law, xorshift random numbers) and whole-buffer processors that work on a
 * StereoBuffer in place (ping-pong delay, comb/allpass reverb, look-ahead limiter) plus K-weighted
 * gated loudness and sample-peak meters. The per-sample objects keep their state in members and
 * must be stepped once per output sample in order. The buffer processors allocate their own delay
 * lines per call, so each call starts from silence and keeps no state afterwards. All timing is
 * derived from kSampleRate.
 */
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qmgen {

namespace {

constexpr int kSineTableSize = 4096;

// Built once on first use; the extra entry repeats the value at phase 1 so interpolation from the
// last slot reads t[4096] without wrapping the index.
const std::array<float, kSineTableSize + 1>& sineTable() {
    static const std::array<float, kSineTableSize + 1> table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (int i = 0; i <= kSineTableSize; ++i)
            t[size_t(i)] = float(std::sin(2.0 * M_PI * i / kSineTableSize));
        return t;
    }();
    return table;
}

// Residual that removes the aliasing step of a discontinuity at phase 0.
inline float polyBlep(float t, float dt) {
    // t is the phase in [0, 1) and dt the per-sample increment; the residual is nonzero only
    // within one sample on either side of the wrap, going from −1 just after it to +1 just before,
    // which smooths the jump of a ramp that falls from +1 to −1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Direct-form biquad in double precision for the loudness meter.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    // Transposed form: z1 and z2 hold the partial sums for the next two samples, so each call
    // costs one multiply-add chain and keeps double precision in the state.
    double process(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (head shelf and RLB high-pass), derived for
// the given rate from the analogue prototypes of the 48 kHz reference
// coefficients, so the meter reads the same at 44.1 kHz.
void kWeighting(double fs, Biquad& shelf, Biquad& highpass) {
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        // Bilinear transform with the frequency prewarped through tan, so the shelf's corner stays
        // at f0 whatever fs is.
        const double k = std::tan(M_PI * f0 / fs);
        const double vh = std::pow(10.0, gainDb / 20.0);
        // Sets the shelf's mid-band numerator term from vh.
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        highpass.b0 = 1.0;
        highpass.b1 = -2.0;
        highpass.b2 = 1.0;
        highpass.a1 = 2.0 * (k * k - 1.0) / a0;
        highpass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

}  // namespace

// MIDI 69 maps to 440 Hz and every 12 steps doubles it, so note 81 gives 880 Hz; fractional notes
// give detuned pitches.
float midiToHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Per-sample multiplier that falls by 60 dB, to 0.001, after the given time; zero or negative
// times return 0, so the level vanishes on the next sample.
float decayCoefficient(float seconds) {
    if (seconds <= 0.0f) return 0.0f;
    return std::exp(std::log(0.001f) / (seconds * float(kSampleRate)));
}

float tableSin(float phase) {
    const auto& t = sineTable();
    // Wraps any phase, negative or above 1, into [0, 1): phase 1.25 gives 0.25, index 1024 of
    // 4096, sin = 1.
    float p = phase - std::floor(phase);
    float x = p * float(kSineTableSize);
    int i = int(x);
    // Float rounding can push x up to exactly the table size; clamping keeps i + 1 within the
    // extra last entry.
    if (i >= kSineTableSize) i = kSineTableSize - 1;
    float f = x - float(i);
    return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * f;
}

float softClip(float x) {
    // Rational tanh approximation, clamped where it would turn over.
    if (x > 3.0f) return 1.0f;
    if (x < -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// 32-bit xorshift with shifts 13, 17, 5: cheap, deterministic for a given seed, and the same
// sequence on every platform.
uint32_t Rng::nextU32() {
    uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return x;
}

float Rng::bipolar() {
    // Keeps the top 24 bits, which a float mantissa holds exactly, and maps them to [−1, 1); unit
    // below maps them to [0, 1).
    return float(nextU32() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

float Rng::unit() {
    return float(nextU32() >> 8) * (1.0f / 16777216.0f);
}

// Returns the phase before the step and wraps the stored phase to [0, 1), so the first call after
// a reset yields the starting phase.
float Oscillator::advance() {
    float p = phase_;
    phase_ += inc_;
    phase_ -= std::floor(phase_);
    return p;
}

float Oscillator::saw() {
    // Capping dt at 0.5 keeps the two correction regions of polyBlep from overlapping at very high
    // pitches.
    float dt = std::min(inc_, 0.5f);
    float p = advance();
    return 2.0f * p - 1.0f - polyBlep(p, dt);
}

float Oscillator::pulse(float width) {
    float dt = std::min(inc_, 0.5f);
    float p = advance();
    float v = p < width ? 1.0f : -1.0f;
    v += polyBlep(p, dt);
    // Shifts the phase so the falling edge at `width` lands on phase 0 of q, where polyBlep
    // corrects it: width 0.25 and p = 0.25 give q = 1.0, wrapped to 0.
    float q = p + 1.0f - width;
    q -= std::floor(q);
    v -= polyBlep(q, dt);
    return v;
}

float Oscillator::sine() {
    return tableSin(advance());
}

// A zero or negative attack time gives an increment of 1, so the envelope reaches full level on
// the first sample.
Adsr::Adsr(float attackS, float decayS, float sustain, float releaseS, int gateSamples)
    : attackInc_(attackS > 0.0f ? 1.0f / (attackS * float(kSampleRate)) : 1.0f),
      decayMul_(decayCoefficient(decayS)),
      sustain_(sustain),
      releaseMul_(decayCoefficient(releaseS)),
      gate_(gateSamples) {}

float Adsr::next() {
    // Once the sample count reaches the gate length, release starts from whatever level the
    // envelope has, even in mid-attack.
    if (n_ == gate_) stage_ = 3;
    ++n_;
    switch (stage_) {
        case 0:
            level_ += attackInc_;
            if (level_ >= 1.0f) {
                level_ = 1.0f;
                stage_ = 1;
            }
            break;
        case 1:
            // Exponential approach toward the sustain level: the distance to sustain shrinks by
            // decayMul_ each sample and never overshoots it.
            level_ = sustain_ + (level_ - sustain_) * decayMul_;
            break;
        default:
            level_ *= releaseMul_;
            // Below 1e-4 (−80 dB) the level snaps to zero and the envelope reports done, so
            // callers can stop rendering the voice.
            if (level_ < 1e-4f) {
                level_ = 0.0f;
                done_ = true;
            }
            break;
    }
    return level_;
}

void Svf::set(float cutoffHz, float q) {
    // Cutoff is kept between 10 Hz and 0.45 of the sample rate, where the tan prewarp stays
    // finite; q below 0.5 is raised to 0.5, so k never exceeds 2.
    float fc = std::clamp(cutoffHz, 10.0f, 0.45f * float(kSampleRate));
    g_ = std::tan(kPi * fc / float(kSampleRate));
    k_ = 1.0f / std::max(q, 0.5f);
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

// Trapezoidal state-variable update; low, band and high outputs are all produced from the same
// step, and ic1_/ic2_ carry the integrator state to the next sample.
void Svf::process(float x) {
    float v3 = x - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    low = v2;
    band = v1;
    high = x - k_ * v1 - v2;
}

PanGains panGains(float pan) {
    // Constant-power law: pan −1 gives angle 0 and gains (1, 0), pan 0 gives π/4 and about 0.707
    // on each side, so left² + right² stays 1.
    float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
    return {std::cos(a), std::sin(a)};
}

void processPingPongDelay(StereoBuffer& buffer, int delaySamples, float feedback, float lowpassHz,
                          float highpassHz) {
    if (delaySamples <= 0) return;
    // The lines are exactly one delay long, so each slot is read before it is overwritten and the
    // read value is the one written delaySamples earlier.
    std::vector<float> lineL(size_t(delaySamples), 0.0f), lineR(size_t(delaySamples), 0.0f);
    const float lp = 1.0f - std::exp(-kTwoPi * lowpassHz / float(kSampleRate));
    const float hp = 1.0f - std::exp(-kTwoPi * highpassHz / float(kSampleRate));
    float lpL = 0, lpR = 0, hpL = 0, hpR = 0;
    size_t pos = 0;
    for (size_t n = 0; n < buffer.frames(); ++n) {
        float outL = lineL[pos], outR = lineR[pos];
        // Band-limit the recirculating signal so repeats darken and thin out.
        lpL += (outL - lpL) * lp;
        lpR += (outR - lpR) * lp;
        hpL += (lpL - hpL) * hp;
        hpR += (lpR - hpR) * hp;
        // A lowpass minus a lowpass of that lowpass: the feedback keeps only the band between the
        // two corners.
        float fbL = lpL - hpL, fbR = lpR - hpR;
        float in = 0.5f * (buffer.left[n] + buffer.right[n]);
        // New input enters only the left line, and each line is fed from the other's filtered
        // output, so repeats alternate between sides.
        lineL[pos] = in + feedback * fbR;
        lineR[pos] = feedback * fbL;
        // The buffer is replaced by the delayed signal only; the dry input is not kept in the
        // output.
        buffer.left[n] = outL;
        buffer.right[n] = outR;
        if (++pos == size_t(delaySamples)) pos = 0;
    }
}

void processReverb(StereoBuffer& buffer, float roomSize, float damping, float preDelaySeconds) {
    // Each channel gets eight combs and four allpasses in series; right-channel lines are 23
    // samples longer so the two sides decorrelate into a stereo tail.
    static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllpasses[4] = {556, 441, 341, 225};
    const int spread = 23;
    struct Comb {
        std::vector<float> line;
        size_t pos = 0;
        float store = 0.0f;
    };
    struct Allpass {
        std::vector<float> line;
        size_t pos = 0;
    };
    Comb combs[2][8];
    Allpass allpasses[2][4];
    for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < 8; ++i) combs[ch][i].line.assign(size_t(kCombs[i] + ch * spread), 0.0f);
        for (int i = 0; i < 4; ++i) allpasses[ch][i].line.assign(size_t(kAllpasses[i] + ch * spread), 0.0f);
    }
    // The pre-delay ring holds at least one sample, so the reverb input always lags the dry signal
    // by one or more samples.
    const size_t preDelay = size_t(std::max(1.0f, preDelaySeconds * float(kSampleRate)));
    std::vector<float> pre(preDelay, 0.0f);
    size_t prePos = 0;
    // Comb feedback is kept below 0.98 and damping below 0.99 so the loops stay decaying.
    const float feedback = std::clamp(roomSize, 0.0f, 0.98f);
    const float damp = std::clamp(damping, 0.0f, 0.99f);
    const float inputGain = 0.03f;
    for (size_t n = 0; n < buffer.frames(); ++n) {
        float in = pre[prePos];
        pre[prePos] = (buffer.left[n] + buffer.right[n]) * inputGain;
        if (++prePos == preDelay) prePos = 0;
        float out[2];
        for (int ch = 0; ch < 2; ++ch) {
            float acc = 0.0f;
            for (auto& c : combs[ch]) {
                float y = c.line[c.pos];
                // One-pole lowpass inside each comb's feedback path, so high frequencies die out
                // faster than lows as the tail recirculates.
                c.store = y * (1.0f - damp) + c.store * damp;
                c.line[c.pos] = in + c.store * feedback;
                if (++c.pos == c.line.size()) c.pos = 0;
                acc += y;
            }
            for (auto& a : allpasses[ch]) {
                float b = a.line[a.pos];
                a.line[a.pos] = acc + b * 0.5f;
                acc = b - acc;
                if (++a.pos == a.line.size()) a.pos = 0;
            }
            out[ch] = acc;
        }
        // Output is fully wet; the buffer holds only the reverberated signal afterwards.
        buffer.left[n] = out[0];
        buffer.right[n] = out[1];
    }
}

void processLimiter(StereoBuffer& buffer, float ceilingDb, float lookaheadSeconds, float releaseSeconds) {
    const size_t count = buffer.frames();
    if (count == 0) return;
    // A hair under the ceiling so rounding in the averaged gain cannot poke over.
    const float ceiling = dbToGain(ceilingDb) * 0.999f;
    const size_t window = std::max<size_t>(1, size_t(lookaheadSeconds * float(kSampleRate)));
    std::vector<float> required(count);
    for (size_t n = 0; n < count; ++n) {
        float peak = std::max(std::fabs(buffer.left[n]), std::fabs(buffer.right[n]));
        // Gain that would bring this sample exactly to the ceiling: a peak of 1.2 against a
        // ceiling of 0.8 needs 0.667.
        required[n] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    // Minimum of the required gain over the next `window` samples (monotonic
    // queue, scanning backwards), so the gain is already down when a peak arrives.
    std::vector<float> ahead(count);
    std::vector<size_t> queue(count);
    size_t head = 0, tail = 0;
    // The queue keeps indices with strictly increasing required gain, so its head is the minimum
    // over samples i to i + window − 1.
    for (size_t i = count; i-- > 0;) {
        while (tail > head && required[queue[tail - 1]] >= required[i]) --tail;
        queue[tail++] = i;
        while (queue[head] >= i + window) ++head;
        ahead[i] = required[queue[head]];
    }
    // Release: the gain may rise only gradually, never above what is required.
    const float rel = 1.0f - std::exp(-1.0f / (releaseSeconds * float(kSampleRate)));
    float g = 1.0f;
    for (size_t i = 0; i < count; ++i) {
        // Gain may fall instantly to what is needed ahead but rises toward 1 only by the release
        // fraction per sample.
        g = std::min(ahead[i], g + (1.0f - g) * rel);
        ahead[i] = g;
    }
    // Averaging over the look-ahead window smooths the attack; every term of
    // the average already satisfies the sample it lands on.
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        sum += ahead[i];
        if (i >= window) sum -= ahead[i - window];
        size_t len = std::min(i + 1, window);
        // Before the window fills, pad with unity gain (earlier samples are silent).
        float gain = float((sum + double(window - len)) / double(window));
        // The final min guarantees this sample ends at or under the ceiling even if the average
        // rounds slightly above its requirement.
        gain = std::min(gain, required[i]);
        buffer.left[i] *= gain;
        buffer.right[i] *= gain;
    }
}

double integratedLoudness(const StereoBuffer& buffer) {
    const size_t count = buffer.frames();
    // 400 ms blocks stepped by a quarter block, so consecutive blocks overlap by 75 percent;
    // shorter input has no complete block and reads as −120.
    const size_t block = size_t(0.4 * kSampleRate), step = block / 4;
    if (count < block) return -120.0;
    // Prefix sums of the K-weighted power, summed over both channels.
    std::vector<double> prefix(count + 1, 0.0);
    Biquad shelf[2], highpass[2];
    // Each channel gets its own filter pair, since the biquads carry state from sample to sample.
    for (int ch = 0; ch < 2; ++ch) kWeighting(double(kSampleRate), shelf[ch], highpass[ch]);
    for (size_t n = 0; n < count; ++n) {
        double l = highpass[0].process(shelf[0].process(buffer.left[n]));
        double r = highpass[1].process(shelf[1].process(buffer.right[n]));
        prefix[n + 1] = prefix[n] + l * l + r * r;
    }
    std::vector<double> powers;
    for (size_t start = 0; start + block <= count; start += step)
        powers.push_back((prefix[start + block] - prefix[start]) / double(block));
    auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-30)); };
    double sum = 0.0;
    size_t kept = 0;
    for (double p : powers)
        if (loudness(p) > -70.0) sum += p, ++kept;
    if (kept == 0) return -120.0;
    // Relative gate sits 10 LU below the loudness of the blocks that passed the absolute gate;
    // only blocks above both gates form the result.
    const double relativeGate = loudness(sum / double(kept)) - 10.0;
    sum = 0.0;
    kept = 0;
    for (double p : powers)
        if (loudness(p) > -70.0 && loudness(p) > relativeGate) sum += p, ++kept;
    return kept ? loudness(sum / double(kept)) : -120.0;
}

// Sample peak as a linear value over both channels; inter-sample peaks are not measured.
float peakLevel(const StereoBuffer& buffer) {
    float peak = 0.0f;
    for (size_t n = 0; n < buffer.frames(); ++n)
        peak = std::max(peak, std::max(std::fabs(buffer.left[n]), std::fabs(buffer.right[n])));
    return peak;
}

}  // namespace qmgen
