// Small karaoke MIDI files built byte by byte for tests and benchmarks: one format 0 track at
// 500 ticks per quarter and 500000 µs per quarter, so one tick is exactly one millisecond.
#pragma once

#include "engine/MidiByteWriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace karfixture {

struct TextEvent {
	uint32_t fMillisecond;  // song time
	std::string fText;      // bytes as they go into the file
	uint8_t fMetaType { 0x01 };
};

// The song: the text events in time order (they must be sorted), a quiet note under them, and
// the end of the track at endMillisecond (at least the last event's time).
inline std::vector<uint8_t> MakeSong(const std::vector<TextEvent>& events, uint32_t endMillisecond)
{
	std::vector<uint8_t> body;
	// Tempo 500000 µs per quarter.
	body.insert(body.end(), { 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 });
	// A piano note held through the song on channel 0.
	body.insert(body.end(), { 0x00, 0xC0, 0x00, 0x00, 0x90, 60, 40 });
	uint32_t last = 0;
	for (const TextEvent& event : events) {
		MidiByteWriter::AppendVariableLength(body, event.fMillisecond - last);  // delta time
		body.push_back(0xFF);                           // meta-event
		body.push_back(event.fMetaType);                // its type
		MidiByteWriter::AppendVariableLength(body, static_cast<uint32_t>(event.fText.size()));
		body.insert(body.end(), event.fText.begin(), event.fText.end());
		last = event.fMillisecond;
	}
	MidiByteWriter::AppendVariableLength(body, endMillisecond - last);
	body.insert(body.end(), { 0x80, 60, 0 });  // note off
	body.insert(body.end(), { 0x00, 0xFF, 0x2F, 0x00 });  // end of track

	std::vector<uint8_t> file { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1 };
	MidiByteWriter::AppendBigEndian(file, 500, 2);  // ticks per quarter
	file.insert(file.end(), { 'M', 'T', 'r', 'k' });
	MidiByteWriter::AppendBigEndian(file, static_cast<uint32_t>(body.size()), 4);
	file.insert(file.end(), body.begin(), body.end());
	return file;
}

// A file in a fresh temporary folder; removed with the object.
class TempFile {
public:
	TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "song.kar")
	{
		char folder[] = "/tmp/tunewell-testXXXXXX";
		if (mkdtemp(folder) != nullptr) {
			fFolder = folder;
			fPath = fFolder + "/" + name;
			if (std::FILE* file = std::fopen(fPath.c_str(), "wb")) {
				if (!bytes.empty())
					std::fwrite(bytes.data(), 1, bytes.size(), file);
				std::fclose(file);
			}
		}
	}
	~TempFile()
	{
		if (!fPath.empty())
			unlink(fPath.c_str());
		if (!fFolder.empty())
			rmdir(fFolder.c_str());
	}
	TempFile(const TempFile&) = delete;
	TempFile& operator=(const TempFile&) = delete;

	const char* Path() const { return fPath.c_str(); }

private:
	std::string fFolder;
	std::string fPath;
};

// A fresh temporary folder of the test's own; the files added or tracked in it are removed with
// the object, and then the folder.
class TempFolder {
public:
	TempFolder()
	{
		char folder[] = "/tmp/tunewell-folderXXXXXX";
		if (mkdtemp(folder) != nullptr)
			fPath = folder;
	}
	~TempFolder()
	{
		for (const std::string& file : fFiles)
			unlink(file.c_str());
		rmdir(fPath.c_str());
	}
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	// Writes a file of these bytes (empty without them) and returns its path.
	std::string Add(const std::string& name, const std::vector<uint8_t>& bytes = {})
	{
		std::string path = fPath + "/" + name;
		if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
			if (!bytes.empty())
				std::fwrite(bytes.data(), 1, bytes.size(), file);
			std::fclose(file);
		}
		fFiles.push_back(path);
		return path;
	}
	// A file that something else will write here.
	void Track(const std::string& name) { fFiles.push_back(fPath + "/" + name); }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
	std::vector<std::string> fFiles;
};

}  // namespace karfixture
