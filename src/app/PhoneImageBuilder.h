// Builds phone images on a worker thread so the window never waits for a
// conversion. The newest request wins: each carries a generation number, a
// running job stops between its steps (and between fitting's tries) once a
// newer one is asked for, and a result older than the newest request is
// dropped.
//
// Ownership: a request only reads its source picture, until the job has made
// the base image from it; the job leases it meanwhile. A picture that such a
// job may still be reading is handed to Retire, never freed directly. A
// finished outcome owns its pictures; the builder hands the newest to
// resultReady and frees every stale one itself.
#pragma once

#include "app/PictureLeases.h"
#include "image/DibPtr.h"
#include "phone/PhoneConversion.h"
#include "phone/ReduceStage.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct PhoneImageRequest {
    SourceLayout layout; // layout.source is read by the job until its base image is made
    OutputSettings settings;
    ReduceStageOptions options; // options.cancelled is set by the builder
};

// A finished rebuild, owning its pictures.
struct PhoneImageOutcome {
    uint64_t generation = 0;
    DibPtr fullColour;       // the 24-bit base image the phone image was reduced from
    PhoneImageResult result; // the phone image and its encoded bytes
    std::string readout;     // the line under the preview
};

class CPhoneImageBuilder : public QObject {
    Q_OBJECT
  public:
    // How long a rebuild may take before the readout says so.
    static constexpr int kBusyDelayMs = 150;

    // `leases` is shared with the other workers that read source pictures and
    // must outlive the builder.
    explicit CPhoneImageBuilder(CPictureLeases* leases, QObject* parent = nullptr);
    // Cancels and waits for the running job; frees whatever it still holds.
    ~CPhoneImageBuilder() override;

    // Asks for a rebuild; whatever was asked before is cancelled or dropped.
    // Returns the request's generation.
    uint64_t Request(PhoneImageRequest request);
    // Blocks until the newest request is answered, resultReady included.
    // Events are not processed meanwhile.
    void Finish();
    // True while a request is unanswered.
    bool IsBusy() const { return m_running; }
    // Takes ownership of a picture that a job may still be reading and frees
    // it as soon as no job does (at once when none does). A waiting request
    // that would read it is dropped: whoever retires a source asks anew.
    void Retire(HDIB picture);
    // Runs on the worker before each step of a job; for tests that need a
    // slow job. Set it only while the builder is idle.
    void SetStepHook(std::function<void()> hook) { m_stepHook = std::move(hook); }

  signals:
    // The newest request's outcome when it has a phone image (a request that
    // builds nothing, like an empty selection, leaves the last one in place).
    void resultReady(std::shared_ptr<PhoneImageOutcome> outcome);
    // True once a request has waited kBusyDelayMs unanswered, false when the
    // newest is answered after that.
    void busyChanged(bool busy);

  private:
    void Start(PhoneImageRequest request, uint64_t generation);
    // Runs on the worker.
    void Run(PhoneImageRequest request, uint64_t generation);
    // Takes a finished job's outcome on the window's thread.
    void Collect();

    QThreadPool m_pool; // one thread: one job at a time
    QTimer m_busyTimer;
    bool m_busyShown = false;
    std::atomic<uint64_t> m_newest{0};
    bool m_running = false;
    std::optional<std::pair<PhoneImageRequest, uint64_t>> m_pending;
    std::function<void()> m_stepHook;

    CPictureLeases* m_leases;
    std::mutex m_mutex; // guards the members below, shared with the worker
    bool m_jobDone = false;
    std::shared_ptr<PhoneImageOutcome> m_done;
};
