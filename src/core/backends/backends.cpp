#include "backends/backends.h"

namespace {
Backends *g_current = nullptr;
Backends g_empty;
}

Backends &Backends::current() { return g_current ? *g_current : g_empty; }

void Backends::setCurrent(Backends *backends) { g_current = backends; }
