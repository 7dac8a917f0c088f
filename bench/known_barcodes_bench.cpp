// The run's set of known barcodes against a std::unordered_set<std::string>
// looked up by string_view (transparent hashing): N catalogue barcodes of 13
// digits ("869" and ten digits, as the generated pharmacies have) are
// inserted, then N that are there and N that are not are looked up, five
// times over. Times are per insert and per lookup, in the thread's CPU time,
// so that other programs' load on the machine does not count. Memory is what
// the heap holds for the set once it is built, and the most it held while
// being built, both per barcode, counted by this program's own operator new
// and delete as the allocator holds the blocks (their usable size and the
// allocator's own word in front of each). Prints one line per structure for
// machines to read:
// "structure=S barcodes=N insert_ns=I lookup_ns=T bytes_per_barcode=B peak_bytes_per_barcode=P".
// A structure measured after another finds the heap's pages already there;
// naming one measures it alone, in a fresh process.
//
// usage: known_barcodes_bench [N [known_barcodes|unordered_set]]   (default 200000, both)
#include "import/KnownBarcodes.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::size_t heapNow = 0;
std::size_t heapPeak = 0;

// The bytes the allocator holds for a block: its usable size and the size
// word in front of it.
std::size_t held(void* pointer) noexcept { return malloc_usable_size(pointer) + sizeof(std::size_t); }

void* allocate(std::size_t size) {
    void* pointer = std::malloc(size > 0 ? size : 1);
    if (!pointer) throw std::bad_alloc();
    heapNow += held(pointer);
    if (heapNow > heapPeak) heapPeak = heapNow;
    return pointer;
}

void release(void* pointer) noexcept {
    if (!pointer) return;
    heapNow -= held(pointer);
    std::free(pointer);
}

// Nanoseconds of CPU time this thread has used.
double cpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

std::string barcode(long i) {
    char text[32];
    std::snprintf(text, sizeof text, "869%010ld", i);
    return text;
}

// The standard set, with KnownBarcodes's interface.
class StandardSet {
public:
    void insert(std::string_view barcode) { set_.insert(std::string(barcode)); }
    bool contains(std::string_view barcode) const noexcept { return set_.contains(barcode); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> set_;
};

struct Figures {
    double insertNs;
    double lookupNs;
    double bytesPerBarcode;
    double peakBytesPerBarcode;
};

template <typename Set>
Figures measure(long count, const std::vector<std::string>& present, const std::vector<std::string>& absent) {
    const std::size_t before = heapNow;
    heapPeak = heapNow;
    Set set;
    const double insertStart = cpuNanoseconds();
    for (const std::string& b : present) set.insert(b);
    const double inserting = cpuNanoseconds() - insertStart;
    const std::size_t built = heapNow - before;
    const std::size_t peak = heapPeak - before;

    long found = 0;
    const double lookupStart = cpuNanoseconds();
    for (int round = 0; round < 5; ++round) {
        for (const std::string& b : present) found += set.contains(b);
        for (const std::string& b : absent) found += set.contains(b);
    }
    const double lookingUp = cpuNanoseconds() - lookupStart;
    if (found != 5 * count) {
        std::fprintf(stderr, "known_barcodes_bench: found %ld of %ld\n", found, 5 * count);
        std::exit(1);
    }
    return {inserting / count, lookingUp / (10.0 * count), static_cast<double>(built) / count,
            static_cast<double>(peak) / count};
}

void print(const char* name, long count, const Figures& f) {
    std::printf(
        "structure=%s barcodes=%ld insert_ns=%.1f lookup_ns=%.1f bytes_per_barcode=%.1f "
        "peak_bytes_per_barcode=%.1f\n",
        name, count, f.insertNs, f.lookupNs, f.bytesPerBarcode, f.peakBytesPerBarcode);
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
    const std::string only = argc > 2 ? argv[2] : "";
    if (count <= 0 || argc > 3 || (only != "" && only != "known_barcodes" && only != "unordered_set")) {
        std::fprintf(stderr, "usage: known_barcodes_bench [N [known_barcodes|unordered_set]]\n");
        return 2;
    }
    // Catalogue barcodes in a shuffled order, and as many the catalogue lacks.
    std::vector<std::string> present, absent;
    present.reserve(count);
    absent.reserve(count);
    for (long i = 0; i < count; ++i) {
        const long j = (i * 7919) % count; // 7919 is prime: every i once if count is not a multiple
        present.push_back(barcode(2 * (count % 7919 ? j : i)));
        absent.push_back(barcode(2 * i + 1));
    }
    if (only != "unordered_set")
        print("known_barcodes", count, measure<tesvira::KnownBarcodes>(count, present, absent));
    if (only != "known_barcodes") print("unordered_set", count, measure<StandardSet>(count, present, absent));
    return 0;
}
