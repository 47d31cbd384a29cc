// ============================================================================
//  txNcc.cpp - fitting and applying NCC ("yiq 4:2:2") tables
//
//  The board shows an NCC texel as
//      red   = clamp(Y[y] + I[i].red   + Q[q].red)
//      green = clamp(Y[y] + I[i].green + Q[q].green)
//      blue  = clamp(Y[y] + I[i].blue  + Q[q].blue)
//  with 16 Y values and 4 + 4 free colour offsets. So the table is an additive
//  model c = Y·(1,1,1) + a_i + b_q, and the fit treats it as one: the luminance
//  levels start from quantiles of the channel mean, the two offset sets start
//  along the two principal axes of the texture's chroma (not the fixed YIQ
//  axes: a brown wall puts all four I rows into browns), and then rounds of
//  "assign every texel its best code, solve the table exactly for those
//  codes" pull the table onto the picture.
// ============================================================================
#include "txInternal.h"

#include <algorithm>
#include <cmath>

namespace {

struct V3 {
    double r = 0, g = 0, b = 0;
    V3 operator+(const V3& o) const { return { r + o.r, g + o.g, b + o.b }; }
    V3 operator-(const V3& o) const { return { r - o.r, g - o.g, b - o.b }; }
    V3 operator*(double s) const { return { r * s, g * s, b * s }; }
    double Dot(const V3& o) const { return r * o.r + g * o.g + b * o.b; }
    double Mean() const { return (r + g + b) / 3.0; }
};

V3 Grey(double v) { return { v, v, v }; }

V3 Normalised(const V3& v)
{
    const double len = std::sqrt(v.Dot(v));
    return len > 1e-9 ? v * (1.0 / len) : V3{};
}

V3 Cross(const V3& a, const V3& b)
{
    return { a.g * b.b - a.b * b.g, a.b * b.r - a.r * b.b, a.r * b.g - a.g * b.r };
}

// Levels that split sorted values into cells of equal population, then Lloyd
// rounds in one dimension.
std::vector<double> FitLevels(std::vector<double> values, int count)
{
    std::sort(values.begin(), values.end());
    std::vector<double> levels(size_t(count), 0.0);
    const size_t n = values.size();
    for (int k = 0; k < count; k++)
        levels[size_t(k)] = values[std::min(n - 1, size_t((k + 0.5) * double(n) / count))];
    for (int round = 0; round < 8; round++) {
        std::vector<double> sum(size_t(count), 0.0);
        std::vector<size_t> num(size_t(count), 0);
        size_t cell = 0;
        for (double v : values) {            // values and levels are both ascending
            while (cell + 1 < size_t(count) && std::fabs(levels[cell + 1] - v) <= std::fabs(levels[cell] - v))
                cell++;
            sum[cell] += v;
            num[cell]++;
        }
        for (int k = 0; k < count; k++)
            if (num[size_t(k)])
                levels[size_t(k)] = sum[size_t(k)] / double(num[size_t(k)]);
        std::sort(levels.begin(), levels.end());
    }
    return levels;
}

// The dominant direction of the chroma residuals (power iteration on their covariance).
V3 PrincipalAxis(const std::vector<V3>& d, const V3& start)
{
    V3 mean;
    for (const V3& v : d)
        mean = mean + v;
    mean = mean * (1.0 / double(d.size()));
    double c[3][3] = {};
    for (const V3& v0 : d) {
        const V3 v = v0 - mean;
        const double x[3] = { v.r, v.g, v.b };
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++)
                c[a][b] += x[a] * x[b];
    }
    V3 u = start;
    for (int k = 0; k < 40; k++) {
        const V3 next{ c[0][0] * u.r + c[0][1] * u.g + c[0][2] * u.b, c[1][0] * u.r + c[1][1] * u.g + c[1][2] * u.b,
                       c[2][0] * u.r + c[2][1] * u.g + c[2][2] * u.b };
        const V3 n = Normalised(next);
        if (n.Dot(n) == 0.0)
            return start;
        u = n;
    }
    return u;
}

struct Model {
    double y[16];
    V3 a[4];
    V3 b[4];
};

class Fitter {
public:
    Fitter(const std::vector<V3>& samples) : c(samples), yi(samples.size()), ii(samples.size()), qi(samples.size()) {}

    void Start(Model* m) const
    {
        std::vector<double> means(c.size());
        std::vector<V3> chroma(c.size());
        for (size_t p = 0; p < c.size(); p++) {
            means[p] = c[p].Mean();
            chroma[p] = c[p] - Grey(means[p]);
        }
        const std::vector<double> ys = FitLevels(means, 16);
        std::copy(ys.begin(), ys.end(), m->y);

        const V3 normal = Normalised({ 1, 1, 1 });
        const V3 u1 = PrincipalAxis(chroma, Normalised({ 1, 0, -1 }));
        const V3 u2 = Normalised(Cross(normal, u1));
        std::vector<double> p1(c.size()), p2(c.size());
        for (size_t p = 0; p < c.size(); p++) {
            p1[p] = chroma[p].Dot(u1);
            p2[p] = chroma[p].Dot(u2);
        }
        const std::vector<double> l1 = FitLevels(p1, 4);
        const std::vector<double> l2 = FitLevels(p2, 4);
        for (int k = 0; k < 4; k++) {
            m->a[k] = u1 * l1[size_t(k)];
            m->b[k] = u2 * l2[size_t(k)];
        }
    }

    // Every sample's best code under the model, ignoring the board's clamping.
    // For offset o = I[i] + Q[q] and residual r = c - o, the error of the best
    // Y is |r|^2 - 3 m^2 + 3 (m - Y)^2 with m the mean of r; so each code costs
    // one dot product and a table look-up of the Y nearest to m.
    void Assign(const Model& m)
    {
        V3 offset[16];
        double offsetMean[16], offsetSq[16];
        for (int k = 0; k < 16; k++) {
            offset[k] = m.a[k >> 2] + m.b[k & 3];
            offsetMean[k] = offset[k].Mean();
            offsetSq[k] = offset[k].Dot(offset[k]);
        }
        // Y is sorted: cell j of the table (width 1/4) starts at its nearest
        // level, and the next level up is the only other one that can win in it.
        constexpr double lo = -1024.0, cells = 4.0;
        constexpr int tableSize = int(sizeof(nearest));
        for (int j = 0, k = 0; j < tableSize; j++) {
            const double v = lo + j / cells;
            while (k < 15 && std::fabs(m.y[k + 1] - v) <= std::fabs(m.y[k] - v))
                k++;
            nearest[j] = uint8_t(k);
        }
        for (size_t p = 0; p < c.size(); p++) {
            const V3& cp = c[p];
            const double cSq = cp.Dot(cp), cMean = cp.Mean();
            double best = 1e300;
            for (int k = 0; k < 16; k++) {
                const double mean = cMean - offsetMean[k];
                const int cell = std::clamp(int((mean - lo) * cells), 0, tableSize - 1);
                int y = nearest[cell];
                if (y < 15 && std::fabs(m.y[y + 1] - mean) < std::fabs(m.y[y] - mean))
                    y++;
                const double d = mean - m.y[y];
                const double err = cSq - 2.0 * cp.Dot(offset[k]) + offsetSq[k] - 3.0 * mean * mean + 3.0 * d * d;
                if (err < best) {
                    best = err;
                    yi[p] = uint8_t(y);
                    ii[p] = uint8_t(k >> 2);
                    qi[p] = uint8_t(k & 3);
                }
            }
        }
    }

    // For fixed codes the best table is a linear least-squares problem in its
    // 40 values (16 Y, 4 x 3 I, 4 x 3 Q); solve it exactly. A faint pull towards
    // the current values settles the directions the texels leave open (an
    // unused entry, a grey shift between Y and the offsets).
    void Update(Model* m) const
    {
        constexpr int N = 40;
        double a[N][N + 1] = {};
        auto iAt = [](int i, int ch) { return 16 + i * 3 + ch; };
        auto qAt = [](int q, int ch) { return 28 + q * 3 + ch; };
        for (size_t p = 0; p < c.size(); p++) {
            const double cc[3] = { c[p].r, c[p].g, c[p].b };
            for (int ch = 0; ch < 3; ch++) {
                const int at[3] = { yi[p], iAt(ii[p], ch), qAt(qi[p], ch) };
                for (int r : at) {
                    for (int k : at)
                        a[r][k] += 1.0;
                    a[r][N] += cc[ch];
                }
            }
        }
        double x[N];
        for (int k = 0; k < 16; k++)
            x[k] = m->y[k];
        for (int k = 0; k < 4; k++) {
            const double iv[3] = { m->a[k].r, m->a[k].g, m->a[k].b };
            const double qv[3] = { m->b[k].r, m->b[k].g, m->b[k].b };
            for (int ch = 0; ch < 3; ch++) {
                x[iAt(k, ch)] = iv[ch];
                x[qAt(k, ch)] = qv[ch];
            }
        }
        constexpr double pull = 1e-3;
        for (int k = 0; k < N; k++) {
            a[k][k] += pull;
            a[k][N] += pull * x[k];
        }
        // Gauss-Jordan with partial pivoting; the matrix is symmetric positive definite.
        for (int col = 0; col < N; col++) {
            int pivot = col;
            for (int r = col + 1; r < N; r++)
                if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                    pivot = r;
            if (pivot != col)
                for (int k = 0; k <= N; k++)
                    std::swap(a[col][k], a[pivot][k]);
            for (int r = 0; r < N; r++) {
                if (r == col || a[r][col] == 0.0)
                    continue;
                const double f = a[r][col] / a[col][col];
                for (int k = col; k <= N; k++)
                    a[r][k] -= f * a[col][k];
            }
        }
        for (int k = 0; k < 16; k++)
            m->y[k] = a[k][N] / a[k][k];
        auto solved = [&](int at) { return a[at][N] / a[at][at]; };
        for (int k = 0; k < 4; k++) {
            m->a[k] = { solved(iAt(k, 0)), solved(iAt(k, 1)), solved(iAt(k, 2)) };
            m->b[k] = { solved(qAt(k, 0)), solved(qAt(k, 1)), solved(qAt(k, 2)) };
        }

        // Move the grey part of the offsets into Y: the model is unchanged, the
        // offsets stay small and Y stays within the table's range.
        for (V3* set : { m->a, m->b }) {
            double shift = 0.0;
            for (int k = 0; k < 4; k++)
                shift += set[k].Mean();
            shift /= 4.0;
            for (int k = 0; k < 4; k++)
                set[k] = set[k] - Grey(shift);
            for (double& y : m->y)
                y += shift;
        }
        std::sort(m->y, m->y + 16);
    }

private:
    const std::vector<V3>& c;
    std::vector<uint8_t> yi, ii, qi;        // each sample's code
    uint8_t nearest[4 * 2304];              // residual mean -1024..1280 in quarters -> lowest candidate Y
};

int Clamp(double v, int lo, int hi)
{
    const long r = std::lround(v);
    return int(r < lo ? lo : r > hi ? hi : r);
}

}  // namespace

void txNccBuild(const std::vector<uint32_t>& pixels, int iterations, TxNcc* ncc)
{
    // Transparent texels do not show, unless all are. Larger pictures are fitted
    // on a fixed pseudo-random choice of texels (a regular stride could alias
    // with the picture's own pattern); the table comes out the same.
    bool anyVisible = false;
    for (uint32_t c : pixels)
        if (txA(c) > 0) {
            anyVisible = true;
            break;
        }
    constexpr size_t maxSamples = 16384;
    const bool everyTexel = pixels.size() <= maxSamples;
    std::vector<V3> samples;
    uint32_t seed = 1;
    for (size_t n = 0; n < (everyTexel ? pixels.size() : maxSamples); n++) {
        size_t k = n;
        if (!everyTexel) {
            seed = seed * 1664525u + 1013904223u;
            k = size_t(seed) % pixels.size();
        }
        if (!anyVisible || txA(pixels[k]) > 0)
            samples.push_back({ double(txR(pixels[k])), double(txG(pixels[k])), double(txB(pixels[k])) });
    }

    *ncc = TxNcc();
    if (samples.empty()) {                  // nothing to fit: a plain grey ramp
        for (int k = 0; k < 16; k++)
            ncc->y[k] = k * 17;
        return;
    }

    Fitter fitter(samples);
    Model model;
    fitter.Start(&model);
    for (int round = 0; round < iterations; round++) {
        fitter.Assign(model);
        fitter.Update(&model);
    }

    for (int k = 0; k < 16; k++)
        ncc->y[k] = Clamp(model.y[k], 0, 255);
    for (int k = 0; k < 4; k++) {
        const double a[3] = { model.a[k].r, model.a[k].g, model.a[k].b };
        const double b[3] = { model.b[k].r, model.b[k].g, model.b[k].b };
        for (int ch = 0; ch < 3; ch++) {
            ncc->i[k][ch] = Clamp(a[ch], -256, 255);
            ncc->q[k][ch] = Clamp(b[ch], -256, 255);
        }
    }
}

// ---------------------------------------------------------------------------
//  TxNccEncoder
// ---------------------------------------------------------------------------

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

TxNccEncoder::TxNccEncoder(const TxNcc& table) : ncc(table)
{
    for (int m = -512; m < 768; m++) {
        int best = 0;
        for (int k = 1; k < 16; k++)
            if (std::abs(ncc.y[k] - m) < std::abs(ncc.y[best] - m))
                best = k;
        nearestY[m + 512] = uint8_t(best);
    }
    for (int k = 0; k < 16; k++) {
        offsetSum[k] = 0;
        for (int ch = 0; ch < 3; ch++) {
            offset[k][ch] = ncc.i[k >> 2][ch] + ncc.q[k & 3][ch];
            offsetSum[k] += offset[k][ch];
        }
    }
    for (int k = 0; k < 16; k++) {
        below[k] = above[k] = -1;
        for (int j = 0; j < 16; j++) {
            if (ncc.y[j] < ncc.y[k] && (below[k] < 0 || ncc.y[j] > ncc.y[below[k]]))
                below[k] = int8_t(j);
            if (ncc.y[j] > ncc.y[k] && (above[k] < 0 || ncc.y[j] < ncc.y[above[k]]))
                above[k] = int8_t(j);
        }
    }
}

uint8_t TxNccEncoder::Encode(uint32_t argb) const
{
    const int c[3] = { txR(argb), txG(argb), txB(argb) };
    const int cSum = c[0] + c[1] + c[2];
    int bestErr = 1 << 30;
    uint8_t bestCode = 0;
    for (int k = 0; k < 16; k++) {
        const int* off = offset[k];
        // Mean residual, rounded: the sum lies within -1536..2301, so the bias keeps it positive.
        const int m = (cSum - offsetSum[k] + 1536 + 1) / 3 - 512;
        const int nearest = nearestY[std::clamp(m, -512, 767) + 512];
        // The board clamps each channel, so the nearest Y by the mean is only
        // a guess: try the Y values just below and above it as well.
        for (int y : { nearest, int(below[nearest]), int(above[nearest]) }) {
            if (y < 0)
                continue;
            const int e0 = c[0] - Clamp255(ncc.y[y] + off[0]);
            const int e1 = c[1] - Clamp255(ncc.y[y] + off[1]);
            const int e2 = c[2] - Clamp255(ncc.y[y] + off[2]);
            const int err = e0 * e0 + e1 * e1 + e2 * e2;
            if (err < bestErr) {
                bestErr = err;
                bestCode = uint8_t((y << 4) | k);
            }
        }
    }
    return bestCode;
}

uint32_t TxNccEncoder::Decode(uint8_t code) const
{
    const int y = ncc.y[code >> 4];
    const int* i = ncc.i[(code >> 2) & 3];
    const int* q = ncc.q[code & 3];
    return txArgb(255, Clamp255(y + i[0] + q[0]), Clamp255(y + i[1] + q[1]), Clamp255(y + i[2] + q[2]));
}
