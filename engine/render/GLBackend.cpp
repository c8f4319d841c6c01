// The OpenGL backend: GL 3.3 core on desktop, kept to what GLES 3.0 offers.
#include "engine/platform/GL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLShaders.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// EnsureMesh describes the vertex as 3 + 3 + 2 floats and 4 colour bytes: 12 + 12 + 8 + 4 = 36. A
// new or padded field has to change the attribute setup too.
static_assert(sizeof(Vertex) == 36, "vertex layout is uploaded as is");

// GPU objects may only be deleted while the context that made them is current; assets held past
// a context's end (static meshes, a second context in tests) just let theirs go.
struct ContextToken {
    // Taken from gNextContext, so a later backend doesn't reuse the id of one that is gone.
    std::uint64_t id;
};
// 0 until the first backend is set up; Init, BeginFrame and the destructor then store their own
// id. It follows those calls, not the driver: switching the GL context elsewhere does not change
// it.
std::uint64_t gCurrentContext = 0;
std::uint64_t gNextContext = 1;

// Ties a GPU object to the context that made it. The weak pointer fails to lock once the backend
// has dropped its token, and the id tells two live contexts apart.
struct GLResource : GpuResource {
    std::weak_ptr<ContextToken> context;
    std::uint64_t contextId = 0;
    bool Deletable() const {
        auto c = context.lock();
        return c && c->id == gCurrentContext;
    }
};

struct GLMesh final : GLResource {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // Capacity of the two buffers, not the size of the mesh now in them. EnsureMesh keeps the
    // storage when a mesh shrinks and reallocates only when it outgrows these.
    std::size_t vertexBytes = 0, indexBytes = 0;
    ~GLMesh() override {
        // GL names are plain numbers that another context may be using for its own objects, so
        // deleting them there could destroy something unrelated.
        if (!Deletable()) return;
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
    }
};

struct GLTexture final : GLResource {
    GLuint texture = 0;
    ~GLTexture() override {
        if (Deletable()) glDeleteTextures(1, &texture);
    }
};

// The size is the one the storage was last allocated with. EnsureTarget compares it with the
// render texture's size, where meshes and textures compare a version number.
struct GLTarget final : GLResource {
    GLuint texture = 0, depth = 0, fbo = 0;
    int width = 0, height = 0;
    ~GLTarget() override {
        if (!Deletable()) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &texture);
    }
};

// One shader uniform fed from the material. The defaults come from the shader's source entry and
// apply when a material does not set the property; unit matters for samplers only.
struct MaterialUniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    int unit = 0;
    Color defaultColor = Color::white();
    float defaultFloat = 0.0f;
};

struct Program {
    std::string name;
    GLuint id = 0;
    // A location stays -1 when the linked program has no such active uniform, and the setters
    // below skip it. That lets one upload routine serve every program.
    GLint model = -1, normalMatrix = -1, viewProj = -1, invViewProj = -1, cameraPos = -1, time = -1,
          lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1, shadowOn = -1,
          shadowStrength = -1, lightViewProj = -1, shadowTexel = -1, shadowNormalOffset = -1,
          receiveShadows = -1, fogOn = -1, fogColor = -1, fogRange = -1;
    std::vector<MaterialUniform> properties;
    std::uint64_t stamp = 0;  // the view whose uniforms it holds
};

// GL_FALSE means no transpose, so the matrix data must already be in column order.
void SetMatrix(GLint loc, const Matrix4x4& m) {
    if (loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
void SetVec3(GLint loc, const Vector3& v) {
    if (loc >= 0) glUniform3f(loc, v.x, v.y, v.z);
}
void SetRgb(GLint loc, const Color& c) {
    if (loc >= 0) glUniform3f(loc, c.r, c.g, c.b);
}
void SetFloat(GLint loc, float f) {
    if (loc >= 0) glUniform1f(loc, f);
}

// Inverse transpose of the model's 3 x 3, so normals survive non-uniform scale.
void NormalMatrix(const Matrix4x4& m, float out[9]) {
    const float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    const float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    const float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    // The cofactor matrix divided by the determinant is the inverse transpose. A scale of (2, 1,
    // 1) has determinant 2 and cofactors 1, 2, 2 on the diagonal, giving 0.5, 1, 1.
    const float cof[3][3] = {{e * i - f * h, -(d * i - f * g), d * h - e * g},
                             {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                             {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    const float det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2];
    // A model flattened to zero on some axis has no inverse. The identity keeps infinities and
    // NaNs out of the shader.
    if (std::fabs(det) < 1e-20f) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, id, sizeof id);
        return;
    }
    const float s = 1.0f / det;
    // Written column by column, the order glUniformMatrix3fv expects when told not to transpose.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[col * 3 + row] = cof[row][col] * s;
}

// Draws a frame as BeginFrame, then a DrawView for each view, then EndFrame. DrawView fills the
// shadow map if needed, then draws opaque items, sky and transparent items into the screen buffers
// or the view's own target; EndFrame copies the screen buffer to the window. The Ensure methods
// create or refresh GPU copies on first use and keep those of meshes, textures and targets in the
// assets' own slots. The backend's GL context must be current for every call that reaches GL,
// including destruction.
class GLBackend final : public RenderBackend {
  public:
    bool Init(std::string* error);
    int wantedSamples = 4;  // anti-aliasing asked for; the driver's limit caps it
    ~GLBackend() override;

    bool drawsPixels() const override { return true; }
    void BeginFrame(int width, int height) override;
    void DrawView(const CameraView& view, const LightInfo& light, const Environment& env,
                  const std::vector<DrawItem>& opaque, const std::vector<DrawItem>& transparent,
                  const std::vector<DrawItem>& casters) override;
    void EndFrame() override;
    bool ReadPixels(const RenderTexture* source, std::vector<Color32>& out, int& width,
                    int& height) override;
    void Finish() override { glFinish(); }

  private:
    bool Compile(const shaders::Source& src, Program& out, std::string* error);
    Program* ProgramFor(const std::string& shader);
    void EnsureScreen(int width, int height);
    void DeleteScreen();
    GLTarget* EnsureTarget(const RenderTexture& rt);
    GLMesh* EnsureMesh(const Mesh& mesh);
    GLuint EnsureTexture(const Texture* tex);
    void EnsureShadowMap(int resolution);
    void ShadowPass(const CameraView& view, const LightInfo& light,
                    const std::vector<DrawItem>& casters);
    void UseProgram(Program& p);
    void Draw(const DrawItem& item, bool transparent);
    void SetCull(bool on);
    void SetBlend(bool on);
    void SetDepthWrite(bool on);
    void BindTexture(int unit, GLuint tex);
    template <class R>
    R* Slot(const GpuSlot& slot);

    std::shared_ptr<ContextToken> token_;
    bool es_ = false;
    std::vector<Program> programs_;
    // These five point into programs_, so that vector must not be resized once Init has set them.
    Program* lit_ = nullptr;
    Program* unlit_ = nullptr;
    Program* sky_ = nullptr;
    Program* water_ = nullptr;
    Program* shadow_ = nullptr;
    std::unordered_set<std::string> warnedShaders_;
    GLuint white_ = 0;
    GLuint emptyVao_ = 0;

    GLuint shadowFbo_ = 0, shadowMap_ = 0;
    int shadowRes_ = 0;
    Matrix4x4 lightViewProj_;
    // One shadow map texel in texture coordinates (1 / resolution); shadowWorldTexel_ is the same
    // texel measured in world units.
    float shadowTexel_ = 0;
    float shadowWorldTexel_ = 0;
    bool shadowOn_ = false;

    int samples_ = 0;
    int width_ = 0, height_ = 0;
    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    GLuint resolveFbo_ = 0, resolveTex_ = 0, resolveDepth_ = 0;
    // True once EndFrame has completed a picture at the current size. Rebuilding the screen
    // buffers clears it, so ReadPixels can't return storage that was never drawn.
    bool haveFrame_ = false;

    // The view being drawn.
    const CameraView* view_ = nullptr;
    // Like view_, this borrows an argument of DrawView and must not be read after that call
    // returns. UseProgram reads all three.
    const LightInfo* light_ = nullptr;
    const Environment* env_ = nullptr;
    Matrix4x4 viewProj_;
    std::uint64_t stamp_ = 0;

    // What GL is set to, so unchanged state is not sent again.
    GLuint program_ = 0;
    // -1 is unknown, 0 off, 1 on. Changing this state with direct GL calls would leave the record
    // wrong and make the setters skip a change that is needed.
    int cull_ = -1, blend_ = -1, depthWrite_ = -1;
    // Indexed by texture unit. Unit 0 belongs to the shadow map, material samplers count up from
    // 1, and unit 7 is where textures and targets are uploaded.
    GLuint bound_[8] = {};
};

// Returns the slot's GPU object if it has type R and was made by this context. Otherwise it puts a
// blank one there, with zero GL names, which the calling Ensure method then fills. The slot owns
// the object; the returned pointer is only borrowed.
template <class R>
R* GLBackend::Slot(const GpuSlot& slot) {
    auto* r = dynamic_cast<R*>(slot.get());
    if (r && r->contextId == token_->id) return r;
    auto fresh = std::make_unique<R>();
    fresh->context = token_;
    fresh->contextId = token_->id;
    fresh->version = 0;
    R* raw = fresh.get();
    slot.reset(std::move(fresh));
    return raw;
}

// Builds one shader program and records where its uniforms are. The fixed uniforms are looked up
// by name; those starting with an underscore are listed from the linked program, so a new material
// property needs no change here.
bool GLBackend::Compile(const shaders::Source& src, Program& out, std::string* error) {
    const std::string prefix =
        es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              "precision highp sampler2DShadow;\n"
            : "#version 330 core\n";
    std::string why;
    const GLuint prog = gl::BuildProgram(prefix + src.vertex, prefix + src.fragmentPrelude + src.fragment, why);
    if (!prog) {
        // Text before the first colon of the message moves into the brackets: "vertex: bad token"
        // for Lit becomes "shader Lit (vertex): bad token".
        if (error) *error = std::string("shader ") + src.name + " (" + why.substr(0, why.find(':')) + "):" +
                            why.substr(why.find(':') + 1);
        return false;
    }
    out.name = src.name;
    out.id = prog;
    auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
    out.model = loc("uModel");
    out.normalMatrix = loc("uNormalMatrix");
    out.viewProj = loc("uViewProj");
    out.invViewProj = loc("uInvViewProj");
    out.cameraPos = loc("uCameraPos");
    out.time = loc("uTime");
    out.lightDir = loc("uLightDir");
    out.lightColor = loc("uLightColor");
    out.ambientSky = loc("uAmbientSky");
    out.ambientGround = loc("uAmbientGround");
    out.shadowOn = loc("uShadowOn");
    out.shadowStrength = loc("uShadowStrength");
    out.lightViewProj = loc("uLightViewProj");
    out.shadowTexel = loc("uShadowTexel");
    out.shadowNormalOffset = loc("uShadowNormalOffset");
    out.receiveShadows = loc("uReceiveShadows");
    out.fogOn = loc("uFogOn");
    out.fogColor = loc("uFogColor");
    out.fogRange = loc("uFogRange");

    // glUniform calls act on the program in use, so it must be active before the sampler units are
    // assigned below.
    glUseProgram(prog);
    program_ = prog;
    if (GLint s = loc("uShadowMap"); s >= 0) glUniform1i(s, 0);
    // Every uniform named like a material property ("_Color") is fed from the material.
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    // Starts at 1 because unit 0 is reserved for the shadow map.
    int unit = 1;
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (name[0] != '_') continue;
        MaterialUniform u;
        u.name = name;
        u.location = loc(name);
        u.type = type;
        for (const auto& [n, c] : src.colorDefaults)
            if (u.name == n) u.defaultColor = c;
        for (const auto& [n, f] : src.floatDefaults)
            if (u.name == n) u.defaultFloat = f;
        // A sampler's unit is fixed here once; drawing then only binds textures to that unit.
        if (type == GL_SAMPLER_2D) {
            u.unit = unit++;
            glUniform1i(u.location, u.unit);
        }
        out.properties.push_back(u);
    }
    return true;
}

// Checks the GL version, then creates the token, programs, fallback objects and fixed state. After
// a false return the object is only fit to be destroyed; the destructor copes with a half-finished
// setup.
bool GLBackend::Init(std::string* error) {
    es_ = !epoxy_is_desktop_gl();
    // The version is major * 10 + minor, so 33 is 3.3 and prints as "3." followed by "3".
    const int version = epoxy_gl_version();
    if ((es_ && version < 30) || (!es_ && version < 33)) {
        if (error)
            *error = std::string("the GL context is too old (") + (es_ ? "GLES " : "GL ") +
                     std::to_string(version / 10) + "." + std::to_string(version % 10) +
                     "); GL 3.3 or GLES 3.0 is needed";
        return false;
    }
    // Must come before anything that calls Slot, which reads the token's id.
    token_ = std::make_shared<ContextToken>(ContextToken{gNextContext++});
    gCurrentContext = token_->id;

    const auto& all = shaders::All();
    programs_.resize(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!Compile(all[i], programs_[i], error)) return false;
    // All five names have to be present in shaders::All(), because drawing uses these pointers
    // without testing them.
    for (Program& p : programs_) {
        if (p.name == "Lit") lit_ = &p;
        if (p.name == "Unlit") unlit_ = &p;
        if (p.name == "Sky") sky_ = &p;
        if (p.name == "Water") water_ = &p;
        if (p.name == "ShadowDepth") shadow_ = &p;
    }

    // One opaque white pixel stands in for a missing texture: a colour multiplied by it is
    // unchanged.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps; with a single level the texture would count as
    // incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &emptyVao_);
    // DrawView binds the shadow map even when nothing casts a shadow, so a 1 x 1 one exists from
    // the start.
    EnsureShadowMap(1);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Asking for 4 where the driver allows 8 gives 4; asking for 1 ends as 0, which means no
    // multisampled buffers at all.
    samples_ = std::min(wantedSamples, static_cast<int>(maxSamples));
    if (samples_ < 2) samples_ = 0;

    glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen
    glCullFace(GL_BACK);
    // With less-or-equal, a fragment at exactly the cleared depth of 1 still passes, as does one
    // at the same depth as an earlier draw.
    glDepthFunc(GL_LEQUAL);
    // GL's default pads each pixel row to a multiple of 4 bytes; 1 makes it read and write tightly
    // packed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL holds an error until it is read, so this single check covers the setup calls above, and
    // also any error left pending before Init.
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

// Without a token Init made no GL objects, so there is nothing to free. After a partial Init some
// names are still 0, which the glDelete calls ignore.
GLBackend::~GLBackend() {
    if (!token_) return;
    gCurrentContext = token_->id;
    DeleteScreen();
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowMap_);
    glDeleteTextures(1, &white_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (Program& p : programs_) glDeleteProgram(p.id);
    // From here on, resources still held by assets can't lock their token, so their destructors
    // make no GL calls.
    token_.reset();
}

void GLBackend::DeleteScreen() {
    glDeleteFramebuffers(1, &msaaFbo_);
    glDeleteRenderbuffers(1, &msaaColor_);
    glDeleteRenderbuffers(1, &msaaDepth_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteTextures(1, &resolveTex_);
    glDeleteRenderbuffers(1, &resolveDepth_);
    // Zeroing the names makes a second call harmless and makes EnsureScreen rebuild.
    msaaFbo_ = msaaColor_ = msaaDepth_ = resolveFbo_ = resolveTex_ = resolveDepth_ = 0;
    width_ = height_ = 0;
    haveFrame_ = false;
}

// Allocates the off-screen buffers for the window size and keeps them while the size stays the
// same. The resolve buffer is always made; the multisampled one is added when samples_ is above 0.
void GLBackend::EnsureScreen(int width, int height) {
    if (width == width_ && height == height_ && resolveFbo_) return;
    DeleteScreen();
    width_ = width;
    height_ = height;
    glGenTextures(1, &resolveTex_);
    glBindTexture(GL_TEXTURE_2D, resolveTex_);
    bound_[0] = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The resolve buffer has its own depth because views are drawn straight into it when
    // multisampling is off.
    glGenRenderbuffers(1, &resolveDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Renderer: the screen's frame buffer is incomplete");
    if (samples_ > 0) {
        glGenRenderbuffers(1, &msaaColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &msaaDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                         height);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  msaaColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("Renderer: multisampling unavailable; drawing without it");
            glDeleteFramebuffers(1, &msaaFbo_);
            glDeleteRenderbuffers(1, &msaaColor_);
            glDeleteRenderbuffers(1, &msaaDepth_);
            msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
            // Later calls then skip multisampling for good, and DrawView and EndFrame, which test
            // samples_, switch to the resolve buffer together.
            samples_ = 0;
        }
    }
}

// Returns the GPU side of a render texture, allocating it on first use and again when its size
// changes. The GL names survive a resize, but the old picture does not.
GLTarget* GLBackend::EnsureTarget(const RenderTexture& rt) {
    auto* t = Slot<GLTarget>(rt.gpu());
    if (t->fbo && t->width == rt.width() && t->height == rt.height()) return t;
    if (!t->fbo) {
        glGenTextures(1, &t->texture);
        glGenRenderbuffers(1, &t->depth);
        glGenFramebuffers(1, &t->fbo);
    }
    t->width = rt.width();
    t->height = rt.height();
    // Unit 7 is used for the upload and noted in bound_, so BindTexture's record stays true.
    glActiveTexture(GL_TEXTURE0 + 7);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    bound_[7] = t->texture;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, t->width, t->height);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Renderer: a render texture's frame buffer is incomplete");
    return t;
}

// Uploads a mesh when its version differs from the one last sent. Leaves the mesh's vertex array
// bound after an upload but not after an early return, so callers bind it themselves.
GLMesh* GLBackend::EnsureMesh(const Mesh& mesh) {
    auto* m = Slot<GLMesh>(mesh.gpu());
    // The vao test is needed as well: a blank slot has version 0, which a mesh could match without
    // having been uploaded.
    if (m->vao && m->version == mesh.version()) return m;
    const bool fresh = m->vao == 0;
    if (fresh) {
        glGenVertexArrays(1, &m->vao);
        glGenBuffers(1, &m->vbo);
        glGenBuffers(1, &m->ibo);
    }
    // The vertex array must be bound before the index buffer, because that binding is stored
    // inside it.
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
    const std::size_t vb = mesh.vertices().size() * sizeof(Vertex);
    const std::size_t ib = mesh.indices().size() * sizeof(std::uint32_t);
    // Meshes changed every frame (particles) reuse their buffers while they fit.
    const GLenum usage = mesh.version() > 3 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // With room for 3600 bytes, a mesh of 50 vertices (1800 bytes) overwrites the front of the
    // buffer, while one of 200 (7200 bytes) reallocates it.
    if (vb > m->vertexBytes || fresh) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vb), mesh.vertices().data(), usage);
        m->vertexBytes = vb;
    } else if (vb) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), mesh.vertices().data());
    }
    if (ib > m->indexBytes || fresh) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), mesh.indices().data(),
                     usage);
        m->indexBytes = ib;
    } else if (ib) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib),
                        mesh.indices().data());
    }
    // Needed only once: the vertex array remembers the buffer's name, which stays the same when
    // its storage is reallocated.
    if (fresh) {
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(3);
        // Normalised, so the colour bytes 0..255 reach the shader as 0..1.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
    }
    // Draws use this count, so stale indices left in a larger buffer after a mesh shrinks are not
    // drawn.
    m->count = static_cast<GLsizei>(mesh.indices().size());
    m->version = mesh.version();
    return m;
}

GLuint GLBackend::EnsureTexture(const Texture* tex) {
    if (!tex) return white_;
    if (tex->isRenderTexture())
        return EnsureTarget(static_cast<const RenderTexture&>(*tex))->texture;
    auto* t = Slot<GLTexture>(tex->gpu());
    if (t->texture && t->version == tex->version()) return t->texture;
    if (!t->texture) glGenTextures(1, &t->texture);
    glActiveTexture(GL_TEXTURE0 + 7);
    glBindTexture(GL_TEXTURE_2D, t->texture);
    bound_[7] = t->texture;
    gl::UploadTexture(*tex);
    t->version = tex->version();
    return t->texture;
}

// Reallocates the square depth texture when the resolution changes, so lights with different
// resolutions in one frame cost a reallocation at each switch.
void GLBackend::EnsureShadowMap(int resolution) {
    if (resolution == shadowRes_) return;
    if (!shadowMap_) glGenTextures(1, &shadowMap_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    shadowRes_ = resolution;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    bound_[0] = shadowMap_;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Hardware comparison with linear filtering: each tap is already a 2 x 2 filtered lookup.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The lookup returns the result of comparing a depth with the stored one instead of the depth
    // itself. If three of four equally weighted texels pass, linear filtering gives 0.75.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    // There is no colour attachment, and GL 3.3 treats a framebuffer that still names one as a
    // draw buffer as incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Renderer: the shadow map's frame buffer is incomplete");
}

// Maps a material's shader name to a program; three names share the unlit one. An unknown name is
// logged once, as insert reports true only the first time.
Program* GLBackend::ProgramFor(const std::string& shader) {
    if (shader == "Lit") return lit_;
    if (shader == "Unlit" || shader == "Sprite" || shader == "Particle") return unlit_;
    if (shader == "Water") return water_;
    if (warnedShaders_.insert(shader).second)
        Log::Error("Renderer: no mesh shader named '" + shader + "'; drawing it as Lit");
    return lit_;
}

// This and the two setters below skip GL when the state is already right. The -1 set by BeginFrame
// equals neither 0 nor 1, so the first call of a frame always goes through.
void GLBackend::SetCull(bool on) {
    if (cull_ == static_cast<int>(on)) return;
    cull_ = on;
    on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}
void GLBackend::SetBlend(bool on) {
    if (blend_ == static_cast<int>(on)) return;
    blend_ = on;
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}
void GLBackend::SetDepthWrite(bool on) {
    if (depthWrite_ == static_cast<int>(on)) return;
    depthWrite_ = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}
// The unit must be 0 to 7, the size of bound_.
void GLBackend::BindTexture(int unit, GLuint tex) {
    if (bound_[unit] == tex) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, tex);
    bound_[unit] = tex;
}

void GLBackend::BeginFrame(int width, int height) {
    gCurrentContext = token_->id;
    // Someone else (a UI pass, a test) may have touched GL between frames.
    program_ = 0;
    cull_ = blend_ = depthWrite_ = -1;
    std::fill(std::begin(bound_), std::end(bound_), 0u);
    EnsureScreen(width, height);
}

// Makes a program current and, the first time it is used in a view, sends the uniforms shared by
// all items of that view. DrawView must have set view_, light_, env_ and viewProj_ beforehand.
void GLBackend::UseProgram(Program& p) {
    if (program_ != p.id) {
        glUseProgram(p.id);
        program_ = p.id;
    }
    // Uniform values stay with their program across switches, so going back and forth between two
    // programs in one view sends these only once to each.
    if (p.stamp == stamp_) return;
    p.stamp = stamp_;
    const CameraView& v = *view_;
    const LightInfo& l = *light_;
    SetMatrix(p.viewProj, viewProj_);
    SetMatrix(p.invViewProj, viewProj_.inverse());
    SetVec3(p.cameraPos, v.position);
    SetFloat(p.time, env_->time);
    // Negated: the direction is the way the light travels, and the shader receives the way towards
    // it.
    SetVec3(p.lightDir, -l.direction);
    SetRgb(p.lightColor, l.present ? l.color : Color::black());
    SetRgb(p.ambientSky, env_->ambientSky);
    SetRgb(p.ambientGround, env_->ambientGround);
    SetFloat(p.shadowOn, shadowOn_ ? 1.0f : 0.0f);
    SetFloat(p.shadowStrength, l.shadowStrength);
    SetMatrix(p.lightViewProj, lightViewProj_);
    SetFloat(p.shadowTexel, shadowTexel_);
    SetFloat(p.shadowNormalOffset, shadowWorldTexel_);
    SetFloat(p.fogOn, env_->fog ? 1.0f : 0.0f);
    SetRgb(p.fogColor, env_->fogColor);
    if (p.fogRange >= 0) glUniform2f(p.fogRange, env_->fogStart, env_->fogEnd);
}

// Renders the casters' depth as seen by the light and leaves the matrix and texel sizes for
// UseProgram to send. It binds its own framebuffer and viewport, which DrawView replaces
// afterwards.
void GLBackend::ShadowPass(const CameraView& v, const LightInfo& light,
                           const std::vector<DrawItem>& casters) {
    EnsureShadowMap(light.shadowResolution);
    // A sphere around the slice of the view the shadows cover: its size does not change as the
    // camera turns, so shadow edges do not crawl.
    const float reach = std::min(light.shadowDistance, v.farPlane);
    const float tanY = std::tan(Mathf::Clamp(v.fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
    const float tanX = tanY * v.aspect;
    const float nearZ = std::max(v.nearPlane, 0.01f);
    // The sphere is centred halfway along the slice and reaches its furthest corner. With near
    // 0.3, reach 40, 60 degrees and aspect 1, mid is 20.15 and the far corner is about 38.2 away.
    const float mid = (nearZ + reach) * 0.5f;
    const float farCorner =
        std::sqrt((reach - mid) * (reach - mid) + (tanX * reach) * (tanX * reach) +
                  (tanY * reach) * (tanY * reach));
    const float nearCorner =
        std::sqrt((mid - nearZ) * (mid - nearZ) + (tanX * nearZ) * (tanX * nearZ) +
                  (tanY * nearZ) * (tanY * nearZ));
    const float radius = std::max(farCorner, nearCorner);
    const Vector3 centre = v.position + v.forward * mid;

    const Vector3 dir = light.direction;
    // For a light pointing almost straight up or down, the usual up vector is nearly parallel to
    // it and gives no stable sideways axis.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    // Looking from the world origin makes this matrix depend on the direction alone, so the texel
    // grid below stays fixed while the camera moves.
    const Matrix4x4 lightView = Matrix4x4::LookAtView(Vector3::zero(), dir, up);
    Vector3 c = lightView.MultiplyPoint3x4(centre);
    const float texel = 2.0f * radius / static_cast<float>(shadowRes_);
    // Moves the centre in whole texels, so shadow edges don't shimmer as the camera moves. With a
    // texel of 0.5, a centre at 3.7 snaps to 3.5.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Casters up to two radii towards the light still throw shadows into the slice.
    const Matrix4x4 proj = Matrix4x4::Ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                            c.z - radius * 3.0f, c.z + radius);
    lightViewProj_ = proj * lightView;
    shadowTexel_ = 1.0f / static_cast<float>(shadowRes_);
    shadowWorldTexel_ = texel;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowRes_, shadowRes_);
    // The depth mask also applies to glClear, so writing must be on before the clear.
    SetDepthWrite(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    SetBlend(false);
    SetCull(false);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, more on steep surfaces, so that lit
    // surfaces don't shadow themselves.
    glPolygonOffset(1.5f, 2.0f);
    // The shadow map is the target now: keep it off the sampler unit meanwhile.
    BindTexture(0, 0);
    // Bypasses UseProgram, because viewProj_ still belongs to the previous view at this point.
    if (program_ != shadow_->id) {
        glUseProgram(shadow_->id);
        program_ = shadow_->id;
    }
    SetMatrix(shadow_->lightViewProj, lightViewProj_);
    for (const DrawItem& item : casters) {
        GLMesh* m = EnsureMesh(*item.mesh);
        if (!m->count) continue;
        SetMatrix(shadow_->model, item.model);
        glBindVertexArray(m->vao);
        glDrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one mesh with its material: gather textures, select the program, send the item's values,
// set the state, draw. Empty meshes are dropped before any of that.
void GLBackend::Draw(const DrawItem& item, bool transparent) {
    Program* p = ProgramFor(item.material->shader);
    GLMesh* m = EnsureMesh(*item.mesh);
    if (!m->count) return;
    const Material& mat = *item.material;
    // Textures first: uploads use a spare unit and must not disturb the program's bindings.
    GLuint textures[8] = {};
    for (const MaterialUniform& u : p->properties)
        if (u.type == GL_SAMPLER_2D && u.unit < 8)
            textures[u.unit] = EnsureTexture(mat.FindTexture(u.name.c_str()));
    UseProgram(*p);
    SetMatrix(p->model, item.model);
    if (p->normalMatrix >= 0) {
        float n[9];
        NormalMatrix(item.model, n);
        glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, n);
    }
    SetFloat(p->receiveShadows, item.receiveShadows ? 1.0f : 0.0f);
    // The program still holds the previous item's values, so every property is sent each time,
    // falling back to the shader's default when the material lacks it.
    for (const MaterialUniform& u : p->properties) {
        if (u.type == GL_FLOAT_VEC4) {
            const Color* c = mat.FindColor(u.name.c_str());
            const Color v = c ? *c : u.defaultColor;
            glUniform4f(u.location, v.r, v.g, v.b, v.a);
        } else if (u.type == GL_FLOAT) {
            const float* f = mat.FindFloat(u.name.c_str());
            glUniform1f(u.location, f ? *f : u.defaultFloat);
        } else if (u.type == GL_SAMPLER_2D && u.unit < 8) {
            BindTexture(u.unit, textures[u.unit]);
        }
    }
    SetCull(!mat.doubleSided);
    // Transparent items blend and are tested against depth but don't write it, so they can't hide
    // one another.
    SetBlend(transparent);
    SetDepthWrite(!transparent);
    glBindVertexArray(m->vao);
    glDrawElements(GL_TRIANGLES, m->count, GL_UNSIGNED_INT, nullptr);
}

void GLBackend::DrawView(const CameraView& v, const LightInfo& light, const Environment& env,
                         const std::vector<DrawItem>& opaque,
                         const std::vector<DrawItem>& transparent,
                         const std::vector<DrawItem>& casters) {
    view_ = &v;
    light_ = &light;
    env_ = &env;
    // A new number for each view makes UseProgram resend the shared uniforms. Programs start at 0
    // and the first view is 1, so the first use always sends.
    ++stamp_;
    // With no casters the whole pass is skipped and the programs are told that shadows are off.
    shadowOn_ = light.present && light.shadows && !casters.empty();
    shadowTexel_ = 0;
    if (shadowOn_) ShadowPass(v, light, casters);

    GLuint fbo = samples_ > 0 ? msaaFbo_ : resolveFbo_;
    int w = width_, h = height_;
    // A view with its own target draws straight into it, at the target's size and without
    // multisampling.
    if (v.target) {
        const GLTarget* t = EnsureTarget(*v.target);
        fbo = t->fbo;
        w = t->width;
        h = t->height;
    }
    // Comes after ShadowPass and EnsureTarget, since both can leave another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    SetDepthWrite(true);
    GLbitfield clear = 0;
    // Skybox clears the colour too, so the background shows if the view has no sky material.
    if (v.clear == CameraClearFlags::Skybox || v.clear == CameraClearFlags::SolidColor) {
        glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (v.clear != CameraClearFlags::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
    if (clear) glClear(clear);
    BindTexture(0, shadowMap_);

    // Has to be set before the first Draw: UseProgram sends it only once per program and view.
    viewProj_ = v.projection * v.view;
    for (const DrawItem& item : opaque) Draw(item, false);

    if (v.sky) {
        // After the opaque pass: the sky only shades pixels nothing else covered.
        UseProgram(*sky_);
        for (const MaterialUniform& u : sky_->properties) {
            if (u.type == GL_FLOAT_VEC4) {
                const Color* c = v.sky->FindColor(u.name.c_str());
                const Color col = c ? *c : u.defaultColor;
                glUniform4f(u.location, col.r, col.g, col.b, col.a);
            } else if (u.type == GL_FLOAT) {
                const float* f = v.sky->FindFloat(u.name.c_str());
                glUniform1f(u.location, f ? *f : u.defaultFloat);
            }
        }
        SetCull(false);
        SetBlend(false);
        SetDepthWrite(false);
        // The sky's three vertices take no data from buffers, but the core profile still requires
        // a bound vertex array to draw.
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Drawn in the order given, which decides how overlapping items blend, so the list must arrive
    // already sorted.
    for (const DrawItem& item : transparent) Draw(item, true);
    SetDepthWrite(true);
}

// Resolves the multisampled picture into the resolve buffer, then copies that to the window. The
// first step also gives ReadPixels an ordinary buffer, as glReadPixels can't read a multisampled
// one.
void GLBackend::EndFrame() {
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Binds the window's framebuffer for both reading and drawing, so what is drawn next goes on
    // top of the finished picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    haveFrame_ = true;
}

// Copies the last finished frame, or a render texture, into out with the top row first. Returns
// false for a render texture this context has not allocated and for a screen with no finished
// frame.
bool GLBackend::ReadPixels(const RenderTexture* source, std::vector<Color32>& out, int& width,
                           int& height) {
    GLuint fbo = resolveFbo_;
    int w = width_, h = height_;
    if (source) {
        const auto* t = dynamic_cast<const GLTarget*>(source->gpu().get());
        if (!t || t->contextId != token_->id || !t->fbo) return false;
        fbo = t->fbo;
        w = t->width;
        h = t->height;
    } else if (!haveFrame_) {
        return false;
    }
    // Discards older errors, so the check at the end reports only on this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::vector<Color32> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads from the bottom; images start at the top.
    out.resize(rows.size());
    const auto rowLen = static_cast<std::size_t>(w);
    // With 3 rows, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(
            rows.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(h - 1 - y) * rowLen),
            rowLen,
            out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowLen));
    width = w;
    height = h;
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

namespace gl {
// Returns 0, GL's name for no texture, until the target has been allocated by drawing into it or
// sampling it.
unsigned int RenderTextureName(const RenderTexture& target) {
    const auto* t = dynamic_cast<const GLTarget*>(target.gpu().get());
    // Only a target of the current context holds a name this context can bind.
    return t && t->fbo && t->contextId == gCurrentContext ? t->texture : 0;
}
}  // namespace gl

// Sets the sample count before Init, which reads it. On failure the half-built backend is
// destroyed, null is returned, and the reason is in error if one was passed.
std::unique_ptr<RenderBackend> CreateGLBackend(std::string* error, int samples) {
    auto backend = std::make_unique<GLBackend>();
    backend->wantedSamples = samples;
    if (!backend->Init(error)) return nullptr;
    return backend;
}

}  // namespace engine
