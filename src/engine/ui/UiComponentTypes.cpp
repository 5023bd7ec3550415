/*
 * Binds the UI component classes to the strings they are looked up by. RegisterUiComponentTypes
 * makes one registry call per type, with the class as template argument and its name as a literal,
 * and keeps no state here. A new component type needs its declaration included above and its own
 * line in the function.
 */
#include "engine/ui/UiComponentTypes.h"

#include "engine/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace rk::engine {

void RegisterUiComponentTypes() {
    // The compiler does not tie the string to the class, so renaming a class leaves its lookup
    // name unchanged.
    RegisterEngineComponentType<Canvas>("Canvas");
    RegisterEngineComponentType<Graphic>("Graphic");
    // Image and RawImage have no include of their own name; their declarations arrive through the
    // headers above.
    RegisterEngineComponentType<Image>("Image");
    RegisterEngineComponentType<RawImage>("RawImage");
    RegisterEngineComponentType<Text>("Text");
    RegisterEngineComponentType<CanvasGroup>("CanvasGroup");
    RegisterEngineComponentType<RectMask2D>("RectMask2D");
    RegisterEngineComponentType<LayoutElement>("LayoutElement");
    RegisterEngineComponentType<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup");
    RegisterEngineComponentType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    RegisterEngineComponentType<VerticalLayoutGroup>("VerticalLayoutGroup");
    RegisterEngineComponentType<ContentSizeFitter>("ContentSizeFitter");
    RegisterEngineComponentType<Selectable>("Selectable");
    RegisterEngineComponentType<Slider>("Slider");
    RegisterEngineComponentType<ScrollRect>("ScrollRect");
    RegisterEngineComponentType<EventSystem>("EventSystem");
    RegisterEngineComponentType<GraphicRaycaster>("GraphicRaycaster");
    RegisterEngineComponentType<EventTrigger>("EventTrigger");
    RegisterEngineComponentType<Dropdown>("Dropdown");
    RegisterEngineComponentType<DropdownItem>("DropdownItem");
}

}  // namespace rk::engine
