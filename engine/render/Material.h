#pragma once
// A shader by name plus its named properties ("_Color", "_MainTex", ...). Renderers share a
// material through shared_ptr; copy it to change one renderer alone.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Texture;

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;  // from here on: blended, sorted back to front
constexpr int Overlay = 4000;
}  // namespace RenderQueue

// Built-in shaders: "Lit" (lambert + ambient + shadow), "Unlit", "Sky", "Water", "Sprite",
// "Particle". An unknown name draws as "Lit" with an error line.
class Material {
  public:
    explicit Material(std::string shader = "Lit");
    static std::shared_ptr<Material> Create(std::string shader = "Lit") {
        return std::make_shared<Material>(std::move(shader));
    }
    // A fresh material with the same shader and properties.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    std::string shader;
    int renderQueue = RenderQueue::Geometry;
    bool doubleSided = false;
    bool transparent() const { return renderQueue >= RenderQueue::Transparent - 500; }
    void SetTransparent(bool on) {
        renderQueue = on ? RenderQueue::Transparent : RenderQueue::Geometry;
    }

    void SetColor(const std::string& name, const Color& c);
    // White when the property was never set.
    Color GetColor(const std::string& name) const;
    bool HasColor(const std::string& name) const;
    void SetFloat(const std::string& name, float v);
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    bool HasFloat(const std::string& name) const;
    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;

    // Shorthands for "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

    // For the backends: lookups that do not build strings.
    const Color* FindColor(const char* name) const;
    const float* FindFloat(const char* name) const;
    const Texture* FindTexture(const char* name) const;

  private:
    // A handful of properties each: a flat list beats a map here.
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> textures_;
};

}  // namespace engine
