// Bold outline glyphs tessellated into filled primitives (see the header).
#include "platform/sdl2/glyph_tessellation.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Point = std::array<GLdouble, 3>;

// Largest distance, in ems, between a curve and the segments that stand for
// it: well under a pixel for the demo's text sizes (under 60 pixels per em).
constexpr double flatnessEm = 1.0 / 1024.0;
constexpr int maxSegmentsPerCurve = 64;

// Advances are whole 1/1024ths of an em, as Windows' outline-font service
// reports them, so that a line measures the same on both platforms (Arial
// Bold "A": 1479 of 2048 font units becomes 740/1024 = 0.7227 em).
constexpr double advanceStepsPerEm = 1024.0;

// Windows ANSI (code page 1252) codes 0x80 to 0x9F in Unicode; 0 where the
// code page leaves the code unassigned. Every other code is Latin-1.
constexpr uint16_t cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Maps a Windows ANSI code to its Unicode character.
uint32_t unicodeOfAnsiCode(int code)
{
    if (code >= 0x80 && code < 0xA0)
        return cp1252High[code - 0x80];
    return uint32_t(code);
}

// The contours of one glyph in ems, being collected from FreeType.
struct OutlineBuilder {
    std::vector<std::vector<Point>> contours;
    double scale;      // ems per font unit
    double tolerance;  // flatness in font units
    double penX, penY; // current point, font units
};

// Appends a point in font units to the current contour, in ems.
void addPoint(OutlineBuilder* builder, double x, double y)
{
    std::vector<Point>& contour = builder->contours.back();
    const Point p{x * builder->scale, y * builder->scale, 0.0};
    // Repeated points make the tessellator merge vertices through its
    // combine callback for nothing.
    if (contour.empty() || contour.back() != p)
        contour.push_back(p);
    builder->penX = x;
    builder->penY = y;
}

// Segments needed to keep a curve within the flatness tolerance.
int segmentsFor(double deviation, double tolerance)
{
    const int n = int(std::ceil(std::sqrt(deviation / tolerance)));
    return std::clamp(n, 1, maxSegmentsPerCurve);
}

// Starts a new contour.
int moveTo(const FT_Vector* to, void* user)
{
    auto* builder = static_cast<OutlineBuilder*>(user);
    builder->contours.emplace_back();
    addPoint(builder, to->x, to->y);
    return 0;
}

// Adds a straight edge.
int lineTo(const FT_Vector* to, void* user)
{
    addPoint(static_cast<OutlineBuilder*>(user), to->x, to->y);
    return 0;
}

// Adds a quadratic curve as short straight segments.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* builder = static_cast<OutlineBuilder*>(user);
    const double x0 = builder->penX, y0 = builder->penY;
    const double x1 = control->x, y1 = control->y;
    const double x2 = to->x, y2 = to->y;
    // A quadratic strays from its chord by a quarter of its second difference;
    // n segments cut that by n squared.
    const double deviation = std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2) / 4.0;
    const int n = segmentsFor(deviation, builder->tolerance);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1.0 - t;
        addPoint(builder, u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
    }
    return 0;
}

// Adds a cubic curve as short straight segments.
int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* builder = static_cast<OutlineBuilder*>(user);
    const double x0 = builder->penX, y0 = builder->penY;
    const double x1 = control1->x, y1 = control1->y;
    const double x2 = control2->x, y2 = control2->y;
    const double x3 = to->x, y3 = to->y;
    const double deviation = 0.75 * std::max(std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2),
                                             std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3));
    const int n = segmentsFor(deviation, builder->tolerance);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        addPoint(builder, a * x0 + b * x1 + c * x2 + d * x3, a * y0 + b * y1 + c * y2 + d * y3);
    }
    return 0;
}

// One glyph's polygon on its way through the tessellator: where its
// primitives go, and the vertices that the tessellator makes where edges
// cross (they must outlive the polygon).
struct TessellationScratch {
    const GlyphTessellationSink* sink;
    std::deque<Point> combined;
};

void GLAPIENTRY beginTessPrimitive(GLenum mode, void* polygonData)
{
    const GlyphTessellationSink* sink = static_cast<TessellationScratch*>(polygonData)->sink;
    sink->beginPrimitive(sink->user, mode);
}

void GLAPIENTRY addTessVertex(void* vertexData, void* polygonData)
{
    const GlyphTessellationSink* sink = static_cast<TessellationScratch*>(polygonData)->sink;
    sink->addVertex(sink->user, static_cast<const GLdouble*>(vertexData));
}

void GLAPIENTRY endTessPrimitive(void* polygonData)
{
    const GlyphTessellationSink* sink = static_cast<TessellationScratch*>(polygonData)->sink;
    sink->endPrimitive(sink->user);
}

void GLAPIENTRY combineVertex(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4],
                              void** outData, void* polygonData)
{
    auto* scratch = static_cast<TessellationScratch*>(polygonData);
    scratch->combined.push_back(Point{coords[0], coords[1], coords[2]});
    *outData = scratch->combined.back().data();
}

void GLAPIENTRY ignoreTessError(GLenum) {}

// Finds the file of the bold face that fontconfig gives for the name.
bool findBoldFace(const char* faceName, std::string* path, int* index)
{
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    FcChar8* file = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (found) {
        *path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// Tessellates one glyph's filled contours into the sink.
void tessellateGlyph(GLUtesselator* tess, const GlyphTessellationSink& sink, int code,
                     const std::vector<std::vector<Point>>& contours, float advance)
{
    TessellationScratch scratch{&sink, {}};
    sink.beginGlyph(sink.user, code);
    gluTessBeginPolygon(tess, &scratch);
    for (const std::vector<Point>& contour : contours) {
        if (contour.size() < 3)
            continue;
        gluTessBeginContour(tess);
        for (const Point& p : contour)
            gluTessVertex(tess, const_cast<GLdouble*>(p.data()), const_cast<GLdouble*>(p.data()));
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    sink.endGlyph(sink.user, code, advance);
}

}  // namespace

bool tessellateGlyphOutlines(const char* faceName, int first, int count, GlyphMetricsFloat* metrics,
                             const GlyphTessellationSink& sink, std::string* facePath)
{
    std::string path;
    int faceIndex = 0;
    if (faceName == nullptr || !findBoldFace(faceName, &path, &faceIndex))
        return false;
    if (facePath != nullptr)
        *facePath = path;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), faceIndex, &face) != 0 || !FT_IS_SCALABLE(face)) {
        FT_Done_FreeType(library);
        return false;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        FT_Done_FreeType(library);
        return false;
    }
    using TessCallback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(beginTessPrimitive));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(addTessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessCallback>(endTessPrimitive));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(combineVertex));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<TessCallback>(ignoreTessError));
    // TrueType fills by the non-zero rule: holes run against their outline.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    const double unitsPerEm = face->units_per_EM;
    const double scale = 1.0 / unitsPerEm;
    const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    bool allBuilt = true;
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        const FT_UInt glyph = FT_Get_Char_Index(face, unicodeOfAnsiCode(code & 0xFF));
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            allBuilt = false;
            continue;
        }
        OutlineBuilder builder{{}, scale, unitsPerEm * flatnessEm, 0.0, 0.0};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder);
        for (std::vector<Point>& contour : builder.contours) {
            // A contour that returns to its first point would repeat it.
            if (contour.size() > 1 && contour.back() == contour.front())
                contour.pop_back();
        }
        const FT_Glyph_Metrics& m = face->glyph->metrics;  // font units under FT_LOAD_NO_SCALE
        const float advance = float(std::floor(double(face->glyph->advance.x) * advanceStepsPerEm / unitsPerEm + 0.5) /
                                    advanceStepsPerEm);
        tessellateGlyph(tess, sink, code, builder.contours, advance);
        metrics[i] = GlyphMetricsFloat{float(m.width * scale), float(m.height * scale),
                                       float(m.horiBearingX * scale), float(m.horiBearingY * scale),
                                       advance, 0.0f};
    }
    gluDeleteTess(tess);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return allBuilt;
}
