#pragma once
// GL for the engine's own .cpp files: libepoxy loads it on the desktop; in the browser WebGL2
// is OpenGL ES 3.0 and its calls link directly, so epoxy's two queries get fixed answers there.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
#else
#include <epoxy/gl.h>
#endif
