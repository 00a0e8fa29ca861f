#include "PresetStore.h"
