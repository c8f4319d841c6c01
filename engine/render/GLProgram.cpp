/*
 * Compiles and links a vertex/fragment shader pair into a GL program and fills the bound 2D
 * texture from a Texture. Failures come back as 0 with the driver's log in the error string,
 * prefixed by the stage that failed. These are direct GL calls, so a context must be current on
 * the calling thread.
 */
#include "engine/render/GLProgram.h"

#include "engine/platform/GL.h"

#include "engine/render/Texture.h"

namespace engine::gl {
namespace {

// Returns 0 on failure with the shader object already deleted, so the caller owns only a nonzero
// result. On success, error is left untouched.
GLuint Stage(GLenum type, const std::string& text, std::string& error) {
    const char* p = text.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned int BuildProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
    const GLuint vs = Stage(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    const GLuint fs = Stage(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Deleting an attached shader only flags it; GL frees it once the program is deleted, so this
    // is right whether or not linking succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

// Writes to whatever texture is bound to GL_TEXTURE_2D on the active unit, so bind the target
// first. pixels() must hold width * height * 4 bytes; a 2x2 texture needs 16.
void UploadTexture(const Texture& tex) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex.pixels().data());
    const GLint filter = tex.filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = tex.wrapMode() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace engine::gl
