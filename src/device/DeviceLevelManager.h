#pragma once
// Three-level device grading, made on first use. The grading rules come with device info; Init
// records that start-up asked for it.
#include "core/Singleton.h"

namespace rk {

class DeviceLevelManager : public Singleton<DeviceLevelManager> {
public:
    void Init() { ++m_initCalls; }
    int InitCalls() const { return m_initCalls; }

private:
    int m_initCalls = 0;
};

}  // namespace rk
