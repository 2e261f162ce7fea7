#include "common/GameConfig.h"
