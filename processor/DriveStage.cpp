#include "DriveStage.h"
