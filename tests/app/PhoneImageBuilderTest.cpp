// The builder's contract, one mechanism at a time and without the window:
// the newest request wins over a finished older one, an outcome whose
// request was overtaken is never shown, and a cancelled job stops at its
// next step. A step hook holds the worker where each case needs it.
#include "app/PhoneImageBuilder.h"
#include "image/TestDibs.h"
#include "phone/PhoneProfiles.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class PhoneImageBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QObject::connect(&m_builder, &CPhoneImageBuilder::resultReady,
                         [this](std::shared_ptr<PhoneImageOutcome> outcome) {
                             m_shown.push_back(std::move(outcome));
                         });
    }
    // A 40 x 20 PNG of the source from (x, y): its top-left pixel tells
    // which request it was made for.
    PhoneImageRequest RequestAt(int x, int y) {
        PhoneImageRequest request;
        request.layout.source = m_source.get();
        request.layout.pictureRect = {0, 0, 200, 100};
        request.layout.selection = {x, y, x + 40, y + 20};
        request.layout.ratioLock = true;
        SelectFormat(request.settings, 10); // PNG FullColor: the pixels as they are
        SetCustomSize(request.settings, 40, 20);
        return request;
    }
    // Holds the worker until the job's `step`-th step has been checked, so
    // that a request made afterwards cannot cancel the job any more. The
    // check follows the hook at once; the pause only makes sure of it.
    void WaitPastStep(int step) {
        while (m_steps.load() < step)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void CountSteps() {
        m_builder.SetStepHook([this] { ++m_steps; });
    }
    static uint32_t CornerOf(int x, int y) { return uint32_t(x) << 16 | uint32_t(y) << 8; }

    DibPtr m_source{CoordinateDib(200, 100)};
    CPictureLeases m_leases; // outlives the builder
    CPhoneImageBuilder m_builder{&m_leases};
    std::vector<std::shared_ptr<PhoneImageOutcome>> m_shown;
    std::atomic<int> m_steps{0};
};

constexpr int kStepsOfAJob = 3; // base image, reduction, readout

// A job that has passed its last step finishes; the request after it is
// still the one shown, and the finished one never is, not even first.
TEST_F(PhoneImageBuilderTest, NewestRequestWinsOverAFinishedOlderOne) {
    CountSteps();
    m_builder.Request(RequestAt(0, 0));
    WaitPastStep(kStepsOfAJob);
    const uint64_t newest = m_builder.Request(RequestAt(30, 50));
    m_builder.Finish();
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0]->generation, newest);
    EXPECT_EQ(Px(m_shown[0]->result.image.get(), 0, 0), CornerOf(30, 50));
}

// The newer request goes with its source, so nothing replaces the older
// job's outcome: the outcome is stale all the same and is never shown.
TEST_F(PhoneImageBuilderTest, AnOvertakenOutcomeIsNeverShown) {
    CountSteps();
    m_builder.Request(RequestAt(0, 0));
    WaitPastStep(kStepsOfAJob);
    m_builder.Request(RequestAt(30, 50));
    m_builder.Retire(m_source.release()); // drops the waiting request
    m_builder.Finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_shown.empty());
    EXPECT_FALSE(m_builder.IsBusy());
}

// A job overtaken before its first step makes nothing more: only the
// newer job's steps follow.
TEST_F(PhoneImageBuilderTest, ACancelledJobStopsAtItsNextStep) {
    std::atomic<bool> release{false};
    m_builder.SetStepHook([&] {
        if (++m_steps == 1)
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    m_builder.Request(RequestAt(0, 0));
    while (m_steps.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_builder.Request(RequestAt(30, 50));
    release = true;
    m_builder.Finish();
    EXPECT_EQ(m_steps.load(), 1 + kStepsOfAJob);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(Px(m_shown[0]->result.image.get(), 0, 0), CornerOf(30, 50));
}

} // namespace
