#pragma once

#include <cstdint>

namespace tesvira {

// What became of one data line of the stock list in a run.
enum class LineOutcome {
    Added,             // card and price
    AddedWithoutPrice, // card; no valid date or price, so no price call
    PriceFailed,       // card added, the price call refused
    CardFailed,        // the card insert refused
    Known,             // the barcode is already in the catalogue
    NoBarcode,         // blank barcode
    BarcodeTooLong,    // the barcode runs past its 13 columns: never written
    Stopped,           // the run stopped on this line (an error, or a stop request)
};

// The counts of one run. `added` is the window's count: every card inserted,
// so the first three outcomes. In a dry run the counts are those a real run
// would reach: `added` the cards it would add (a barcode that occurs twice
// once) and `withoutPrice` those of them without a valid date or price.
// `barcodeTooLong` lines count like refused cards for the exit status.
struct RunSummary {
    std::int64_t added = 0;
    std::int64_t known = 0;
    std::int64_t blank = 0;
    std::int64_t cardFailed = 0;
    std::int64_t priceFailed = 0;
    std::int64_t withoutPrice = 0;
    std::int64_t barcodeTooLong = 0;
    std::int64_t lines = 0; // data lines read
};

} // namespace tesvira
