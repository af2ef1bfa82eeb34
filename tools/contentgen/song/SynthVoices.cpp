/*
 * Renders one note of one instrument into a scratch StereoBuffer: renderVoice clamps the gate to
 * at least one frame and dispatches on the voice to a local function. Percussion functions pick a
 * fixed length from their own decay and ignore the gate. Pitched ones render the gate plus a
 * release tail, and the bell takes the longer of gate and decay. Every voice that uses noise seeds
 * its Rng from the note, so a note renders the same samples every run. Mono voices go through
 * renderMono with fixed pan gains, while crash, riser, pad, lead and drone write left and right
 * separately.
 */
#include "SynthVoices.h"

#include <algorithm>
#include <cmath>

namespace qmgen {

namespace {

// Seconds per sample; adding f * kDt each sample advances a phase kept in cycles, e.g. 440 Hz adds
// about 0.00998 cycles.
constexpr float kDt = 1.0f / float(kSampleRate);

// Truncates toward zero, so 0.011 s gives 485 frames rather than 485.1.
long seconds(float s) {
    return long(s * float(kSampleRate));
}

// Writes a mono signal produced by `fn(n)` with a fixed pan.
template <typename Fn>
void renderMono(StereoBuffer& out, long frames, float pan, Fn fn) {
    // Assigning a fresh buffer discards whatever out held. fn runs once per frame in order, so
    // lambdas that update captured envelopes and filters see samples strictly in sequence.
    out = StereoBuffer(size_t(frames));
    PanGains g = panGains(pan);
    for (long n = 0; n < frames; ++n) {
        float v = fn(n);
        out.left[size_t(n)] = v * g.left;
        out.right[size_t(n)] = v * g.right;
    }
}

// Kick length follows param: 0 gives a 0.32 s decay inside 0.37 s of frames, 1 gives a 0.67 s
// decay. Envelopes are per-sample multipliers from decayCoefficient and are applied after use, so
// the first sample is at full level.
void kick(const NoteEvent& e, StereoBuffer& out) {
    const float heavy = e.param;
    const float decay = 0.32f + 0.35f * heavy;
    const long frames = seconds(decay + 0.05f);
    Rng rng(e.seed);
    float phase = 0.0f, pitchEnv = 1.0f, amp = 1.0f, click = 1.0f;
    const float pitchMul = decayCoefficient(0.12f), ampMul = decayCoefficient(decay),
                clickMul = decayCoefficient(0.012f);
    const float base = midiToHz(e.pitch);
    Svf clickFilter;
    clickFilter.set(3500.0f, 0.8f);
    const float drive = 1.6f + 4.0f * heavy;
    renderMono(out, frames, e.pan, [&](long) {
        // The sweep starts 230 Hz above the note and falls to it; the squared term dies faster
        // than the linear one, giving a quick top drop and a slower tail.
        float f = base + 190.0f * pitchEnv * pitchEnv + 40.0f * pitchEnv;
        phase += f * kDt;
        pitchEnv *= pitchMul;
        float body = tableSin(phase) * amp;
        amp *= ampMul;
        // The click is 3.5 kHz band-passed noise whose envelope falls 60 dB in 12 ms.
        clickFilter.process(rng.bipolar());
        float c = clickFilter.band * click;
        click *= clickMul;
        // Drive runs from 1.6 to 5.6 with param, pushing the body further into softClip; the click
        // is added unclipped at 0.35 to 0.65.
        return (softClip(body * drive) * 0.9f + c * (0.35f + 0.3f * heavy)) * e.velocity;
    });
}

void snare(const NoteEvent& e, StereoBuffer& out) {
    const long frames = seconds(0.35f);
    Rng rng(e.seed);
    Oscillator a, b;
    a.setFrequency(185.0f);
    b.setFrequency(331.0f);
    float toneEnv = 1.0f, noiseEnv = 1.0f;
    const float toneMul = decayCoefficient(0.12f), noiseMul = decayCoefficient(0.22f + 0.1f * e.param);
    Svf hp, bp;
    hp.set(1200.0f + 1500.0f * e.param, 0.7f);
    bp.set(4200.0f, 0.9f);
    renderMono(out, frames, e.pan, [&](long) {
        float tone = (a.sine() + 0.6f * b.sine()) * toneEnv;
        toneEnv *= toneMul;
        float nz = rng.bipolar();
        hp.process(nz);
        // The band-pass takes the high-passed noise, so its 4.2 kHz peak sits on an already
        // thinned spectrum.
        bp.process(hp.high);
        float noise = (hp.high * 0.6f + bp.band * 0.8f) * noiseEnv;
        noiseEnv *= noiseMul;
        // The 1.3 gain drives the sum into softClip, which keeps it inside (-1, 1) before
        // velocity.
        return softClip((tone * 0.55f + noise * 0.9f) * 1.3f) * e.velocity;
    });
}

void clap(const NoteEvent& e, StereoBuffer& out) {
    const long frames = seconds(0.4f);
    Rng rng(e.seed);
    Svf bp;
    bp.set(1150.0f, 1.6f);
    const float burstMul = decayCoefficient(0.03f), tailMul = decayCoefficient(0.28f);
    float tail = 1.0f;
    renderMono(out, frames, e.pan, [&](long n) {
        float env;
        long burst = n / seconds(0.011f);
        if (burst < 3) {
            long k = n - burst * seconds(0.011f);
            env = std::pow(burstMul, float(k));
        } else {
            env = 0.8f * tail;
            tail *= tailMul;
        }
        // The filter runs on every frame whatever the stage, so the tail continues the same
        // filtered noise without a restart.
        bp.process(rng.bipolar());
        return bp.band * env * 2.2f * e.velocity;
    });
}

// The classic six-square metallic cluster, shared by hats and cymbals.
struct MetalCluster {
    // Six pulse oscillators at fixed frequencies times scale, each started 0.13 cycles later in
    // phase than the one before; next returns their average.
    Oscillator osc[6];
    explicit MetalCluster(float scale) {
        static const float ratios[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
        for (int i = 0; i < 6; ++i) {
            osc[i].setFrequency(ratios[i] * scale);
            osc[i].setPhase(0.13f * float(i));
        }
    }
    float next() {
        float s = 0.0f;
        for (auto& o : osc) s += o.pulse(0.5f);
        return s * (1.0f / 6.0f);
    }
};

// Hats run the cluster plus noise through a 9 kHz band-pass and then a 7 kHz high-pass; param
// raises the cluster pitch by up to 15 %. Length is the decay plus 20 ms, and the envelope falls
// 60 dB over the decay.
void hat(const NoteEvent& e, StereoBuffer& out, float decay) {
    const long frames = seconds(decay + 0.02f);
    Rng rng(e.seed);
    MetalCluster metal(1.0f + 0.15f * e.param);
    Svf bp, hp;
    bp.set(9000.0f, 1.2f);
    hp.set(7000.0f, 0.7f);
    float env = 1.0f;
    const float mul = decayCoefficient(decay);
    renderMono(out, frames, e.pan, [&](long) {
        bp.process(metal.next() + 0.5f * rng.bipolar());
        hp.process(bp.band);
        float v = hp.high * env;
        env *= mul;
        return v * 1.6f * e.velocity;
    });
}

void shaker(const NoteEvent& e, StereoBuffer& out) {
    const long frames = seconds(0.12f);
    Rng rng(e.seed);
    Svf hp;
    hp.set(6500.0f, 0.8f);
    const long attack = seconds(0.012f);
    const float mul = decayCoefficient(0.08f);
    float env = 1.0f;
    renderMono(out, frames, e.pan, [&](long n) {
        hp.process(rng.bipolar());
        // Linear attack over 529 frames (12 ms), then exponential decay; env is only multiplied
        // once the attack is over, so the decay starts from 1 where the ramp ends.
        float a = n < attack ? float(n) / float(attack) : env;
        if (n >= attack) env *= mul;
        return hp.high * a * 0.5f * e.velocity;
    });
}

// A sine at the note's pitch plus 2.5 kHz band-passed noise, sharing one 50 ms envelope inside 80
// ms of frames.
void rim(const NoteEvent& e, StereoBuffer& out) {
    const long frames = seconds(0.08f);
    Rng rng(e.seed);
    Oscillator o;
    o.setFrequency(midiToHz(e.pitch));
    Svf bp;
    bp.set(2500.0f, 2.0f);
    float env = 1.0f;
    const float mul = decayCoefficient(0.05f);
    renderMono(out, frames, e.pan, [&](long) {
        bp.process(rng.bipolar());
        float v = (o.sine() * 0.8f + bp.band) * env;
        env *= mul;
        return v * e.velocity;
    });
}

// Frames equal the decay time, so the crash stops as its envelope reaches -60 dB; param stretches
// it from 1.6 to 2.8 s.
void crash(const NoteEvent& e, StereoBuffer& out) {
    const float decay = 1.6f + 1.2f * e.param;
    const long frames = seconds(decay);
    out = StereoBuffer(size_t(frames));
    // The right channel gets its own noise sequence from a derived seed (the arithmetic wraps in
    // uint32), and the two high-passes differ by 200 Hz, so left and right differ while the metal
    // component is shared.
    Rng rngL(e.seed), rngR(e.seed * 7919u + 17u);
    MetalCluster metal(1.7f);
    Svf hpL, hpR;
    hpL.set(4500.0f, 0.7f);
    hpR.set(4700.0f, 0.7f);
    float env = 1.0f;
    const float mul = decayCoefficient(decay);
    for (long n = 0; n < frames; ++n) {
        float m = metal.next() * 0.6f;
        hpL.process(rngL.bipolar() + m);
        hpR.process(rngR.bipolar() + m);
        // A 40-sample linear fade-in avoids a step at the first sample.
        float a = env * (n < 40 ? float(n) / 40.0f : 1.0f);
        env *= mul;
        out.left[size_t(n)] = hpL.high * a * 0.45f * e.velocity;
        out.right[size_t(n)] = hpR.high * a * 0.45f * e.velocity;
    }
}

// Inharmonic two-modulator FM: the sound of struck sheet metal and pipes.
void metal(const NoteEvent& e, StereoBuffer& out, bool anvil) {
    // FM with two modulators at 1.414 and 2.76 (3.73 for anvil) times the note. Param sets the
    // length: 0.4 to 2.0 s for metal, 0.35 to 0.65 s for anvil. The index falls twice as fast as
    // the amplitude, so the tone gets purer as it fades.
    const float decay = anvil ? 0.35f + 0.3f * e.param : 0.4f + 1.6f * e.param;
    const long frames = seconds(decay);
    Rng rng(e.seed);
    const float f = midiToHz(e.pitch);
    float pc = 0.0f, pm1 = 0.0f, pm2 = 0.0f;
    float env = 1.0f, idx = 1.0f, nzEnv = 1.0f;
    const float mul = decayCoefficient(decay), idxMul = decayCoefficient(decay * 0.5f),
                nzMul = decayCoefficient(0.04f);
    Svf ring;
    // A Q-12 band-pass at 3.17 times the note, excited by noise that falls 60 dB in 40 ms, adds a
    // ringing partial.
    ring.set(f * 3.17f, 12.0f);
    const float r1 = 1.414f, r2 = anvil ? 3.73f : 2.76f;
    renderMono(out, frames, e.pan, [&](long) {
        pm1 += f * r1 * kDt;
        pm2 += f * r2 * kDt;
        float mod = (2.2f * tableSin(pm1) + 1.3f * tableSin(pm2)) * (0.4f + 2.6f * idx);
        pc += f * kDt;
        // At idx 1 the modulation peaks at 3.5 * 3.0 = 10.5, near idx 0 at 3.5 * 0.4 = 1.4;
        // multiplying by 0.159, about 1/(2π), turns these into at most 1.67 and 0.22 cycles of
        // phase shift for tableSin.
        float tone = tableSin(pc + mod * 0.159f);
        ring.process(rng.bipolar() * nzEnv);
        idx *= idxMul;
        nzEnv *= nzMul;
        float v = (tone * 0.7f + ring.band * 1.5f) * env;
        env *= mul;
        // Distortion comes after the envelope, so the anvil is clipped hardest at its start.
        if (anvil) v = softClip(v * 2.5f) * 0.7f;
        return v * e.velocity;
    });
}

// A sine whose pitch starts 70 Hz above the note and falls over 0.25 s, soft-clipped at gain 1.8,
// plus 900 Hz low-passed noise that dies in 0.15 s, inside 1.3 s of frames for a 1.2 s decay.
void boom(const NoteEvent& e, StereoBuffer& out) {
    const long frames = seconds(1.3f);
    Rng rng(e.seed);
    Svf lp;
    lp.set(900.0f, 0.7f);
    float phase = 0.0f, pitchEnv = 1.0f, amp = 1.0f, nz = 1.0f;
    const float pitchMul = decayCoefficient(0.25f), ampMul = decayCoefficient(1.2f),
                nzMul = decayCoefficient(0.15f);
    const float base = midiToHz(e.pitch);
    renderMono(out, frames, e.pan, [&](long) {
        phase += (base + 70.0f * pitchEnv) * kDt;
        pitchEnv *= pitchMul;
        lp.process(rng.bipolar());
        float v = softClip(tableSin(phase) * amp * 1.8f) + lp.low * nz * 0.8f;
        amp *= ampMul;
        nz *= nzMul;
        return v * e.velocity;
    });
}

// x goes from 0 to 1 across the gate and the band-pass centre sweeps exponentially from 250 Hz to
// endHz (3 to 10 kHz); with endHz 3000, x = 0.5 gives 250 * sqrt(12), about 866 Hz. Filters are
// retuned every 16 frames.
void riser(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(0.05f);
    out = StereoBuffer(size_t(frames));
    Rng rngL(e.seed), rngR(e.seed ^ 0x5bd1e995u);
    Svf fl, fr;
    const float endHz = 3000.0f + 7000.0f * e.param;
    for (long n = 0; n < frames; ++n) {
        // max(1L, gate) keeps the division defined even for a gate of zero.
        float x = std::min(1.0f, float(n) / float(std::max(1L, gate)));
        if ((n & 15) == 0) {
            float hz = 250.0f * std::pow(endHz / 250.0f, x);
            fl.set(hz, 3.0f);
            // The right filter sits 3 % higher and is fed a differently seeded noise stream, which
            // separates the channels.
            fr.set(hz * 1.03f, 3.0f);
        }
        fl.process(rngL.bipolar());
        fr.process(rngR.bipolar());
        // Level rises as x squared, then fades linearly over the 50 ms after the gate; at n = gate
        // the fade factor is exactly 1, so there is no step.
        float a = x * x * (n < gate ? 1.0f : float(frames - n) / float(frames - gate));
        out.left[size_t(n)] = fl.band * a * 0.9f * e.velocity;
        out.right[size_t(n)] = fr.band * a * 0.9f * e.velocity;
    }
}

// The first pass fills out with a filtered saw plus a square an octave down; the second pass adds
// a sine fundamental on top, so it must run after renderMono has sized out.
void bass(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(0.08f);
    Oscillator saw, sub;
    const float f = midiToHz(e.pitch);
    saw.setFrequency(f);
    sub.setFrequency(f * 0.5f);
    Adsr amp(0.003f, 0.25f, 0.75f, 0.04f, int(gate));
    Svf lp;
    float fenv = 1.0f;
    const float fenvMul = decayCoefficient(0.22f);
    const float drive = 1.0f + 3.0f * e.param;
    const float cutoff = 110.0f + 500.0f * e.param;
    renderMono(out, frames, e.pan, [&](long n) {
        // Cutoff is 110 + 500p plus a (900 + 2500p) envelope that falls 60 dB in 0.22 s: param 0
        // starts near 1010 Hz and settles toward 110 Hz. Retuning happens every 8 frames while
        // fenv decays every frame.
        if ((n & 7) == 0) lp.set(cutoff + (900.0f + 2500.0f * e.param) * fenv, 1.4f + 2.0f * e.param);
        fenv *= fenvMul;
        lp.process(saw.saw() * 0.8f + sub.pulse(0.5f) * 0.35f);
        // Dividing by sqrt(drive) offsets the gain the drive adds: param 1 gives drive 4 and a
        // factor of 0.5.
        float v = softClip(lp.low * drive) / std::sqrt(drive);
        return v * amp.next() * e.velocity;
    });
    // A clean sine fundamental keeps the low end solid under the filter.
    float ph = 0.0f;
    Adsr subAmp(0.004f, 0.3f, 0.8f, 0.04f, int(gate));
    PanGains g = panGains(e.pan);
    // Adds into the buffer instead of assigning, with the same pan gains as the filtered part.
    for (long n = 0; n < frames; ++n) {
        ph += f * kDt;
        float v = tableSin(ph) * subAmp.next() * 0.45f * e.velocity;
        out.left[size_t(n)] += v * g.left;
        out.right[size_t(n)] += v * g.right;
    }
}

// Three saws detuned by -0.09, 0 and +0.08 semitones feed one low-pass per channel; their pan
// spread grows with |pan|, from ±0.24 at pan 0 to ±0.8 at pan 1. The tail is 1.2 times the 1.4 s
// release.
void pad(const NoteEvent& e, long gate, StereoBuffer& out) {
    const float release = 1.4f;
    const long frames = gate + seconds(release * 1.2f);
    out = StereoBuffer(size_t(frames));
    const float f = midiToHz(e.pitch);
    Oscillator osc[3];
    const float detune[3] = {-0.09f, 0.0f, 0.08f};
    const float pans[3] = {-0.8f, 0.0f, 0.8f};
    PanGains g[3];
    Svf filt[2];
    for (int i = 0; i < 3; ++i) {
        // exp2(semitones / 12) gives the frequency ratio, e.g. -0.09 becomes about 0.9948; seed %
        // 17 shifts the start phases per note.
        osc[i].setFrequency(f * std::exp2(detune[i] / 12.0f));
        osc[i].setPhase(0.31f * float(i) + 0.01f * float(e.seed % 17u));
        g[i] = panGains(pans[i] * (0.3f + 0.7f * std::fabs(e.pan)));
    }
    Adsr amp(0.9f, 1.5f, 0.8f, release, int(gate));
    const float cutoff = 500.0f + 3200.0f * e.param;
    for (long n = 0; n < frames; ++n) {
        if ((n & 31) == 0) {
            // A 0.13 Hz LFO, phase-offset by seed % 13 and sampled every 32 frames, moves the two
            // channel cutoffs ±30 % in opposite directions.
            float lfo = tableSin(float(n) * kDt * 0.13f + 0.07f * float(e.seed % 13u));
            filt[0].set(cutoff * (1.0f + 0.3f * lfo), 0.9f);
            filt[1].set(cutoff * (1.0f - 0.3f * lfo), 0.9f);
        }
        float s0 = osc[0].saw(), s1 = osc[1].saw(), s2 = osc[2].saw();
        float l = s0 * g[0].left + s1 * g[1].left + s2 * g[2].left;
        float r = s0 * g[0].right + s1 * g[1].right + s2 * g[2].right;
        filt[0].process(l);
        filt[1].process(r);
        float a = amp.next() * e.velocity * 0.45f;
        out.left[size_t(n)] = filt[0].low * a;
        out.right[size_t(n)] = filt[1].low * a;
    }
}

// A 32 % pulse plus a saw 0.4 % sharp; the low 0.15 sustain makes it a pluck. The filter starts at
// 1600 to 6600 Hz depending on param and falls toward 400 Hz over 0.18 s.
void arp(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(0.3f);
    Oscillator a, b;
    const float f = midiToHz(e.pitch);
    a.setFrequency(f);
    b.setFrequency(f * 1.004f);
    Adsr amp(0.002f, 0.22f, 0.15f, 0.12f, int(gate));
    Svf lp;
    float fenv = 1.0f;
    const float fenvMul = decayCoefficient(0.18f);
    renderMono(out, frames, e.pan, [&](long n) {
        if ((n & 7) == 0) lp.set(400.0f + (1200.0f + 5000.0f * e.param) * fenv, 2.2f);
        fenv *= fenvMul;
        lp.process(a.pulse(0.32f) * 0.6f + b.saw() * 0.4f);
        return lp.low * amp.next() * e.velocity * 0.6f;
    });
}

// Five saws at -19 to +18 cents spread across the stereo field, plus a sine an octave down added
// equally to both channels before filtering. The oscillator frequencies are first set by the
// retune block at n = 0, before any saw() call.
void lead(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(0.4f);
    out = StereoBuffer(size_t(frames));
    const float f = midiToHz(e.pitch);
    const float cents[5] = {-19.0f, -8.0f, 0.0f, 9.0f, 18.0f};
    const float pans[5] = {-0.9f, -0.4f, 0.0f, 0.4f, 0.9f};
    Oscillator osc[5];
    PanGains g[5];
    float ratio[5];
    for (int i = 0; i < 5; ++i) {
        ratio[i] = std::exp2(cents[i] / 1200.0f);
        osc[i].setPhase(0.23f * float(i));
        g[i] = panGains(pans[i]);
    }
    Oscillator sub;
    sub.setFrequency(f * 0.5f);
    Adsr amp(0.012f, 0.35f, 0.7f, 0.3f, int(gate));
    Svf fl, fr;
    float fenv = 1.0f;
    const float fenvMul = decayCoefficient(0.5f);
    const long vibDelay = seconds(0.25f);
    for (long n = 0; n < frames; ++n) {
        if ((n & 15) == 0) {
            // Vibrato depth is 0 until 0.25 s, then ramps linearly to full over the next 0.5 s
            // (22050 frames); the vibrato rate is 5.2 Hz.
            float vib = n > vibDelay ? std::min(1.0f, float(n - vibDelay) * kDt * 2.0f) : 0.0f;
            // About 15 cents of vibrato once the note has settled.
            float bend = std::exp2(0.0125f * vib * tableSin(float(n) * kDt * 5.2f));
            for (int i = 0; i < 5; ++i) osc[i].setFrequency(f * ratio[i] * bend);
            // Cutoff is 1400 + 3000p plus 2500 Hz decaying over 0.5 s; the right filter sits 2 %
            // higher.
            float c = 1400.0f + 3000.0f * e.param + 2500.0f * fenv;
            fl.set(c, 1.1f);
            fr.set(c * 1.02f, 1.1f);
        }
        fenv *= fenvMul;
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < 5; ++i) {
            float s = osc[i].saw();
            l += s * g[i].left;
            r += s * g[i].right;
        }
        float s = sub.sine() * 0.5f;
        fl.process(l * 0.35f + s);
        fr.process(r * 0.35f + s);
        float a = amp.next() * e.velocity * 0.55f;
        out.left[size_t(n)] = fl.low * a;
        out.right[size_t(n)] = fr.low * a;
    }
}

void stab(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(0.35f);
    const float f = midiToHz(e.pitch);
    Oscillator partials[4], saw;
    for (int i = 0; i < 4; ++i) partials[i].setFrequency(f * float(i + 1));
    saw.setFrequency(f * 1.003f);
    Adsr amp(0.003f, 0.3f, 0.35f, 0.18f, int(gate));
    Svf lp;
    lp.set(900.0f + 2500.0f * e.param, 1.3f);
    renderMono(out, frames, e.pan, [&](long) {
        float organ = partials[0].sine() + 0.6f * partials[1].sine() + 0.35f * partials[2].sine() +
                      0.2f * partials[3].sine();
        lp.process(saw.saw());
        return (organ * 0.35f + lp.low * 0.35f) * amp.next() * e.velocity;
    });
}

// No release stage: the bell runs for the longer of the gate and 2.2 s while its envelope keeps
// decaying. The 3.5x modulator's depth falls from 0.5 to 0.075 cycles with a 0.9 s coefficient,
// and the first 60 samples fade in.
void bell(const NoteEvent& e, long gate, StereoBuffer& out) {
    const float decay = 2.2f;
    const long frames = std::max(gate, seconds(decay));
    const float f = midiToHz(e.pitch);
    float pc = 0.0f, pm = 0.0f, env = 1.0f, idx = 1.0f;
    const float mul = decayCoefficient(decay), idxMul = decayCoefficient(0.9f);
    renderMono(out, frames, e.pan, [&](long n) {
        pm += f * 3.5f * kDt;
        pc += f * kDt;
        float v = tableSin(pc + 0.25f * (0.3f + 1.7f * idx) * tableSin(pm));
        idx *= idxMul;
        float a = env * (n < 60 ? float(n) / 60.0f : 1.0f);
        env *= mul;
        return v * a * e.velocity * 0.5f;
    });
}

// Each channel is its own FM pair with modulator ratios 1.505 and 1.495, so left and right drift
// against each other. A 0.07 Hz LFO moves the index between 0.1 and 1.5.
void drone(const NoteEvent& e, long gate, StereoBuffer& out) {
    const long frames = gate + seconds(1.5f);
    out = StereoBuffer(size_t(frames));
    const float f = midiToHz(e.pitch);
    Adsr amp(1.5f, 2.0f, 0.85f, 1.2f, int(gate));
    float pc[2] = {0.0f, 0.0f}, pm[2] = {0.0f, 0.0f};
    const float modRatio[2] = {1.505f, 1.495f};
    Svf bp[2];
    for (long n = 0; n < frames; ++n) {
        float t = float(n) * kDt;
        if ((n & 31) == 0) {
            for (int ch = 0; ch < 2; ++ch)
                bp[ch].set(f * (4.0f + 3.0f * tableSin(t * 0.11f + 0.5f * float(ch))), 2.5f);
        }
        float idx = 0.8f + 0.7f * tableSin(t * 0.07f);
        float a = amp.next() * e.velocity * 0.5f;
        float v[2];
        for (int ch = 0; ch < 2; ++ch) {
            pm[ch] += f * modRatio[ch] * kDt;
            pc[ch] += f * kDt;
            float s = tableSin(pc[ch] + idx * tableSin(pm[ch]));
            bp[ch].process(s);
            v[ch] = (s * 0.4f + bp[ch].band * 0.9f) * a;
        }
        out.left[size_t(n)] = v[0];
        out.right[size_t(n)] = v[1];
    }
}

}  // namespace

// Gates shorter than one frame are raised to one, so sustained voices always get a gate stage.
// Percussion cases ignore the gate and size the buffer from their own decay.
void renderVoice(const NoteEvent& note, long gateFrames, StereoBuffer& out) {
    gateFrames = std::max(1L, gateFrames);
    switch (note.voice) {
        case Voice::Kick:
            kick(note, out);
            break;
        case Voice::Snare:
            snare(note, out);
            break;
        case Voice::Clap:
            clap(note, out);
            break;
        case Voice::ClosedHat:
            // Closed-hat decay grows from 45 to 85 ms with param; the open hat is fixed at 0.3 s,
            // so there param only shifts the pitch.
            hat(note, out, 0.045f + 0.04f * note.param);
            break;
        case Voice::OpenHat:
            hat(note, out, 0.3f);
            break;
        case Voice::Shaker:
            shaker(note, out);
            break;
        case Voice::Rim:
            rim(note, out);
            break;
        case Voice::Crash:
            crash(note, out);
            break;
        case Voice::Metal:
            metal(note, out, false);
            break;
        case Voice::Anvil:
            metal(note, out, true);
            break;
        case Voice::Boom:
            boom(note, out);
            break;
        case Voice::Riser:
            riser(note, gateFrames, out);
            break;
        case Voice::Bass:
            bass(note, gateFrames, out);
            break;
        case Voice::Pad:
            pad(note, gateFrames, out);
            break;
        case Voice::Arp:
            arp(note, gateFrames, out);
            break;
        case Voice::Lead:
            lead(note, gateFrames, out);
            break;
        case Voice::Stab:
            stab(note, gateFrames, out);
            break;
        case Voice::Bell:
            bell(note, gateFrames, out);
            break;
        case Voice::Drone:
            drone(note, gateFrames, out);
            break;
    }
}

}  // namespace qmgen
