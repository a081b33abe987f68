// The engine's debug log: messages from the engine and from the libraries under it (fluidsynth,
// libinstpatch) that a user has no use for in normal running. Off unless the TUNEWELL_DEBUG
// environment variable is set (to anything); then each message goes to stderr on one line,
// prefixed with where it came from. Safe from any thread; with the log on, fluidsynth may write
// to it from the audio thread too (a debugging aid, not for normal running).
#pragma once

class EngineLog {
public:
	// Points fluidsynth's and libinstpatch's own message output here (once per process), so
	// that neither prints to the terminal by itself.
	static void CaptureLibraryMessages();
	static bool IsEnabled();
	static void Write(const char* source, const char* message);
};
