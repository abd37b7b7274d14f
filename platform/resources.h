// Resources built into the executable, looked up by type and numeric id.
//
// Contract for a backend: findResource gives read-only bytes that stay valid
// for the life of the process (nothing to release). Windows maps them from the
// executable's resource section; other platforms serve the table that
// cmake/EmbedResources.cmake generates from the files in resources/.
#pragma once

#include <cstddef>
#include <cstdint>

struct ResourceBytes {
    const uint8_t* data;
    int32_t size;
};

// Types used by the demo: "MODULE" (the song), "BITMAP" (the pictures).
inline constexpr const char* resourceTypeModule = "MODULE";
inline constexpr const char* resourceTypeBitmap = "BITMAP";

// Finds the resource of the given type and id. Returns false (and an empty
// ResourceBytes) when the executable has no such resource.
bool findResource(const char* type, int id, ResourceBytes* bytes);

// One entry of a generated table of embedded files (non-Windows builds).
struct EmbeddedResource {
    const char* type;
    int id;
    const unsigned char* data;
    size_t size;
};

// The table that findResource searches, defined by the generated source of
// the resource library a program links. Declared here so that the generated
// definitions (which include this header) have external linkage.
extern const EmbeddedResource embeddedResources[];
extern const int embeddedResourceCount;
