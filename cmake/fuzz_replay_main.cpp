// Runs a fuzz target without libFuzzer: every file of the given folders (or the
// given files) once, then a seeded, deterministic mutation run over the same
// seeds. A crash, a sanitizer report or an uncaught exception fails the test;
// the input that did it is written to fuzz-failure.bin in the working folder.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input being run, written out only when the run dies: from the fatal
// signal handlers and the sanitizers' death callback, with async-signal-safe calls.
const Bytes* g_current = nullptr;

void keep_failure() {
    if (!g_current) return;
    int fd = ::open("fuzz-failure.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (size_t done = 0; done < g_current->size();) {
        ssize_t n = ::write(fd, g_current->data() + done, g_current->size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

extern "C" void on_fatal_signal(int sig) {
    keep_failure();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run_one(const Bytes& input, const std::string& what) {
    // A copy in its own allocation lets the address sanitizer see reads past the end.
    Bytes copy(input);
    g_current = &copy;
    try {
        LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
    } catch (const std::exception& e) {
        keep_failure();
        std::fprintf(stderr, "%s: uncaught exception: %s\n", what.c_str(), e.what());
        std::exit(1);
    } catch (...) {
        keep_failure();
        std::fprintf(stderr, "%s: uncaught exception\n", what.c_str());
        std::exit(1);
    }
    g_current = nullptr;
}

// The mutations libFuzzer starts with, and those that break binary formats most:
// bit flips, byte and run changes, cuts, duplications, extreme integers.
Bytes mutate(const Bytes& seed, std::mt19937_64& rng) {
    Bytes out = seed;
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 8) {
        case 0:
            if (!out.empty()) out[pick(out.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            if (!out.empty()) out[pick(out.size())] = uint8_t(rng());
            break;
        case 2:
            out.resize(pick(out.size() + 1));
            break;
        case 3: {
            size_t at = pick(out.size() + 1);
            out.insert(out.begin() + std::ptrdiff_t(at), uint8_t(rng()));
            break;
        }
        case 4:
            if (!out.empty()) out.erase(out.begin() + std::ptrdiff_t(pick(out.size())));
            break;
        case 5: {
            static const uint32_t extremes[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xffffu};
            if (out.size() >= 4) {
                uint32_t v = extremes[rng() % std::size(extremes)];
                std::memcpy(out.data() + pick(out.size() - 3), &v, 4);
            }
            break;
        }
        case 6:
            if (!out.empty()) {
                size_t from = pick(out.size()), len = 1 + pick(std::min<size_t>(64, out.size() - from));
                Bytes piece(out.begin() + std::ptrdiff_t(from), out.begin() + std::ptrdiff_t(from + len));
                out.insert(out.begin() + std::ptrdiff_t(pick(out.size() + 1)), piece.begin(), piece.end());
            }
            break;
        default:
            if (!out.empty()) {
                static const char digits[] = "0123456789-+.eE<>/\"' \n\x00\xff";
                out[pick(out.size())] = uint8_t(digits[rng() % (sizeof digits - 1)]);
            }
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_fatal_signal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback([] { keep_failure(); });
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    long mutations = 0;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--mutations=", 0) == 0) {
            mutations = std::strtol(arg.c_str() + 12, nullptr, 10);
            continue;
        }
        std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path)) {
            for (auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no seed files given\n");
        return 1;
    }
    std::vector<Bytes> seeds;
    for (auto& f : files) {
        seeds.push_back(read_file(f));
        run_one(seeds.back(), f.string());
    }
    std::mt19937_64 rng(20261213);
    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    for (; done < mutations; ++done) {
        // A time budget keeps slow targets inside the suite's limits.
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
        const Bytes& seed = seeds[size_t(rng() % seeds.size())];
        run_one(mutate(seed, rng), "mutation " + std::to_string(done));
    }
    std::printf("%zu seeds, %ld mutations: no failure\n", files.size(), done);
    return 0;
}
