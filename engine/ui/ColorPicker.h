#pragma once
// An HSV colour picker: a saturation / value square for the current hue beside a hue strip,
// both textures made on the CPU. Press and drag in either to pick.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Image;
class RectTransform;
class Texture;

class ColorPicker : public Component, public PointerHandler {
public:
    Ref<Image> svArea;
    Ref<Image> hueStrip;
    Ref<RectTransform> svHandle;
    Ref<RectTransform> hueHandle;
    Ref<Image> preview;  // shows the colour, optional
    bool interactable = true;
    Event<const Color&> onColorChanged;

    Color color() const;
    void SetColor(const Color& c, bool notify = true);
    float hue() const { return h_; }
    float saturation() const { return s_; }
    float value() const { return v_; }
    void SetHSV(float h, float s, float v, bool notify = true);

    void Awake() override;
    void Start() override { Refresh(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData&) override { dragging_ = Area::None; }

    static constexpr int kSquareSize = 64;

private:
    enum class Area { None, Square, Hue };
    void Pick(Vector2 p);
    void EnsureTextures();
    void Refresh();
    void BakeSquare();
    std::shared_ptr<Texture> square_, strip_;
    float h_ = 0, s_ = 1, v_ = 1;
    float bakedHue_ = -1;
    Area dragging_ = Area::None;
};

}  // namespace engine
