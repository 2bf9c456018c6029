// A page control (tab widget) for fixed-size dialogs whose tab captions are wider, on one
// line, than the dialog: each caption can break onto two lines, so every tab shows its
// whole text. The captions themselves (tabText) stay as they are.
#pragma once

#include <QTabWidget>

namespace zv {

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Breaks each caption that has a space at the space nearest its middle.
    void setTwoLineCaptions(bool on);
    bool twoLineCaptions() const;
};

// A caption broken at the space that best halves its width in `fm` (unchanged without one).
QString TwoLineCaption(const QString& caption, const QFontMetrics& fm);

} // namespace zv
