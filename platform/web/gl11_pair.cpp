// Pairing a display list's polygon edges. Drawn as lines, every quad of a
// mesh draws its own four edges, so an edge between two quads comes twice;
// a software rasteriser pays for each line it draws. Where the second copy
// can only repeat what the first did (no blending, or a depth test that
// passes or fails both alike), or can be folded into the first (blending
// whose factors depend on the fragment alone), one line does the work of
// two.
#include "platform/web/gl11_state.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

// An edge by the contents of its two vertices, in either direction.
struct EdgeKey {
    LayerVertex ends[2];

    bool operator<(const EdgeKey& o) const { return std::memcmp(ends, o.ends, sizeof ends) < 0; }
};

EdgeKey keyOf(const LayerVertex& a, const LayerVertex& b)
{
    EdgeKey key;
    const bool swap = std::memcmp(&a, &b, sizeof a) > 0;
    key.ends[0] = swap ? b : a;
    key.ends[1] = swap ? a : b;
    return key;
}

bool sourceOnlyFactor(GLenum factor)
{
    return factor == GL_ZERO || factor == GL_ONE || factor == GL_SRC_ALPHA || factor == GL_ONE_MINUS_SRC_ALPHA;
}

}  // namespace

bool pairLines(const LayerGeometry& g, int32_t first, int32_t count, std::vector<uint16_t>* once,
               std::vector<uint16_t>* twice)
{
    // Each edge's first place and how often it comes.
    std::map<EdgeKey, std::pair<int32_t, int>> edges;
    for (int32_t i = first; i + 1 < first + count; i += 2) {
        const uint16_t a = g.lines[size_t(i)], b = g.lines[size_t(i) + 1];
        auto found = edges.emplace(keyOf(g.vertices[a], g.vertices[b]), std::make_pair(i, 0)).first;
        if (++found->second.second > 2)
            return false;
    }
    if (edges.size() == size_t(count / 2))
        return false;  // nothing comes twice
    // Both groups keep the order of the edges' first places.
    std::vector<std::pair<int32_t, int>> order;
    order.reserve(edges.size());
    for (const auto& entry : edges)
        order.push_back(entry.second);
    std::sort(order.begin(), order.end());
    for (const auto& [place, times] : order) {
        std::vector<uint16_t>* group = times == 2 ? twice : once;
        group->push_back(g.lines[size_t(place)]);
        group->push_back(g.lines[size_t(place) + 1]);
    }
    return true;
}

EdgeRepeat edgeRepeat()
{
    if (!layer.blending)
        return EdgeRepeat::same;  // the second copy writes what the first did
    const bool depthWritten = layer.depthTest && layer.depthWrites;
    const GLenum f = layer.depthFunc;
    if (depthWritten && (f == GL_LESS || f == GL_GREATER || f == GL_NOTEQUAL || f == GL_NEVER))
        return EdgeRepeat::same;  // the second copy fails where the first passed
    if (sourceOnlyFactor(layer.blendSource) && sourceOnlyFactor(layer.blendDestination))
        return EdgeRepeat::blendTwice;
    return EdgeRepeat::drawTwice;
}
