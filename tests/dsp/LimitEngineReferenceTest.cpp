// The engine's chunk-wise process() against a plain per-sample limiter written here step by step:
// ring buffers read and written one sample at a time, every power and exponential in the loop,
// the dither drawn when it is used. Both must give the same bits on any material and settings.

#include <gtest/gtest.h>

#include "LimitEngineTestSignals.h"

#include <array>
#include <limits>
#include <ostream>
#include <string>

using namespace limittest;

namespace
{
// Biquad in transposed direct form II: z1 and z2 carry the state from one call to the next, and
// the default coefficients pass the input through unchanged.
struct Section
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    double run (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// C++ % keeps the sign of the dividend, so adding m and reducing again maps any a into [0, m) for
// m > 0; wrap (-1, 16) gives -1 + 16 = 15.
int wrap (int a, int m)
{
    return ((a % m) + m) % m;
}

// Per-sample model of the limiter. Each process call walks sample by sample through drive,
// optional soft clip, peak detection, a sliding minimum over d samples, attack and release, a
// d-sample moving average, the delayed output, optional dither and the loudness meter, with all
// state kept across calls.
class PerSampleLimiter
{
public:
    // The peaks cover only the last call, gainReductionDb keeps its largest value until the caller
    // resets it, and loudnessLufs changes only when a block ends.
    float inputPeak = 0, outputPeak = 0, gainReductionDb = 0, loudnessLufs = -70;

    // At 48000 Hz: d = lround (72) = 72, latency 79, delaySize the smallest power of two at or
    // above 83, which is 128, and dequeSize 152. At 4000 Hz lround (6) is raised to 8.
    void prepare (double rate, int channels, int block)
    {
        // A zero, negative or NaN rate fails this test and falls back to 48000.
        fs = (rate > 0.0 && std::isfinite (rate)) ? rate : 48000.0;
        channelCount = channels < 1 ? 1 : (channels > 2 ? 2 : channels);
        maxBlock = block < 16 ? 16 : block;
        d = std::max (8, static_cast<int> (std::lround (fs * 0.0015)));
        latency = d + 7;
        // A power of two lets the delay indices wrap with a mask of delaySize - 1, and d + 11
        // exceeds latency, so the read position never meets the slot just written.
        delaySize = 1;
        while (delaySize < d + 11)
            delaySize *= 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            delay[ch].assign (static_cast<size_t> (delaySize), 0.0f);
            history[ch].assign (16, 0.0f);
        }
        // The deque holds at most d entries before a push and d + 1 after it, which is below this
        // capacity, so head == tail means empty.
        dequeSize = 2 * d + 8;
        dequeValues.assign (static_cast<size_t> (dequeSize), 1.0f);
        dequeTimes.assign (static_cast<size_t> (dequeSize), 0);
        average.assign (static_cast<size_t> (d), 1.0f);

        // Three phases, f = 0.25, 0.5 and 0.75. Tap j weights the sample j back with a sinc
        // centred at j = 8 - f, so each filter estimates the waveform f past the sample 8 back.
        // The window reaches zero only at |h| = 9, beyond the taps.
        for (int k = 0; k < 3; ++k)
        {
            const double f = (k + 1) * 0.25;
            double sum = 0;
            for (int j = 0; j < 16; ++j)
            {
                const double h = (j - 8) + f;
                const double sinc = std::fabs (h) < 1e-9 ? 1.0 : std::sin (M_PI * h) / (M_PI * h);
                const double window = 0.5 + 0.5 * std::cos (M_PI * h / 9.0);
                taps[k][j] = static_cast<float> (sinc * window);
                sum += sinc * window;
            }
            // Dividing by the sum makes each phase's taps add up to 1, so a constant input
            // interpolates to itself.
            for (int j = 0; j < 16; ++j)
                taps[k][j] = static_cast<float> (taps[k][j] / sum);
        }

        // Shelf then high-pass, with coefficients built from k = tan (constant / fs); they weigh
        // only the loudness meter's energy.
        Section shelf, highPass;
        double k = std::tan (5284.078578647628 / fs);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        double q = 0.7071752369554196;
        double a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
        k = std::tan (119.8061151453059 / fs);
        q = 0.5003270373238773;
        a0 = 1.0 + k / q + k * k;
        // The numerator (1, -2, 1) puts a double zero at DC, so a constant offset adds no energy.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
        stage1 = { shelf, shelf };
        stage2 = { highPass, highPass };

        blockLength = std::max (1, static_cast<int> (std::lround (0.1 * fs)));
        // At 48000 Hz this gives trunc (30) + 1 = 31 slots of 100 ms blocks.
        ring.assign (static_cast<size_t> (std::max (1, static_cast<int> (std::trunc (3.0 * fs / 4800.0))) + 1), 0.0);

        head = tail = 0;
        counter = 0;
        averageIndex = 0;
        averageSum = d;
        gain = slow = 1.0f;
        writeIndex = historyIndex = 0;
        blockEnergy = 0;
        blockCount = 0;
        ringIndex = ringFill = 0;
        rng = 1234;
    }

    // Settings are read once per call, so changes apply at chunk boundaries. Channels beyond the
    // prepared count and samples beyond maxBlock are left untouched.
    void process (float* const* channels, int offered, int samples, const LimitSettings& s)
    {
        // With no channel offered, nCh is 0: v stays 0, g is 1, and the delay, deque, averages and
        // meters still advance.
        const int nCh = std::min (offered, channelCount);
        const int n = std::min (samples, maxBlock);

        const float fsf = static_cast<float> (fs);
        // T = -6 gives S = 10^0.3 ≈ 1.995.
        const float T = std::min (std::max (s.thresholdDb, -30.0f), 0.0f);
        const float S = powf (10.0f, -T * 0.05f);
        const float Lc = std::min (std::max (s.ceilingDb, -12.0f), 0.0f);
        // A ceiling of -1 dB gives 10^-0.05 × 0.9995 ≈ 0.8908.
        const float c = powf (10.0f, Lc * 0.05f) * 0.9995f;
        // Any other mode, such as 3 or -1, runs as mode 1.
        const int mode = (s.mode == 0 || s.mode == 2) ? s.mode : 1;
        // Mode 0 fixes the release at 40 ms with auto release on; mode 2 scales the chosen release
        // by 0.6.
        float rel = mode == 0 ? 40.0f : s.releaseMs;
        if (mode == 2)
            rel = rel * 0.6f;
        const bool autoOn = mode == 0 ? true : s.autoRelease;
        const float r = std::max (rel, 1.0f) * 0.001f;
        // One-pole coefficients: W follows release r, X follows 8r and Y a fixed 80 ms. For r =
        // 0.06 s at 48000 Hz, W = exp (-1 / 2880) ≈ 0.99965.
        const float W = expf (-1.0f / (fsf * std::max (r, 0.00001f)));
        const float X = expf (-1.0f / (fsf * std::max (8.0f * r, 0.00001f)));
        const float Y = expf (-1.0f / (fsf * 0.08f));
        const float t = 0.6f * c, u = 1.2f * c;

        float inPeak = 0, outPeak = 0, maxReduction = 0;
        for (int i = 0; i < n; ++i)
        {
            float v = 0;
            for (int ch = 0; ch < nCh; ++ch)
            {
                float x = channels[ch][i];
                // A value that is non-finite, or whose drive overflows, is zeroed before the input
                // meter sees it: 3.0e38f at S ≈ 31.6 becomes 0, but at S = 1 it passes.
                if (! std::isfinite (x) || ! std::isfinite (x * S))
                    x = 0;
                inPeak = std::max (inPeak, std::fabs (x));
                x = x * S;
                // With c = 1 (t = 0.6, u = 1.2) and |x| = 1.8: a = 1, y = 1.2, and the sample
                // becomes 1.8 + 0.35 × (1.2 - 1.8) = 1.59.
                if (mode == 2 && std::fabs (x) > t)
                {
                    const float ax = std::fabs (x);
                    const float a = (ax - t) / u;
                    // For a huge |x| the division overflows and a / (a + 1) would be inf / inf, so
                    // the limit t + u is taken instead.
                    const float y = std::isinf (a) ? t + u : t + u * a / (a + 1.0f);
                    x = std::copysign (ax + 0.35f * (y - ax), x);
                }
                history[ch][static_cast<size_t> (historyIndex)] = x;
                float B = std::fabs (history[ch][static_cast<size_t> (wrap (historyIndex - 8, 16))]);
                if (s.truePeak)
                    for (int k = 0; k < 3; ++k)
                    {
                        float F = 0;
                        for (int j = 0; j < 16; ++j)
                            F = F + taps[k][j] * history[ch][static_cast<size_t> (wrap (historyIndex - j, 16))];
                        B = std::max (B, std::fabs (F));
                    }
                // The loudest channel sets one gain for all channels.
                v = std::max (v, B);
                delay[ch][static_cast<size_t> (writeIndex)] = x;
            }
            historyIndex = wrap (historyIndex + 1, 16);
            // v = 1.2 with c = 0.8908 gives 0.7423; v = 0 gives 1.
            const float g = v > c ? c / v : 1.0f;

            // Monotonic deque giving the minimum of g over the last d samples. Back entries not
            // below the new g can never be the minimum again, and front entries aged d or more
            // leave the window, so the front holds the minimum.
            while (head != tail && dequeValues[static_cast<size_t> (wrap (tail - 1, dequeSize))] >= g)
                tail = wrap (tail - 1, dequeSize);
            dequeValues[static_cast<size_t> (tail)] = g;
            dequeTimes[static_cast<size_t> (tail)] = counter;
            tail = wrap (tail + 1, dequeSize);
            while (counter - dequeTimes[static_cast<size_t> (head)] >= d)
                head = wrap (head + 1, dequeSize);
            counter += 1;
            const float C = dequeValues[static_cast<size_t> (head)];

            const float slowBefore = slow;
            if (slow > C)
                slow = slow + (C - slow) * (1.0f - Y);
            else
                slow = slow + (C - slow) * (1.0f - X);
            // When the step rounds to no change while the value is still short of its target, it
            // jumps there; otherwise it could stall one float away forever.
            if (slow == slowBefore && slowBefore != C)
                slow = C;

            // Attack is immediate. Release moves toward C, or with auto release toward min (slow,
            // C), so the release target never exceeds slow.
            if (gain > C)
                gain = C;
            else
            {
                const float G = autoOn ? std::min (slow, C) : C;
                const float gainBefore = gain;
                gain = gain + (G - gain) * (1.0f - W);
                if (gain == gainBefore && gainBefore != G)
                    gain = G;
            }

            // Running sum of the last d gains in double, in this exact order. D is their mean,
            // which spreads each drop over d samples.
            averageSum = (static_cast<double> (gain) - static_cast<double> (average[static_cast<size_t> (averageIndex)])) + averageSum;
            average[static_cast<size_t> (averageIndex)] = gain;
            averageIndex = wrap (averageIndex + 1, d);
            const float D = static_cast<float> (averageSum / d);
            // The floor of 1e-6 caps the reading at 120 dB; D = 0.5 reads 6.0206 dB.
            maxReduction = std::max (maxReduction, -20.0f * log10f (std::max (D, 0.000001f)));

            // Adding delaySize before masking keeps the index non-negative.
            const int rd = (writeIndex - latency + delaySize) & (delaySize - 1);
            double energy = 0;
            for (int ch = 0; ch < nCh; ++ch)
            {
                float o = delay[ch][static_cast<size_t> (rd)] * D;
                o = std::min (std::max (o, -c), c);
                // There are two draws per channel per sample, in channel order, so the sequence
                // depends on the offered channel count. draw can return exactly 1.0f, hence the
                // caps. The difference of the two draws is triangular noise of up to one 2^-15
                // step.
                if (s.dither)
                {
                    const float u1 = draw();
                    const float u2 = draw();
                    // roundf sends halves away from zero.
                    o = roundf ((o + (std::min (u1, 0.9999999f) - std::min (u2, 0.9999999f)) * ldexpf (1.0f, -15)) * 32768.0f)
                      * ldexpf (1.0f, -15);
                }
                channels[ch][i] = o;
                outPeak = std::max (outPeak, std::fabs (o));
                // Squared values from all channels add with equal weight.
                const double y = stage2[static_cast<size_t> (ch)].run (stage1[static_cast<size_t> (ch)].run (o));
                energy += y * y;
            }
            writeIndex = (writeIndex + 1) & (delaySize - 1);

            blockCount += 1;
            blockEnergy += energy;
            // Each full block stores its energy per sample. Slots fill from 0 until the ring is
            // full, so summing the first ringFill slots covers the filled ones. A mean of 1 reads
            // -0.691; a mean of 1e-12 or less reads -70.
            if (blockCount >= blockLength)
            {
                const int R = static_cast<int> (ring.size());
                ring[static_cast<size_t> (ringIndex)] = blockEnergy / blockCount;
                ringIndex = (ringIndex + 1) % R;
                ringFill = std::min (ringFill + 1, R);
                double sum = 0;
                for (int b = 0; b < ringFill; ++b)
                    sum += ring[static_cast<size_t> (b)];
                const double mean = sum / std::max (1, ringFill);
                loudnessLufs = static_cast<float> (mean > 1e-12 ? 10.0 * std::log10 (mean) - 0.691 : -70.0);
                blockEnergy = 0;
                blockCount = 0;
            }
        }
        inputPeak = inPeak;
        outputPeak = outPeak;
        gainReductionDb = std::max (gainReductionDb, maxReduction);
    }

private:
    // 48-bit linear congruential step. The upper 32 of the 48 bits, scaled by 2^-32, give [0, 1],
    // because values near the top round to 1.0f.
    float draw()
    {
        // uint64 arithmetic wraps modulo 2^64, which leaves the 48 low bits kept by the mask
        // unchanged.
        rng = (rng * 0x5DEECE66DULL + 0xBULL) & ((std::uint64_t { 1 } << 48) - 1);
        return static_cast<float> (static_cast<std::uint32_t> (rng >> 16)) * ldexpf (1.0f, -32);
    }

    // The defaults equal what prepare (48000, 2, 512) computes, but the vectors stay empty until
    // prepare runs, so process needs prepare first.
    double fs = 48000;
    int channelCount = 2, maxBlock = 512, d = 72, latency = 79, delaySize = 128, dequeSize = 152;
    std::array<std::vector<float>, 2> delay, history;
    float taps[3][16] {};
    std::vector<float> dequeValues, average;
    std::vector<std::int64_t> dequeTimes;
    std::int64_t counter = 0;
    int head = 0, tail = 0, averageIndex = 0, writeIndex = 0, historyIndex = 0;
    double averageSum = 72;
    float gain = 1, slow = 1;
    std::array<Section, 2> stage1, stage2;
    std::vector<double> ring;
    double blockEnergy = 0;
    int blockCount = 0, blockLength = 4800, ringIndex = 0, ringFill = 0;
    std::uint64_t rng = 1234;
};

// The seed drives the signal, the settings and the chunk lengths.
struct ReferenceCase
{
    const char* name;
    double sampleRate;
    int preparedChannels;
    int offeredChannels;
    int maxBlockSize;
    std::uint32_t seed;
    int callsPerSettings = 40;      // new random settings (mode, dither, drive ...) every this many calls
    bool onlyShortChunks = false;   // chunks of at most maxBlockSize, which the row keeps below the look-ahead
    int laterOfferedChannels = -1;  // from call switchAtCall on, this many channels are offered (-1: no switch)
    int switchAtCall = 0;
};

// A failing row prints its name, not the bytes of the struct.
void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.sampleRate << " Hz, " << c.preparedChannels << " prepared, " << c.offeredChannels
        << " offered, chunks up to " << c.maxBlockSize << ")";
}

class MatchesPerSampleLimiter : public ::testing::TestWithParam<ReferenceCase> {};

/** Material that visits every path: programme with bursts, a pure tone, silence, a tone near a
    quarter of the rate with crests between samples, stray non-finite and huge values. */
Signal varied (int length, std::uint32_t seed, double rate, int channel)
{
    // The seed is offset per channel so the two channels differ.
    Signal s = loudTransients (length, seed + static_cast<std::uint32_t> (channel), rate);
    std::mt19937 random (seed * 7 + static_cast<std::uint32_t> (channel));
    for (int i = 0; i < length; ++i)
    {
        // Sections of 7000 samples cycle through five parts. Part 1 becomes a tone at 0.2499 of
        // the rate, part 3 silence, and the others keep the programme: samples 7000 to 13999 are
        // tone and 21000 to 27999 silence.
        const int part = (i / 7000) % 5;
        if (part == 1)
            s[static_cast<size_t> (i)] = static_cast<float> (1.3 * std::sin (2.0 * M_PI * (rate * 0.2499) * i / rate + 0.785));
        else if (part == 3)
            s[static_cast<size_t> (i)] = 0.0f;
        // About one sample in 20000, silence included, becomes a NaN, an infinity or a huge finite
        // value.
        if (random() % 20000 == 0)
        {
            const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 3.0e38f, -1.0e37f };
            s[static_cast<size_t> (i)] = odd[random() % 5];
        }
    }
    return s;
}

// The ranges reach past the clamps: threshold -34 to 2 dB, ceiling -13 to 1 dB, releases of 0 and
// 0.5 below the 1 ms floor, and modes 3 and -1. True peak is on two times in three.
LimitSettings randomSettings (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    LimitSettings s;
    s.thresholdDb = -34.0f + 36.0f * unit (random);     // beyond the range on both sides
    s.ceilingDb = -13.0f + 14.0f * unit (random);
    const float releases[] = { 0.0f, 0.5f, 1.0f, 1.7f, 40.0f, 60.0f, 250.0f, 1000.0f };
    s.releaseMs = releases[random() % 8];
    s.autoRelease = random() % 2 == 0;
    s.truePeak = random() % 3 != 0;
    s.dither = random() % 2 == 0;
    const int modes[] = { 0, 1, 2, 2, 3, -1 };
    s.mode = modes[random() % 6];
    return s;
}

TEST_P (MatchesPerSampleLimiter, OutputAndMetersBitForBit)
{
    const auto& param = GetParam();
    // At 48000 Hz this is 76000 samples.
    const int length = static_cast<int> (param.sampleRate * 1.5) + 4000;
    std::vector<Signal> engineIo, referenceIo;
    for (int ch = 0; ch < param.offeredChannels; ++ch)
        engineIo.push_back (varied (length, param.seed, param.sampleRate, ch));
    referenceIo = engineIo;

    LimitEngine engine;
    engine.prepare (param.sampleRate, param.preparedChannels, param.maxBlockSize);
    PerSampleLimiter reference;
    reference.prepare (param.sampleRate, param.preparedChannels, param.maxBlockSize);

    // Seeded like the signal, this generator picks both the settings and the chunk lengths, so a
    // row replays the same calls on every run.
    std::mt19937 random (param.seed);
    int start = 0, call = 0;
    LimitSettings settings;
    while (start < length)
    {
        if (call % param.callsPerSettings == 0)
            settings = randomSettings (random);
        // Mostly whole chunks, some short ones and some longer than the prepared chunk length,
        // of which only the first maxBlockSize samples are processed.
        const int roll = static_cast<int> (random() % 10);
        // Six rolls in ten give a full chunk, three give 0 to 39 samples, and one gives
        // maxBlockSize + 37. In that last case both sides skip the 37 extra samples, which keep
        // their input.
        int count = roll < 6 ? param.maxBlockSize : (roll < 9 ? static_cast<int> (random() % 40) : param.maxBlockSize + 37);
        if (param.onlyShortChunks)
            count = roll < 6 ? param.maxBlockSize : static_cast<int> (random() % static_cast<std::uint32_t> (param.maxBlockSize));
        count = std::min (count, length - start);

        // When one channel is offered, the second pointer is null.
        float* e[2] = { engineIo[0].data() + start, param.offeredChannels > 1 ? engineIo[1].data() + start : nullptr };
        float* r[2] = { referenceIo[0].data() + start, param.offeredChannels > 1 ? referenceIo[1].data() + start : nullptr };
        // Once switched, the row never offers the channels it dropped again: a channel left out
        // keeps a look-ahead the reference does not model.
        const bool isSwitched = param.laterOfferedChannels >= 0 && call >= param.switchAtCall;
        const int offered = isSwitched ? param.laterOfferedChannels : param.offeredChannels;
        engine.settings = settings;
        engine.process (e, offered, count);
        reference.process (r, offered, count, settings);

        ASSERT_EQ (bitsOf (engine.meters.inputPeak.load()), bitsOf (reference.inputPeak)) << "call " << call;
        ASSERT_EQ (bitsOf (engine.meters.outputPeak.load()), bitsOf (reference.outputPeak)) << "call " << call;
        ASSERT_EQ (bitsOf (engine.meters.loudnessLufs.load()), bitsOf (reference.loudnessLufs)) << "call " << call;
        // Every third call reads the engine's meter and resets it to 0; resetting the reference as
        // well keeps both over the same calls.
        if (call % 3 == 0)
        {
            ASSERT_EQ (bitsOf (engine.meters.maxGainReductionDb.exchange (0.0f)), bitsOf (reference.gainReductionDb)) << "call " << call;
            reference.gainReductionDb = 0.0f;
        }
        // A zero-length call still moves start by one so the loop ends, and that sample stays
        // unprocessed in both copies.
        start += std::max (count, 1);
        ++call;
    }

    // Every sample, skipped ones included, must match.
    for (size_t ch = 0; ch < engineIo.size(); ++ch)
        for (size_t i = 0; i < engineIo[ch].size(); ++i)
            ASSERT_EQ (bitsOf (engineIo[ch][i]), bitsOf (referenceIo[ch][i])) << "channel " << ch << " sample " << i;
}

// Fields past the seed default to new settings every 40 calls, mixed chunk lengths and no channel
// switch.
INSTANTIATE_TEST_SUITE_P (Table, MatchesPerSampleLimiter, ::testing::Values (
    ReferenceCase { "stereo48k",            48000.0, 2, 2, 512, 1 },
    ReferenceCase { "stereo44k1",           44100.0, 2, 2, 512, 2 },
    ReferenceCase { "stereo96kLongChunks",  96000.0, 2, 2, 2048, 3 },
    ReferenceCase { "stereo192k",          192000.0, 2, 2, 1024, 4 },
    ReferenceCase { "mono48kShortChunks",   48000.0, 1, 1, 16, 5 },
    ReferenceCase { "monoEngineOfferedTwo", 48000.0, 1, 2, 256, 6 },
    ReferenceCase { "stereoEngineOfferedOne", 88200.0, 2, 1, 300, 7 },
    ReferenceCase { "minimumLookahead4k",    4000.0, 2, 2, 64, 8 },
    // Every chunk shorter than the look-ahead (d = 72, 66 and 288 samples here).
    ReferenceCase { "stereo48kChunksOf32",   48000.0, 2, 2, 32, 9, 40, true },
    ReferenceCase { "mono44k1ChunksOf64",    44100.0, 1, 1, 64, 10, 40, true },
    ReferenceCase { "stereo192kChunksOf64", 192000.0, 2, 2, 64, 11, 40, true },
    // New settings at every call: every mode, dither on and off, drive and release changing
    // between chunks.
    ReferenceCase { "stereo96kSettingsEveryCall",       96000.0, 2, 2, 256, 12, 1 },
    ReferenceCase { "mono48kSettingsEveryCall",         48000.0, 1, 1, 128, 13, 1 },
    ReferenceCase { "stereo44k1ShortChunksEveryCall",   44100.0, 2, 2, 32, 14, 1, true },
    ReferenceCase { "monoEngineOfferedTwo88k2EveryCall", 88200.0, 1, 2, 48, 15, 1, true },
    // Fewer channels from some call on: what the loudness meter still owed the old channels is
    // weighed with them.
    ReferenceCase { "stereoThenMono48kChunksOf32",   48000.0, 2, 2, 32, 16, 40, true, 1, 700 },
    ReferenceCase { "monoThenNone44k1ChunksOf64",    44100.0, 1, 1, 64, 17, 40, true, 0, 500 },
    ReferenceCase { "stereoThenNone96k",             96000.0, 2, 2, 256, 18, 40, false, 0, 150 }),
    [] (const auto& row) { return std::string (row.param.name); });

// The engine takes the chunk's largest gain reduction at its smallest gain, which gives the same
// value as the per-sample maximum only because -20 log10f is monotone over the gains it can
// meet (1e-6 to 1). This walks every float of that range once.
TEST (GainReductionMeter, LogarithmIsMonotoneOverEveryGain)
{
    // Positive floats order as their bit patterns, so stepping the bits by one visits every float
    // from 1e-6f to 1.0f in ascending order, about 167 million of them.
    std::uint32_t bits = bitsOf (0.000001f);
    const std::uint32_t last = bitsOf (1.0f);
    float previous = std::numeric_limits<float>::infinity();
    std::uint64_t violations = 0;
    for (; bits <= last; ++bits)
    {
        float gain;
        std::memcpy (&gain, &bits, sizeof gain);
        const float reduction = -20.0f * log10f (gain);
        // A larger gain giving a larger reduction counts as one violation; previous starts at
        // infinity, so the first step cannot count.
        violations += reduction > previous ? 1 : 0;
        previous = reduction;
    }
    EXPECT_EQ (violations, 0u);
}
} // namespace
