/*
 * Walks a flight's samples once, gathering neighbours that share a pixel into a Bucket. A new
 * pixel flushes the bucket into the current run. An unavailable sample, or the end, flushes it and
 * closes the run.
 */
#include "report/series_thinning.h"

namespace tarvex::report {

namespace {

// The lowest and highest sample of one pixel column of one run.
struct Bucket {
    long pixel = -1;
    ChartPoint low, high;

    void Take(const ChartPoint& p) {
        // Strict comparisons keep the earliest of equal values, so a flat bucket yields one point.
        if (p.raw < low.raw) low = p;
        if (p.raw > high.raw) high = p;
    }
    void Start(long at, const ChartPoint& p) {
        pixel = at;
        low = p;
        high = p;
    }
    void EmitInto(ChartRun& run) const {
        // Still -1 when nothing was taken, as between consecutive gaps.
        if (pixel < 0) return;
        if (low.sample == high.sample) {
            run.push_back(low);
        } else if (low.sample < high.sample) {
            run.push_back(low);
            run.push_back(high);
        } else {
            run.push_back(high);
            run.push_back(low);
        }
    }
};

}  // namespace

std::vector<ChartRun> ThinSeries(const FlightSamples& flight, std::size_t column,
                                 int pixelColumns) {
    std::vector<ChartRun> runs;
    const std::size_t n = flight.SampleCount();
    const auto pixels = static_cast<unsigned long long>(pixelColumns > 0 ? pixelColumns : 1);
    ChartRun run;
    Bucket bucket;
    auto closeRun = [&] {
        bucket.EmitInto(run);
        // Without this reset, a sample after a gap in the same pixel would join the bucket already
        // emitted.
        bucket = Bucket{};
        if (!run.empty()) runs.push_back(std::move(run));
        run.clear();
    };
    for (std::size_t s = 0; s < n; ++s) {
        if (!flight.Available(s, column)) {
            closeRun();
            continue;
        }
        const ChartPoint p{s, flight.Value(s, column)};
        // With 1000 samples and 400 pixels, samples 0 to 2 give 0 and sample 999 gives 399.
        const auto pixel = static_cast<long>(s * pixels / n);
        if (pixel == bucket.pixel) {
            bucket.Take(p);
            continue;
        }
        bucket.EmitInto(run);
        bucket.Start(pixel, p);
    }
    closeRun();
    return runs;
}

}  // namespace tarvex::report
