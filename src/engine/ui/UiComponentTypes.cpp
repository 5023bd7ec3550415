#include "engine/ui/UiComponentTypes.h"

#include "engine/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

void RegisterUiComponentTypes() {
    RegisterEngineComponentType<Canvas>("Canvas");
    RegisterEngineComponentType<Graphic>("Graphic");
    RegisterEngineComponentType<Image>("Image");
    RegisterEngineComponentType<RawImage>("RawImage");
    RegisterEngineComponentType<CanvasGroup>("CanvasGroup");
}

}  // namespace rk::engine
