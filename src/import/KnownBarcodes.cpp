/*
 * Stores byte strings back to back in one growing buffer, with each length in front, and finds
 * them through an open-addressed table of 32-bit positions. Lookup and insertion both hash the
 * text and let slotFor walk the table, comparing against what barcodeAt decodes. That walk stops
 * only at a match or an empty slot, so insert calls grow before the table is more than half full.
 */
#include "import/KnownBarcodes.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tesvira {
namespace {

constexpr std::size_t kFirstTableSize = 16; // a power of two, as every size after it

std::size_t hashOf(std::string_view barcode) noexcept { return std::hash<std::string_view>{}(barcode); }

} // namespace

std::string_view KnownBarcodes::barcodeAt(std::uint32_t slot) const noexcept {
    std::size_t position = slot - 1;
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(arena_[position++]);
        // Each length byte carries seven bits: 200 is stored as 0xC8 0x01 and read back as 72 + (1
        // << 7).
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return {arena_.data() + position, length};
}

std::size_t KnownBarcodes::slotFor(std::string_view barcode, std::size_t hash) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    // With 16 slots a hash of 35 starts at 3, and a probe past slot 15 goes on at 0.
    std::size_t index = hash & mask;
    while (slots_[index] != 0 && barcodeAt(slots_[index]) != barcode) index = (index + 1) & mask;
    return index;
}

bool KnownBarcodes::contains(std::string_view barcode) const noexcept {
    return !slots_.empty() && slots_[slotFor(barcode, hashOf(barcode))] != 0;
}

void KnownBarcodes::grow() {
    std::vector<std::uint32_t> old(slots_.empty() ? kFirstTableSize : slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint32_t slot : old) {
        if (slot == 0) continue;
        // The table keeps no hashes, so they are computed again from the arena. The entries are
        // distinct, so the first empty slot will do without comparing texts.
        std::size_t index = hashOf(barcodeAt(slot)) & mask;
        while (slots_[index] != 0) index = (index + 1) & mask;
        slots_[index] = slot;
    }
}

void KnownBarcodes::insert(std::string_view barcode) {
    const std::size_t hash = hashOf(barcode);
    if (!slots_.empty() && slots_[slotFor(barcode, hash)] != 0) return;

    char header[10];
    std::size_t headerLength = 0;
    for (std::size_t rest = barcode.size();; rest >>= 7) {
        const auto low = static_cast<unsigned char>(rest & 0x7F);
        header[headerLength++] = static_cast<char>(rest > 0x7F ? low | 0x80 : low);
        if (rest <= 0x7F) break;
    }
    const std::size_t offset = arena_.size();
    if (offset + headerLength + barcode.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("known barcodes: more than 4 GiB");
    }
    // Everything that may fail comes before the set changes.
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::size_t needed = headerLength + barcode.size();
    // With room for both parts reserved here, neither insert below can reallocate and fail
    // halfway.
    if (arena_.capacity() - offset < needed) arena_.reserve(std::max(2 * arena_.capacity(), offset + needed));
    arena_.insert(arena_.end(), header, header + headerLength);
    arena_.insert(arena_.end(), barcode.begin(), barcode.end());
    // Searched again, because grow may have replaced the table since the first search.
    slots_[slotFor(barcode, hash)] = static_cast<std::uint32_t>(offset + 1);
    ++size_;
}

std::size_t KnownBarcodes::memoryBytes() const noexcept {
    return arena_.capacity() + slots_.capacity() * sizeof(std::uint32_t);
}

} // namespace tesvira
