/*
 * Puts class-wide state back through a single call to ClassWide.
 */
#include "app/RunState.h"

#include "engine/ClassWide.h"

void ResetRunState() { ClassWide::ResetAll(); }
