#pragma once
// Base of manager components that register themselves as the single instance of their class
// when created (Awake) and clear it when destroyed:
//     class NativeCenter : public ComponentSingleton<NativeCenter> { ... };
// A deriving class that overrides Awake or OnDestroy calls the base's. Main thread only.
#include "engine/Component.h"

namespace rk {

template <class T>
class ComponentSingleton : public engine::Component {
public:
    static T* Instance() { return ms_Instance; }

protected:
    void Awake() override { ms_Instance = static_cast<T*>(this); }
    void OnDestroy() override {
        if (ms_Instance == static_cast<T*>(this)) ms_Instance = nullptr;
    }

private:
    static inline T* ms_Instance = nullptr;
};

}  // namespace rk
