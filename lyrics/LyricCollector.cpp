#include "lyrics/LyricCollector.h"

#include <algorithm>
#include <cstring>

#include "host/interface/HostTextEncoding.h"
#include "lyrics/LyricView.h"

void
LyricCollector::Clear()
{
	fEvents.clear();
	fWordsTrack = -1;
	fUsesLyricEvents = false;
	fEncoding = HOST_ISO_8859_1;
	fCueNumbers.clear();
	fCueTimes.clear();
}

void
LyricCollector::Add(uint8 type, const char* bytes, int32 length, int32 number, uint32 time, int32 track)
{
	if (type != kTextType && type != kLyricType)
		return;
	const size_t count = bytes == nullptr || length <= 0 ? 0 : static_cast<size_t>(length);
	fEvents.push_back({ type, number, time, track, std::string(count > 0 ? bytes : "", count) });
	if (type == kTextType && count > 0 && (bytes[0] == '/' || bytes[0] == '\\')
		&& (fWordsTrack < 0 || track < fWordsTrack))
		fWordsTrack = track;
}

bool
LyricCollector::_Follows(const Event& event) const
{
	if (fUsesLyricEvents)
		return event.type == kLyricType;
	return event.type == kTextType && (fWordsTrack < 0 || event.track == fWordsTrack);
}

uint8
LyricCollector::_Detect(uint8 type) const
{
	std::string all;
	for (const Event& event : fEvents) {
		if (event.type == type && _Follows(event)) {
			all += event.bytes;
			all += '\n';
		}
	}
	return HostTextEncoding::Detect(all.data(), all.size());
}

void
LyricCollector::Build(LyricView* view, char* line)
{
	fUsesLyricEvents = false;
	fCueNumbers.clear();
	fCueTimes.clear();
	line[0] = '\0';
	// The encoding first: in double-byte text "@" may be the second byte of a character,
	// which makes no header line.
	fEncoding = _Detect(kTextType);
	view->SetEncoding(fEncoding);
	_BuildText(view, line);
	const bool hasLyricEvents = std::any_of(fEvents.begin(), fEvents.end(),
		[](const Event& event) { return event.type == kLyricType; });
	if (view->CountLines() <= 4 && hasLyricEvents) {
		// The karaoke text shows nothing useful: the lyric events, if they do better.
		view->Reset();
		fUsesLyricEvents = true;
		fCueNumbers.clear();
		fCueTimes.clear();
		line[0] = '\0';
		fEncoding = _Detect(kLyricType);
		view->SetEncoding(fEncoding);
		_BuildLyrics(view, line);
	}
}

bool
LyricCollector::_HoldsHeaderMark(const char* line) const
{
	const int32 length = static_cast<int32>(std::strlen(line));
	for (int32 at = 0; at < length; at += HostTextEncoding::CharacterLength(fEncoding, line + at, length - at)) {
		if (line[at] == '@')
			return true;
	}
	return false;
}

void
LyricCollector::_BuildText(LyricView* view, char* line)
{
	// The lines go into the view in one insert, which lays each of them out once.
	std::string lines;
	for (const Event& event : fEvents) {
		if (!_Follows(event))
			continue;
		view->AddCue(event.bytes.data(), static_cast<int32>(event.bytes.size()));
		fCueNumbers.push_back(event.number);
		fCueTimes.push_back(event.time);
		const char* text = event.bytes.data();
		size_t length = event.bytes.size();
		if (length == 0)
			continue;
		if (text[0] == '\\' || text[0] == '/') {
			// Header lines (those holding "@") never reach the view.
			if (!_HoldsHeaderMark(line)) {
				lines += line;
				lines += text[0] == '\\' ? "\n\n" : "\n";
			}
			line[0] = '\0';
			text++;
			length--;
		}
		const size_t held = std::strlen(line);
		if (held + length > kMaxLine)
			continue;
		std::memcpy(line + held, text, length);
		line[held + length] = '\0';
	}
	view->Insert(lines.data(), static_cast<int32>(lines.size()));
}

void
LyricCollector::_BuildLyrics(LyricView* view, char* line)
{
	// The line being built; `line` receives the last one. The lines go into the view in one
	// insert at the end, which lays each of them out once.
	std::string lines;
	const int32 base = view->TextLength();
	std::string current;
	// How the text ends: a line break right after one upgrades it to a paragraph break, and a
	// paragraph break is not repeated (a CR closing one event and an LF opening the next).
	enum class Ended { kText, kLine, kParagraph } ended = Ended::kText;
	auto endLine = [&](bool paragraph) {
		if (current.empty() && ended == Ended::kParagraph)
			return;
		if (current.empty() && ended == Ended::kLine) {
			if (paragraph) {
				lines += "\n";
				ended = Ended::kParagraph;
			}
			return;
		}
		lines += current;
		lines += paragraph ? "\n\n" : "\n";
		current.clear();
		ended = paragraph ? Ended::kParagraph : Ended::kLine;
	};
	for (const Event& event : fEvents) {
		if (!_Follows(event))
			continue;
		const char* text = event.bytes.data();
		const int32 length = static_cast<int32>(event.bytes.size());
		int32 at = 0;
		if (length > 0 && (text[0] == '/' || text[0] == '\\')) {
			endLine(text[0] == '\\');
			at = 1;
		}
		int32 start = -1;
		int32 end = -1;
		while (at < length) {
			const char c = text[at];
			if (c == '\r' || c == '\n') {
				const bool paragraph = c == '\n' || (at + 1 < length && text[at + 1] == '\n');
				endLine(paragraph);
				at += c == '\r' && paragraph ? 2 : 1;
				continue;
			}
			if (c == '\0') {
				at++;  // the view's text holds no NULs
				continue;
			}
			int32 size = HostTextEncoding::CharacterLength(fEncoding, text + at, length - at);
			// A NUL or line break inside a multi-byte character ends it: take the byte alone.
			for (int32 i = 1; i < size; i++) {
				if (text[at + i] == '\0' || text[at + i] == '\r' || text[at + i] == '\n')
					size = 1;
			}
			if (current.size() + static_cast<size_t>(size) > kMaxLine)
				endLine(false);
			const int32 offset = base + static_cast<int32>(lines.size() + current.size());
			if (start < 0)
				start = offset;
			current.append(text + at, static_cast<size_t>(size));
			ended = Ended::kText;
			end = offset + size;
			at += size;
		}
		if (start < 0)
			start = end = base + static_cast<int32>(lines.size() + current.size());
		view->AddPlacedCue(start, end);
		fCueNumbers.push_back(event.number);
		fCueTimes.push_back(event.time);
	}
	view->Insert(lines.data(), static_cast<int32>(lines.size()));
	std::memcpy(line, current.data(), current.size());
	line[current.size()] = '\0';
}

int32
LyricCollector::CueFor(int32 number) const
{
	auto found = std::lower_bound(fCueNumbers.begin(), fCueNumbers.end(), number);
	if (found == fCueNumbers.end() || *found != number)
		return -1;
	return static_cast<int32>(found - fCueNumbers.begin());
}

int32
LyricCollector::CuesThrough(uint32 time) const
{
	return static_cast<int32>(std::upper_bound(fCueTimes.begin(), fCueTimes.end(), time) - fCueTimes.begin());
}
