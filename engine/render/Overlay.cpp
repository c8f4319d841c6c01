/*
 * Draws 2D textured triangles over the frame with a single GL program. Draw gathers batches from
 * the registered sources and then from what Submit queued, joins their vertices into one buffer,
 * and issues one draw call per non-empty batch with the texture that TextureFor picks. Queues,
 * sources and statistics sit in one shared State. GL objects are kept per context in a Gpu, which
 * Init fills the first time that context has something to draw and ReleaseGpu empties while the
 * context is still current.
 */
#include "engine/render/Overlay.h"

#include "engine/render/GLProgram.h"

#include <SDL.h>
#include "engine/platform/GL.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Two floats of position, two of uv and four colour bytes make 20; padding or a new field would
// put the buffer out of step with the attribute layout set in Init.
static_assert(sizeof(OverlayVertex) == 20, "vertices are uploaded as is");

// Maps pixels to clip space: with a width of 800, x = 0 gives -1, 400 gives 0 and 800 gives 1. The
// #version line comes from the prefix in Init.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// The weak owner shows when a texture has died without keeping it alive; version is the one last
// uploaded.
struct CachedTexture {
    std::weak_ptr<Texture> owner;
    GLuint name = 0;
    std::uint64_t version = 0;
};

// GL objects belong to one context; a process may run several renderers one after another.
struct Gpu {
    GLuint program = 0, vao = 0, vbo = 0, white = 0;
    GLint screen = -1;
    // Bytes allocated for vbo, not bytes in use.
    std::size_t capacity = 0;
    std::unordered_map<const Texture*, CachedTexture> textures;
    // Set when Init fails, so later frames give up early instead of building the shader again each
    // time.
    bool failed = false;
};

// gpus is keyed by the context pointer. staging lives here so that its memory is reused from frame
// to frame.
struct State {
    std::vector<OverlayBatch> submitted;
    std::vector<std::pair<int, Overlay::Source>> sources;
    int nextToken = 1;
    OverlayStats stats;
    std::vector<OverlayVertex> staging;
    std::unordered_map<void*, Gpu> gpus;
    bool warnedRenderTexture = false;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& S() {
    static State s;
    return s;
}

// Builds one context's objects. If the shader does not build, it returns before making any buffer
// or texture.
bool Init(Gpu& g) {
    const std::string prefix = epoxy_is_desktop_gl() ? "#version 330 core\n"
                                                     : "#version 300 es\nprecision mediump float;\n";
    std::string error;
    g.program = gl::BuildProgram(prefix + kVertex, prefix + kFragment, error);
    if (!g.program) {
        Log::Error("Overlay: shader does not build: " + error + "; the UI is not drawn");
        return false;
    }
    g.screen = glGetUniformLocation(g.program, "uScreen");
    // glUniform1i writes to the program in use, so this comes first; the 0 below is the
    // GL_TEXTURE0 unit that Draw activates.
    glUseProgram(g.program);
    glUniform1i(glGetUniformLocation(g.program, "uTex"), 0);

    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const auto stride = static_cast<GLsizei>(sizeof(OverlayVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1: 255 reaches the shader as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));

    // Multiplying by one white texel leaves the vertex colour unchanged, so untextured batches
    // need no second shader.
    glGenTextures(1, &g.white);
    glBindTexture(GL_TEXTURE_2D, g.white);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Returns the GL name to bind for a batch, creating or refreshing the cached copy when needed. Not
// every path binds it, so Draw binds the result itself.
GLuint TextureFor(Gpu& g, const std::shared_ptr<Texture>& tex) {
    if (!tex) return g.white;
    if (tex->isRenderTexture()) {
        // Its pixels live in the 3D backend's target; cameras with targets draw before the UI.
        if (const GLuint name = gl::RenderTextureName(static_cast<const RenderTexture&>(*tex))) return name;
        if (!S().warnedRenderTexture) {
            Log::Warning("Overlay: a render texture no camera draws into is shown in the UI; drawn white");
            S().warnedRenderTexture = true;
        }
        return g.white;
    }
    // Expired entries went in DropExpired, so a reused address starts from a fresh entry.
    CachedTexture& c = g.textures[tex.get()];
    c.owner = tex;
    if (!c.name) glGenTextures(1, &c.name);
    // Bound before the upload because UploadTexture is given only the engine's texture, not the GL
    // name.
    glBindTexture(GL_TEXTURE_2D, c.name);
    if (c.version != tex->version()) {
        gl::UploadTexture(*tex);
        c.version = tex->version();
    }
    return c.name;
}

// Runs before TextureFor in each drawn frame. erase returns the next iterator, so the loop steps
// forward itself only when it keeps an entry.
void DropExpired(Gpu& g) {
    for (auto it = g.textures.begin(); it != g.textures.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.name);
            it = g.textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Stores pointers, not copies, so the lists must stay unchanged until Draw has finished with them.
void Collect(std::vector<const OverlayBatch*>& out, const std::vector<OverlayBatch>& list) {
    for (const OverlayBatch& b : list)
        if (!b.vertices.empty()) out.push_back(&b);
}

const bool kReset = StaticResets::Register([] { Overlay::Reset(); });

}  // namespace

void Overlay::Submit(std::vector<OverlayBatch> batches) {
    auto& list = S().submitted;
    for (auto& b : batches) list.push_back(std::move(b));
}

// Tokens start at 1, which leaves 0 to say that an empty source was refused.
int Overlay::AddSource(Source source) {
    if (!source) return 0;
    const int token = S().nextToken++;
    S().sources.emplace_back(token, std::move(source));
    return token;
}

void Overlay::RemoveSource(int token) {
    std::erase_if(S().sources, [token](const auto& s) { return s.first == token; });
}

void Overlay::Draw(int width, int height) {
    State& s = S();
    s.stats = {};
    void* context = SDL_GL_GetCurrentContext();
    // Submitted batches are meant for one frame, so the early exits drop them too; otherwise they
    // would pile up and appear together later.
    if (!context || width <= 0 || height <= 0) {
        s.submitted.clear();
        return;
    }
    // Static only to reuse its memory; the pointers left from the last call may be stale, hence
    // the clear.
    static thread_local std::vector<const OverlayBatch*> batches;
    batches.clear();
    for (auto& [token, source] : s.sources) Collect(batches, source(width, height));
    Collect(batches, s.submitted);

    if (batches.empty()) {
        s.submitted.clear();
        return;
    }
    Gpu& g = s.gpus[context];
    if (!g.program && !g.failed && !Init(g)) g.failed = true;
    if (g.failed) {
        s.submitted.clear();
        return;
    }
    DropExpired(g);

    s.staging.clear();
    for (const OverlayBatch* b : batches) s.staging.insert(s.staging.end(), b->vertices.begin(), b->vertices.end());

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Colour blends as usual; alpha accumulates coverage so screenshots stay opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    glUseProgram(g.program);
    glUniform2f(g.screen, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const std::size_t bytes = s.staging.size() * sizeof(OverlayVertex);
    // Doubling keeps reallocations rare: with 12000 bytes allocated, a frame of 14000 grows the
    // buffer to 24000.
    if (bytes > g.capacity) {
        g.capacity = std::max(bytes, g.capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), s.staging.data());
    glActiveTexture(GL_TEXTURE0);
    // Batches lie end to end in the buffer: after batches of 6 and 9 vertices, a third starts at
    // 15.
    GLint first = 0;
    for (const OverlayBatch* b : batches) {
        glBindTexture(GL_TEXTURE_2D, TextureFor(g, b->texture));
        const auto count = static_cast<GLsizei>(b->vertices.size());
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
    }
    s.stats.batches = static_cast<int>(batches.size());
    s.stats.vertices = static_cast<int>(s.staging.size());
    // Put back what the 3D backend expects to find.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    s.submitted.clear();
}

// Frees the current context's entry only, and does nothing if there is no context or it has no
// entry. Erasing the entry lets a later context at the same address start afresh.
void Overlay::ReleaseGpu() {
    void* context = SDL_GL_GetCurrentContext();
    auto it = S().gpus.find(context);
    if (!context || it == S().gpus.end()) return;
    Gpu& g = it->second;
    for (auto& [key, c] : g.textures) glDeleteTextures(1, &c.name);
    if (g.program) glDeleteProgram(g.program);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.white) glDeleteTextures(1, &g.white);
    S().gpus.erase(it);
}

const OverlayStats& Overlay::lastFrame() { return S().stats; }

// Leaves gpus alone, since deleting GL objects needs their context current. nextToken also runs
// on, so a token from before the reset cannot remove a source added after it.
void Overlay::Reset() {
    State& s = S();
    s.submitted.clear();
    s.sources.clear();
    s.stats = {};
    s.warnedRenderTexture = false;
}

}  // namespace engine
