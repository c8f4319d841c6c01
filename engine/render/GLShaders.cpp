/*
 * Holds the GLSL texts of the built-in shaders and hands them out through All() as one table of
 * vertex text, fragment prelude, fragment text and property defaults. Vertex and fragment texts
 * meet through their out and in variables, so a change of name or type on one side has to be made
 * on the other. The lit, unlit and water fragments call Fog, and two of them also Ambient and
 * Shadow, from the shared lighting text, so that text must come before them. The shadow pass and
 * the Shadow function both use uLightViewProj and need the same matrix in it.
 */
#include "engine/render/GLShaders.h"

namespace engine::shaders {
namespace {

// Shared by every mesh shader: one vertex layout for all meshes.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

// Light, shadow and fog, pasted in front of the lit fragment shaders.
const char* kLightingCommon = R"(
uniform vec3 uLightDir;      // towards the light
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform mat4 uLightViewProj;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uShadowNormalOffset;
uniform float uReceiveShadows;
uniform float uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPos;

vec3 Ambient(vec3 n) { return mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5); }

// 1 fully lit, down to 1 - strength in full shadow.
float Shadow(vec3 world, vec3 n) {
    if (uShadowOn < 0.5 || uReceiveShadows < 0.5) return 1.0;
    // Push the lookup off the surface, more at grazing angles: no acne, little peter-panning.
    float ndl = clamp(dot(n, uLightDir), 0.0, 1.0);
    vec3 p = world + n * uShadowNormalOffset * (2.0 - ndl);
    vec4 c = uLightViewProj * vec4(p, 1.0);
    vec3 s = c.xyz / c.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // 4 x 4 grid of hardware-filtered taps: soft edges without banding.
    float lit = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            vec2 o = (vec2(float(x), float(y)) - 1.5) * uShadowTexel;
            lit += texture(uShadowMap, vec3(s.xy + o, s.z));
        }
    }
    lit *= 1.0 / 16.0;
    // Fade out towards the edge of the shadow map instead of a hard border.
    vec2 edge = min(s.xy, 1.0 - s.xy);
    float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
    return 1.0 - uShadowStrength * (1.0 - lit) * fade;
}

vec3 Fog(vec3 color, vec3 world) {
    if (uFogOn < 0.5) return color;
    float d = distance(world, uCameraPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    return mix(color, uFogColor, f);
}
)";

// Interpolation shortens normals, hence the normalize, and back faces flip theirs so a surface
// seen from behind is lit on the side that shows. Shadow scales the direct light alone; ambient
// stays, so shadowed areas keep their sky and ground tint. With uShadowStrength 0.55, a fully
// covered point well inside the map keeps 1 - 0.55 = 0.45 of its direct light. Alpha bypasses both
// light and fog.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 base = _Color * texture(_MainTex, vUV) * vColor;
    float ndl = max(dot(n, uLightDir), 0.0);
    vec3 light = Ambient(n) + uLightColor * ndl * Shadow(vWorld, n);
    fragColor = vec4(Fog(base.rgb * light, vWorld), base.a);
}
)";

// Takes the lighting text for Fog alone. The discard keeps nearly invisible pixels from writing
// depth and hiding what is drawn behind them later: an alpha of 1/255 (about 0.0039) is dropped,
// 2/255 is kept.
const char* kUnlitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    vec4 base = _Color * texture(_MainTex, vUV) * vColor;
    if (base.a < 0.004) discard;
    fragColor = vec4(Fog(base.rgb, vWorld), base.a);
}
)";

// A triangle that covers the screen at the far plane: the sky only fills what is left.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Turns the pixel back into a world-space ray and colours it by the ray's height y. The square
// root makes the sky colour rise fast above the horizon: y = 0.25 is already half way. Below it,
// the ground colour is complete at y = -0.15. The 0.1 added to y keeps the cloud division finite
// at the horizon, where the last smoothstep also fades clouds out. A _CloudCover of 0.45 starts
// clouds at noise 0.55 and makes them solid at 0.77. The 1e-4 keeps normalize from a zero vector
// when the light is straight overhead.
const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform float uTime;
uniform vec4 _SkyColor;
uniform vec4 _EquatorColor;
uniform vec4 _GroundColor;
uniform vec4 _CloudsLightColor;
uniform vec4 _CloudsShadowColor;
uniform float _CloudCover;
uniform float _CloudScale;
uniform float _CloudSpeed;
out vec4 fragColor;

// Integer-free hash: stays stable at highp on phones.
float Hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x),
               mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float Fbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 5; ++i) {
        v += a * Noise(p);
        p = p * 2.03 + vec2(17.1, 9.2);
        a *= 0.5;
    }
    return v;
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float y = dir.y;
    vec3 col;
    if (y >= 0.0) {
        col = mix(_EquatorColor.rgb, _SkyColor.rgb, pow(clamp(y, 0.0, 1.0), 0.5));
    } else {
        col = mix(_EquatorColor.rgb, _GroundColor.rgb, smoothstep(0.0, 0.15, -y));
    }
    if (y > 0.0 && _CloudCover > 0.0) {
        // Clouds on a flat layer overhead, drifting.
        vec2 uv = dir.xz / (y + 0.1) * _CloudScale + vec2(1.0, 0.35) * uTime * _CloudSpeed;
        float n = Fbm(uv);
        float cover = smoothstep(1.0 - _CloudCover, 1.0 - _CloudCover + 0.22, n);
        // Lit from the sun's side, shaded underneath.
        float towardSun = Fbm(uv + normalize(uLightDir.xz + vec2(1e-4)) * 0.12);
        float lit = clamp(0.65 + (n - towardSun) * 5.0, 0.0, 1.0);
        vec3 cloud = mix(_CloudsShadowColor.rgb, _CloudsLightColor.rgb, lit);
        cover *= smoothstep(0.0, 0.2, y);
        col = mix(col, cloud, cover);
    }
    fragColor = vec4(col, 1.0);
}
)";

// Moves vertices up and down in world space, so neighbouring water meshes meet without a step at
// their seams and the model's scale does not change the wave height. The three sine weights add up
// to 1 (0.5 + 0.35 + 0.15), which keeps the offset within plus or minus _WaveHeight. With
// _WaveScale 0.35 the first wave repeats about every 18 units along x (2 pi / 0.35). No normal is
// passed on, since the fragment shader derives one from vWorld.
const char* kWaterVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform float uTime;
uniform float _WaveHeight;
uniform float _WaveScale;
uniform float _WaveSpeed;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    float t = uTime * _WaveSpeed;
    vec2 p = world.xz * _WaveScale;
    float h = sin(p.x + t) * 0.5 + sin(p.y * 0.8 - t * 1.3) * 0.35 +
              sin((p.x + p.y) * 1.7 + t * 2.1) * 0.15;
    world.y += h * _WaveHeight;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

// The derivatives of vWorld lie in the displaced triangle's plane, so their cross product follows
// the waves; its sign depends on orientation, hence the flip to face up. Looking straight down
// gives _DeepColor and grazing views approach _Color: at dot(n, v) = 0.5 the blend is 0.25. Shadow
// dims the direct light and the glint but leaves ambient alone. Opacity comes from _Color.a, not
// from the texture or _DeepColor.
const char* kWaterFragment = R"(
in vec3 vWorld;
uniform vec4 _Color;
uniform vec4 _DeepColor;
// An optional pattern laid over the sea every 16 units (white: none).
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    // One normal per triangle: the faceted low-poly look.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (n.y < 0.0) n = -n;
    // Everything from the facet's normal, so each triangle reads as one flat tone.
    vec3 v = normalize(uCameraPos - vWorld);
    float fresnel = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 2.0);
    vec3 base = mix(_DeepColor.rgb, _Color.rgb, fresnel) * texture(_MainTex, vWorld.xz / 16.0).rgb;
    float ndl = max(dot(n, uLightDir), 0.0);
    float sh = Shadow(vWorld, n);
    vec3 h = normalize(uLightDir + v);
    float glint = pow(max(dot(n, h), 0.0), 60.0) * 0.3;
    vec3 col = base * (Ambient(n) * 0.75 + uLightColor * ndl * sh * 0.75) + uLightColor * glint * sh;
    fragColor = vec4(Fog(col, vWorld), _Color.a);
}
)";

// Needs positions alone, at the same attribute location as in the mesh shaders, so a mesh's vertex
// layout works here unchanged.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

// Writes no colour: the depth that rasterisation produces is the whole result. The empty main is
// still needed because a program is built from a vertex and fragment pair.
const char* kShadowFragment = R"(
void main() {}
)";

}  // namespace

// The texts in an entry are plain char pointers, so swapping vertex, prelude and fragment still
// compiles as C++ and shows up only when the GLSL is built. Sky declares uCameraPos and uLightDir
// itself and must not be given kLightingCommon, which declares them too.
const std::vector<Source>& All() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference and to the text pointers in it.
    static const std::vector<Source> all = {
        {"Lit", kMeshVertex, kLightingCommon, kLitFragment, {}, {}},
        {"Unlit", kMeshVertex, kLightingCommon, kUnlitFragment, {}, {}},
        {"Sky",
         kSkyVertex,
         "",
         kSkyFragment,
         {{"_SkyColor", {0.36f, 0.62f, 0.95f, 1}},
          {"_EquatorColor", {0.80f, 0.90f, 0.98f, 1}},
          {"_GroundColor", {0.55f, 0.62f, 0.70f, 1}},
          {"_CloudsLightColor", {1.0f, 1.0f, 1.0f, 1}},
          {"_CloudsShadowColor", {0.75f, 0.82f, 0.92f, 1}}},
         {{"_CloudCover", 0.45f}, {"_CloudScale", 1.1f}, {"_CloudSpeed", 0.02f}}},
        {"Water",
         kWaterVertex,
         kLightingCommon,
         kWaterFragment,
         {{"_Color", {0.45f, 0.82f, 0.95f, 1}}, {"_DeepColor", {0.12f, 0.45f, 0.72f, 1}}},
         {{"_WaveHeight", 0.3f}, {"_WaveScale", 0.35f}, {"_WaveSpeed", 1.0f}}},
        {"ShadowDepth", kShadowVertex, "", kShadowFragment, {}, {}},
    };
    return all;
}

}  // namespace engine::shaders
