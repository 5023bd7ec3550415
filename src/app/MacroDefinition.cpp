#include "app/MacroDefinition.h"
