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
	EngineLog::Write(domain ? domain : "libinstpatch", message);
}

} // namespace

void EngineLog::CaptureLibraryMessages()
{
	static std::once_flag once;
	std::call_once(once, [] {
		// With the log off fluidsynth gets no function at all: it then neither prints nor formats
		// its messages, some of which it raises on the audio thread (no free voice, no preset).
		for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
			fluid_set_log_function(level, IsEnabled() ? &FluidMessage : nullptr, nullptr);
		// libinstpatch (the loader fluidsynth tries on files it cannot read as SoundFonts itself)
		// reports through GLib's log, in the default domain (no name of its own) and, in some
		// builds, under "libInstPatch". Nothing else of the process logs in the default domain.
		// Fatal errors still abort as GLib decides.
		const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_RECURSION);
		g_log_set_handler(nullptr, levels, &GlibMessage, nullptr);
		g_log_set_handler("libInstPatch", levels, &GlibMessage, nullptr);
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
