// Plays the benchmarks' programme material in a loop on two JACK output ports until it is
// stopped, so that the whole application can be measured with a loud, moving programme going
// through it (scripts/measure_app_cpu.sh).
//
// Usage: rir_programme_player CLIENT-NAME DRIVE-DB
//   CLIENT-NAME  the JACK client name (the application's settings name it as its input device)
//   DRIVE-DB     gain applied to the material, in dB
// It writes "ready" on stdout once its ports exist, and quits on SIGINT or SIGTERM.

#include "ProgrammeMaterial.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> stopRequested { false };

void requestStop (int) { stopRequested = true; }

struct Player
{
    std::vector<std::vector<float>> material;
    jack_port_t* ports[2] {};
    size_t position = 0;   // audio thread only
};

int play (jack_nframes_t frames, void* arg)
{
    auto& p = *static_cast<Player*> (arg);
    const size_t length = p.material[0].size();
    float* out[2];
    for (int ch = 0; ch < 2; ++ch)
        out[ch] = static_cast<float*> (jack_port_get_buffer (p.ports[ch], frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            out[ch][i] = p.material[static_cast<size_t> (ch)][p.position];
        p.position = (p.position + 1) % length;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: rir_programme_player CLIENT-NAME DRIVE-DB\n");
        return 2;
    }

    Player player;
    player.material = benchmaterial::makeMaterial();
    const auto drive = static_cast<float> (std::pow (10.0, std::atof (argv[2]) / 20.0));
    for (auto& channel : player.material)
        for (auto& s : channel)
            s *= drive;

    jack_status_t status {};
    jack_client_t* client = jack_client_open (argv[1], JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "rir_programme_player: no JACK server (status 0x%x)\n", (unsigned) status);
        return 1;
    }
    player.ports[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    player.ports[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (player.ports[0] == nullptr || player.ports[1] == nullptr
        || jack_set_process_callback (client, play, &player) != 0 || jack_activate (client) != 0)
    {
        std::fprintf (stderr, "rir_programme_player: cannot set up the JACK client\n");
        jack_client_close (client);
        return 1;
    }

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
    std::printf ("ready\n");
    std::fflush (stdout);
    while (! stopRequested)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    jack_deactivate (client);
    jack_client_close (client);
    return 0;
}
