// Makes source pictures off the window's thread: reading a file, decoding a
// paste or a capture, turning or filtering the picture, each together with
// the copy the source view paints. Jobs run one at a time in the order they
// were asked for, and what they make is shown in that order, so that two
// turns in a row turn twice and a turn asked for while a picture is still
// being read turns that picture.
//
// Ownership: a job leases the picture it reads. A made picture belongs to
// the worker until it is shown, when `show` takes it over; one that is not
// shown (a later job replaced it, or Drop) is retired through the leases,
// since the job after it may still be reading it.
#pragma once

#include "app/PictureLeases.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CPictureWorker : public QObject {
    Q_OBJECT
  public:
    // Runs on the worker: a new picture made from `input` (not owned, may be
    // null), or null when there is none.
    using Make = std::function<HDIB(HDIB input)>;
    // Runs on the window's thread and takes over `picture` (null when the job
    // made none); `display` is its copy for the view, made for the view's
    // size when the job was asked for.
    using Show = std::function<void(HDIB picture, const QImage& display)>;

    enum class Kind {
        // Reads the picture handed to Start; nothing asked for before it is
        // shown (what those jobs make still serves a later Follows job).
        Replaces,
        // Reads the picture the job before it made, else the one handed to
        // Start, and is shown after it.
        Follows,
        // Reads as Follows does and hides as Replaces does: a new picture
        // (an open, a paste) that `make` may look at what it replaces, so
        // that it can be kept for undo.
        Succeeds,
    };

    // `leases` is shared with the other workers that read source pictures and
    // must outlive this one.
    explicit CPictureWorker(CPictureLeases* leases, QObject* parent = nullptr);
    // Waits for the running job; frees everything made and not yet shown.
    ~CPictureWorker() override;

    // Queues a job; `displayFor` is the view's size.
    void Start(Make make, Show show, HDIB input, Kind kind, QSize displayFor);
    // Waits for every job and shows what they made, before returning.
    void Finish();
    // Nothing asked for so far is shown.
    void Drop();
    // True while a job is unanswered.
    bool IsBusy() const { return !m_jobs.empty(); }

  signals:
    // True when the first job is asked for, false once every job is answered
    // (before the last one is shown).
    void busyChanged(bool busy);

  private:
    struct Job;
    // Runs on the worker.
    void Run(const std::shared_ptr<Job>& job);
    // Shows, in order, the jobs that are done; on the window's thread.
    void Collect();

    CPictureLeases* m_leases;
    QThreadPool m_pool; // one thread: jobs in order, plug-ins never asked to read twice at once
    std::deque<std::shared_ptr<Job>> m_jobs; // asked for and not yet shown, oldest first

    std::mutex m_mutex;        // guards the jobs' results and m_lastMade, shared with the worker
    HDIB m_lastMade = nullptr; // leased while jobs are unanswered: what a Follows job reads
};
