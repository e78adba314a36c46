/*
 * Runs picture jobs on one thread and hands their results to the window in order. Start leases the
 * input and queues a job; Run makes the picture and its scaled copy, records both under the mutex
 * and queues Collect, which shows or retires the finished jobs. m_lastMade links the jobs: its
 * lease keeps the newest made picture readable for the next one, even after the window has retired
 * it.
 */
#include "app/PictureWorker.h"

#include "app/DrawDib.h"
#include "app/SourceView.h"

struct CPictureWorker::Job {
    Make make;
    Show show;
    HDIB input; // leased until the job has run
    Kind kind;
    QSize displayFor;
    bool hidden = false; // window's thread only
    // Written by the worker under m_mutex.
    bool done = false;
    HDIB made = nullptr; // owned until shown or retired
    QImage display;
};

CPictureWorker::CPictureWorker(CPictureLeases* leases, QObject* parent)
    : QObject(parent), m_leases(leases) {
    m_pool.setMaxThreadCount(1);
}

CPictureWorker::~CPictureWorker() {
    m_pool.waitForDone();
    // The last picture made is still leased here, so Retire only marks it and the Return below
    // frees it.
    for (const std::shared_ptr<Job>& job : m_jobs)
        m_leases->Retire(job->made);
    m_leases->Return(m_lastMade);
}

void CPictureWorker::Start(Make make, Show show, HDIB input, Kind kind, QSize displayFor) {
    // Earlier jobs are hidden, not cancelled: they still run, and their pictures can feed later
    // jobs.
    if (kind != Kind::Follows)
        for (const std::shared_ptr<Job>& job : m_jobs)
            job->hidden = true;
    auto job = std::make_shared<Job>();
    job->make = std::move(make);
    job->show = std::move(show);
    job->input = input;
    job->kind = kind;
    job->displayFor = displayFor;
    // Leased before the job exists, so the owner cannot free it in between.
    m_leases->Lease(input);
    if (m_jobs.empty()) emit busyChanged(true);
    m_jobs.push_back(job);
    m_pool.start([this, job] { Run(job); });
}

void CPictureWorker::Run(const std::shared_ptr<Job>& job) {
    HDIB input = job->input;
    if (job->kind != Kind::Replaces) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For a turn asked for during an open, job->input is the picture from before the open;
        // m_lastMade is the opened one.
        if (m_lastMade) input = m_lastMade;
    }
    HDIB made = job->make(input);
    QImage display;
    if (made) {
        double scale = 1;
        const RECT r =
            CSourceView::PictureRectFor(job->displayFor, DibWidth(made), DibHeight(made), &scale);
        display = MakeDisplayImage(made, RectWidth(r), RectHeight(r));
        // Leased before the window can learn of it, so retiring it cannot free it under the next
        // job.
        m_leases->Lease(made);
    }
    HDIB replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A job that made nothing leaves m_lastMade alone, so the next one reads the earlier
        // picture.
        if (made) {
            replaced = m_lastMade;
            m_lastMade = made;
        }
        job->made = made;
        job->display = std::move(display);
        job->done = true;
    }
    // This may free the picture `make` has just read, so it comes after the work.
    m_leases->Return(replaced);
    m_leases->Return(job->input);
    QMetaObject::invokeMethod(this, &CPictureWorker::Collect, Qt::QueuedConnection);
}

void CPictureWorker::Collect() {
    std::deque<std::shared_ptr<Job>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_jobs.empty() && m_jobs.front()->done) {
            done.push_back(std::move(m_jobs.front()));
            m_jobs.pop_front();
        }
    }
    if (done.empty()) return; // Finish took them already
    if (m_jobs.empty()) {
        // Nothing reads the last picture made any more.
        HDIB last;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = m_lastMade;
            m_lastMade = nullptr;
        }
        m_leases->Return(last);
        emit busyChanged(false);
    }
    // The queue and the busy state are settled by now, so `show` may start another job.
    for (const std::shared_ptr<Job>& job : done) {
        if (job->hidden)
            m_leases->Retire(job->made);
        else
            job->show(job->made, job->display);
    }
}

void CPictureWorker::Finish() {
    m_pool.waitForDone();
    Collect();
}

void CPictureWorker::Drop() {
    for (const std::shared_ptr<Job>& job : m_jobs)
        job->hidden = true;
}
