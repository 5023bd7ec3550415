#pragma once
// Registers the UI toolkit's component types under their short names (and the engine's full
// names), so AddComponent / GetComponent by name and the type lookup find them in any host,
// with or without scripts. Called by every Engine; registering again is harmless.
namespace rk::engine {

void RegisterUiComponentTypes();

}  // namespace rk::engine
