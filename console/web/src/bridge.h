#pragma once
// The page's calls, from bridge.js: the module's only way out to the page.

#include <cstddef>
#include <cstdint>

extern "C" {
void web_write(const char* bytes, std::size_t length);
int web_output_settled();
int web_cursor();
void web_play_samples(const std::int16_t* samples, std::size_t count, unsigned rate, double delay_milliseconds);
void web_silence();
void web_disk_changed();
void web_disk_file(const char* path, const char* bytes, std::size_t length);
double web_local_seconds();
void web_wait(unsigned milliseconds);
}
