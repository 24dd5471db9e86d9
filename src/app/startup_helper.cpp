#include "startup_helper.h"

#include "font_configuration.h"
#include "kit/theme.h"
#include "shell/login_page.h"

#include <fontconfig/fontconfig.h>

StartupHelper::StartupHelper() : m_fontsReady(m_fontsLoaded.get_future())
{
    // Reading the font configuration is the largest single step before the
    // first screen: the system's, without fontconfig's unused templates
    // (font_configuration.h), and the font list from the system's caches.
    m_thread = std::thread([this, made = m_applicationMade.get_future()]() mutable {
        if (!fonts::useSystemConfiguration())
            FcInit();
        if (made.get()) {
            theme::loadFonts();
            LoginPage::prepare();
        }
        m_fontsLoaded.set_value();
    });
}

StartupHelper::~StartupHelper()
{
    if (!m_applicationGiven)
        m_applicationMade.set_value(false);
    m_thread.join();
}

void StartupHelper::applicationMade()
{
    m_applicationGiven = true;
    m_applicationMade.set_value(true);
}

void StartupHelper::waitForFonts() { m_fontsReady.wait(); }
