#include "base/MacroDefinition.h"
