#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tesvira {

// The barcodes the catalogue is known to hold, in memory: a set of byte
// strings that grows with the catalogue, never with the list.
//
// Every barcode is kept once in one byte arena, after its length; a table of
// offsets into that arena, at most half full and probed linearly, finds it by
// its hash. No barcode has an allocation of its own: a 13-digit barcode costs
// its 14 bytes in the arena and 8 to 16 bytes of table.
//
// A std::unordered_set<std::string> looked up by string_view would do the
// same in less code, and its memory (about 60 bytes a barcode) would do for
// any pharmacy; but its node per barcode costs an allocation and its lookups
// follow pointers from bucket to nodes, which in a run over a list of known
// products roughly triples the set's share of the time and took that run past
// its goal in scripts/bench-import.sh in most measurements.
// bench/known_barcodes_bench compares the two.
class KnownBarcodes {
public:
    // Adds a barcode; one that is there already is not added again. Raises
    // std::length_error when the arena would pass 4 GiB, std::bad_alloc when
    // memory runs out; the set is unchanged then.
    void insert(std::string_view barcode);
    bool contains(std::string_view barcode) const noexcept;

    std::size_t size() const noexcept { return size_; }
    // The bytes the set holds (arena and table, as allocated).
    std::size_t memoryBytes() const noexcept;

private:
    // Where the barcode is, or would go: the slot that holds it, or the first
    // empty one on its probe sequence. The table must not be full.
    std::size_t slotFor(std::string_view barcode, std::size_t hash) const noexcept;
    std::string_view barcodeAt(std::uint32_t slot) const noexcept;
    void grow();

    std::vector<char> arena_;          // per barcode: its length (7 bits a byte, low first), its bytes
    std::vector<std::uint32_t> slots_; // 0 empty, else 1 + the barcode's offset in arena_
    std::size_t size_ = 0;
};

} // namespace tesvira
