// The website worker that the program runs itself (the embedded default's,
// when the installation names no worker), as the services see it: its base
// address, the worker started on first use, and where a site's hosting
// address is served while it runs.
#pragma once

#include <QString>

class WebsiteHost {
public:
    virtual ~WebsiteHost() = default;
    // "http://127.0.0.1:<port>", listening from the first call on; empty
    // when no port can be opened.
    virtual QString baseUrl() = 0;
    // "https://<site id>.<hosting domain>", with or without a path, to the
    // address that serves that site here ("http://<site id>.localhost:<port>/");
    // any other address unchanged.
    virtual QString servedAddress(const QString &address) = 0;
};
