#pragma once
// A font asset. For now only its name: glyphs and text layout come with the text module.
// Plain object shared through std::shared_ptr.
#include <string>

#include "engine/assets/Asset.h"

namespace rk::engine {

class Font : public Asset {
public:
    Font() = default;
    explicit Font(std::string name) : Asset(std::move(name)) {}
};

}  // namespace rk::engine
