// The record cards: a holding or cinema, a room or a seance shown as label/value pairs
// above the ticket grid (sales input) and above the lists (XML window). The layout is a
// pure function of the record, so it is tested without painting.
#pragma once

#include "common/records.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>
#include <optional>
#include <variant>

class QGroupBox;
class QPainter;

namespace zv {

// Labels green, values grey, frame blue; text in a fixed-pitch font of 10 points.
QColor CardLabelColor();
QColor CardValueColor();
QColor CardFrameColor();
QFont CardFont();

constexpr int kCardLineHeight = 16;
constexpr int kCardBoxExtra = 18; // a group box is this much higher than its card's node

struct TCardText {
    QPoint pos;   // top-left of the text, relative to the node's cell
    QString text;
    bool label;   // label (green) or value (grey)
};

enum class TCardBackground { Window, Canvas };

struct TCardLayout {
    int nodeHeight = 0;
    int boxHeight = 0;
    TCardBackground background = TCardBackground::Window;
    QVector<TCardText> texts;

    // The text drawn at a position, or empty.
    QString textAt(int x, int y) const;
};

// Organisation (holding or cinema) card; codeLabel is "ID:" in sales input, "КОД:" in
// the XML window.
TCardLayout OrgCardLayout(const TOrgRec& rec, const QString& codeLabel);
TCardLayout RoomCardLayout(const TRoomRec& rec);
// Sums written "%7.2f" in the locale given.
TCardLayout SeansCardLayout(const TSeansRec& rec, const QLocale& locale = UserLocale());
// Heights by film count: the node 68 and the box 86 for an ordinary seance, else
// 16 * films + 52 and 16 * films + 70.
int SeansNodeHeight(int filmCount);
int SeansBoxHeight(int filmCount);

// Node width: the card less the scroll bar's width when it scrolls, its indent, its
// margin and 20 pixels.
int CardNodeWidth(int cardWidth, bool scrolls, int scrollBarWidth, int indent, int margin);

// Paints a laid-out card into the node's cell (left, top and right from `cell`, the
// height from the layout): background, texts, frame.
void PaintCard(QPainter& p, const QRect& cell, const TCardLayout& layout, const QColor& background);

// A card widget: at most one node, holding a copy of one record. It paints the node at
// the top of the card and sizes its group box (when it has one) for seances.
class TRecordCard : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Org, Room, Seans };

    TRecordCard(Kind kind, const QString& objectName, QWidget* parent = nullptr);

    Kind kind() const { return FKind; }
    // The organisation-code label of an organisation card.
    void setCodeLabel(const QString& label) { FCodeLabel = label; update(); }
    QString codeLabel() const { return FCodeLabel; }
    // The group box the card fills; a seance card changes its height.
    void setBox(QGroupBox* box) { FBox = box; }
    QGroupBox* box() const { return FBox; }

    void setOrg(const TOrgRec& rec);
    void setRoom(const TRoomRec& rec);
    void setSeans(const TSeansRec& rec); // sizes the box by the film count
    void clear();
    bool hasNode() const { return !std::holds_alternative<std::monostate>(FRec); }

    // The card's record (null when empty or of another kind); changes are repainted by
    // refresh().
    TOrgRec* org() { return std::get_if<TOrgRec>(&FRec); }
    TRoomRec* room() { return std::get_if<TRoomRec>(&FRec); }
    TSeansRec* seans() { return std::get_if<TSeansRec>(&FRec); }
    const TOrgRec* org() const { return std::get_if<TOrgRec>(&FRec); }
    const TRoomRec* room() const { return std::get_if<TRoomRec>(&FRec); }
    const TSeansRec* seans() const { return std::get_if<TSeansRec>(&FRec); }
    void refresh() { update(); }

    // What is painted now (empty layout when the card holds no node).
    TCardLayout layout() const;
    // Default node heights: 52 organisation, 36 room, per film count for a seance.
    int nodeHeight() const;
    int nodeWidth() const;

    static constexpr int kIndent = 0;
    static constexpr int kMargin = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    Kind FKind;
    QString FCodeLabel = QStringLiteral("ID:");
    QGroupBox* FBox = nullptr;
    std::variant<std::monostate, TOrgRec, TRoomRec, TSeansRec> FRec;
};

} // namespace zv
