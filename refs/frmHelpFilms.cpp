#include "refs/frmHelpFilms.h"

#include "refs/refsData.h"
#include "refs/refsGridView.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The label look of the top panel: a maroon shadow two pixels off.
QLabel* effectLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(QColor(128, 0, 0));
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(0);
    label->setGraphicsEffect(shadow);
    return label;
}

constexpr int kDesignWidths[refs::TFilmTable::colCount] = {67, 376, 101, 98};

} // namespace

THelpFilms::THelpFilms(IHostApplication* app, QWidget* parent)
    : TChildWindow(app, parent), FDM(std::make_unique<THelpFilmsDM>(this))
{
    setObjectName(QStringLiteral("HelpFilms"));
    setWindowTitle(QString::fromUtf8("Справочник кинофильмов"));

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTopPanel = new QFrame(client);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    static_cast<QFrame*>(FTopPanel)->setFrameShape(QFrame::StyledPanel);
    FTopPanel->setFixedHeight(49);
    auto* top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(0, 0, 8, 0);
    top->setSpacing(8);
    FUpdateButton = new QPushButton(FTopPanel);
    FUpdateButton->setObjectName(QStringLiteral("btnUpdateFilms"));
    FUpdateButton->setFixedWidth(143);
    FUpdateButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The caption is wider than the button: it wraps onto two lines.
    const QString updateCaption = QString::fromUtf8("Проверить наличие обновлений");
    FUpdateButton->setAccessibleName(updateCaption);
    auto* updateText = new QLabel(updateCaption, FUpdateButton);
    updateText->setObjectName(QStringLiteral("btnUpdateFilmsCaption"));
    updateText->setWordWrap(true);
    updateText->setAlignment(Qt::AlignCenter);
    updateText->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* updateLayout = new QHBoxLayout(FUpdateButton);
    updateLayout->setContentsMargins(4, 2, 4, 2);
    updateLayout->addWidget(updateText);
    // Updating the list lies outside this program: the button does nothing.
    top->addWidget(FUpdateButton);
    FDateCaption = effectLabel(QString::fromUtf8("Дата последнего обновления"), FTopPanel);
    FDateCaption->setObjectName(QStringLiteral("lblLastUpdate"));
    top->addWidget(FDateCaption);
    FLastUpdateDate = effectLabel(QString(), FTopPanel);
    FLastUpdateDate->setObjectName(QStringLiteral("LastUpdateDate"));
    top->addWidget(FLastUpdateDate);
    top->addStretch(1);
    layout->addWidget(FTopPanel);

    FGrid = new QTableView(client);
    FGrid->setObjectName(QStringLiteral("DBGridEh1"));
    FGrid->setModel(FDM->dsFilms);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setWordWrap(true);
    FGrid->setTextElideMode(Qt::ElideRight);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row indicator: a narrow fixed column that marks the current row.
    QHeaderView* indicator = FGrid->verticalHeader();
    indicator->setVisible(true);
    indicator->setFixedWidth(12);
    indicator->setHighlightSections(true);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    // Titles: two lines, clickable for sorting, columns resized and moved by the operator.
    QHeaderView* titles = FGrid->horizontalHeader();
    titles->setDefaultAlignment(Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    titles->setFixedHeight(2 * titles->fontMetrics().lineSpacing() + 8);
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder); // rows as the table gives them
    titles->setSortIndicatorClearable(true);
    FGrid->setSortingEnabled(true);
    for (int c = 0; c < refs::TFilmTable::colCount; ++c)
        titles->resizeSection(c, kDesignWidths[c]);
    FGrid->viewport()->installEventFilter(this);
    layout->addWidget(FGrid, 1);

    // Find: Ctrl+F opens the line, Enter finds the next row, Escape closes it.
    FFindBar = new QWidget(client);
    FFindBar->setObjectName(QStringLiteral("FindBar"));
    auto* find = new QHBoxLayout(FFindBar);
    find->setContentsMargins(4, 2, 4, 2);
    find->addWidget(new QLabel(QString::fromUtf8("Найти:"), FFindBar));
    FFindText = new QLineEdit(FFindBar);
    FFindText->setObjectName(QStringLiteral("FindText"));
    find->addWidget(FFindText, 1);
    auto* findNextButton = new QToolButton(FFindBar);
    findNextButton->setText(QString::fromUtf8("Найти далее"));
    find->addWidget(findNextButton);
    FFindStatus = new QLabel(FFindBar);
    FFindStatus->setObjectName(QStringLiteral("FindStatus"));
    FFindStatus->setStyleSheet(QStringLiteral("color: #800000"));
    find->addWidget(FFindStatus);
    connect(FFindText, &QLineEdit::textEdited, FFindStatus, &QLabel::clear);
    FFindBar->hide();
    FFindText->installEventFilter(this);
    layout->addWidget(FFindBar);
    auto run = [this] { refs::Guarded(application(), [&] { findNext(FFindText->text()); }); };
    connect(FFindText, &QLineEdit::returnPressed, this, run);
    connect(findNextButton, &QToolButton::clicked, this, run);
    auto* findAction = new QAction(this);
    findAction->setObjectName(QStringLiteral("actnFind"));
    findAction->setShortcut(QKeySequence::Find);
    findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findAction, &QAction::triggered, this,
            [this] { refs::Guarded(application(), [&] { showFind(); }); });
    client->addAction(findAction);

    setWidget(client);
    // Focus starts in the grid, so typing searches at once.
    client->setFocusProxy(FGrid);
    refs::ResizeClientArea(this, 682, 551);
}

THelpFilms::~THelpFilms()
{
    FGrid->viewport()->removeEventFilter(this);
    FFindText->removeEventFilter(this);
    FGrid->setModel(nullptr);
}

QString THelpFilms::GetLastUpdateDate()
{
    return refs::GetLastUpdateDate(refs::RequireDB(this), refs::RequireRead(this));
}

namespace {
// The busy cursor while a long load runs, put back however it ends.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
} // namespace

void THelpFilms::LoadData()
{
    const TBusyCursor busy;
    FLastUpdateDate->setText(GetLastUpdateDate());
    refs::TFilmTable& mtFilms = *FDM->mtFilms;
    if (mtFilms.active())
        mtFilms.close();
    application()->processMessages();
    mtFilms.assign(refs::ReadFilms(refs::RequireDB(this), refs::RequireRead(this)));
    const QString widest = mtFilms.widestId();
    FIdWidth = widest.isEmpty() ? 0 : FGrid->fontMetrics().horizontalAdvance(widest) + 12;
    // The other columns give way when the grid is next fitted to its width.
    if (FGrid->horizontalHeader()->sectionSize(refs::TFilmTable::colEXT_ID) < FIdWidth)
        FGrid->horizontalHeader()->resizeSection(refs::TFilmTable::colEXT_ID, FIdWidth);
    if (FDM->dsFilms->rowCount() > 0)
        FGrid->setCurrentIndex(FDM->dsFilms->index(0, refs::TFilmTable::colFILM_NAME));
    FGrid->setFocus();
}

void THelpFilms::showFind()
{
    FFindBar->show();
    FFindText->setFocus();
    FFindText->selectAll();
}

bool THelpFilms::findNext(const QString& text)
{
    const int from = FGrid->currentIndex().isValid() ? FGrid->currentIndex().row() : -1;
    const int row = refs::FindRow(*FDM->dsFilms, text, from);
    if (row < 0) {
        FFindStatus->setText(text.isEmpty() ? QString() : QString::fromUtf8("Не найдено"));
        return false;
    }
    FFindStatus->clear();
    const int column = FGrid->currentIndex().isValid() ? FGrid->currentIndex().column() : 0;
    FGrid->setCurrentIndex(FDM->dsFilms->index(row, column));
    FGrid->scrollTo(FGrid->currentIndex());
    return true;
}

void THelpFilms::fitColumns()
{
    QHeaderView* titles = FGrid->horizontalHeader();
    const int available = FGrid->viewport()->width();
    int total = 0;
    for (int c = 0; c < titles->count(); ++c)
        total += titles->sectionSize(c);
    if (available <= 0 || total <= 0)
        return;
    if (total == available && titles->sectionSize(refs::TFilmTable::colEXT_ID) >= FIdWidth)
        return;
    int used = 0;
    const int last = titles->logicalIndex(titles->count() - 1);
    for (int v = 0; v < titles->count(); ++v) {
        const int c = titles->logicalIndex(v);
        if (c == last)
            continue;
        int w = qMax(titles->minimumSectionSize(),
                     static_cast<int>(static_cast<qint64>(titles->sectionSize(c)) * available / total));
        if (c == refs::TFilmTable::colEXT_ID)
            w = qMax(w, FIdWidth);
        titles->resizeSection(c, w);
        used += w;
    }
    titles->resizeSection(last, qMax(titles->minimumSectionSize(), available - used));
}

bool THelpFilms::eventFilter(QObject* watched, QEvent* event)
{
    if (FGrid && watched == FGrid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == FFindText && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FFindBar->hide();
        FGrid->setFocus();
        return true;
    }
    return TChildWindow::eventFilter(watched, event);
}
