// The engine's loader taking every frame of an encoded picture in memory, once a benchmark round.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "images/image_loader.h"
#include "storage/io_handle.h"

inline void DecodeEveryRound(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    for (auto _ : state) {
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
        ZRImageLoader* loader;
        ZRImageLoaderCreate(stream, &loader);
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        benchmark::DoNotOptimize(loader->TakeFrames(&frames, &count));
        ZRImageFrameArrayFree(frames, count);
        ZRImageLoaderFree(loader);
        ZRIOHandleRelease(&stream);
    }
}
