// Plain driver of a fuzz target, for builds without libFuzzer: every file named on the command line,
// or found in a folder named there, is run once; when a folder is named, a fixed number of
// mutations of them drawn from a seeded generator follow, so that a run is the same every time. A
// crash, a sanitizer report or a leak fails the test. Files alone replay just those inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kMutations = 3000;

void Mutate(Bytes* bytes, std::mt19937* random)
{
    int edits = 1 + int((*random)() % 4);
    for (int i = 0; i < edits; ++i) {
        size_t size = bytes->size();
        size_t at = size == 0 ? 0 : (*random)() % size;
        switch ((*random)() % 5) {
        case 0:
            if (size != 0)
                (*bytes)[at] ^= uint8_t(1u << ((*random)() % 8));
            break;
        case 1:
            if (size != 0)
                (*bytes)[at] = uint8_t((*random)());
            break;
        case 2: bytes->insert(bytes->begin() + long(at), uint8_t((*random)())); break;
        case 3:
            if (size != 0)
                bytes->erase(bytes->begin() + long(at));
            break;
        default: bytes->resize(at); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize(&argc, &argv) != 0) {
        std::fprintf(stderr, "the target did not start\n");
        return 2;
    }
    std::vector<std::filesystem::path> paths;
    bool mutate = false;
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            mutate = true;
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> corpus;
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        corpus.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus files given\n");
        return 2;
    }
    for (const Bytes& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());
    const int mutations = mutate ? kMutations : 0;
    std::mt19937 random(20261213);
    for (int i = 0; i < mutations; ++i) {
        Bytes input = corpus[random() % corpus.size()];
        Mutate(&input, &random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu corpus files and %d mutations ran\n", corpus.size(), mutations);
    return 0;
}
