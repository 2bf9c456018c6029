#include "shell/frmSeriaNumber.h"

#include "common/dialogs.h"
#include "common/guard.h"
#include "common/pagecontrol.h"
#include "common/settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

QString tr8(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kBlank = QStringLiteral("Blank");
const QString kUpdate = QStringLiteral("Update");
const QString kAddr = QStringLiteral("Addr");

// The hints of an empty number edit.
QString hintUsedUp()
{
    return QString::fromUtf8("все номера использованы");
}

QString hintUnreadable()
{
    return QString::fromUtf8("номер не прочитан");
}

// Narrow margins: the check boxes' long captions need the whole width of the page.
const QMargins kPageMargins(4, 8, 1, 6);

QLabel* labelFor(const char* caption, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(tr8(caption), parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setText(QStringLiteral("0"));
}

void TSpinEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void TSpinEdit::setPlaceholderText(const QString& text)
{
    lineEdit()->setPlaceholderText(text);
}

QString TSpinEdit::placeholderText() const
{
    return lineEdit()->placeholderText();
}

void TSpinEdit::stepBy(int steps)
{
    bool ok = false;
    const qint64 v = text().trimmed().toLongLong(&ok, 10);
    if (!ok)
        return;
    // Form numbers are never negative.
    const qint64 next = std::clamp<qint64>(v + steps, 0, std::numeric_limits<int>::max());
    setText(QString::number(next));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

int TSpinEdit::widthToShow(const QString& text) const
{
    // The frame and the buttons take the same at any width: measured at one.
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    opt.rect = QRect(0, 0, 200, qMax(height(), sizeHint().height()));
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, this);
    const QMargins margins = lineEdit()->textMargins();
    // The line edit keeps two pixels clear on each side of its text, and its frame, if any.
    const int inner = lineEdit()->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 +
                      (lineEdit()->hasFrame() ? 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0);
    return opt.rect.width() - field.width() + inner + 1;
}

namespace {

bool wholeNumberText(const QString& t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

qint64 StrToFormNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (!wholeNumberText(t))
        throw std::invalid_argument(
            QString::fromUtf8("'%1' не является целым числом").arg(text).toStdString());
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > std::numeric_limits<int>::max())
        throw std::out_of_range(QString::fromUtf8("'%1' вне допустимого диапазона: от 0 до %2")
                                    .arg(text)
                                    .arg(std::numeric_limits<int>::max())
                                    .toStdString());
    return v;
}

TSeriaNumber::TSeriaNumber(IHostApplication* host, QWidget* parent) : QDialog(parent), FHost(host)
{
    setWindowTitle(tr8("Установка серии бланка и начального номера"));
    zv::SetFixedDialog(this, QSize(408, 238));

    // The three captions do not fit the dialog's width on one line each.
    auto* pages = new zv::TPageControl(this);
    pages->setTwoLineCaptions(true);
    ParamPage = pages;

    auto* page0 = new QWidget;
    edtSeria = new QLineEdit(page0);
    edtNumber = new TSpinEdit(page0);
    // Wide enough for the largest number and for either hint of an empty edit, whole.
    edtNumber->setFixedWidth(std::max({121, edtNumber->widthToShow(hintUsedUp()),
                                       edtNumber->widthToShow(hintUnreadable())}));
    chkUseSeriaNumber =
        new QCheckBox(tr8("использовать серию и номер бланка билета при отправке XML-файлов"), page0);
    auto* l0 = new QVBoxLayout(page0);
    l0->setContentsMargins(kPageMargins);
    l0->addWidget(labelFor("Серия бланка", edtSeria, page0));
    l0->addWidget(edtSeria);
    l0->addWidget(labelFor("Начальный номер бланка", edtNumber, page0));
    l0->addWidget(edtNumber);
    l0->addWidget(chkUseSeriaNumber);
    l0->addStretch();
    ParamPage->addTab(page0, tr8("Установка серии и номера бланка"));

    auto* page1 = new QWidget;
    edtAppUpdatePath = new QLineEdit(page1);
    edtFilmUpdatePath = new QLineEdit(page1);
    chkAuto = new QCheckBox(tr8("проверять наличие обновлений для приложения при запуске программы"), page1);
    auto* l1 = new QVBoxLayout(page1);
    l1->setContentsMargins(kPageMargins);
    l1->addWidget(labelFor("Адрес для обновлений приложения", edtAppUpdatePath, page1));
    l1->addWidget(edtAppUpdatePath);
    l1->addWidget(labelFor("Адрес для обновлений справочника фильмов", edtFilmUpdatePath, page1));
    l1->addWidget(edtFilmUpdatePath);
    l1->addWidget(chkAuto);
    l1->addStretch();
    ParamPage->addTab(page1, tr8("Адреса получения обновлений"));

    auto* page2 = new QWidget;
    edtBattleAddr = new QLineEdit(page2);
    edtTestAddr = new QLineEdit(page2);
    auto* l2 = new QVBoxLayout(page2);
    l2->setContentsMargins(kPageMargins);
    l2->addWidget(labelFor("Адрес для отправки реальных данных", edtBattleAddr, page2));
    l2->addWidget(edtBattleAddr);
    l2->addWidget(labelFor("Адрес для отправки тестовых данных", edtTestAddr, page2));
    l2->addWidget(edtTestAddr);
    l2->addStretch();
    ParamPage->addTab(page2, tr8("Адреса отправки XML-файлов"));

    btnSave = new QPushButton(tr8("Сохранить"), this);
    btnSave->setDefault(true);
    btnExit = new QPushButton(tr8("Выход"), this);
    btnExit->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(btnSave);
    bar->addStretch();
    bar->addWidget(btnExit);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 6);
    main->addWidget(ParamPage, 1);
    main->addLayout(bar);

    setObjectName(QStringLiteral("TSeriaNumber"));
    const std::pair<QWidget*, const char*> names[] = {
        {ParamPage, "ParamPage"},           {edtSeria, "edtSeria"},
        {edtNumber, "edtNumber"},           {chkUseSeriaNumber, "chkUseSeriaNumber"},
        {edtAppUpdatePath, "edtAppUpdatePath"}, {edtFilmUpdatePath, "edtFilmUpdatePath"},
        {chkAuto, "chkAuto"},               {edtBattleAddr, "edtBattleAddr"},
        {edtTestAddr, "edtTestAddr"},       {btnSave, "btnSave"},
        {btnExit, "btnExit"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    connect(btnSave, &QPushButton::clicked, this, &TSeriaNumber::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

QString TSeriaNumber::settingsFile() const
{
    return zv::SettingsFileName(FHost->exeName());
}

void TSeriaNumber::FormCreate()
{
    const zv::TIniFile ini(settingsFile());
    edtSeria->setText(ini.ReadString(kBlank, QStringLiteral("Seria"), QString()));
    FSeriaShown = edtSeria->text();
    showNumber(zv::ReadBlankNumber(settingsFile(), 0));
    chkUseSeriaNumber->setChecked(ini.ReadBool(kBlank, QStringLiteral("Use"), true));
    edtAppUpdatePath->setText(ini.ReadString(kUpdate, QStringLiteral("App"), QString()));
    edtFilmUpdatePath->setText(ini.ReadString(kUpdate, QStringLiteral("Films"), QString()));
    edtBattleAddr->setText(ini.ReadString(kAddr, QStringLiteral("Battle"), QString()));
    edtTestAddr->setText(ini.ReadString(kAddr, QStringLiteral("Test"), QString()));
    chkAuto->setChecked(ini.ReadInteger(kUpdate, QStringLiteral("CheckAuto"), 0) == 1);
}

void TSeriaNumber::showNumber(qint64 number)
{
    FNumbersUsedUp = number == zv::kBlankNumbersUsedUp;
    FNumberUnreadable = number == zv::kBlankNumberUnreadable;
    if (FNumbersUsedUp) {
        // Neither 0 nor the largest number: saving this page as shown keeps the counter used up.
        edtNumber->setText(QString());
        edtNumber->setPlaceholderText(hintUsedUp());
        edtNumber->setToolTip(tr8("Все номера бланков этой серии использованы. Задайте новый начальный "
                                  "номер или новую серию (её номера начнутся с 1)."));
    } else if (FNumberUnreadable) {
        // Not 0: the numbers from 0 on may have been given already.
        edtNumber->setText(QString());
        edtNumber->setPlaceholderText(hintUnreadable());
        edtNumber->setToolTip(tr8("Номер бланка в файле настроек (раздел Blank, ключ Number) не прочитан. "
                                  "Задайте начальный номер бланка: до тех пор билеты с бланками не добавляются."));
    } else {
        edtNumber->setText(QString::number(number));
        edtNumber->setPlaceholderText(QString());
        edtNumber->setToolTip(QString());
    }
}

std::optional<qint64> TSeriaNumber::numberToSave() const
{
    if (edtNumber->text().trimmed().isEmpty()) {
        if (FNumbersUsedUp)
            return edtSeria->text() == FSeriaShown ? zv::kBlankNumbersUsedUp : 1;
        if (FNumberUnreadable)
            return std::nullopt;
    }
    return StrToFormNumber(edtNumber->text());
}

void TSeriaNumber::save()
{
    zv::TIniFile ini(settingsFile());
    switch (ParamPage->currentIndex()) {
    case 0: {
        // The number is checked before anything is written: a refused number keeps the old
        // series too, or a new series would carry on from the old series' counter.
        const std::optional<qint64> number = numberToSave();
        QList<QPair<QString, QString>> values{{QStringLiteral("Seria"), edtSeria->text()}};
        if (number)
            values.append({QStringLiteral("Number"), QString::number(*number)});
        values.append({QStringLiteral("Use"), chkUseSeriaNumber->isChecked() ? QStringLiteral("true")
                                                                               : QStringLiteral("false")});
        ini.WriteStrings(kBlank, values);
        FSeriaShown = edtSeria->text();
        if ((FNumbersUsedUp || FNumberUnreadable) && number && *number != zv::kBlankNumbersUsedUp)
            showNumber(*number);
        break;
    }
    case 1:
        ini.WriteString(kUpdate, QStringLiteral("App"), edtAppUpdatePath->text());
        ini.WriteString(kUpdate, QStringLiteral("Films"), edtFilmUpdatePath->text());
        ini.WriteInteger(kUpdate, QStringLiteral("CheckAuto"), chkAuto->isChecked() ? 1 : 0);
        break;
    case 2:
        ini.WriteString(kAddr, QStringLiteral("Battle"), edtBattleAddr->text());
        ini.WriteString(kAddr, QStringLiteral("Test"), edtTestAddr->text());
        break;
    }
}

void TSeriaNumber::btnSaveClick()
{
    zv::Guarded(FHost, [this] { save(); });
}

void ShowSeriaNumber(IHostApplication* host, int page)
{
    TSeriaNumber dialog(host, host->mainWindow());
    dialog.ParamPage->setCurrentIndex(page);
    dialog.exec();
}
