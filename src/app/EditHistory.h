// The steps a user can take back and do again. Steps are recorded when they
// are asked for, in that order, and the pictures they need are filled in by
// the picture worker when the step runs, so that an undo asked for while a
// turn or an open is still under way undoes that turn or open.
//
// A turn or flip is kept as its code and undone by the inverse turn. Every
// other step keeps one picture: the one it replaced while it is on the undo
// side, the one it made while it is on the redo side. The pictures held stay
// within a byte budget: making room drops the oldest steps. While a step
// makes a new picture, the history counts that picture against the budget
// too (Reserve), so that what the program holds at the peak of a step is the
// budget and the one picture being made.
//
// Ownership: the history owns the pictures it holds, never one the view or a
// worker has. Thread-safe; selections are the window thread's only.
#pragma once

#include "image/Dib.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A selection as the source view had it, with the picture rectangle it lay
// on: it only applies to a picture laid out the same way.
struct StoredSelection {
    bool set = false;
    RECT pictureRect{};
    RECT selection{};
};

struct EditStep {
    EditStep(std::string stepName, int code) : name(std::move(stepName)), turnCode(code) {}
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;
    ~EditStep();
    const std::string name; // shown as "…を元に戻します"
    const int turnCode;     // a RotateDib code, or 0 when the step keeps a picture
    // The selection the other side of the step had, and the file its picture
    // was opened from (empty for none); window thread only.
    StoredSelection selection;
    std::string pictureFile;

  private:
    friend class CEditHistory;
    HDIB picture = nullptr; // owned; guarded by the history's mutex
    std::function<void(HDIB)> release;
    bool listed = true; // still in the history; guarded by the history's mutex
};

class CEditHistory {
  public:
    // The default budget: 512 MiB.
    static constexpr size_t kDefaultBudget = size_t(512) << 20;
    // Turns cost nothing, so their number is held too.
    static constexpr size_t kMaxSteps = 500;

    // `release` lets go of a picture the history held, since a picture kept
    // from the view may still be read by a rebuild; FreeDib when unset.
    explicit CEditHistory(size_t budgetBytes = kDefaultBudget,
                          std::function<void(HDIB)> release = nullptr);
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;
    ~CEditHistory();

    // A new step on top of the undo side; the redo side is dropped. A turn
    // step has its RotateDib code, a picture step 0.
    std::shared_ptr<EditStep> Push(std::string name, int turnCode = 0);
    // The step to undo (redo), moved to the other side; null when there is
    // none.
    std::shared_ptr<EditStep> TakeUndo();
    std::shared_ptr<EditStep> TakeRedo();
    // The step the next undo (redo) takes, or null.
    std::shared_ptr<const EditStep> NextUndo() const;
    std::shared_ptr<const EditStep> NextRedo() const;

    // Takes over `picture` as what `step` gives back. Makes room by dropping
    // the oldest undo steps; a step no longer listed, or a picture bigger
    // than the budget even then, is freed and the step dropped. Null drops
    // the step.
    void Keep(const std::shared_ptr<EditStep>& step, HDIB picture);
    // Keeps a copy of `source` (not owned) as Keep would keep it; the room is
    // made before the copy.
    void KeepCopyOf(const std::shared_ptr<EditStep>& step, HDIB source);
    // Counts `bytes` against the budget until EndReserve: the picture a
    // running `step` is making, before it exists. Room is made now by
    // dropping the oldest undo steps other than `step`; the reserve is never
    // what costs `step` the picture it keeps, so a budget too small for both
    // still keeps the step's own.
    void Reserve(const std::shared_ptr<EditStep>& step, size_t bytes);
    void EndReserve(size_t bytes);
    // What `step` gives back, handed to the caller; null when it holds none.
    HDIB Take(const std::shared_ptr<EditStep>& step);
    // Removes a step that turned out to change nothing.
    void Forget(const std::shared_ptr<EditStep>& step);
    // Drops every step.
    void Clear();

    size_t Budget() const { return m_budget; }
    // The bytes of the pictures listed steps hold, of copies being made and
    // of the reserves.
    size_t HeldBytes() const;
    size_t UndoCount() const;
    size_t RedoCount() const;

  private:
    // With m_mutex held: marks the step unlisted and frees its picture.
    void DropLocked(EditStep& step);
    // With m_mutex held: removes the step from the list and drops it.
    void UnlistLocked(const std::shared_ptr<EditStep>& step);
    // With m_mutex held: drops the oldest undo steps other than `step` until
    // `size` more bytes fit the budget or none is left; returns the bytes held
    // then.
    size_t DropOldestLocked(const std::shared_ptr<EditStep>& step, size_t size);
    // With m_mutex held: makes room for `size` more bytes of `step`'s; when
    // they cannot fit, drops `step` and returns false.
    bool MakeRoomLocked(const std::shared_ptr<EditStep>& step, size_t size);
    size_t HeldBytesLocked() const;

    const size_t m_budget;
    const std::function<void(HDIB)> m_release;
    mutable std::mutex m_mutex;
    // Oldest first; [0, m_undoCount) the undo side, the rest the redo side,
    // the next redo first.
    std::vector<std::shared_ptr<EditStep>> m_steps;
    size_t m_undoCount = 0;
    size_t m_copying = 0;  // bytes of copies being made
    size_t m_reserved = 0; // bytes of pictures running steps are making
};

// The bytes a 24-bit picture of this size takes, or 0 when it is larger than
// the readers make.
size_t PictureBytes24(int64_t width, int64_t height);

// The turn that undoes a RotateDib code.
int InverseTurn(int code);
