#include "cli/BatchJobs.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Writers: a file's flush to the disk mostly waits, and the file system
// confirms many flushes in one journal commit, so many wait side by side.
// They use little processor time, so their number does not follow -j.
constexpr int kWriters = 16;
// Converted outputs waiting for a writer, at most; each is a phone image
// of a few tens of KiB.
constexpr size_t kMaxWaitingWrites = 64;

struct Picture {
    DibPtr dib;
    uint64_t bytes = 0; // counted against the budget while held
    std::string error;
    int nextOutput = 0; // the next one to hand out
    int endOutput = 0;
    int unconverted = 0;
};

class BatchJobs {
  public:
    BatchJobs(const std::vector<int>& outputsOf, int workers, uint64_t budget,
              const BatchJobCalls& calls)
        : pictures_(outputsOf.size()), workers_(workers), budget_(budget), calls_(calls) {
        int first = 0;
        for (size_t p = 0; p < outputsOf.size(); ++p) {
            pictures_[p].nextOutput = first;
            first += outputsOf[p];
            pictures_[p].endOutput = first;
            pictures_[p].unconverted = outputsOf[p];
        }
        toConvert_ = outputsLeft_ = first;
    }

    BatchMemory Run() {
        std::vector<std::thread> threads;
        if (calls_.write)
            for (int i = 0; i < kWriters; ++i)
                threads.emplace_back([this] { Write(); });
        for (int i = 1; i < workers_; ++i)
            threads.emplace_back([this] { Work(); });
        Work();
        for (auto& t : threads)
            t.join();
        return memory_;
    }

  private:
    void Work() {
        std::unique_lock lock(mutex_);
        while (toConvert_ > 0) {
            if (!ready_.empty()) {
                const int p = ready_.front();
                Picture& pic = pictures_[size_t(p)];
                const int output = pic.nextOutput++;
                if (pic.nextOutput == pic.endOutput) ready_.pop_front();
                Convert(lock, pic, output);
            } else if (nextToRead_ < int(pictures_.size()) && held_ < workers_ && nextSize_ < 0 &&
                       !sizing_) {
                Size(lock);
            } else if (nextToRead_ < int(pictures_.size()) && held_ < workers_ && nextSize_ >= 0 &&
                       (held_ == 0 || heldBytes_ + uint64_t(nextSize_) <= budget_)) {
                const int p = nextToRead_++;
                Picture& pic = pictures_[size_t(p)];
                pic.bytes = uint64_t(nextSize_);
                nextSize_ = -1;
                ++held_;
                heldBytes_ += pic.bytes;
                Count();
                Read(lock, p);
            } else {
                wake_.wait(lock);
            }
        }
        wake_.notify_all();
    }

    void Write() {
        std::unique_lock lock(mutex_);
        while (outputsLeft_ > 0) {
            if (writes_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const int output = writes_.front();
            writes_.pop_front();
            wake_.notify_all(); // a converter may be waiting for room
            lock.unlock();
            const std::string error = calls_.write(output);
            lock.lock();
            Done(output, error, false);
        }
        wake_.notify_all();
    }

    void Read(std::unique_lock<std::mutex>& lock, int p) {
        lock.unlock();
        std::string error;
        DibPtr dib = calls_.read(p, &error);
        if (!dib && error.empty()) error = "cannot read the picture";
        lock.lock();
        Picture& pic = pictures_[size_t(p)];
        // The header's word gives way to what the picture really takes.
        const uint64_t bytes = dib ? DibBlockSize(dib.get()) : 0;
        heldBytes_ = heldBytes_ - pic.bytes + bytes;
        pic.bytes = bytes;
        Count();
        pic.dib = std::move(dib);
        pic.error = std::move(error);
        if (pic.nextOutput < pic.endOutput)
            ready_.push_back(p);
        else
            Release(lock, pic);
        wake_.notify_all();
    }

    // Asks the next picture's size, outside the lock: it reads the file.
    void Size(std::unique_lock<std::mutex>& lock) {
        sizing_ = true;
        const int p = nextToRead_;
        lock.unlock();
        const uint64_t bytes = calls_.size ? calls_.size(p) : 0;
        lock.lock();
        sizing_ = false;
        nextSize_ = int64_t(std::min<uint64_t>(bytes, INT64_MAX));
        wake_.notify_all();
    }

    void Count() {
        memory_.mostBytes = std::max(memory_.mostBytes, heldBytes_);
        memory_.mostHeld = std::max(memory_.mostHeld, held_);
    }

    void Convert(std::unique_lock<std::mutex>& lock, Picture& pic, int output) {
        const bool unread = !pic.dib;
        std::string error = pic.error;
        if (!unread) {
            lock.unlock();
            error = calls_.convert(output, pic.dib.get());
            lock.lock();
        }
        --toConvert_;
        if (--pic.unconverted == 0) Release(lock, pic);
        if (error.empty() && calls_.write) {
            wake_.wait(lock, [this] { return writes_.size() < kMaxWaitingWrites; });
            writes_.push_back(output);
        } else {
            Done(output, error, unread);
        }
        wake_.notify_all();
    }

    void Done(int output, const std::string& error, bool unread) {
        calls_.done(output, error, unread);
        --outputsLeft_;
    }

    // Frees the picture outside the lock so the others need not wait for it.
    void Release(std::unique_lock<std::mutex>& lock, Picture& pic) {
        DibPtr last = std::move(pic.dib);
        --held_;
        heldBytes_ -= pic.bytes;
        pic.bytes = 0;
        lock.unlock();
        last.reset();
        lock.lock();
    }

    std::vector<Picture> pictures_;
    const int workers_;
    const uint64_t budget_;
    const BatchJobCalls& calls_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<int> ready_;
    std::deque<int> writes_;
    int nextToRead_ = 0;
    int held_ = 0;
    uint64_t heldBytes_ = 0;
    int64_t nextSize_ = -1; // the size of picture nextToRead_; -1 not asked yet
    bool sizing_ = false;   // a worker is asking it
    BatchMemory memory_;
    int toConvert_ = 0;
    int outputsLeft_ = 0;
};

} // namespace

BatchMemory RunBatchJobs(const std::vector<int>& outputsOf, int workers, uint64_t budget,
                         const BatchJobCalls& calls) {
    return BatchJobs(outputsOf, workers < 1 ? 1 : workers, budget, calls).Run();
}
