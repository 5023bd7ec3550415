#pragma once
// A scene of 2-D shapes built as Box2D bodies, shared by the Box2D oracle test and the physics
// benchmark so the peer is handed the same bodies in both.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

namespace rk::engine::test {

struct Box2DShape {
    bool box;
    float x, y, angleDeg, w, h, r;
};

// One dynamic body per shape (sensors report only where a dynamic body takes part) with one
// sensor fixture whose user data is the shape's index. Box2D rounds polygons by a skin of
// b2_polygonRadius, so its boxes are made that much smaller.
inline std::vector<b2Body*> AddSensorBodies(b2World& world, const std::vector<Box2DShape>& scene) {
    std::vector<b2Body*> bodies;
    bodies.reserve(scene.size());
    for (size_t i = 0; i < scene.size(); ++i) {
        const Box2DShape& s = scene[i];
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(s.x, s.y);
        bd.angle = s.angleDeg * b2_pi / 180.0f;
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape poly;
        b2CircleShape circle;
        b2FixtureDef fd;
        if (s.box) {
            poly.SetAsBox(s.w / 2 - b2_polygonRadius, s.h / 2 - b2_polygonRadius);
            fd.shape = &poly;
        } else {
            circle.m_radius = s.r;
            fd.shape = &circle;
        }
        fd.isSensor = true;
        fd.userData.pointer = uintptr_t(i);
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
    return bodies;
}

}  // namespace rk::engine::test
