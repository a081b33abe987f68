/*
 * Holds the process-wide display back end. Current falls back to a static headless instance, whose
 * hooks are the empty ones below.
 */
#include "host/interface/HostDisplayServer.h"

#include <atomic>

namespace {

// Headless: windows draw into their own buffers, which tests read; nothing is shown.
HostDisplayServer sHeadless;
std::atomic<HostDisplayServer*> sInstalled { nullptr };

} // namespace

HostDisplayServer* HostDisplayServer::Current()
{
	// Acquire pairs with the release in Install, so a window thread sees a fully built back end.
	HostDisplayServer* server = sInstalled.load(std::memory_order_acquire);
	return server != nullptr ? server : &sHeadless;
}

void HostDisplayServer::Install(HostDisplayServer* server)
{
	sInstalled.store(server, std::memory_order_release);
}

void HostDisplayServer::WindowCreated(HostWindow*, const HostWindowState&)
{
}

void HostDisplayServer::WindowChanged(HostWindow*, const HostWindowState&)
{
}

void HostDisplayServer::WindowDestroyed(HostWindow*)
{
}

void HostDisplayServer::FramePresented(HostWindow*, const HostBitmap&, const HostRegion&)
{
}
