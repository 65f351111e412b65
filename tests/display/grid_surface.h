// A bare drawing surface that keeps its current position and advances it 9 pixels per
// character drawn, as the host's font does, and notes every call.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace kst::test {

class GridSurface final : public host::Surface {
public:
    host::Point position;
    std::vector<std::string> log;  // every call, in order
    std::vector<std::string> texts;
    std::vector<host::Point> drawnAt;

    void setTextAlign(host::TextAlign) override { log.push_back("align"); }
    host::Point moveTo(int x, int y) override {
        log.push_back("move");
        const host::Point was = position;
        position = {x, y};
        return was;
    }
    void setBackgroundMode(host::BackgroundMode) override { log.push_back("transparent"); }
    void setTextColour(host::Colour colour) override { log.push_back("colour " + std::to_string(colour)); }
    void textOut(int, int, const char* text, int length) override {
        log.push_back("text");
        texts.emplace_back(text, static_cast<std::size_t>(length));
        drawnAt.push_back(position);
        position.x += 9 * length;
    }
    int textLength(const char* text) const override { return static_cast<int>(std::strlen(text)); }
};

}  // namespace kst::test
