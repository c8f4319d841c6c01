// Text in the world: glyph quads from the font atlas, sized and anchored in world units.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextMesh.h"

using namespace engine;

namespace {

Bounds GlyphBounds(GameObject* go) {
    Bounds b{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (auto* r : go->GetComponentsInChildren<MeshRenderer>())
        for (const auto& v : r->mesh->EditVertices()) {
            b.min = Vector3::Min(b.min, v.position);
            b.max = Vector3::Max(b.max, v.position);
        }
    return b;
}

TEST(TextMeshTest, BuildsGlyphsSizedAndAnchoredInWorldUnits) {
    Time::Reset();
    Scene scene;
    GameObject* go = scene.CreateGameObject("Sign");
    auto* t = go->AddComponent<TextMesh>();
    t->text = "AB C";
    t->characterSize = 1.0f;
    scene.Frame(0.016f);
    if (!Font::Get(FontStyle::Bold)) GTEST_SKIP() << "no system font";
    EXPECT_EQ(t->glyphCount(), 3);  // the space draws nothing
    const Bounds centred = GlyphBounds(go);
    EXPECT_NEAR(centred.min.x + centred.max.x, 0, 0.25f);  // centred on the object
    EXPECT_GT(t->width(), 1.5f);
    EXPECT_LT(t->width(), 3.5f);
    const float width = t->width();

    t->characterSize = 2.0f;  // doubles with the size, rebuilt by itself
    scene.Frame(0.016f);
    EXPECT_NEAR(t->width(), 2 * width, 1e-3f);

    t->anchor = TextMeshAnchor::Left;
    t->text = "ABCD";
    scene.Frame(0.016f);
    EXPECT_EQ(t->glyphCount(), 4);
    EXPECT_GE(GlyphBounds(go).min.x, -0.01f);
    EXPECT_FLOAT_EQ(GlyphBounds(go).min.z, 0);

    t->text = "";
    scene.Frame(0.016f);
    EXPECT_EQ(t->glyphCount(), 0);
    EXPECT_TRUE(go->GetComponentsInChildren<MeshRenderer>().empty());  // leftover pages hidden
}

}  // namespace
