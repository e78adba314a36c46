/*
 * Turns requests into phone images on one worker thread and delivers them through the window's
 * event loop. Request starts a job or parks it in the single waiting slot; Run makes the base
 * image, the reduction and the readout, stores the outcome under the mutex and queues Collect,
 * which starts the waiting request or emits the result. Raising m_newest is the cancel signal that
 * the running job polls. m_running, m_pending and the timer belong to the window's thread, so only
 * m_done and m_jobDone need the lock.
 */
#include "app/PhoneImageBuilder.h"
#include "phone/PhoneImageReadout.h"

CPhoneImageBuilder::CPhoneImageBuilder(CPictureLeases* leases, QObject* parent)
    : QObject(parent), m_leases(leases) {
    m_pool.setMaxThreadCount(1);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(kBusyDelayMs);
    connect(&m_busyTimer, &QTimer::timeout, this, [this] {
        if (!m_running || m_busyShown) return;
        m_busyShown = true;
        emit busyChanged(true);
    });
}

CPhoneImageBuilder::~CPhoneImageBuilder() {
    ++m_newest; // the running job stops at its next step
    m_pending.reset();
    // The job uses this object's members, so it must end before they are destroyed.
    m_pool.waitForDone();
    // The outcome nobody collected frees its pictures with m_done.
}

uint64_t CPhoneImageBuilder::Request(PhoneImageRequest request) {
    const uint64_t generation = ++m_newest;
    // A newer request does not restart the timer: asked at 0 and 100 ms, the pair shows busy at
    // 150 ms, not 250.
    if (!m_busyShown && !m_busyTimer.isActive()) m_busyTimer.start();
    if (m_running)
        m_pending.emplace(std::move(request), generation); // replaces an older waiting one
    else
        Start(std::move(request), generation);
    return generation;
}

void CPhoneImageBuilder::Start(PhoneImageRequest request, uint64_t generation) {
    m_running = true;
    // Leased before the job exists, so a Retire in between cannot free it.
    m_leases->Lease(request.layout.source);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobDone = false;
    }
    m_pool.start([this, request = std::move(request), generation]() mutable {
        Run(std::move(request), generation);
    });
}

void CPhoneImageBuilder::Run(PhoneImageRequest request, uint64_t generation) {
    auto cancelled = [this, generation] { return m_newest.load() != generation; };
    auto step = [&] {
        if (m_stepHook) m_stepHook();
        return !cancelled();
    };
    auto outcome = std::make_shared<PhoneImageOutcome>();
    outcome->generation = generation;
    if (step()) outcome->fullColour.reset(MakeBaseImage(request.layout, request.settings));
    // Returned even when the step above was skipped, to balance the lease taken in Start.
    m_leases->Return(request.layout.source);
    if (outcome->fullColour && step()) {
        request.options.cancelled = cancelled;
        outcome->result =
            ReduceAndEncode(outcome->fullColour.get(), request.settings, request.options);
        if (outcome->result.image && step()) outcome->readout = PhoneImageReadout(outcome->result);
    }
    {
        // A cancelled job posts its outcome too, since Collect has to run to clear m_running and
        // start the waiting request.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = std::move(outcome);
        m_jobDone = true;
    }
    QMetaObject::invokeMethod(this, &CPhoneImageBuilder::Collect, Qt::QueuedConnection);
}

void CPhoneImageBuilder::Collect() {
    std::shared_ptr<PhoneImageOutcome> outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running || !m_jobDone) return; // Finish took it already
        outcome = std::move(m_done);
        m_jobDone = false;
    }
    m_running = false;
    if (m_pending) {
        // A stale outcome is dropped here: its pictures go with `outcome`.
        auto [request, generation] = std::move(*m_pending);
        m_pending.reset();
        Start(std::move(request), generation);
        return;
    }
    m_busyTimer.stop();
    // The numbers can differ with nothing waiting: job 4 runs, request 5 waits, Retire drops 5,
    // and outcome 4 is then not shown.
    const bool newest = outcome && outcome->generation == m_newest.load();
    if (newest && outcome->result.image && !outcome->readout.empty()) emit resultReady(outcome);
    if (m_busyShown) {
        m_busyShown = false;
        emit busyChanged(false);
    }
}

void CPhoneImageBuilder::Finish() {
    // Collect may start the waiting request, so one wait is not enough.
    while (m_running) {
        m_pool.waitForDone();
        Collect();
    }
}

void CPhoneImageBuilder::Retire(HDIB picture) {
    if (!picture) return;
    // A waiting request holds no lease yet, so nothing else would keep its source alive.
    if (m_pending && m_pending->first.layout.source == picture) m_pending.reset();
    m_leases->Retire(picture);
}
