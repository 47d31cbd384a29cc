// ============================================================================
//  txPalette.cpp - 256-colour palettes for p8 and ap88
//
//  A picture with at most 256 distinct colours keeps them exactly. Otherwise
//  the distinct colours, weighted by how often they occur, are cut into 256
//  boxes (always the box with the largest squared error, at the plane along
//  its widest channel that leaves the least error on both sides) and the box
//  means are then refined by k-means rounds. Nearest-colour lookups search a
//  list sorted by green and stop once the green distance alone is too far.
// ============================================================================
#include "txInternal.h"

#include <algorithm>
#include <queue>

namespace {

// One distinct RGB value and the number of texels that have it. The count is the colour's weight
// in every sum below, so frequent colours pull box means harder than rare ones.
struct Colour {
    int c[3];                               // red, green, blue
    uint32_t count;
};

// Weighted count, sum and sum of squares of a set of colours. All three are additive, which lets
// SplitPoint get one half by subtracting the other from the whole.
struct Stats {
    double n = 0, sum[3] = {}, sq[3] = {};
    void Add(const Colour& k)
    {
        n += k.count;
        for (int ch = 0; ch < 3; ch++) {
            sum[ch] += double(k.c[ch]) * k.count;
            sq[ch] += double(k.c[ch]) * k.c[ch] * k.count;
        }
    }
    // Squared deviation from the mean, without a second pass: value 10 once and 20 three times
    // give n 4, sum 70 and sq 1300, so 1300 - 4900 / 4 = 75. An empty set yields 0 instead of
    // dividing by zero.
    double Error(int ch) const { return n > 0 ? sq[ch] - sum[ch] * sum[ch] / n : 0.0; }
    double Error() const { return Error(0) + Error(1) + Error(2); }
};

// A half-open range of the shared colour list. The ordering by error puts the box with the largest
// error on top of the priority queue.
struct Box {
    size_t begin, end;
    double error;
    bool operator<(const Box& o) const { return error < o.error; }
};

Stats StatsOf(const std::vector<Colour>& colours, size_t begin, size_t end)
{
    Stats s;
    for (size_t k = begin; k < end; k++)
        s.Add(colours[k]);
    return s;
}

// Splits [begin, end) along its widest channel where the two halves' errors sum least.
size_t SplitPoint(std::vector<Colour>& colours, const Box& box)
{
    const Stats all = StatsOf(colours, box.begin, box.end);
    // Widest means the largest squared error here, not the largest span; on a tie the earlier
    // channel wins.
    int axis = 0;
    for (int ch = 1; ch < 3; ch++)
        if (all.Error(ch) > all.Error(axis))
            axis = ch;
    // Only this box's range is reordered, so the index ranges held by other boxes still cover the
    // same colours.
    std::sort(colours.begin() + std::ptrdiff_t(box.begin), colours.begin() + std::ptrdiff_t(box.end),
              [axis](const Colour& a, const Colour& b) { return a.c[axis] < b.c[axis]; });
    Stats left;
    // The box must hold at least two colours. Every cut then lies strictly inside the range and
    // leaves neither half empty.
    size_t best = box.begin + 1;
    double bestError = -1.0;
    for (size_t k = box.begin; k + 1 < box.end; k++) {
        // The colour joins the left half before the equality test, so a skipped position still
        // counts. For axis values 10, 10, 30 the only candidate cut is after the second 10.
        left.Add(colours[k]);
        if (colours[k].c[axis] == colours[k + 1].c[axis])
            continue;                       // never split equal values apart
        Stats right;
        right.n = all.n - left.n;
        for (int ch = 0; ch < 3; ch++) {
            right.sum[ch] = all.sum[ch] - left.sum[ch];
            right.sq[ch] = all.sq[ch] - left.sq[ch];
        }
        const double e = left.Error() + right.Error();
        if (bestError < 0.0 || e < bestError) {
            bestError = e;
            best = k + 1;
        }
    }
    return best;
}

// Rounds each channel to the nearest integer, so 17.5 becomes 18, and makes the entry opaque.
uint32_t PackCentre(const double c[3])
{
    int v[3];
    for (int ch = 0; ch < 3; ch++)
        v[ch] = std::clamp(int(c[ch] + 0.5), 0, 255);
    return txArgb(255, v[0], v[1], v[2]);
}

int Distance(const int a[3], uint32_t b)
{
    const int dr = a[0] - txR(b), dg = a[1] - txG(b), db = a[2] - txB(b);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

void txPaletteBuild(const std::vector<uint32_t>& pixels, int iterations, uint32_t palette[256])
{
    bool anyVisible = false;
    for (uint32_t c : pixels)
        if (txA(c) > 0) {
            anyVisible = true;
            break;
        }
    std::vector<uint32_t> rgb;
    rgb.reserve(pixels.size());
    // Alpha is masked off so that texels differing only in alpha merge into one colour; sorting
    // then places equal values side by side for the run count below.
    for (uint32_t c : pixels)
        if (!anyVisible || txA(c) > 0)
            rgb.push_back(c & 0x00FFFFFFu);
    std::sort(rgb.begin(), rgb.end());

    std::vector<Colour> colours;
    for (size_t k = 0; k < rgb.size();) {
        size_t j = k;
        while (j < rgb.size() && rgb[j] == rgb[k])
            j++;
        colours.push_back({ { txR(rgb[k]), txG(rgb[k]), txB(rgb[k]) }, uint32_t(j - k) });
        k = j;
    }

    // This fill is the result when there are no pixels at all.
    std::fill(palette, palette + 256, 0xFF000000u);
    if (colours.size() <= 256) {
        for (size_t k = 0; k < colours.size(); k++)
            palette[k] = txArgb(255, colours[k].c[0], colours[k].c[1], colours[k].c[2]);
        // Padding with entry 0 is harmless to lookups: TxPaletteSearch settles ties by the lowest
        // index, so it returns 0 and not a copy.
        for (size_t k = colours.size(); k < 256 && !colours.empty(); k++)
            palette[k] = palette[0];
        return;
    }

    // Median cut by error.
    std::priority_queue<Box> open;
    std::vector<Box> done;
    open.push({ 0, colours.size(), StatsOf(colours, 0, colours.size()).Error() });
    // A split raises the total of open and done boxes by one, while retiring a box leaves it
    // unchanged. Boxes that cannot be split therefore still count towards the 256.
    while (!open.empty() && open.size() + done.size() < 256) {
        const Box box = open.top();
        open.pop();
        if (box.end - box.begin < 2 || box.error <= 0.0) {
            done.push_back(box);
            continue;
        }
        const size_t cut = SplitPoint(colours, box);
        open.push({ box.begin, cut, StatsOf(colours, box.begin, cut).Error() });
        open.push({ cut, box.end, StatsOf(colours, cut, box.end).Error() });
    }
    while (!open.empty()) {
        done.push_back(open.top());
        open.pop();
    }
    int used = 0;
    for (const Box& box : done) {
        const Stats s = StatsOf(colours, box.begin, box.end);
        const double centre[3] = { s.sum[0] / s.n, s.sum[1] / s.n, s.sum[2] / s.n };
        palette[used++] = PackCentre(centre);
    }

    // k-means rounds over the distinct colours.
    std::vector<int> owner(colours.size());
    for (int round = 0; round < iterations; round++) {
        // The search copies the palette when constructed, so it has to be rebuilt each round after
        // the entries have moved.
        const TxPaletteSearch search(palette);
        std::vector<Stats> cells(static_cast<size_t>(used));
        // The colour farthest from its entry, by distance alone and regardless of its count.
        size_t worst = 0;
        int worstDistance = -1;
        for (size_t k = 0; k < colours.size(); k++) {
            const uint32_t packed = txArgb(255, colours[k].c[0], colours[k].c[1], colours[k].c[2]);
            owner[k] = search.Nearest(packed);
            cells[size_t(owner[k])].Add(colours[k]);
            const int d = Distance(colours[k].c, palette[owner[k]]);
            if (d > worstDistance) {
                worstDistance = d;
                worst = k;
            }
        }
        bool moved = false;
        for (int e = 0; e < used; e++) {
            uint32_t next;
            if (cells[size_t(e)].n > 0) {
                const Stats& s = cells[size_t(e)];
                const double centre[3] = { s.sum[0] / s.n, s.sum[1] / s.n, s.sum[2] / s.n };
                next = PackCentre(centre);
            } else {                        // an unused entry takes the worst-served colour
                next = txArgb(255, colours[worst].c[0], colours[worst].c[1], colours[worst].c[2]);
            }
            moved |= next != palette[e];
            palette[e] = next;
        }
        // An unchanged palette would give the same owners and means again, so further rounds would
        // do nothing.
        if (!moved)
            break;
    }
    for (int k = used; k < 256; k++)
        palette[k] = palette[0];
}

// ---------------------------------------------------------------------------
//  TxPaletteSearch
// ---------------------------------------------------------------------------

TxPaletteSearch::TxPaletteSearch(const uint32_t palette[256])
{
    sorted.reserve(256);
    for (int k = 0; k < 256; k++)
        sorted.push_back({ txG(palette[k]), txR(palette[k]), txB(palette[k]), k });
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return a.g != b.g ? a.g < b.g : a.index < b.index; });
}

int TxPaletteSearch::Nearest(uint32_t argb) const
{
    const int r = txR(argb), g = txG(argb), b = txB(argb);
    // First entry whose green is at least g: the upward walk starts on it, the downward walk just
    // before it.
    const auto start = std::lower_bound(sorted.begin(), sorted.end(), g,
                                        [](const Entry& e, int green) { return e.g < green; });
    int best = -1, bestIndex = 0;
    auto consider = [&](const Entry& e) {
        const int d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
        if (best < 0 || d < best || (d == best && e.index < bestIndex)) {
            best = d;
            bestIndex = e.index;
        }
    };
    // Walk outwards from the green position; a side ends once its green
    // distance alone exceeds the best full distance.
    auto up = start;
    auto down = start;
    while (up != sorted.end() || down != sorted.begin()) {
        bool progressed = false;
        // Equality must pass, because such an entry can still tie and win by a lower index. With
        // best 25, a green distance of 5 is examined and 6 ends the side.
        if (up != sorted.end() && (best < 0 || (up->g - g) * (up->g - g) <= best)) {
            consider(*up++);
            progressed = true;
        } else {
            // Closing the side for good is sound because best only shrinks and green distances
            // only grow outwards.
            up = sorted.end();
        }
        if (down != sorted.begin() && (best < 0 || (std::prev(down)->g - g) * (std::prev(down)->g - g) <= best)) {
            consider(*--down);
            progressed = true;
        } else {
            down = sorted.begin();
        }
        if (!progressed)
            break;
    }
    return bestIndex;
}
