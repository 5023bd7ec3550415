#pragma once
// Base of plain (non-component) managers that have one lazily made instance:
//     class DeviceLevelManager : public Singleton<DeviceLevelManager> { ... };
// Instance() takes no lock: first use is on the main thread. T needs a public default
// constructor. The instance lives until the process ends and is never destroyed, so no manager
// runs its destructor while other statics are being torn down at exit.
namespace rk {

template <typename T>
class Singleton {
public:
    static T& Instance() {
        if (!instance) instance = new T();
        return *instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;  // deriving classes do their own set-up
    ~Singleton() = default;

private:
    static inline T* instance = nullptr;
};

}  // namespace rk
