// ============================================================================
//  zBSP_Horizon.cpp - outdoor horizon occlusion
//
//  Per column of four pixels the horizon keeps the highest screen row near
//  occluders have covered so far (y grows downwards) and the XZ distance of
//  the occluder that set it. The columns are sized from the viewport and
//  every index is clamped, so any viewport width and any corner position
//  (screen x may equal the width) stays inside them.
// ============================================================================
#include "zBSP.h"

#include "zCamera.h"
#include "zPolygon.h"

#include <algorithm>
#include <cmath>

// One shared horizon serves the whole render: a frame starts it with ResetHorizon or
// HorizonFromSpans, HorizonAddPoly then raises it with clipped, projected polygons, and
// HorizonTestBox asks whether a box lies wholly below it. Rows grow downwards, so a smaller height
// covers more of the screen. Every step reads the active camera or the column count it set, so
// adding a polygon before the columns are sized does nothing.
zTBspHorizon zCBspTree::s_horizon;

namespace {

// Compared with squared distances, which are at least 0, so an untouched column never makes a box
// count as nearer than its occluder.
const float zHORIZON_NO_DIST = -99999.0f;

zTBspHorizon& H() { return zCBspTree::s_horizon; }

int zClampColumn(int column)
{
    // The inner max keeps the upper bound at 0 when there are no columns, since std::clamp needs
    // its bounds in order.
    return std::clamp(column, 0, std::max(H().numColumns - 1, 0));
}

// The camera vob's world position; the eye when the camera has no vob.
zVEC3 zHorizonEye()
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (cam && cam->connectedVob)
        return cam->connectedVob->trafoOSToWS.GetTranslation();
    return zCRenderCamera::activeCamPos;
}

float zDistXZSq(const zVEC3& a, const zVEC3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

void zTBspHorizon::SetColumnCount(int count)
{
    numColumns = std::max(count, 0);
    // Storage holds at least one entry and never shrinks here. Old values survive a resize, so the
    // callers must refill the columns.
    const size_t storage = size_t(std::max(numColumns, 1));
    if (height.size() < storage) {
        height.resize(storage);
        dist.resize(storage);
    }
}

void zTBspHorizon::Reset()
{
    numColumns = 0;
    height.clear();
    dist.clear();
    minimum = 0.0f;
    spanList.FreeArray();
}

void zCBspTree::ResetHorizon()
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    H().SetColumnCount(cam->vpWidth / zTBspHorizon::COLUMN_WIDTH);
    for (int i = 0; i < H().numColumns; i++) {
        // The bottom row means that nothing is covered yet.
        H().height[i] = float(cam->vpHeight);
        H().dist[i] = zHORIZON_NO_DIST;
    }
    H().minimum = float(cam->vpHeight);
}

// Fills the columns of pixels a to b, both ends included. Distance 0 keeps HorizonTestBox from
// passing a box as nearer, so only the height decides there.
void zCBspTree::HorizonFillColumns(int a, int b, float h)
{
    const int first = a / zTBspHorizon::COLUMN_WIDTH, last = b / zTBspHorizon::COLUMN_WIDTH;
    if (last >= first && H().numColumns > 0) {
        for (int j = zClampColumn(first); j <= zClampColumn(last); j++) {
            H().height[j] = h;
            H().dist[j] = 0.0f;
        }
    }
    H().minimum = std::min(H().minimum, h);
}

void zCBspTree::HorizonFromSpans()
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    H().SetColumnCount(cam->vpWidth / zTBspHorizon::COLUMN_WIDTH);
    H().minimum = float(cam->vpHeight);

    struct zTEvent { float x, y; bool start; };
    std::vector<zTEvent> events;
    events.reserve(size_t(H().spanList.GetNumInArray()) * 2);
    for (int i = 0; i < H().spanList.GetNumInArray(); i++) {
        const zAABB2D& span = H().spanList[i];
        events.push_back({span.mins.x, span.maxs.y, true});
        events.push_back({span.maxs.x, span.maxs.y, false});
    }
    // Stability keeps a zero-width span's start ahead of its own end; the other way round, the end
    // would be ignored and the span would stay open.
    std::stable_sort(events.begin(), events.end(), [](const zTEvent& l, const zTEvent& r) { return l.x < r.x; });

    int a = 0, b = 0, active = 0;
    for (size_t i = 0; i < events.size(); i++) {
        // Height 0 stands for a stretch outside the spans, where everything is covered. A single
        // span from x 100 to 300 with maxs.y 200 gives 0 up to 100, 200 up to 300 and 0 from there
        // on; a column shared by two stretches keeps the later value.
        float h = 0.0f;
        if (active > 0) {
            h = events[i - 1].y;
            active += events[i].start ? 1 : -1;
        } else if (events[i].start) {
            active = 1;
        }
        b = zFloatToIntTrunc(events[i].x);
        HorizonFillColumns(a, b, h);
        a = b;
    }
    if (b < cam->vpWidth)
        HorizonFillColumns(b, cam->vpWidth - 1, 0.0f);
}

void zCBspTree::HorizonAddPoly(zCPolygon* poly)
{
    if (!poly || !(poly->flags & 4) || poly->numClipVert <= 0 || H().numColumns <= 0)
        return;
    const int n = poly->numClipVert;
    zCMeshVertex** corners = poly->clipVert;
    int left = 0, right = 0;
    for (int i = 1; i < n; i++) {
        if (corners[i]->vertScrX < corners[left]->vertScrX) left = i;
        if (corners[i]->vertScrX > corners[right]->vertScrX) right = i;
    }
    // The leftmost corner's squared XZ distance stands for the whole polygon.
    const float d2 = zDistXZSq(corners[left]->position, zHorizonEye());

    // Along the upper outline: from the leftmost corner by decreasing index.
    int w = left;
    for (int step = 0; step < n; step++) {
        const int v = w > 0 ? w - 1 : n - 1;
        const zCMeshVertex& from = *corners[w];
        const zCMeshVertex& to = *corners[v];
        H().minimum = std::min(H().minimum, from.vertScrY);
        // The edge's width in columns; vertical and leftward edges are skipped. From (100, 80) to
        // (180, 40), k is 20 and slope is -2 rows per column, so columns 25 to 44 get 80, 78 and
        // so on down to 42.
        const float k = (to.vertScrX - from.vertScrX) * 0.25f;
        if (k > 0.0f) {
            const float slope = (to.vertScrY - from.vertScrY) / k;
            int j = zFloatToIntRound(from.vertScrX) / zTBspHorizon::COLUMN_WIDTH;
            const int end = std::min(zFloatToIntRound(to.vertScrX) / zTBspHorizon::COLUMN_WIDTH, H().numColumns);
            float g = from.vertScrY;
            if (j < 0) {                                        // starts left of the screen: skip to column 0
                // Widened to 64 bits so that negating the lowest int cannot overflow. With j at
                // -10, g moves on by ten slopes.
                g += slope * float(-int64_t(j));
                j = 0;
            }
            // Runs at least once, so an edge narrower than a column still counts, and a corner at
            // x equal to the width lands in the last column.
            do {
                const int column = zClampColumn(j);
                if (g < H().height[column]) {
                    H().height[column] = g;
                    H().dist[column] = d2;
                }
                j++;
                g += slope;
            } while (j < end);
        }
        if (v == right)
            break;
        w = v;
    }
}

// Returns 0 when the box is hidden or beside the screen, and 1 when it may be visible; cases that
// cannot be decided return 1.
int zCBspTree::HorizonTestBox(const zAABB3D& box, int clipFlags)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return 1;
    zVEC3 corners[8];
    int numCorners = 8;
    if (clipFlags != 0) {
        box.GetCorners(corners);
    } else {
        numCorners = 4;
        const float top = box.maxs.y;
        corners[0] = zVEC3(box.mins.x, top, box.mins.z);
        corners[1] = zVEC3(box.maxs.x, top, box.mins.z);
        corners[2] = zVEC3(box.mins.x, top, box.maxs.z);
        corners[3] = zVEC3(box.maxs.x, top, box.maxs.z);
    }
    float minX = 999999.0f, maxX = -999999.0f, minY = 999999.0f;
    for (int i = 0; i < numCorners; i++) {
        const zVEC3 p = cam->camMatrix * corners[i];
        // A corner level with or behind the eye has no usable projection; the negated test also
        // catches NaN.
        if (!(p.z > 0.0f))
            return 1;
        float x, y;
        cam->ProjectToScreen(p, x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
    }
    // Rows above the screen count as row 1, which still lies below a height of 0, so fully covered
    // columns hide even a box reaching past the top edge.
    const float top = std::max(minY, 1.0f);
    // Above the smallest row recorded so far, no column needs to be looked at.
    if (top < H().minimum)
        return 1;

    const int last = H().numColumns - 1;
    if (last < 0)
        return 1;                                               // a viewport without a whole column: no horizon
    int c0 = zFloatToIntRound(minX * 0.25f);
    int c1 = zFloatToIntRound(maxX * 0.25f + 0.5f);
    if (c0 > last) return 0;                                    // right of the screen
    if (c0 < 0) c0 = 0;
    if (c1 < 0) return 0;                                       // left of the screen
    if (c1 > last) c1 = last;

    const zVEC3 eye = zHorizonEye();
    const zVEC3 centre = box.GetCenter();
    // The box sides facing the eye give the distance, with height left out.
    const zVEC3 nearest(eye.x < centre.x ? box.mins.x : box.maxs.x, 0.0f,
                        eye.z < centre.z ? box.mins.z : box.maxs.z);
    const float d2 = zDistXZSq(eye, nearest);
    // A box nearer than the occluder cannot be hidden by it: 15 units against 20 compares 225 with
    // 400. Only the two end columns and the middle one are sampled.
    if (d2 < H().dist[c1] || d2 < H().dist[c0] || d2 < H().dist[(c0 + c1) / 2])
        return 1;

    // c1 is an exclusive end, but column c0 is tested even when both are equal.
    for (int j = c0;;) {
        if (!(top > H().height[j]))
            return 1;                                           // the box reaches above the horizon here
        if (++j >= c1)
            return 0;
    }
}
