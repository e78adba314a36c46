// "高画質減色" and "容量に合わせる": how the phone image's colours are chosen
// and whether it is fitted to the carrier's size limit. The panel keeps both
// choices and writes them with its settings.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"

void CMainFrame::OnHqReduce() {
    ReduceStageOptions options = m_pPanel->ReduceOptions();
    options.quantizer =
        options.quantizer == Quantizer::ImageQuant ? Quantizer::MedianCut : Quantizer::ImageQuant;
    m_pPanel->SetReduceOptions(options);
}

bool CMainFrame::IsHqReduceOn() const {
    return m_pPanel && m_pPanel->ReduceOptions().quantizer == Quantizer::ImageQuant;
}

void CMainFrame::OnFitSize() {
    ReduceStageOptions options = m_pPanel->ReduceOptions();
    options.fit = !options.fit;
    m_pPanel->SetReduceOptions(options);
}

bool CMainFrame::IsFitSizeOn() const {
    return m_pPanel && m_pPanel->ReduceOptions().fit;
}
