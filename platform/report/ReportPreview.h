#pragma once
// The page view of a preview window: one page of the generated pages at a zoom, scrollable.

#include "platform/report/ReportPages.h"

#include <QScrollArea>
#include <memory>

class TReportPreviewView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 300;

    explicit TReportPreviewView(QWidget* parent = nullptr);
    void SetPages(std::shared_ptr<const TReportPages> pages);
    const TReportPages* Pages() const { return m_pages.get(); }

    int PageCount() const { return m_pages ? m_pages->PageCount() : 0; }
    int CurrentPage() const { return m_page; } // 1-based; 0 without pages
    void SetCurrentPage(int page);             // clipped to 1..PageCount()

    int Zoom() const { return m_zoom; } // percent
    void SetZoom(int percent);          // clipped to MinZoom..MaxZoom
    void ZoomToWidth();
    void ZoomToFit();

signals:
    void PageChanged(int page);
    void ZoomChanged(int percent);

private:
    class PageWidget;
    void relayout();
    std::shared_ptr<const TReportPages> m_pages;
    PageWidget* m_widget;
    int m_page = 0;
    int m_zoom = 100;
};
