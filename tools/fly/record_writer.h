// Text of the record as the frame loop produces it, and the thread that writes it out.
//
// Turning a double into its shortest exact text is the costly part of recording (tens of
// nanoseconds a number, a score of numbers a frame), so the frame loop keeps each number as
// its bits behind a marker byte, and a writer thread turns the text into its final form and
// writes it. The record's text never holds the marker byte itself: every text it writes is
// JSON with control characters escaped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kst::tools {

class OutputFile;

class RecordText {
public:
    static constexpr char kNumberMarker = '\x01';

    void put(std::string_view text) {
        room(text.size());
        std::memcpy(data_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void put(char c) {
        room(1);
        data_[size_++] = c;
    }
    // Written later as the shortest text that reads back exactly.
    void number(double value) {
        room(1 + sizeof value);
        data_[size_] = kNumberMarker;
        std::memcpy(data_.data() + size_ + 1, &value, sizeof value);
        size_ += 1 + sizeof value;
    }
    void integer(long value);
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // The final text of what has been put so far.
    std::string rendered() const;
    void renderTo(std::string& out) const;
    // Hands the buffer over and starts afresh on `replacement`'s storage.
    std::vector<char> take(std::vector<char>&& replacement);

private:
    void room(std::size_t bytes) {
        if (size_ + bytes > data_.size()) grow(bytes);
    }
    void grow(std::size_t bytes);
    friend class RecordWriter;
    static void render(const char* data, std::size_t size, std::string& out);

    std::vector<char> data_;
    std::size_t size_ = 0;
};

// Renders handed-over record text on a thread of its own and writes it to `file`, in the
// order handed over.
class RecordWriter {
public:
    explicit RecordWriter(OutputFile& file);
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();  // writes what it was handed, then stops

    // Takes the text put so far; may wait while the writer is far behind.
    void hand(RecordText& text);
    void finish();  // returns once everything handed over is written
    // The first write that failed ("cannot write ..."); empty while none has. Nothing more is
    // written after it.
    std::string failure();

private:
    struct Job {
        std::vector<char> text;
        std::size_t size = 0;
    };
    void run();

    OutputFile& file_;
    std::string failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::vector<std::vector<char>> spare_;
    long handed_ = 0;   // jobs handed over
    long written_ = 0;  // jobs written, in order
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above is built
};

}  // namespace kst::tools
