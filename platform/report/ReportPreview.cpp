/*
 * Shows one page at a time of a shared set of report pages inside a scroll area with a black
 * surround. The inner widget keeps no state: on each paint it asks the view for the pages, the
 * current page and the zoom. relayout gives it the size the page takes at that zoom, and the
 * scroll bars follow from it. The page and zoom setters clamp their argument, and they return
 * without a signal when nothing changes.
 */
#include "platform/report/ReportPreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

class TReportPreviewView::PageWidget : public QWidget {
public:
    explicit PageWidget(TReportPreviewView* view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const TReportPages* pages = m_view->Pages();
        if (!pages || m_view->CurrentPage() < 1) return;
        // Logical pixels at 96 per inch, times the zoom.
        PaintReportPage(p, pages->pages[m_view->CurrentPage() - 1], 96.0 * m_view->Zoom() / 100.0);
    }

private:
    TReportPreviewView* m_view;
};

TReportPreviewView::TReportPreviewView(QWidget* parent)
    : QScrollArea(parent), m_widget(new PageWidget(this)) {
    setWidget(m_widget);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    QPalette pal = palette();
    pal.setColor(QPalette::Dark, Qt::black);
    setPalette(pal);
    setWidgetResizable(false);
    relayout();
}

void TReportPreviewView::SetPages(std::shared_ptr<const TReportPages> pages) {
    m_pages = std::move(pages);
    // Page 0 stands for no pages, and paintEvent then leaves the sheet white.
    m_page = PageCount() > 0 ? 1 : 0;
    relayout();
    emit PageChanged(m_page);
}

void TReportPreviewView::SetCurrentPage(int page) {
    if (PageCount() == 0) return;
    page = std::clamp(page, 1, PageCount());
    if (page == m_page) return;
    m_page = page;
    verticalScrollBar()->setValue(0);
    m_widget->update();
    emit PageChanged(m_page);
}

void TReportPreviewView::SetZoom(int percent) {
    percent = std::clamp(percent, MinZoom, MaxZoom);
    if (percent == m_zoom) return;
    m_zoom = percent;
    relayout();
    emit ZoomChanged(m_zoom);
}

// Leaves 20 pixels free. A 210 mm page is 793.7 pixels wide at 100 %, so a viewport of 814 pixels
// gives 100.04, cut to 100; cutting instead of rounding up keeps the page within the width.
void TReportPreviewView::ZoomToWidth() {
    const double w = m_pages ? m_pages->pageWidth : 210;
    SetZoom(static_cast<int>((viewport()->width() - 20) * 100.0 / (w * 96 / 25.4)));
}

void TReportPreviewView::ZoomToFit() {
    const double w = m_pages ? m_pages->pageWidth : 210, h = m_pages ? m_pages->pageHeight : 297;
    const double zw = (viewport()->width() - 20) * 100.0 / (w * 96 / 25.4);
    const double zh = (viewport()->height() - 20) * 100.0 / (h * 96 / 25.4);
    SetZoom(static_cast<int>(std::min(zw, zh)));
}

void TReportPreviewView::relayout() {
    const double w = m_pages ? m_pages->pageWidth : 210, h = m_pages ? m_pages->pageHeight : 297;
    const double k = 96.0 / 25.4 * m_zoom / 100.0;
    m_widget->setFixedSize(qRound(w * k), qRound(h * k));
    m_widget->update();
}
