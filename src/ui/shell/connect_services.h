// The shell's part of the pages' context: the services of the run and the
// pages it builds on request.
#pragma once

#include "kit/ui_context.h"

class AppServices;

// Fills ctx with the shared services of the run and the pages that stand in
// for those still to come. ctx must stay where it is: its builders refer to
// it. The page stack and openExternal are left to the caller.
void connectServices(UiContext &ctx, AppServices &services);
