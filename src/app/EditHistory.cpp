/*
 * Keeps an ordered list of edit steps, split by m_undoCount into undo and redo sides, and the
 * pictures they own within a byte budget. Push lists a step before its work runs; Keep or
 * KeepCopyOf fills in its picture later, and Take moves that picture out. A step may be dropped
 * while a job still holds it, so the filling methods check `listed` under the mutex first.
 */
#include "app/EditHistory.h"

#include "image/RotateDib.h"

#include <algorithm>
#include <utility>

size_t PictureBytes24(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t stride = uint64_t(DibStride(width, 24));
    // Dividing the limit avoids overflow in the product. A 100 x 50 picture has a stride of 300
    // and gives 40 + 15000 = 15040 bytes.
    if (stride > kMaxDibImageBytes / uint64_t(height)) return 0;
    return sizeof(BITMAPINFOHEADER) + size_t(stride * uint64_t(height));
}

int InverseTurn(int code) {
    switch (code) {
    case ROTATE_CW90:
        return ROTATE_CCW90;
    case ROTATE_CCW90:
        return ROTATE_CW90;
    default:
        return code; // a flip undoes itself
    }
}

CEditHistory::CEditHistory(size_t budgetBytes, std::function<void(HDIB)> release)
    : m_budget(budgetBytes),
      m_release(release ? std::move(release) : [](HDIB dib) { FreeDib(dib); }) {}

CEditHistory::~CEditHistory() {
    Clear();
}

// Runs the release callback under the mutex and also for steps without a picture, so the callback
// must accept null and must not call back into the history.
void CEditHistory::DropLocked(EditStep& step) {
    step.listed = false;
    m_release(step.picture);
    step.picture = nullptr;
}

std::shared_ptr<EditStep> CEditHistory::Push(std::string name, int turnCode) {
    auto step = std::make_shared<EditStep>(std::move(name), turnCode);
    // The step has its own copy of the callback because it can outlive the history in a job.
    step->release = m_release;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A redo step may still be read by an undo that has not run yet (its
    // job holds the step), so it is only unlisted here; its picture goes
    // with the last holder.
    for (size_t i = m_undoCount; i < m_steps.size(); ++i)
        m_steps[i]->listed = false;
    m_steps.resize(m_undoCount);
    if (m_steps.size() >= kMaxSteps) {
        DropLocked(*m_steps.front());
        m_steps.erase(m_steps.begin());
    }
    m_steps.push_back(step);
    // The redo side is gone by now, so every remaining step is on the undo side.
    m_undoCount = m_steps.size();
    return step;
}

std::shared_ptr<EditStep> CEditHistory::TakeUndo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_undoCount == 0) return nullptr;
    // Only the boundary moves: with three steps done, undo returns index 2 and leaves the count at
    // 2, and a redo then returns index 2 again.
    return m_steps[--m_undoCount];
}

std::shared_ptr<EditStep> CEditHistory::TakeRedo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_undoCount == m_steps.size()) return nullptr;
    return m_steps[m_undoCount++];
}

std::shared_ptr<const EditStep> CEditHistory::NextUndo() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_undoCount ? m_steps[m_undoCount - 1] : nullptr;
}

std::shared_ptr<const EditStep> CEditHistory::NextRedo() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_undoCount < m_steps.size() ? m_steps[m_undoCount] : nullptr;
}

size_t CEditHistory::HeldBytesLocked() const {
    size_t held = m_copying + m_reserved;
    for (const std::shared_ptr<EditStep>& step : m_steps)
        if (step->picture) held += DibBlockSize(step->picture);
    return held;
}

size_t CEditHistory::HeldBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return HeldBytesLocked();
}

size_t CEditHistory::UndoCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_undoCount;
}

size_t CEditHistory::RedoCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_steps.size() - m_undoCount;
}

void CEditHistory::UnlistLocked(const std::shared_ptr<EditStep>& step) {
    const auto it = std::find(m_steps.begin(), m_steps.end(), step);
    if (it != m_steps.end()) {
        // Removing an undo step shifts the later ones down, so the boundary follows to stay
        // between the same two steps.
        if (size_t(it - m_steps.begin()) < m_undoCount) --m_undoCount;
        m_steps.erase(it);
    }
    DropLocked(*step);
}

size_t CEditHistory::DropOldestLocked(const std::shared_ptr<EditStep>& step, size_t size) {
    size_t held = HeldBytesLocked();
    // With a budget of 100, 90 held and 30 wanted, dropping a 25-byte oldest step leaves 65, and
    // 95 fits. Turn steps in the way go too, though they free nothing, and redo steps are left
    // alone.
    while (held + size > m_budget && m_undoCount > 0 && m_steps.front() != step) {
        if (m_steps.front()->picture) held -= DibBlockSize(m_steps.front()->picture);
        DropLocked(*m_steps.front());
        m_steps.erase(m_steps.begin());
        --m_undoCount;
    }
    return held;
}

bool CEditHistory::MakeRoomLocked(const std::shared_ptr<EditStep>& step, size_t size) {
    const size_t held = DropOldestLocked(step, size);
    // Reserves are left out of the final test: with a budget of 100, 90 held of which 60 reserved,
    // and 50 wanted, 80 fits and the step stays.
    if (held - m_reserved + size <= m_budget) return true;
    UnlistLocked(step);
    return false;
}

void CEditHistory::Reserve(const std::shared_ptr<EditStep>& step, size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropOldestLocked(step, bytes);
    m_reserved += bytes;
}

// Takes the same number that was passed to Reserve, since the total is unsigned.
void CEditHistory::EndReserve(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reserved -= bytes;
}

void CEditHistory::Keep(const std::shared_ptr<EditStep>& step, HDIB picture) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old picture goes first, so its bytes do not count against its replacement.
    m_release(std::exchange(step->picture, nullptr));
    if (!step->listed || !picture || !MakeRoomLocked(step, DibBlockSize(picture))) {
        // A failed MakeRoomLocked has already unlisted the step.
        if (!picture) UnlistLocked(step);
        m_release(picture);
        return;
    }
    step->picture = picture;
}

void CEditHistory::KeepCopyOf(const std::shared_ptr<EditStep>& step, HDIB source) {
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_release(std::exchange(step->picture, nullptr));
        if (!step->listed) return;
        if (!source) {
            UnlistLocked(step);
            return;
        }
        size = DibBlockSize(source);
        // Room is made before the copy exists, so the copy never lifts what
        // the history holds over the budget.
        if (!MakeRoomLocked(step, size)) return;
        // Counted while the lock is released, so other threads making room allow for the
        // unfinished copy.
        m_copying += size;
    }
    HDIB copy = CopyDib(source); // a large copy, made without holding the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copying -= size;
    // The step may have been dropped during the copy, so `listed` is checked again. Nobody else
    // has seen the copy, so FreeDib can free it directly.
    if (!step->listed || !copy) {
        FreeDib(copy);
        if (step->listed) UnlistLocked(step);
        return;
    }
    step->picture = copy;
}

HDIB CEditHistory::Take(const std::shared_ptr<EditStep>& step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(step->picture, nullptr);
}

void CEditHistory::Forget(const std::shared_ptr<EditStep>& step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (step->listed) UnlistLocked(step);
}

void CEditHistory::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<EditStep>& step : m_steps)
        DropLocked(*step);
    m_steps.clear();
    m_undoCount = 0;
}

// Frees what Push left in an unlisted redo step, once its last holder lets go; no lock is needed
// by then.
EditStep::~EditStep() {
    if (picture) release(picture);
}
