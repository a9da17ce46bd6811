// rir_e2e_jack: plays a loud test signal into a running application's JACK inputs, records its
// JACK outputs and checks the recording against what a brickwall limiter promises.
//
// Two JACK clients live in this one process, a source (output ports only) and a recorder (input
// ports only), so the graph source -> application -> recorder has no cycle and JACK runs all
// three in that order within each period. Both clients see the same frame time in a period, so a
// sample's position in the recording is its frame time minus the frame time at which the
// source started: the measured delay is the application's own, plus whole periods at most.
//
// Usage:
//   rir_e2e_jack --app NAME --ceiling-db DB --drive-db DB --latency N --out PREFIX
//                [--source NAME] [--recorder NAME] [--timeout SECONDS]
// It connects source:out_K -> NAME:in_K and NAME:out_K -> recorder:in_K (K = 1, 2), plays the
// signal, writes PREFIX.wav (recording) and PREFIX-input.wav (what it played), prints the figures
// and exits 0 when every check holds, 1 when one fails, 2 when it could not run (no server, no
// application ports, a gap in the recording of every take).

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int numChannels = 2;
constexpr double pi = 3.14159265358979323846;

struct Options
{
    std::string app = "RIR-EVARE";
    std::string sourceName = "rir-e2e-source";
    std::string recorderName = "rir-e2e-recorder";
    std::string outPrefix = "recording";
    double ceilingDb = -1.0;
    double driveDb = 20.0;
    int latency = 79;
    double timeoutSeconds = 30.0;
};

/** The test signal, one vector per channel, and where its parts sit (sample indices). */
struct TestSignal
{
    std::vector<float> channel[numChannels];
    int markerAt = 0;        // an isolated impulse of markerLevel, quiet enough to pass unlimited
    float markerLevel = 0.05f;
    int loudFrom = 0;        // sine sweep with transients, loud enough to be limited hard
    int loudTo = 0;
    int length = 0;
};

// Layout at 48 kHz: 1 s of silence (the limiter's slow envelope recovers fully from any earlier
// take), the marker, 0.25 s of silence, 2 s of a 40 Hz -> 16 kHz exponential sweep at 0.5 with a
// full-scale transient burst every 125 ms, then 0.3 s of silence for the tail.
TestSignal makeTestSignal (double sampleRate)
{
    TestSignal s;
    const auto at = [sampleRate] (double seconds) { return (int) std::lround (seconds * sampleRate); };
    s.markerAt = at (1.0);
    s.loudFrom = at (1.25);
    s.loudTo = at (3.25);
    s.length = at (3.55);

    for (auto& c : s.channel)
        c.assign ((size_t) s.length, 0.0f);

    for (auto& c : s.channel)
        c[(size_t) s.markerAt] = s.markerLevel;

    const double f0 = 40.0, f1 = 16000.0;
    const double duration = (s.loudTo - s.loudFrom) / sampleRate;
    const double k = std::log (f1 / f0);

    for (int i = s.loudFrom; i < s.loudTo; ++i)
    {
        const double t = (i - s.loudFrom) / sampleRate;
        // Phase of an exponential sweep: 2 pi f0 T / ln(f1/f0) * (e^(t/T ln(f1/f0)) - 1).
        const double phase = 2.0 * pi * f0 * duration / k * (std::exp (t / duration * k) - 1.0);
        s.channel[0][(size_t) i] = (float) (0.5 * std::sin (phase));
        s.channel[1][(size_t) i] = (float) (0.4 * std::cos (phase));
    }

    // Transients: 3 ms bursts that start at full scale with alternating sign and decay, the
    // hardest material for a look-ahead limiter; the right channel's come 40 ms later.
    const int burst = at (0.003);
    for (int start = s.loudFrom + at (0.06); start + burst < s.loudTo; start += at (0.125))
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const int from = start + ch * at (0.04);
            for (int j = 0; j < burst && from + j < s.loudTo; ++j)
            {
                const float decay = (float) std::exp (-5.0 * j / burst);
                s.channel[ch][(size_t) (from + j)] = ((j & 1) ? -1.0f : 1.0f) * decay;
            }
        }
    }
    return s;
}

/** State shared between the two process callbacks and the main thread. */
struct Shared
{
    jack_client_t* source = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* sourcePorts[numChannels] = {};
    jack_port_t* recorderPorts[numChannels] = {};

    const TestSignal* signal = nullptr;
    std::vector<float> recorded[numChannels];
    std::vector<std::uint8_t> played;         // 1 where the source put out a frame of the signal
    std::vector<std::uint8_t> written;        // 1 where the recorder stored a frame

    std::atomic<bool> armed { false };         // main thread -> source: start with the next period
    std::atomic<bool> started { false };       // source -> recorder: startFrame is valid
    std::atomic<jack_nframes_t> startFrame { 0 };
    std::atomic<int> recordedUpTo { 0 };
    std::atomic<int> xruns { 0 };
};

int sourceProcess (jack_nframes_t n, void* arg)
{
    auto& sh = *static_cast<Shared*> (arg);
    float* out[numChannels];
    for (int ch = 0; ch < numChannels; ++ch)
    {
        out[ch] = static_cast<float*> (jack_port_get_buffer (sh.sourcePorts[ch], n));
        std::fill (out[ch], out[ch] + n, 0.0f);
    }

    const auto now = jack_last_frame_time (sh.source);
    if (! sh.started.load())
    {
        if (! sh.armed.load())
            return 0;
        sh.startFrame.store (now);
        sh.started.store (true);
    }

    const auto offset = (long long) (now - sh.startFrame.load());
    for (jack_nframes_t i = 0; i < n; ++i)
    {
        const long long k = offset + (long long) i;
        if (k >= 0 && k < sh.signal->length)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                out[ch][i] = sh.signal->channel[ch][(size_t) k];
            sh.played[(size_t) k] = 1;
        }
    }
    return 0;
}

int recorderProcess (jack_nframes_t n, void* arg)
{
    auto& sh = *static_cast<Shared*> (arg);
    if (! sh.started.load())
        return 0;

    const auto offset = (long long) (jack_last_frame_time (sh.recorder) - sh.startFrame.load());
    const auto capacity = (long long) sh.written.size();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (sh.recorderPorts[ch], n));
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const long long k = offset + (long long) i;
            if (k >= 0 && k < capacity)
                sh.recorded[ch][(size_t) k] = in[i];
        }
    }
    for (jack_nframes_t i = 0; i < n; ++i)
    {
        const long long k = offset + (long long) i;
        if (k >= 0 && k < capacity)
            sh.written[(size_t) k] = 1;
    }
    const auto end = (int) std::min (capacity, offset + (long long) n);
    if (end > sh.recordedUpTo.load())
        sh.recordedUpTo.store (end);
    return 0;
}

int countXrun (void* arg)
{
    static_cast<Shared*> (arg)->xruns.fetch_add (1);
    return 0;
}

bool parseOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--app") o.app = value;
        else if (key == "--source") o.sourceName = value;
        else if (key == "--recorder") o.recorderName = value;
        else if (key == "--out") o.outPrefix = value;
        else if (key == "--ceiling-db") o.ceilingDb = std::atof (value.c_str());
        else if (key == "--drive-db") o.driveDb = std::atof (value.c_str());
        else if (key == "--latency") o.latency = std::atoi (value.c_str());
        else if (key == "--timeout") o.timeoutSeconds = std::atof (value.c_str());
        else
        {
            std::fprintf (stderr, "rir_e2e_jack: unknown option %s\n", key.c_str());
            return false;
        }
    }
    return argc % 2 == 1;
}

/** 32-bit float WAV (format tag 3), interleaved; an artefact for a person to listen to. */
void writeWav (const std::string& path, const std::vector<float> (&channels)[numChannels], int length,
               int sampleRate)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return;
    const auto put32 = [f] (std::uint32_t v) { std::fwrite (&v, 4, 1, f); };
    const auto put16 = [f] (std::uint16_t v) { std::fwrite (&v, 2, 1, f); };
    const std::uint32_t dataBytes = (std::uint32_t) length * numChannels * 4;
    std::fwrite ("RIFF", 1, 4, f); put32 (36 + dataBytes); std::fwrite ("WAVE", 1, 4, f);
    std::fwrite ("fmt ", 1, 4, f); put32 (16); put16 (3); put16 (numChannels);
    put32 ((std::uint32_t) sampleRate); put32 ((std::uint32_t) sampleRate * numChannels * 4);
    put16 (numChannels * 4); put16 (32);
    std::fwrite ("data", 1, 4, f); put32 (dataBytes);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            std::fwrite (&channels[ch][(size_t) i], 4, 1, f);
    std::fclose (f);
}

/** Connects two ports unless they are connected already (the application connects itself to
    the clients that its settings name as its devices when it opens them). */
bool connectPorts (jack_client_t* client, jack_port_t* ours, const std::string& from, const std::string& to)
{
    const auto& other = jack_port_flags (ours) & JackPortIsOutput ? to : from;
    if (jack_port_connected_to (ours, other.c_str()))
        return true;
    const int result = jack_connect (client, from.c_str(), to.c_str());
    if (result != 0 && result != EEXIST)
    {
        std::fprintf (stderr, "rir_e2e_jack: cannot connect %s -> %s (%d)\n", from.c_str(), to.c_str(), result);
        return false;
    }
    return true;
}

bool waitFor (double seconds, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (! parseOptions (argc, argv, o))
    {
        std::fprintf (stderr, "usage: rir_e2e_jack --app NAME --ceiling-db DB --drive-db DB --latency N --out PREFIX\n");
        return 2;
    }

    Shared sh;
    jack_status_t status {};
    sh.source = jack_client_open (o.sourceName.c_str(), JackNoStartServer, &status);
    sh.recorder = jack_client_open (o.recorderName.c_str(), JackNoStartServer, &status);
    if (sh.source == nullptr || sh.recorder == nullptr)
    {
        std::fprintf (stderr, "rir_e2e_jack: no JACK server (status 0x%x)\n", (unsigned) status);
        return 2;
    }

    const int sampleRate = (int) jack_get_sample_rate (sh.source);
    const int period = (int) jack_get_buffer_size (sh.source);
    const TestSignal signal = makeTestSignal (sampleRate);
    sh.signal = &signal;

    // Room for the signal plus the largest delay we accept, and one more period.
    const int capacity = signal.length + o.latency + 3 * period;
    for (auto& c : sh.recorded)
        c.assign ((size_t) capacity, 0.0f);
    sh.written.assign ((size_t) capacity, 0);
    sh.played.assign ((size_t) signal.length, 0);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto n = std::to_string (ch + 1);
        sh.sourcePorts[ch] = jack_port_register (sh.source, ("out_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        sh.recorderPorts[ch] = jack_port_register (sh.recorder, ("in_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (sh.sourcePorts[ch] == nullptr || sh.recorderPorts[ch] == nullptr)
        {
            std::fprintf (stderr, "rir_e2e_jack: cannot register ports\n");
            return 2;
        }
    }
    jack_set_process_callback (sh.source, sourceProcess, &sh);
    jack_set_process_callback (sh.recorder, recorderProcess, &sh);
    jack_set_xrun_callback (sh.recorder, countXrun, &sh);
    if (jack_activate (sh.source) != 0 || jack_activate (sh.recorder) != 0)
    {
        std::fprintf (stderr, "rir_e2e_jack: cannot activate the clients\n");
        return 2;
    }
    std::printf ("ready: %s and %s at %d Hz, period %d\n", o.sourceName.c_str(), o.recorderName.c_str(), sampleRate, period);
    std::fflush (stdout);

    // The application registers its ports when its device opens; wait for all four.
    const auto appPort = [&] (const char* kind, int ch) { return o.app + ":" + kind + "_" + std::to_string (ch + 1); };
    const bool appUp = waitFor (o.timeoutSeconds, [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            if (jack_port_by_name (sh.source, appPort ("in", ch).c_str()) == nullptr
                || jack_port_by_name (sh.source, appPort ("out", ch).c_str()) == nullptr)
                return false;
        return true;
    });
    if (! appUp)
    {
        std::fprintf (stderr, "rir_e2e_jack: the application's ports %s:in_1/2 and out_1/2 did not appear within %.0f s\n",
                      o.app.c_str(), o.timeoutSeconds);
        return 2;
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (! connectPorts (sh.source, sh.sourcePorts[ch], jack_port_name (sh.sourcePorts[ch]), appPort ("in", ch))
            || ! connectPorts (sh.recorder, sh.recorderPorts[ch], appPort ("out", ch), jack_port_name (sh.recorderPorts[ch])))
            return 2;
    }

    // A take with a gap (a period that the source or the recorder missed on a loaded machine) is
    // played again, up to three times: the delay and the peak mean something only for a recording
    // without gaps. Under a synchronous server a late period delays the graph instead of losing
    // data, so xruns alone are only reported.
    bool complete = false;
    for (int take = 1; take <= 3 && ! complete; ++take)
    {
        sh.started.store (false);
        sh.recordedUpTo.store (0);
        for (auto& c : sh.recorded)
            std::fill (c.begin(), c.end(), 0.0f);
        std::fill (sh.written.begin(), sh.written.end(), 0);
        std::fill (sh.played.begin(), sh.played.end(), 0);
        sh.xruns.store (0);
        sh.armed.store (true);

        const double takeSeconds = (double) capacity / sampleRate;
        if (! waitFor (takeSeconds + 20.0, [&] { return sh.recordedUpTo.load() >= capacity; }))
        {
            std::fprintf (stderr, "rir_e2e_jack: take %d did not complete (JACK stopped running the clients)\n", take);
            return 2;
        }
        sh.armed.store (false);
        const auto all = [] (const std::vector<std::uint8_t>& v) { return std::all_of (v.begin(), v.end(), [] (std::uint8_t b) { return b != 0; }); };
        complete = all (sh.played) && all (sh.written);
        if (sh.xruns.load() > 0 || ! complete)
            std::printf ("take %d: %d xrun(s), %s\n", take, sh.xruns.load(), complete ? "no gap" : "gaps, playing it again");
    }
    if (! complete)
    {
        std::fprintf (stderr, "rir_e2e_jack: every take had gaps\n");
        return 2;
    }

    jack_deactivate (sh.source);
    jack_deactivate (sh.recorder);
    writeWav (o.outPrefix + ".wav", sh.recorded, capacity, sampleRate);
    writeWav (o.outPrefix + "-input.wav", signal.channel, signal.length, sampleRate);

    // Delay: where the marker impulse came out (the largest magnitude in the marker window).
    const int searchTo = std::min (capacity, signal.markerAt + o.latency + 3 * period);
    int delay = -1;
    float markerOut = 0.0f;
    for (int i = signal.markerAt; i < searchTo; ++i)
        if (std::abs (sh.recorded[0][(size_t) i]) > std::abs (markerOut))
        {
            markerOut = sh.recorded[0][(size_t) i];
            delay = i - signal.markerAt;
        }

    double peak = 0.0;
    for (const auto& c : sh.recorded)
        for (const float v : c)
            peak = std::max (peak, (double) std::abs (v));

    const double ceiling = std::pow (10.0, o.ceilingDb / 20.0);

    // Over the loud part: its RMS, and how many samples sit at the ceiling. A look-ahead limiter
    // brings the gain down before a peak and touches the ceiling only at a few crests; an output
    // stage that merely clips (the gain computer out of the path) sits there most of the time.
    double energy = 0.0;
    int count = 0, atCeiling = 0;
    for (const auto& c : sh.recorded)
        for (int i = signal.loudFrom + std::max (delay, 0); i < signal.loudTo + std::max (delay, 0) && i < capacity; ++i, ++count)
        {
            energy += (double) c[(size_t) i] * c[(size_t) i];
            if (std::abs (c[(size_t) i]) >= 0.999 * ceiling)
                ++atCeiling;
        }
    const double rms = count > 0 ? std::sqrt (energy / count) : 0.0;
    const double clippedShare = count > 0 ? (double) atCeiling / count : 0.0;
    const double drive = std::pow (10.0, o.driveDb / 20.0);
    const double markerGain = markerOut / signal.markerLevel;
    const auto dB = [] (double v) { return v > 0.0 ? 20.0 * std::log10 (v) : -999.0; };

    std::printf ("delay %d samples (reported latency %d, JACK period %d)\n", delay, o.latency, period);
    std::printf ("sample peak %.6f (%.3f dBFS), ceiling %.6f (%.3f dBFS)\n", peak, dB (peak), ceiling, o.ceilingDb);
    std::printf ("loud-part RMS %.4f (%.2f dBFS), %.3f %% of its samples within 0.01 dB of the ceiling\n",
                 rms, dB (rms), 100.0 * clippedShare);
    std::printf ("marker gain %.4f (%.2f dB), expected drive %.4f (%.2f dB)\n", markerGain, dB (std::abs (markerGain)), drive, o.driveDb);

    bool ok = true;
    const auto fail = [&ok] (const char* what) { std::printf ("FAILED: %s\n", what); ok = false; };

    if (peak > ceiling)
        fail ("the recording exceeds the ceiling");
    if (rms < 0.25)
        fail ("the loud part of the recording is (nearly) silent");
    if (clippedShare > 0.05)
        fail ("the loud part sits at the ceiling: it is clipped, not limited");
    // The application is run by JACK in the same period as the source and the recorder, so the
    // delay is its latency; a graph that puts it a period later would add whole periods only.
    const int extra = delay - o.latency;
    if (delay < 0 || extra < 0 || extra > 2 * period || extra % period != 0)
        fail ("the marker is not delayed by the reported latency (plus whole JACK periods)");
    if (std::abs (markerGain - drive) > 0.01 * drive)
        fail ("the marker, below the ceiling after the drive, did not pass with the drive's gain");

    std::printf ("%s\n", ok ? "all audio checks passed" : "audio checks failed");
    jack_client_close (sh.source);
    jack_client_close (sh.recorder);
    return ok ? 0 : 1;
}
