/*
 * Stores a material's colours, floats and textures in three flat lists searched by name; setters
 * overwrite an existing entry or append a new one, so a name occurs at most once per list.
 */
#include "engine/render/Material.h"

#include <cstring>

#include "engine/render/Texture.h"

namespace engine {
namespace {

template <class List>
auto* FindIn(List& list, const char* name) {
    for (auto& entry : list)
        if (std::strcmp(entry.first.c_str(), name) == 0) return &entry.second;
    // Gives the null the same pointer type as the return above, const for a const list. decltype
    // does not evaluate front(), so an empty list is fine.
    return static_cast<decltype(&list.front().second)>(nullptr);
}

template <class List, class V>
void SetIn(List& list, const std::string& name, V value) {
    if (auto* slot = FindIn(list, name.c_str())) {
        *slot = std::move(value);
        return;
    }
    // Growing the list can move its entries, so pointers from FindColor or FindFloat must not be
    // kept across a set.
    list.emplace_back(name, std::move(value));
}

}  // namespace

Material::Material(std::string shaderName) : shader(std::move(shaderName)) {}

void Material::SetColor(const std::string& name, const Color& c) { SetIn(colors_, name, c); }

Color Material::GetColor(const std::string& name) const {
    const Color* c = FindColor(name.c_str());
    return c ? *c : Color::white();
}

bool Material::HasColor(const std::string& name) const {
    return FindColor(name.c_str()) != nullptr;
}

void Material::SetFloat(const std::string& name, float v) { SetIn(floats_, name, v); }

// The fallback covers missing names alone; a stored 0 comes back as 0.
float Material::GetFloat(const std::string& name, float fallback) const {
    const float* f = FindFloat(name.c_str());
    return f ? *f : fallback;
}

bool Material::HasFloat(const std::string& name) const {
    return FindFloat(name.c_str()) != nullptr;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    SetIn(textures_, name, std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    for (const auto& [n, t] : textures_)
        if (n == name) return t;
    return nullptr;
}

const Color* Material::FindColor(const char* name) const { return FindIn(colors_, name); }
const float* Material::FindFloat(const char* name) const { return FindIn(floats_, name); }
// Null means either never set or set to a null texture. The pointer is borrowed: the material's
// own reference may go when the property is replaced.
const Texture* Material::FindTexture(const char* name) const {
    const auto* t = FindIn(textures_, name);
    return t ? t->get() : nullptr;
}

}  // namespace engine
