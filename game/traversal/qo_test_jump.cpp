/*
 * Turns one downward box cast into a line of text, with a road piece taking precedence over the
 * name-and-point form.
 */
#include "game/traversal/qo_test_jump.h"

#include <cstdio>

#include "engine/physics/Collider.h"
#include "game/course/qo_road.h"

namespace ToolScripts {

std::string qo_test_jump::Probe() const {
    engine::RaycastHit hit;
    // A hit that carries no collider is reported like a miss.
    if (!engine::Physics::BoxCast(transform().position(), {x, y, z}, engine::Vector3::down(), hit, engine::Quaternion::identity(),
                                  engine::Physics::Infinity, sliderRoadLayer, engine::QueryTriggerInteraction::UseGlobal) ||
        !hit.collider)
        return "null";
    if (hit.collider->GetComponent<qo_road>()) return "hit road";
    char point[96];
    // Text longer than 95 characters would be cut, not written past the buffer.
    std::snprintf(point, sizeof point, "(%.2f, %.2f, %.2f)", hit.point.x, hit.point.y, hit.point.z);
    return "hit ground " + hit.collider->gameObject()->name + " , " + point;
}

void qo_test_jump::Update() { engine::Log::Log(Probe()); }

}  // namespace ToolScripts
