// Reading every member of a ~50 MB archive of mixed stored and deflated members through the
// archive source, against zlib's own raw inflate (and a copy for stored members) of the same
// members already in memory: the limit for a reader that must also fetch the bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/files/ZipSource.h"
#include "tests/engine/files/FileTestSupport.h"

using namespace ZelvEngine;

namespace {

// One archive member as the peer needs it: payload is raw deflate output or a plain copy, and size
// bounds the output buffer.
struct Member {
    std::string name;
    std::string payload;  // bytes as stored in the archive
    uint32_t size = 0;    // uncompressed
    bool deflated = false;
};

struct Corpus {
    filetest::TempFolder folder;
    std::string path;
    std::vector<Member> members;
    uint64_t totalBytes = 0;

    // Adds members until their stored bytes reach 50 MB, so the member count depends on how well
    // the content deflates. Names, sizes and methods come from the index alone.
    Corpus() {
        std::vector<filetest::ZipMember> zipMembers;
        uint64_t archiveBytes = 0;
        for (uint32_t i = 0; archiveBytes < 50u * 1024 * 1024; ++i) {
            filetest::ZipMember m;
            m.name = "Level" + std::to_string(i / 16) + "/Tile" + std::to_string(i) + ".dat";
            // Sizes run from 65536 to 589823 bytes. Member 1 has 65536 + 7919 = 73455; at member
            // 67 the product 530573 wraps to 6285, giving 71821.
            m.data = filetest::MakeContent(64 * 1024 + (i * 7919) % (512 * 1024), i);
            // Members 0, 3, 6 and so on are stored (method 0), the others deflated (method 8).
            m.method = (i % 3 == 0) ? 0 : 8;
            Member ours;
            ours.name = m.name;
            ours.size = uint32_t(m.data.size());
            ours.deflated = m.method == 8;
            ours.payload = ours.deflated ? filetest::RawDeflate(m.data) : m.data;
            // The archive is given the very bytes the peer decodes, so both benchmarks work on
            // identical compressed data.
            m.payload = ours.payload;
            archiveBytes += ours.payload.size();
            totalBytes += ours.size;
            members.push_back(std::move(ours));
            zipMembers.push_back(std::move(m));
        }
        path = folder / "bench.dat";
        filetest::WriteFileBytes(path, filetest::BuildZip(zipMembers));
    }
};

// Built on the first call and then shared. main calls it before running the benchmarks, which
// keeps the construction out of the measured time.
Corpus& GetCorpus() {
    static Corpus corpus;
    return corpus;
}

// Opening the archive and converting the names happen before the timed loop, so an iteration
// measures only Load calls and the release of their buffers.
void BM_Ours(benchmark::State& state) {
    Corpus& corpus = GetCorpus();
    FSCompressedSource zip(NarrowToWide(corpus.path), u"System");
    if (!zip.Open()) {
        state.SkipWithError("archive did not open");
        return;
    }
    std::vector<WString> names;
    for (const Member& m : corpus.members) names.push_back(NarrowToWide(m.name));
    for (auto _ : state) {
        for (const WString& name : names) {
            FileBuffer data;
            uint32_t size = 0;
            if (!zip.Load(name, data, size)) {
                state.SkipWithError("member did not load");
                return;
            }
            benchmark::DoNotOptimize(data.get());
        }
    }
    // Counts unpacked bytes, as BM_Peer does; the two rates can be divided only because they share
    // this unit.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
}

void BM_Peer(benchmark::State& state) {
    Corpus& corpus = GetCorpus();
    for (auto _ : state) {
        for (const Member& m : corpus.members) {
            // Allocated inside the loop, so the peer pays for a new buffer per member as well.
            FileBuffer out = AllocateFileBuffer(m.size);
            if (!m.deflated) {
                std::memcpy(out.get(), m.payload.data(), m.size);
            } else {
                z_stream zs{};
                // Negative window bits select raw deflate, without the zlib header and checksum,
                // which is how zip members are stored.
                inflateInit2(&zs, -MAX_WBITS);
                zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.payload.data()));
                zs.avail_in = uInt(m.payload.size());
                zs.next_out = out.get();
                zs.avail_out = m.size;
                // The output buffer has the exact unpacked size, so one call with Z_FINISH must
                // reach Z_STREAM_END. inflateEnd comes before the check so that the failure path
                // frees the inflate state too.
                const int rc = inflate(&zs, Z_FINISH);
                inflateEnd(&zs);
                if (rc != Z_STREAM_END) {
                    state.SkipWithError("peer inflate failed");
                    return;
                }
            }
            benchmark::DoNotOptimize(out.get());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Peer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's throughput for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            // Under --benchmark_repetitions the mean stands for the runs; the spread's
            // aggregates (stddev, cv) are no throughput.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            auto it = run.counters.find("bytes_per_second");
            const std::string name = run.benchmark_name();
            // Benchmark names carry options after a slash: "BM_Ours/min_time:2.000" is kept as
            // "BM_Ours", the key main looks up. A later run of the same name overwrites the
            // earlier rate.
            if (it != run.counters.end()) rates[name.substr(0, name.find('/'))] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Corpus& corpus = GetCorpus();
    uint64_t archiveBytes = 0;
    size_t deflated = 0;
    for (const Member& m : corpus.members) {
        archiveBytes += m.payload.size();
        deflated += m.deflated;
    }
    std::printf("archive: %zu members (%zu deflated), %.1f MB stored, %.1f MB unpacked\n",
                corpus.members.size(), deflated, archiveBytes / 1048576.0, corpus.totalBytes / 1048576.0);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A benchmark that was filtered out or failed has no entry, so operator[] yields 0 and the
    // summary prints 0.0; the ratio is guarded against a zero peer.
    const double ours = reporter.rates["BM_Ours"] / 1048576.0;
    const double peer = reporter.rates["BM_Peer"] / 1048576.0;
    std::printf("zip_read: ours %.1f, peer %.1f, ratio %.3f\n", ours, peer, peer > 0 ? ours / peer : 0.0);
    return 0;
}
