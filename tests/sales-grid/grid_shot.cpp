// Not a check: draws a filled ticket grid into a PNG for a person to look at.
// Usage: sales_grid_shot <file.png>
#include "grid_fixture.h"

#include <QApplication>
#include <QFont>
#include <cstdio>

using namespace sales;
using dbtest::At;

namespace {

class GridShot : public gridtest::GridDbTest {
public:
    void TestBody() override {}

    bool draw(const QString& path)
    {
        SetUp();
        TGrid grid;
        grid.setDatabase(&d->t.db, &d->t.trRead);
        grid.setLayoutFile(QStringLiteral(ZV_TICKET_HDR));
        grid.show();
        const auto stalls = d->newSection("Партер");
        d->newTicket(seans, adult, stalls, 1, 5, 150, 0, At(2026, 12, 12, 17, 59, 3, 120));
        const auto sent = sale(1, 6, 150, At(2026, 12, 12, 17, 59, 4, 5));
        setState(sent, 2);
        const auto reported = d->newTicket(seans, child, none, 2, 1, 100.5, 10, At(2026, 12, 12, 17, 59, 8, 900));
        setState(reported, 1);
        const auto back = sale(3, 3, 150, At(2026, 12, 12, 17, 59, 30));
        returnSale(back);
        sale(4, 7, 150, At(2026, 12, 12, 17, 59, 41, 77));
        grid.LoadTickets(seans, 12, 20, false);
        grid.selectionModel()->select(QItemSelection(grid.rows().index(4, 1), grid.rows().index(5, 4)),
                                      QItemSelectionModel::ClearAndSelect);
        grid.selectionModel()->setCurrentIndex(grid.rows().index(0, tcType), QItemSelectionModel::NoUpdate);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        grid.setFont(font);
        grid.resize(740, 220);
        QCoreApplication::processEvents();
        const bool saved = grid.grab().save(path);
        TearDown();
        return saved;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::MessageBox::setTestMode(true);
    GridShot shot;
    if (!shot.draw(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
