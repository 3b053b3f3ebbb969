// Writes small Theora clips as seeds for the theora_video fuzz target, in both of its input
// forms (a whole file, and length-prefixed packets).
//   make_video_seeds OUTPUT_FOLDER

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TheoraWriter.h"

namespace {

// The file is closed even after a short write, because fclose stands on the left of &&. Its result
// counts too: buffered bytes may only reach the disk at that point, so a full disk can show up
// there and not in fwrite.
bool Write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Bit 2 of the first byte marks the packet form, so mode 3 is written as 7 and mode 10 as 14. Each
// packet then follows its length in two bytes, high byte first: 300 bytes give 01 2C.
std::string AsPackets(uint8_t mode, const std::vector<std::string>& packets) {
    std::string out(1, static_cast<char>(mode | 4));
    for (const std::string& p : packets) {
        // Two bytes hold at most 65,535, so a longer packet is cut there. The prefix and the
        // copied bytes both use n, which keeps the next prefix where a reader expects it.
        const size_t n = p.size() > 0xFFFF ? 0xFFFF : p.size();
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
        out.append(p, 0, n);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ZelvTest;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_video_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        uint8_t mode;
        TheoraClipParams params;
    };
    std::vector<Seed> seeds;
    {
        TheoraClipParams s;
        s.width = s.height = 16;
        s.frames = 3;
        s.pixel = [](uint32_t f, int x, int y) {
            return Yuv{static_cast<uint8_t>(40 + 60 * f), static_cast<uint8_t>(x * 16),
                       static_cast<uint8_t>(y * 16)};
        };
        seeds.push_back({"clip420", 0, s});
        seeds.push_back({"clip420_loop_luma", 3, s});
        // Each seed holds its own copy of s, so changing the format here leaves the seeds already
        // pushed as they were.
        s.format = TH_PF_422;
        seeds.push_back({"clip422", 0, s});
        s.format = TH_PF_444;
        seeds.push_back({"clip444_alpha", 10, s});
    }
    {
        TheoraClipParams s;
        s.width = 20;
        s.height = 12;
        s.picX = 6;
        s.picY = 2;
        s.frames = 2;
        s.pixel = [](uint32_t, int x, int y) {
            return Yuv{static_cast<uint8_t>(16 + x * 9), static_cast<uint8_t>(y < 6 ? 60 : 200), 128};
        };
        seeds.push_back({"offset", 1, s});
    }
    bool ok = true;
    for (const Seed& seed : seeds) {
        const std::vector<std::string> packets = EncodeTheoraPackets(seed.params);
        // A refused clip is reported and skipped; the others are still written, but the exit code
        // becomes 1.
        if (packets.empty()) {
            std::fprintf(stderr, "%s: the encoder refused\n", seed.name);
            ok = false;
            continue;
        }
        // The whole-file form clears the bit that AsPackets sets, so both files of a seed differ
        // in that bit and in how the packets are framed.
        ok &= Write(folder + "/" + seed.name + ".bin",
                    std::string(1, static_cast<char>(seed.mode & ~4)) + OggWrap(packets));
        ok &= Write(folder + "/" + seed.name + "_packets.bin", AsPackets(seed.mode, packets));
    }
    return ok ? 0 : 1;
}
