/*
 * Points the pages' shared context at the run's services, and adds an assistant-page builder that
 * holds the context's address rather than a copy.
 */
#include "shell/connect_services.h"

#include "assistant/ai_chat_page.h"
#include "services/app_services.h"

void connectServices(UiContext &ctx, AppServices &services)
{
    ctx.services = &services.pages();
    ctx.auth = &services.auth();
    ctx.firestore = &services.firestore();
    ctx.applicationConfig = &services.applicationConfig();
    UiContext *context = &ctx;
    // Each call builds a fresh assistant page.
    ctx.makeAssistantPage = [context]() -> QWidget * { return new AIChatPage(*context); };
}
