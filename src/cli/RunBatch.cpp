/*
 * Turns a batch plan into output files, printed records and an exit status. RunBatch sizes its
 * vectors before the jobs start, and its callbacks pass work along through them: read fills a
 * picture's scale and notes, convert leaves a result in phones, write moves it out to disk, and
 * done reports it. The vectors are indexed either by picture or by output, and an output's picture
 * field links the two. The callbacks capture locals by reference, so they may run only while
 * RunBatchJobs does.
 */
#include "cli/RunBatch.h"

#include "cli/BatchJobs.h"
#include "cli/BatchPlan.h"
#include "cli/DecodedSize.h"
#include "cli/OneOutput.h"
#include "cli/OutputRecord.h"
#include "cli/ProgressBar.h"
#include "cli/SourcePicture.h"
#include "cli/TerminalText.h"
#include "phone/PhoneImageResultFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// hardware_concurrency gives 0 when the count is unknown; 1 keeps at least one job running.
int DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? int(cores) : 1;
}

// With 18 written, 2 failed, 5 pictures and 4.0 seconds this says 18 of 20 outputs from 5
// pictures, 4.5 a second. Zero seconds gives a rate of 0.0 instead of a division by zero.
std::string Summary(int written, int failed, int pictures, double seconds) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "qmaru-convert: %d of %d outputs written from %d picture%s in %.1f s "
                  "(%.1f a second), %d failed",
                  written, written + failed, pictures, pictures == 1 ? "" : "s", seconds,
                  seconds > 0 ? written / seconds : 0.0, failed);
    return text;
}

} // namespace

int RunBatch(const ConvertOptions& o, std::FILE* out, std::FILE* err) {
    BatchPlan plan;
    const std::string planError = PlanBatch(o, PictureExtensions(), &plan);
    if (!planError.empty()) {
        std::fprintf(err, "qmaru-convert: %s\n", TerminalSafe(planError).c_str());
        return kExitUsage;
    }
    std::error_code ec;
    // The error_code form reports failure instead of throwing. A failure here does not end the
    // batch: outputs that cannot be written are counted one by one.
    std::filesystem::create_directories(o.output, ec);
    if (ec)
        std::fprintf(err, "qmaru-convert: cannot make the folder %s\n",
                     TerminalSafe(o.output).c_str());

    // Outputs planned for pictures 0, 0, 0 and 1 give the counts 3 and 1.
    std::vector<int> outputsOf(plan.pictures.size(), 0);
    std::vector<OutputRecord> records(plan.outputs.size());
    for (size_t i = 0; i < plan.outputs.size(); ++i) {
        const PlannedOutput& p = plan.outputs[i];
        ++outputsOf[size_t(p.picture)];
        // Filled in before any work, so that the record of a failed output still names its input,
        // profile and path.
        records[i].input = plan.pictures[size_t(p.picture)];
        records[i].profile = p.profile;
        records[i].format = kOutputFormats[o.formatIndex].text;
        records[i].output = p.path;
    }

    ProgressBar bar(err, int(plan.outputs.size()), ::isatty(::fileno(err)));
    const bool outIsTerminal = ::isatty(::fileno(out));
    std::vector<bool> readFailureNamed(plan.pictures.size(), false);
    int failed = 0;
    BatchJobCalls calls;
    // A picture decoded smaller for smooth shrinking must still serve the
    // largest target of the list.
    int widest = 0, tallest = 0;
    // The two maxima are taken separately: targets of 120x160 and 240x80 ask for 240x160, which
    // covers both.
    for (int profile : o.profiles) {
        const OutputSettings s = SettingsFor(o, profile);
        widest = std::max(widest, s.targetWidth);
        tallest = std::max(tallest, s.targetHeight);
    }
    std::vector<SourceScale> scales(plan.pictures.size());
    // A rotation or a brightness change holds a second copy while it works.
    const uint64_t readCopies = o.rotations.empty() && !o.brightness && !o.contrast ? 1 : 2;
    const uint64_t budget = o.pictureMemory ? o.pictureMemory : DefaultPictureMemory();
    // A picture whose size nothing tells counts as the whole budget: it is
    // read while no other is held.
    calls.size = [&](int picture) {
        const uint64_t bytes = DecodedPictureBytes(plan.pictures[size_t(picture)]);
        // With a rotation, a picture of 30 MB decoded counts as 60 MB.
        return bytes ? readCopies * bytes : budget;
    };
    // Said with the picture's first output.
    std::vector<std::vector<std::string>> notes(plan.pictures.size());
    calls.read = [&](int picture, std::string* error) {
        return ReadSourcePicture(plan.pictures[size_t(picture)], o, widest, tallest,
                                 &scales[size_t(picture)], error, &notes[size_t(picture)]);
    };
    std::vector<PhoneImageResult> phones(plan.outputs.size()); // converted, not yet written
    calls.convert = [&](int index, HDIB picture) -> std::string {
        const OutputSettings settings = SettingsFor(o, plan.outputs[size_t(index)].profile);
        OutputFailure failure;
        std::string error;
        // The scale belongs to the picture, not the output, and is there only once read has run
        // for that picture.
        const SourceScale& scale = scales[size_t(plan.outputs[size_t(index)].picture)];
        phones[size_t(index)] = MakeOutputImage(picture, scale, o, settings, &failure, &error);
        SetFitChoice(phones[size_t(index)], &records[size_t(index)]);
        return error;
    };
    calls.write = [&](int index) -> std::string {
        const PlannedOutput& p = plan.outputs[size_t(index)];
        OutputRecord& r = records[size_t(index)];
        // Moved into a local so that the converted image is released when this call returns, not
        // held until the batch ends.
        const PhoneImageResult phone = std::move(phones[size_t(index)]);
        // The format decides the encoding; the plan's names agree with it.
        r.bytes = MeasurePhoneResult(p.path, phone);
        // errno is read straight after the failed write, before another call can change it.
        if (r.bytes <= 0) return CannotWriteText(p.path, errno);
        r.width = DibWidth(phone.image.get());
        r.height = DibHeight(phone.image.get());
        const SizeVerdict verdict = JudgeSize(r.bytes, phone.png);
        r.jsky = verdict.jsky;
        r.ezweb = verdict.ezweb;
        return "";
    };
    // Uses the bar, the failure count and readFailureNamed without a lock, so calls must not
    // overlap.
    calls.done = [&](int index, const std::string& error, bool unread) {
        const PlannedOutput& p = plan.outputs[size_t(index)];
        OutputRecord& r = records[size_t(index)];
        r.error = error;
        for (const std::string& note : notes[size_t(p.picture)])
            bar.Message(note);
        // Emptied so that the picture's later outputs do not repeat the notes.
        notes[size_t(p.picture)].clear();
        if (!error.empty()) {
            ++failed;
            // An unreadable picture fails all its outputs with one reason: say it once.
            if (!unread)
                bar.Message("qmaru-convert: " + r.input + " profile " + std::to_string(p.profile) +
                            ": " + error);
            else if (!readFailureNamed[size_t(p.picture)]) {
                readFailureNamed[size_t(p.picture)] = true;
                bar.Message("qmaru-convert: " + error + "; none of its outputs are written");
            }
        }
        // A failed output gets a record only with JSON; in text form the message above is its
        // whole report.
        if (o.json || error.empty()) {
            if (outIsTerminal) bar.Clear();
            std::fprintf(out, "%s\n", (o.json ? JsonRecord(r) : TextRecord(r)).c_str());
            // Flushed before Step, which may draw the bar again on the same terminal.
            if (outIsTerminal) std::fflush(out);
        }
        bar.Step(std::filesystem::path(r.input).filename().string());
    };
    RunBatchJobs(outputsOf, o.jobs ? o.jobs : DefaultJobs(), budget, calls);
    bar.Finish();
    // Counts as written whatever done did not count as failed, so done must have run for every
    // output.
    const int total = int(plan.outputs.size());
    std::fprintf(
        err, "%s\n",
        Summary(total - failed, failed, int(plan.pictures.size()), bar.ElapsedSeconds()).c_str());
    return failed ? kExitSomeFailed : kExitOk;
}
