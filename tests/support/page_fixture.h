// The services of a page test over the embedded store: a database whose
// refusals the test can choose, the accounts and application services, and
// the page context that hands them out. For tests that link bv_ui.
#pragma once

#include "shell/ui_context.h"
#include "support/database_decorator.h"
#include "support/test_backends.h"

#include <memory>

struct PageFixture {
    TestBackends t;
    DatabaseDecorator db{*t.database};
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ApplicationConfigService> apps;
    UiContext ctx;

    PageFixture()
    {
        t.backends.database = &db;
        auth = std::make_unique<AuthService>(t.backends);
        apps = std::make_unique<ApplicationConfigService>(t.backends);
        ctx.backends = &t.backends;
        ctx.auth = auth.get();
        ctx.firestore = &auth->firestore();
        ctx.applicationConfig = apps.get();
    }
};
