#pragma once

#include <cairo.h>

#include <memory>

// Owning handles for the cairo objects the metafile player creates.
namespace metafile {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct CairoContextDeleter {
    void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};
struct CairoPatternDeleter {
    void operator()(cairo_pattern_t* p) const noexcept { cairo_pattern_destroy(p); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;

// A surface shared by the objects that refer to it (a pattern brush and its copies).
using SharedSurface = std::shared_ptr<cairo_surface_t>;
inline SharedSurface Share(CairoSurface surface) {
    return SharedSurface(surface.release(), CairoSurfaceDeleter{});
}

}  // namespace metafile
