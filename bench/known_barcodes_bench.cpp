// The memory and lookup time of the run's set of known barcodes against a
// std::unordered_set<std::string> of the same barcodes: N catalogue barcodes
// of 13 digits ("869" and ten digits, as the generated pharmacies have) are
// inserted, then N that are there and N that are not are looked up. Memory
// is what the heap holds for the set once it is built, and the most it held
// while being built, both per barcode; counted by this program's own
// operator new and delete. Prints one line per structure for machines to read:
// "structure=S barcodes=N bytes_per_barcode=B peak_bytes_per_barcode=P lookup_ns=T".
//
// usage: known_barcodes_bench [N]   (default 200000)
#include "import/KnownBarcodes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::size_t heapNow = 0;
std::size_t heapPeak = 0;

// The size of every allocation sits in front of it, so that delete knows it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    heapNow += size;
    if (heapNow > heapPeak) heapPeak = heapNow;
    return block + kHeader;
}

void release(void* pointer) noexcept {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    heapNow -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

std::string barcode(long i) {
    char text[32];
    std::snprintf(text, sizeof text, "869%010ld", i);
    return text;
}

struct Figures {
    double bytesPerBarcode;
    double peakBytesPerBarcode;
    double lookupNs;
};

template <typename Set>
Figures measure(long count, const std::vector<std::string>& present, const std::vector<std::string>& absent) {
    const std::size_t before = heapNow;
    heapPeak = heapNow;
    Set set;
    for (const std::string& b : present) set.insert(b);
    const std::size_t built = heapNow - before;
    const std::size_t peak = heapPeak - before;

    long found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 5; ++round) {
        for (const std::string& b : present) found += set.contains(b);
        for (const std::string& b : absent) found += set.contains(b);
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    if (found != 5 * count) {
        std::fprintf(stderr, "known_barcodes_bench: found %ld of %ld\n", found, 5 * count);
        std::exit(1);
    }
    return {static_cast<double>(built) / count, static_cast<double>(peak) / count,
            elapsed.count() / (10.0 * count)};
}

void print(const char* name, long count, const Figures& f) {
    std::printf("structure=%s barcodes=%ld bytes_per_barcode=%.1f peak_bytes_per_barcode=%.1f lookup_ns=%.1f\n", name,
                count, f.bytesPerBarcode, f.peakBytesPerBarcode, f.lookupNs);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 200000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: known_barcodes_bench [N]\n");
        return 2;
    }
    // Catalogue barcodes in a shuffled order, and as many the catalogue lacks.
    std::vector<std::string> present, absent;
    present.reserve(count);
    absent.reserve(count);
    for (long i = 0; i < count; ++i) {
        const long j = (i * 7919) % count;  // 7919 is prime: every i once if count is not a multiple
        present.push_back(barcode(2 * (count % 7919 ? j : i)));
        absent.push_back(barcode(2 * i + 1));
    }
    print("known_barcodes", count, measure<tesvira::KnownBarcodes>(count, present, absent));
    print("unordered_set", count, measure<std::unordered_set<std::string>>(count, present, absent));
    return 0;
}
