#include "engine/EngineLog.h"

#include <fluidsynth.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void FluidMessage(int level, const char* message, void* /*data*/)
{
	static constexpr const char* kLevels[] = { "fluidsynth panic", "fluidsynth error", "fluidsynth warning",
		"fluidsynth info", "fluidsynth debug" };
	EngineLog::Write(level >= FLUID_PANIC && level <= FLUID_DBG ? kLevels[level] : "fluidsynth", message);
}

void GlibMessage(const gchar* domain, GLogLevelFlags /*level*/, const gchar* message, gpointer /*data*/)
{
	EngineLog::Write(domain ? domain : "glib", message);
}

} // namespace

void EngineLog::CaptureLibraryMessages()
{
	static std::once_flag once;
	std::call_once(once, [] {
		for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
			fluid_set_log_function(level, &FluidMessage, nullptr);
		// libinstpatch (fluidsynth's loader for DLS and its own sample formats) reports through
		// GLib's log under its domain; fatal errors still abort as GLib decides.
		g_log_set_handler("libInstPatch", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION),
			&GlibMessage, nullptr);
	});
}

bool EngineLog::IsEnabled()
{
	static const bool enabled = std::getenv("TUNEWELL_DEBUG") != nullptr;
	return enabled;
}

void EngineLog::Write(const char* source, const char* message)
{
	if (!IsEnabled() || !message)
		return;
	// One fprintf per line: stdio locks the stream, so lines from two threads never interleave.
	std::fprintf(stderr, "tunewell engine [%s]: %s\n", source ? source : "engine", message);
}
