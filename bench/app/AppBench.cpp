// The window application with a 4000 x 3000 picture, on the offscreen
// platform: painting the 1280 x 800 source view, moving the rubber band, the
// time from the button release to the rebuilt phone image and repainted
// preview, and how late the event loop gets while the work of a user's step
// runs.
#include "app/CommandTable.h"
#include "app/DrawDib.h"
#include "app/MainFrame.h"
#include "app/OutputPanel.h"
#include "app/PhoneImageApp.h"
#include "app/PhoneImageBuilder.h"
#include "app/SourceView.h"
#include "app/dialogs/CFilterDlg.h"

#include "../../tests/QtTestEnvironment.h"
#include "image/WritePicture.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <time.h>

namespace {
// A 4000 x 3000 picture with some structure, so the colour reduction works
// on something like a photo rather than a flat field.
HDIB BigPicture() {
    HDIB dib = CreateDib(24, 4000, 3000);
    if (!dib) return nullptr;
    for (int y = 0; y < 3000; ++y) {
        uint8_t* row = DibPixelPtrTopDown(dib, 0, y);
        for (int x = 0; x < 4000; ++x) {
            row[3 * x + 0] = uint8_t((x * 7 + y * 3) >> 4);
            row[3 * x + 1] = uint8_t((x ^ y) >> 3);
            row[3 * x + 2] = uint8_t((y * 5) >> 4);
        }
    }
    return dib;
}

struct Scene {
    std::unique_ptr<CMainFrame> frame;
    CSourceView* view = nullptr;

    Scene() {
        frame = std::make_unique<CMainFrame>();
        frame->show();
        view = frame->View();
        for (int i = 0; i < 3 && view->size() != QSize(1280, 800); ++i) {
            frame->resize(frame->size() + QSize(1280, 800) - view->size());
            QCoreApplication::processEvents();
        }
        frame->Panel()->ProfileList()->setCurrentIndex(16); // 96 x 130
        emit frame->Panel()->ProfileList()->activated(16);
        view->SetPicture(BigPicture());
        frame->FinishWork();
        view->repaint(); // the display-sized copy is made once, here
    }
    // 高画質減色, 容量に合わせる and 高画質縮小 on.
    void AllOptionsOn() {
        for (int id : {ID_HQ_REDUCE, ID_FIT_SIZE, ID_HQ_RESAMPLE})
            frame->OnCmdMsg(id);
        frame->FinishWork();
    }
};

void BM_PaintSourceView(benchmark::State& state) {
    Scene scene;
    if (scene.view->size() != QSize(1280, 800) || !scene.view->SourcePicture()) {
        state.SkipWithError("scene not set up");
        return;
    }
    // render() runs the view's paint in full on every call, whether or not
    // the platform would have exposed the window.
    QImage target(scene.view->size(), QImage::Format_RGB32);
    for (auto _ : state)
        scene.view->render(&target);
}
BENCHMARK(BM_PaintSourceView)->Unit(benchmark::kMillisecond);

// What a resize costs once: the display-sized copy of the 4000 x 3000 picture.
void BM_MakeDisplayImage(benchmark::State& state) {
    HDIB big = BigPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeDisplayImage(big, 1067, 800));
    FreeDib(big);
}
BENCHMARK(BM_MakeDisplayImage)->Unit(benchmark::kMillisecond);

void BM_RubberBandMove(benchmark::State& state) {
    Scene scene;
    QTest::mousePress(scene.view, Qt::LeftButton, {}, QPoint(200, 150));
    int step = 0;
    for (auto _ : state) {
        QTest::mouseMove(scene.view, QPoint(600 + step % 400, 400 + step % 300));
        QCoreApplication::processEvents(); // the band's repaint
        ++step;
    }
    QTest::mouseRelease(scene.view, Qt::LeftButton, {}, QPoint(600, 400));
}
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMillisecond);

std::string BigJpeg();

// Release until the preview shows the new phone image, with the options off
// (0), all on (1), or all on with the photo-like JPEG instead of the smooth
// synthetic picture (2).
void BM_ReleaseToPreview(benchmark::State& state) {
    Scene scene;
    if (state.range(0) >= 1) scene.AllOptionsOn();
    if (state.range(0) == 2) {
        scene.frame->OpenPictureInBackground(BigJpeg());
        scene.frame->FinishWork();
    }
    CPhonePreview* preview = scene.frame->Panel()->Preview();
    QImage previewImage(preview->size(), QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        const QPoint from(150 + step % 50, 120), to(1100 - step % 50, 700);
        QTest::mousePress(scene.view, Qt::LeftButton, {}, from);
        QTest::mouseMove(scene.view, to);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseRelease(scene.view, Qt::LeftButton, {}, to);
        scene.frame->FinishWork();
        preview->render(&previewImage);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        ++step;
    }
}
BENCHMARK(BM_ReleaseToPreview)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

// One rebuild of the phone image from the whole 4000 x 3000 picture into
// 120 x 160 (profile 22, the lock on), nearest (0) or smooth (1).
void BM_RebuildPhoneImage(benchmark::State& state) {
    Scene scene;
    scene.frame->Panel()->ProfileList()->setCurrentIndex(22);
    emit scene.frame->Panel()->ProfileList()->activated(22);
    scene.view->SetRatioLock(true);
    if (state.range(0) == 1) scene.frame->OnCmdMsg(ID_HQ_RESAMPLE);
    scene.view->ResetSelection();
    for (auto _ : state) {
        scene.frame->RequestRebuild();
        scene.frame->FinishWork();
    }
    HDIB phone = scene.frame->Panel()->PhoneImage();
    if (!phone || DibWidth(phone) != 120 || DibHeight(phone) != 160)
        state.SkipWithError("not a 120 x 160 phone image");
    state.SetLabel(state.range(0) ? "smooth" : "nearest");
}
BENCHMARK(BM_RebuildPhoneImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 4000 x 3000 JPEG, photo-like (soft shapes and grain), written once.
std::string BigJpeg() {
    static QTemporaryDir dir;
    static std::string path = [] {
        HDIB dib = CreateDib(24, 4000, 3000);
        uint32_t noise = 12345;
        for (int y = 0; y < 3000; ++y) {
            uint8_t* row = DibPixelPtrTopDown(dib, 0, y);
            for (int x = 0; x < 4000; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 28) - 8;
                row[3 * x + 0] = uint8_t(std::clamp(96 + (x / 16 + y / 24) % 64 + grain, 0, 255));
                row[3 * x + 1] = uint8_t(std::clamp(128 + ((x * y) >> 14) % 80 + grain, 0, 255));
                row[3 * x + 2] = uint8_t(std::clamp(160 + (y / 12) % 72 - grain, 0, 255));
            }
        }
        const std::string p = dir.filePath(QStringLiteral("big.jpg")).toStdString();
        WriteJpegFile(p.c_str(), dib, 90);
        FreeDib(dib);
        return p;
    }();
    return path;
}

// From opening a 4000 x 3000 JPEG until the source view and the preview are
// painted: decoding, the display copy, the rebuild and both paints; nearest
// (0) or smooth (1).
void BM_OpenJpegToPreview(benchmark::State& state) {
    const std::string path = BigJpeg();
    Scene scene;
    if (state.range(0) == 1) scene.frame->OnCmdMsg(ID_HQ_RESAMPLE);
    CPhonePreview* preview = scene.frame->Panel()->Preview();
    QImage viewImage(scene.view->size(), QImage::Format_RGB32);
    QImage previewImage(preview->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        scene.frame->OpenPictureInBackground(path);
        scene.frame->FinishWork();
        if (!scene.view->SourcePicture()) state.SkipWithError("cannot open");
        scene.view->render(&viewImage);
        preview->render(&previewImage);
    }
    state.SetLabel(state.range(0) ? "smooth" : "nearest");
}
BENCHMARK(BM_OpenJpegToPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// CPU time the calling thread has used, in nanoseconds.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Stall {
    double lateMs = 0; // worst lateness of a tick, wall time
    double cpuMs = 0;  // worst CPU time the window's thread used between two ticks
};

// Runs the event loop while `step` and the work it starts go on, with a 5 ms
// timer ticking, and measures the worst gap between ticks. The step itself
// runs from the loop, so its own time counts too. On a loaded machine the
// wall lateness also holds the time the thread waited for a core; the CPU
// time between ticks is the window's own work only.
Stall WorstLateness(CMainFrame* frame, const std::function<void()>& step) {
    constexpr qint64 kInterval = 5'000'000;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0, lastCpu = ThreadCpuNs(), worstCpu = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
        worst = std::max(worst, now - last - kInterval);
        worstCpu = std::max(worstCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    bool stepDone = false;
    last = clock.nsecsElapsed();
    tick.start();
    QTimer::singleShot(0, [&] {
        step();
        stepDone = true;
    });
    while (!stepDone || frame->IsWorking() || clock.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {double(worst) * 1e-6, double(worstCpu) * 1e-6};
}

// The goal: no stall of the window's thread over 50 ms with every option on
// and a 4000 x 3000 JPEG, whatever the user does. Steps: 0 open, 1 drag and
// release, 2 format change, 3 brightness slider release, 4 turn, 5 paste, 6 undo
// of a turn, 7 redo of it. Counters "worst_ms"
// (wall lateness) and "cpu_ms" (the window thread's own work between ticks).
void BM_WorstStall(benchmark::State& state) {
    const std::string path = BigJpeg();
    Scene scene;
    scene.AllOptionsOn();
    scene.frame->OpenPictureInBackground(path);
    scene.frame->FinishWork();
    CSourceView* view = scene.view;
    CMainFrame* frame = scene.frame.get();
    QComboBox* formats = frame->Panel()->FormatList();
    Stall worst;
    auto keep = [&worst](Stall s) {
        worst.lateMs = std::max(worst.lateMs, s.lateMs);
        worst.cpuMs = std::max(worst.cpuMs, s.cpuMs);
    };
    int n = 0;
    for (auto _ : state) {
        std::function<void()> step;
        switch (state.range(0)) {
        case 0:
            step = [&] { frame->OpenPictureInBackground(path); };
            break;
        case 1:
            step = [&] {
                QTest::mousePress(view, Qt::LeftButton, {}, QPoint(150 + n % 50, 120));
                QTest::mouseMove(view, QPoint(700, 500));
                QTest::mouseMove(view, QPoint(1100 - n % 50, 700));
                QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1100 - n % 50, 700));
            };
            break;
        case 2:
            step = [&] {
                const int row = n % 2 ? 3 : 13; // PNG 最適化 12色, JPEG 80%
                formats->setCurrentIndex(row);
                emit formats->activated(row);
            };
            break;
        case 3: {
            // What the brightness/contrast dialog does on a slider release,
            // with the access the frame gives it.
            FilterViewAccess access = frame->FilterAccess();
            CFilterDlg dlg;
            dlg.m_pView = &access;
            dlg.m_hUnfiltered = view->SourcePicture();
            const QImage display = view->DisplayImage();
            keep(WorstLateness(frame, [&dlg] { dlg.OnSliderReleased(); }));
            // Back to the unfiltered picture, as a cancel does.
            access.setSourcePicture(dlg.m_hUnfiltered, display);
            if (dlg.m_hFiltered) access.releasePicture(dlg.m_hFiltered);
            dlg.m_hFiltered = nullptr;
            frame->FinishWork();
            ++n;
            continue;
        }
        case 4:
            step = [&] { frame->OnCmdMsg(ID_ROTATE_CW); };
            break;
        case 5:
            // Put there beforehand, as another program would have.
            QApplication::clipboard()->setImage(DibToImage(view->SourcePicture()));
            step = [&] { frame->OnCmdMsg(ID_PASTE_SOURCE); };
            break;
        case 6:
            // The turn to undo is done beforehand, unmeasured.
            frame->OnCmdMsg(ID_ROTATE_CW);
            frame->FinishWork();
            step = [&] { frame->OnCmdMsg(ID_EDIT_UNDO); };
            break;
        default:
            frame->OnCmdMsg(ID_ROTATE_CW);
            frame->OnCmdMsg(ID_EDIT_UNDO);
            frame->FinishWork();
            step = [&] { frame->OnCmdMsg(ID_EDIT_REDO); };
            break;
        }
        keep(WorstLateness(frame, step));
        ++n;
    }
    state.counters["worst_ms"] = worst.lateMs;
    state.counters["cpu_ms"] = worst.cpuMs;
    static const char* names[] = {"open",   "drag",  "format", "slider",
                                  "rotate", "paste", "undo",   "redo"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_WorstStall)->DenseRange(0, 7)->Iterations(3)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long StatusKiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atol(line + n + 1);
    std::fclose(f);
    return value;
}

// Twenty steps on the 4000 x 3000 photo (opens and pastes, which keep the
// picture they replace, and turns, which keep nothing) with the default
// 512 MiB history: how far the peak resident memory (the kernel's VmHWM, so
// every allocation counts, Qt's included) rises above what the program held
// with the photo open. The goal: no more than the budget plus one picture.
// Counters in MiB: "peak_rise", "goal", "held" (the history at the end),
// "budget", "picture".
void BM_HistoryMemory(benchmark::State& state) {
    const std::string path = BigJpeg();
    for (auto _ : state) {
        Scene scene;
        CMainFrame* frame = scene.frame.get();
        frame->OpenPictureInBackground(path);
        frame->FinishWork();
        frame->History()->Clear();
        QApplication::clipboard()->setImage(DibToImage(scene.view->SourcePicture()));
        const double picture = double(DibBlockSize(scene.view->SourcePicture())) / (1 << 20);
        const long baseline = StatusKiB("VmRSS");
        // Resets the peak to the present size (Linux 4.0 and later).
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        for (int i = 0; i < 20; ++i) {
            if (i % 5 == 4)
                frame->OnCmdMsg(ID_ROTATE_CW);
            else if (i % 2)
                frame->OnCmdMsg(ID_PASTE_SOURCE);
            else
                frame->OpenPictureInBackground(path);
            frame->FinishWork();
        }
        const long peak = StatusKiB("VmHWM");
        if (baseline < 0 || peak < 0) state.SkipWithError("no /proc/self/status");
        state.counters["peak_rise"] = double(peak - baseline) / 1024;
        state.counters["held"] = double(frame->History()->HeldBytes()) / (1 << 20);
        state.counters["budget"] = double(frame->History()->Budget()) / (1 << 20);
        state.counters["picture"] = picture;
        state.counters["goal"] = double(frame->History()->Budget()) / (1 << 20) + picture;
        state.counters["undo_steps"] = double(frame->History()->UndoCount());
    }
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1); // painting is measured without a display
    QtTestEnvironment environment;
    CPhoneImageApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
