// Undo and redo. Steps are recorded when they are asked for and undone on the
// picture worker after everything asked for before, so an undo always takes
// back the step the user last asked for, shown or not.
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/SourceView.h"
#include "image/RotateDib.h"
#include "ui/AppSettings.h"

#include <QAction>
#include <QStatusBar>

#include <algorithm>

namespace {
// The history's budget in MiB (SETTING/UNDO_MEMORY_MB); 0 keeps turns only.
constexpr int kMaxBudgetMiB = 1 << 16;
} // namespace

void CMainFrame::CreateHistory() {
    const int mib = std::clamp(
        GetProfileInt(kSettingSection, "UNDO_MEMORY_MB", int(CEditHistory::kDefaultBudget >> 20)),
        0, kMaxBudgetMiB);
    m_history = std::make_unique<CEditHistory>(
        size_t(mib) << 20, [leases = &m_leases](HDIB dib) { leases->Retire(dib); });
}

void CMainFrame::OnEditUndo() {
    if (std::shared_ptr<EditStep> step = m_history->TakeUndo()) StartHistoryJob(step, true);
}

void CMainFrame::OnEditRedo() {
    if (std::shared_ptr<EditStep> step = m_history->TakeRedo()) StartHistoryJob(step, false);
}

void CMainFrame::StartHistoryJob(const std::shared_ptr<EditStep>& step, bool undo) {
    CPictureWorker::Make make;
    if (step->turnCode) {
        const int code = undo ? InverseTurn(step->turnCode) : step->turnCode;
        make = [code](HDIB picture) { return picture ? RotateDib(code, picture) : nullptr; };
    } else {
        // The picture the step holds goes back on screen; the one it
        // replaces is what the step gives back next time. The picture going
        // back leaves the budget before the copy is made (it is the one
        // picture beyond the budget meanwhile), so that undoing through a
        // full history keeps the older steps.
        make = [step, history = m_history.get()](HDIB current) -> HDIB {
            HDIB back = history->Take(step);
            if (back) history->KeepCopyOf(step, current);
            return back;
        };
    }
    auto show = [this, step](HDIB picture, const QImage& display) {
        if (picture) {
            const StoredSelection restore = step->selection;
            ShowStepPicture(step, picture, display, &restore);
        }
        UpdateCommandUI();
    };
    m_pPictures->Start(std::move(make), show, m_pView->SourcePicture(),
                       CPictureWorker::Kind::Follows, m_pView->size());
}

void CMainFrame::ShowStepPicture(const std::shared_ptr<EditStep>& step, HDIB picture,
                                 const QImage& display, const StoredSelection* restore) {
    if (step && m_pView->SourcePicture()) {
        step->selection.set = true;
        step->selection.pictureRect = m_pView->PictureRect();
        step->selection.selection = m_pView->Selection();
    }
    if (step) {
        // The file's name goes with its picture (the mail's attachment is
        // named after it): an undo or redo brings back the one it had.
        std::string replaced = m_strPictureFile;
        if (restore) m_strPictureFile = step->pictureFile;
        step->pictureFile = std::move(replaced);
    }
    // Taken over; the view lays it out and asks for a rebuild.
    if (restore && restore->set)
        m_pView->SetPicture(picture, display, restore->pictureRect, restore->selection);
    else
        m_pView->SetPicture(picture, display);
}

void CMainFrame::KeepFilterStep(HDIB unfiltered) {
    // The dialog waited for every picture job, so this step follows them all.
    std::shared_ptr<EditStep> step = m_history->Push("明るさ・コントラストの調整");
    step->selection = {true, m_pView->PictureRect(), m_pView->Selection()};
    step->pictureFile = m_strPictureFile;
    m_history->Keep(step, unfiltered);
    UpdateCommandUI();
}

void CMainFrame::UpdateHistoryPrompts() {
    if (!m_history) return;
    struct Side {
        int id;
        std::shared_ptr<const EditStep> step;
        const char* doing;
    };
    for (const Side& side : {Side{ID_EDIT_UNDO, m_history->NextUndo(), "を元に戻します"},
                             Side{ID_EDIT_REDO, m_history->NextRedo(), "をやり直します"}}) {
        QAction* action = Action(side.id);
        const CommandInfo* c = FindCommand(side.id);
        if (!action || !c) continue;
        if (side.step) {
            const QString name = QString::fromStdString(side.step->name);
            action->setStatusTip(name + QString::fromUtf8(side.doing));
            action->setToolTip(QString::fromUtf8(c->tip) + QStringLiteral(": ") + name);
        } else {
            action->setStatusTip(QString::fromUtf8(c->prompt));
            action->setToolTip(QString::fromUtf8(c->tip));
        }
    }
}
