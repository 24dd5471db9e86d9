/*
 * Points the context at the services' backends, auth, Firestore and config; its assistant factory
 * captures the context's address, so the context must outlive that factory.
 */
#include "shell/ui_context.h"

#include "services/app_services.h"
#include "shell/home_page.h"

void connectServices(UiContext &ctx, AppServices &services)
{
    ctx.backends = &services.backends();
    ctx.auth = &services.auth();
    ctx.firestore = &services.firestore();
    ctx.applicationConfig = &services.applicationConfig();
    UiContext *context = &ctx;
    ctx.makeAssistantPage = [context] { return makePlaceholderRoute(*context, QStringLiteral("Assistant IA")); };
}
