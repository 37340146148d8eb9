#pragma once
// PDF/A-1b of report pages written directly: each text line as one string of glyphs of an embedded
// TrueType subset (glyph positions from Qt's layout, kerning as adjustments), shapes as paths, pictures
// as images. A fraction of the work of the painter's PDF engine, which places every glyph on its own.

#include "platform/report/ReportPages.h"

#include <QByteArray>
#include <functional>
#include <optional>

// Called after each page that was written: the page (1-based) and the number of pages.
using TSeitenFortschritt = std::function<void(int iSeite, int iSeiten)>;

// The PDF of the pages, laid out as the painter lays them out on a 1200 dpi PDF device; nothing
// when a page holds what this writer leaves to the painter's PDF engine: rich text, underlined or
// struck-out text, control characters, right-to-left text, characters shaped into fewer or more
// glyphs, fonts without their own bold or italic face or without TrueType outlines.
std::optional<QByteArray> ReportPdfDirekt(const TReportPages& pages,
                                          const TSeitenFortschritt& fortschritt = {});
