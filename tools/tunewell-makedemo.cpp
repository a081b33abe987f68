// tunewell-makedemo OUT.kar
//
// Writes the demo song that Tunewell opens when it starts with no file: "Twinkle, Twinkle,
// Little Star" (melody "Ah! vous dirai-je, maman", 1761; words Jane Taylor, 1806; both in the
// public domain) as a karaoke MIDI file. Format 1, four tracks: a conductor track with the
// tempo changes, the words as type 1 text events the way .kar files carry them ("@" header
// lines, "\" opening a paragraph, "/" opening a line, one event per sung syllable), a flute
// melody, and strings, bass and drums for the accompaniment.
//
// The file is written byte by byte here; of the engine only the two number forms of the file
// format are shared (MidiByteWriter), nothing of the code that reads or plays songs, so the
// song can be checked independently of it.

#include "engine/MidiByteWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTicksPerQuarter = 480;

// One track: events at absolute ticks, sorted stably when written. Within a tick, note-offs go
// first so that a repeated note is released before it strikes again.
class MidiTrackWriter {
public:
	void Meta(uint32_t tick, uint8_t type, const std::string& bytes)
	{
		std::vector<uint8_t> data { 0xFF, type };
		MidiByteWriter::AppendVariableLength(data, static_cast<uint32_t>(bytes.size()));
		data.insert(data.end(), bytes.begin(), bytes.end());
		fEvents.push_back({ tick, 1, std::move(data) });
	}

	void Tempo(uint32_t tick, uint32_t microsecondsPerQuarter)
	{
		std::string bytes { static_cast<char>(microsecondsPerQuarter >> 16),
			static_cast<char>(microsecondsPerQuarter >> 8), static_cast<char>(microsecondsPerQuarter) };
		Meta(tick, 0x51, bytes);
	}

	void Channel(uint32_t tick, uint8_t status, uint8_t data1, int data2 = -1)
	{
		std::vector<uint8_t> data { status, data1 };
		if (data2 >= 0)
			data.push_back(static_cast<uint8_t>(data2));
		fEvents.push_back({ tick, 2, std::move(data) });
	}

	void Note(uint8_t channel, uint32_t tick, uint32_t duration, uint8_t key, uint8_t velocity)
	{
		Channel(tick, 0x90 | channel, key, velocity);
		std::vector<uint8_t> off { static_cast<uint8_t>(0x80 | channel), key, 64 };
		fEvents.push_back({ tick + duration, 0, std::move(off) });
	}

	// The MTrk chunk: delta times as variable-length numbers, End of Track after the last event.
	std::vector<uint8_t> Chunk()
	{
		std::stable_sort(fEvents.begin(), fEvents.end(), [](const Event& a, const Event& b) {
			return a.fTick != b.fTick ? a.fTick < b.fTick : a.fOrder < b.fOrder;
		});
		std::vector<uint8_t> body;
		uint32_t last = 0;
		for (const Event& event : fEvents) {
			MidiByteWriter::AppendVariableLength(body, event.fTick - last);
			body.insert(body.end(), event.fBytes.begin(), event.fBytes.end());
			last = event.fTick;
		}
		MidiByteWriter::AppendVariableLength(body, 0);
		body.insert(body.end(), { 0xFF, 0x2F, 0x00 });

		std::vector<uint8_t> chunk { 'M', 'T', 'r', 'k' };
		MidiByteWriter::AppendBigEndian(chunk, static_cast<uint32_t>(body.size()), 4);
		chunk.insert(chunk.end(), body.begin(), body.end());
		return chunk;
	}

private:
	struct Event {
		uint32_t fTick;
		int fOrder;
		std::vector<uint8_t> fBytes;
	};
	std::vector<Event> fEvents;
};

// The tune: three phrases of seven notes, six quarters and a half (two bars each).
// Keys are MIDI note numbers in C major.
constexpr uint8_t kPhraseA[7] = { 60, 60, 67, 67, 69, 69, 67 };
constexpr uint8_t kPhraseB[7] = { 65, 65, 64, 64, 62, 62, 60 };
constexpr uint8_t kPhraseC[7] = { 67, 67, 65, 65, 64, 64, 62 };
// Chord roots per half bar for each phrase (C, F, G).
constexpr uint8_t kChordsA[4] = { 48, 48, 53, 48 };
constexpr uint8_t kChordsB[4] = { 53, 48, 55, 48 };
constexpr uint8_t kChordsC[4] = { 48, 53, 48, 55 };

struct Line {
	const uint8_t* fNotes;
	const uint8_t* fChords;
	const char* fSyllables[7];
};

// Each verse is six lines: A B C C A B. The first syllable of a verse carries "\" (a new
// paragraph), the first of every other line "/" (a new line).
const Line kVerses[3][6] = {
	{
		{ kPhraseA, kChordsA, { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," } },
		{ kPhraseB, kChordsB, { "How ", "I ", "won", "der ", "what ", "you ", "are!" } },
		{ kPhraseC, kChordsC, { "Up ", "a", "bove ", "the ", "world ", "so ", "high," } },
		{ kPhraseC, kChordsC, { "Like ", "a ", "dia", "mond ", "in ", "the ", "sky." } },
		{ kPhraseA, kChordsA, { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," } },
		{ kPhraseB, kChordsB, { "How ", "I ", "won", "der ", "what ", "you ", "are!" } },
	},
	{
		{ kPhraseA, kChordsA, { "When ", "the ", "bla", "zing ", "sun ", "is ", "gone," } },
		{ kPhraseB, kChordsB, { "When ", "he ", "no", "thing ", "shines ", "up", "on," } },
		{ kPhraseC, kChordsC, { "Then ", "you ", "show ", "your ", "lit", "tle ", "light," } },
		{ kPhraseC, kChordsC, { "Twin", "kle, ", "twin", "kle, ", "all ", "the ", "night." } },
		{ kPhraseA, kChordsA, { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," } },
		{ kPhraseB, kChordsB, { "How ", "I ", "won", "der ", "what ", "you ", "are!" } },
	},
	{
		{ kPhraseA, kChordsA, { "Then ", "the ", "trav", "'ller ", "in ", "the ", "dark" } },
		{ kPhraseB, kChordsB, { "Thanks ", "you ", "for ", "your ", "ti", "ny ", "spark;" } },
		{ kPhraseC, kChordsC, { "He ", "could ", "not ", "see ", "which ", "way ", "to go," } },
		{ kPhraseC, kChordsC, { "If ", "you ", "did ", "not ", "twin", "kle ", "so." } },
		{ kPhraseA, kChordsA, { "Twin", "kle ", "twin", "kle ", "lit", "tle ", "star," } },
		{ kPhraseB, kChordsB, { "How ", "I ", "won", "der ", "what ", "you ", "are!" } },
	},
};

enum : uint8_t {
	kMelodyChannel = 0,
	kStringsChannel = 1,
	kBassChannel = 2,
	kDrumChannel = 9,
};

std::vector<uint8_t> MakeDemoSong()
{
	constexpr uint32_t q = kTicksPerQuarter;
	constexpr uint32_t bar = 4 * q;

	MidiTrackWriter conductor;
	conductor.Meta(0, 0x03, "Twinkle, Twinkle, Little Star");
	conductor.Meta(0, 0x02, "Public domain");
	conductor.Meta(0, 0x58, std::string { 4, 2, 24, 8 });
	conductor.Tempo(0, 600000);  // 100 beats per minute

	MidiTrackWriter words;
	words.Meta(0, 0x03, "Words");
	for (const char* header : { "@KMIDI KARAOKE FILE", "@V0100", "@LENGL",
			 "@TTwinkle, Twinkle, Little Star", "@TWords: Jane Taylor, 1806",
			 "@TMelody: traditional, 1761", "@IPublic domain. Made by Tunewell's demo generator." })
		words.Meta(0, 0x01, header);

	MidiTrackWriter melody;
	melody.Meta(0, 0x03, "Melody");
	melody.Channel(0, 0xC0 | kMelodyChannel, 73);  // flute
	melody.Channel(0, 0xB0 | kMelodyChannel, 7, 110);

	MidiTrackWriter band;
	band.Meta(0, 0x03, "Band");
	band.Channel(0, 0xC0 | kStringsChannel, 48);  // string ensemble
	band.Channel(0, 0xB0 | kStringsChannel, 7, 70);
	band.Channel(0, 0xC0 | kBassChannel, 33);  // finger bass
	band.Channel(0, 0xB0 | kBassChannel, 7, 100);
	band.Channel(0, 0xB0 | kDrumChannel, 7, 80);

	// One bar of count-in on the closed hi-hat.
	for (uint32_t beat = 0; beat < 4; ++beat)
		band.Note(kDrumChannel, beat * q, q / 2, 42, beat == 0 ? 90 : 60);

	uint32_t tick = bar;
	for (int verse = 0; verse < 3; ++verse) {
		// The second verse moves on a little; the third settles back.
		if (verse == 1)
			conductor.Tempo(tick, 545455);  // 110 beats per minute
		if (verse == 2)
			conductor.Tempo(tick, 600000);
		for (int lineIndex = 0; lineIndex < 6; ++lineIndex) {
			const Line& line = kVerses[verse][lineIndex];
			bool last = verse == 2 && lineIndex == 5;
			if (last)
				conductor.Tempo(tick + bar, 750000);  // slow down for the final bar
			for (int note = 0; note < 7; ++note) {
				uint32_t start = tick + static_cast<uint32_t>(note) * q;
				uint32_t length = note == 6 ? 2 * q : q;
				std::string text = line.fSyllables[note];
				if (note == 0)
					text.insert(text.begin(), lineIndex == 0 ? '\\' : '/');
				words.Meta(start, 0x01, text);
				melody.Note(kMelodyChannel, start, length * 9 / 10, line.fNotes[note], note == 0 ? 100 : 88);
			}
			for (int half = 0; half < 4; ++half) {
				uint32_t start = tick + static_cast<uint32_t>(half) * 2 * q;
				uint8_t root = line.fChords[half];
				uint8_t third = root + 4;  // every chord is major
				for (uint8_t key : { static_cast<uint8_t>(root + 12), static_cast<uint8_t>(third + 12),
						 static_cast<uint8_t>(root + 19) })
					band.Note(kStringsChannel, start, 2 * q - 10, key, 62);
				band.Note(kBassChannel, start, q - 20, root - 12, 96);
				band.Note(kBassChannel, start + q, q - 20, root - 5, 80);
				band.Note(kDrumChannel, start, q / 2, 36, 96);       // kick
				band.Note(kDrumChannel, start + q, q / 2, 38, 80);   // snare
				band.Note(kDrumChannel, start, q / 2, 42, 56);       // hi-hat
				band.Note(kDrumChannel, start + q, q / 2, 42, 50);
			}
			tick += 2 * bar;
		}
	}
	// Final chord held for a bar, with a cymbal.
	for (uint8_t key : { 48, 60, 64, 67, 72 })
		band.Note(key < 60 ? kBassChannel : kStringsChannel, tick, bar, key, 80);
	band.Note(kDrumChannel, tick, bar, 49, 90);
	melody.Note(kMelodyChannel, tick, bar, 72, 80);
	conductor.Meta(tick + bar, 0x06, "End");

	std::vector<uint8_t> file { 'M', 'T', 'h', 'd' };
	MidiByteWriter::AppendBigEndian(file, 6, 4);
	MidiByteWriter::AppendBigEndian(file, 1, 2);  // format 1
	MidiByteWriter::AppendBigEndian(file, 4, 2);  // tracks
	MidiByteWriter::AppendBigEndian(file, kTicksPerQuarter, 2);
	for (MidiTrackWriter* track : { &conductor, &words, &melody, &band }) {
		std::vector<uint8_t> chunk = track->Chunk();
		file.insert(file.end(), chunk.begin(), chunk.end());
	}
	return file;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: tunewell-makedemo OUT.kar\n");
		return 2;
	}
	std::vector<uint8_t> bytes = MakeDemoSong();
	std::FILE* file = std::fopen(argv[1], "wb");
	if (file == nullptr) {
		std::perror(argv[1]);
		return 1;
	}
	bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	if (std::fclose(file) != 0 || !written) {
		std::perror(argv[1]);
		return 1;
	}
	return 0;
}
