#pragma once
// A weak handle to a UIEvent that is a member of a component: scripts and other holders keep it
// instead of a pointer into the component. Get() is null once the component is destroyed.
// Main thread only.
#include "engine/Component.h"
#include "engine/ui/EventData.h"

namespace rk::engine {

template <class... Args>
class UIEventRef {
public:
    using Event = UIEvent<Args...>;

    UIEventRef() = default;
    // The event `Member` of `owner`; `name` (a literal) names it in logs and errors.
    template <auto Member, class C>
    static UIEventRef Of(C& owner, const char* name) {
        UIEventRef r;
        r.m_name = name;
        r.m_owner = Ref<Component>(&owner);
        r.m_access = [](Component& c) -> Event* { return &(static_cast<C&>(c).*Member); };
        return r;
    }

    Event* Get() const {
        Component* c = m_owner.Get();
        return c && m_access ? m_access(*c) : nullptr;
    }
    Component* owner() const { return m_owner.Get(); }
    const char* name() const { return m_name; }

private:
    Ref<Component> m_owner;
    Event* (*m_access)(Component&) = nullptr;
    const char* m_name = "UI event";
};

}  // namespace rk::engine
