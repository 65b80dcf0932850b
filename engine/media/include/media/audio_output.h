// The sound output of audio clips: one block of samples played once or looped, through an appsrc
// pipeline into the device or a fakesink that keeps the clock. Engine thread only; the end is
// learnt by polling.
#pragma once
#include <cstdint>
#include <vector>

struct _GstElement;

class ZRAudioOutput {
public:
    ZRAudioOutput() = default;
    ZRAudioOutput(const ZRAudioOutput&) = delete;
    ZRAudioOutput& operator=(const ZRAudioOutput&) = delete;
    ~ZRAudioOutput();

    // Plays samples (unsigned 8-bit or little-endian signed 16-bit, interleaved) at volume 0..65535;
    // loops plays them that many times. False when the pipeline cannot be made or started.
    bool Start(const std::vector<uint8_t>& samples, uint32_t channels, uint32_t rate, uint32_t bytesPerSample,
               uint32_t loops, uint16_t volume);
    // True once every loop has played (or the pipeline failed).
    bool IsDone();
    void SetVolume(uint16_t volume);

private:
    static void NeedData(_GstElement* source, unsigned length, void* data);
    void Push();

    _GstElement* m_pipeline = nullptr;
    _GstElement* m_source = nullptr;
    _GstElement* m_volume = nullptr;
    std::vector<uint8_t> m_samples;
    uint32_t m_loopsLeft = 0;
    uint64_t m_pushed = 0;
    uint64_t m_bytesPerSecond = 1;
    bool m_done = false;
};
