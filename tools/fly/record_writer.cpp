/*
 * Buffers record text in memory and turns it into its final form on a second thread. The frame
 * loop fills a RecordText; hand swaps its buffer for a spare one and queues it; run takes jobs in
 * order, renders the marked numbers, writes the text and puts the buffer back among the spares.
 * mutex_ guards the queue, spares, counters and failure text, and changed_ wakes both sides.
 */
#include "fly/record_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/output_file.h"
#include "replay/replay_output.h"

namespace kst::tools {
namespace {

constexpr std::size_t kChunk_bytes = 1 << 20;
constexpr std::size_t kMaxQueued = 3;  // chunks in hand before the frame loop waits
constexpr std::size_t kNumberRoom = 32;

}  // namespace

void RecordText::integer(long value) {
    room(kNumberRoom);
    char* start = data_.data() + size_;
    size_ += static_cast<std::size_t>(std::to_chars(start, start + kNumberRoom, value).ptr - start);
}

void RecordText::grow(std::size_t bytes) {
    // The vector's length is the room available and size_ the part in use. A first small put makes
    // 1,310,720 bytes; once those are full the next put doubles them.
    data_.resize(std::max({2 * data_.size(), size_ + bytes, kChunk_bytes + kChunk_bytes / 4}));
}

void RecordText::render(const char* data, std::size_t size, std::string& out) {
    std::size_t i = 0;
    while (i < size) {
        const void* found = std::memchr(data + i, kNumberMarker, size - i);
        const std::size_t marker = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        out.append(data + i, marker - i);
        if (marker == size) break;
        double value;
        std::memcpy(&value, data + marker + 1, sizeof value);
        replay::appendJsonNumber(out, value);
        // Steps over the eight value bytes, which may themselves contain the marker value. For
        // 'a', marker, eight bytes, 'b', the search resumes at index 10.
        i = marker + 1 + sizeof value;
    }
}

void RecordText::renderTo(std::string& out) const { render(data_.data(), size_, out); }

std::string RecordText::rendered() const {
    std::string out;
    renderTo(out);
    return out;
}

std::vector<char> RecordText::take(std::vector<char>&& replacement) {
    std::vector<char> taken = std::move(data_);
    data_ = std::move(replacement);
    size_ = 0;
    return taken;
}

// One thread keeps up with the frame loop; more would only contend.
RecordWriter::RecordWriter(OutputFile& file) : file_(file), thread_([this] { run(); }) {}

RecordWriter::~RecordWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RecordWriter::hand(RecordText& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
    std::vector<char> replacement;
    if (!spare_.empty()) {
        replacement = std::move(spare_.back());
        spare_.pop_back();
    }
    Job job;
    // Read before take, which sets the text's size back to zero.
    job.size = text.size();
    job.text = text.take(std::move(replacement));
    ++handed_;
    queue_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
}

std::string RecordWriter::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void RecordWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return written_ == handed_; });
}

// Renders each job in turn and writes it.
void RecordWriter::run() {
    std::string out;
    out.reserve(2 * kChunk_bytes);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        // Stops only on an empty queue, so jobs handed over before stopping_ was set are still
        // processed.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        out.clear();
        RecordText::render(job.text.data(), job.size, out);
        lock.lock();
        const bool failed = !failure_.empty();
        lock.unlock();
        std::string failure;
        try {
            // After a failure the write is skipped, yet the job is still counted and its buffer
            // returned, so hand and finish do not wait for ever.
            if (!failed) file_.write(out);
        } catch (const OutputError& e) {
            failure = e.what();
        }
        lock.lock();
        if (!failure.empty()) failure_ = failure;
        ++written_;
        spare_.push_back(std::move(job.text));
        changed_.notify_all();
    }
}

}  // namespace kst::tools
