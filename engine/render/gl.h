// The GL API of this build, in one place: desktop OpenGL 3.3 core through epoxy's
// loader, or OpenGL ES 3.0 (WebGL2) in the browser, where the functions are linked
// directly. Include this instead of any GL header; it brings SDL's header after it.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <SDL.h>

#include <cstdint>

namespace kv::gl {

#ifdef __EMSCRIPTEN__
inline constexpr int kContextMajor = 3, kContextMinor = 0;
inline constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_ES;
// WebGL2 refuses any client wait longer than zero; the browser paces frames itself.
inline constexpr uint64_t kFenceWaitNs = 0;
inline bool isEs() { return true; }
#else
inline constexpr int kContextMajor = 3, kContextMinor = 3;
inline constexpr int kContextProfile = SDL_GL_CONTEXT_PROFILE_CORE;
inline constexpr uint64_t kFenceWaitNs = 1000000000ull;
inline bool isEs() { return epoxy_is_desktop_gl() == 0; }
#endif

}  // namespace kv::gl
