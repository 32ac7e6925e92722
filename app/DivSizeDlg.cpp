#include "app/DivSizeDlg.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <string_view>

#include "app/DialogUnits.h"
#include "app/MessageBoxes.h"
#include "app/ModalLoop.h"
#include "app/Resource.h"
#include "app/UiText.h"
#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"
#include "split/Messages.h"

namespace vorel {

namespace {

// Enough for every divide size up to 2^63 - 1.
constexpr int kSizeEditLimit = 19;

// The width an edit needs to show kSizeEditLimit of its font's widest digits, with its frame and
// margins, as the edit measures itself.
int WidthForAllDigits(const QLineEdit& edit) {
    const QFontMetrics metrics(edit.font());
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    constexpr int kTextMargin = 2;  // QLineEdit keeps this much free on each side of its text
    const QMargins text = edit.textMargins();
    const QMargins contents = edit.contentsMargins();
    const QSize inside(widest * kSizeEditLimit + 2 * kTextMargin + text.left() + text.right() +
                           contents.left() + contents.right(),
                       edit.height());
    QStyleOptionFrame frame;
    frame.initFrom(&edit);
    frame.rect = edit.rect();
    frame.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit) : 0;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inside, &edit).width();
}


struct RadioTemplate {
    int id;
    std::string_view preset;  // the name in kDivSizePresets; empty for the free size
    const char* text;
    int x, y, width, height;
};

// Each text starts with three blanks; the 1.44 one writes its M full-width.
constexpr RadioTemplate kRadios[] = {
    {IDC_RADIO_230MB, "230MB", language::N_("   230MB (＜ 226,250,752 )"), 23, 25, 94, 10},
    {IDC_RADIO_144MB, "1.44MB", language::N_("   1.44ＭB (＜ 1,457,664 )"), 23, 41, 90, 10},
    {IDC_RADIO_125MB, "1.25MB", language::N_("   1.25MB (＜ 1,250,304 )"), 23, 57, 85, 10},
    {IDC_RADIO_720KB, "720KB", language::N_("   720KB (＜ 730,112 )"), 23, 73, 79, 10},
    {IDC_RADIO_FREE, "", language::N_("   自由"), 23, 89, 33, 10},
};

// Compares the names itself rather than calling FindDivSizePreset: a build with the undefined-
// behaviour checks does not take a pointer compared with null as a constant expression.
constexpr bool EveryPresetRadioHasItsPreset() {
    for (const RadioTemplate& radio : kRadios) {
        if (radio.preset.empty()) continue;
        bool found = false;
        for (const DivSizePreset& preset : kDivSizePresets)
            found = found || crt::EqualsIgnoringAsciiCase(preset.name, radio.preset);
        if (!found) return false;
    }
    return true;
}
static_assert(EveryPresetRadioHasItsPreset(), "a radio button names a preset the table lacks");

// The size of a preset radio button.
std::int64_t PresetBytes(const RadioTemplate& radio) {
    return FindDivSizePreset(radio.preset)->bytes;
}

}  // namespace

Answer CDivSizeDlg::OwnedMessages::MessageBox(const std::string& text, const std::string& caption,
                                           BoxType type) {
    return ShowMessageBox(m_owner, text, caption, type);
}

CDivSizeDlg::CDivSizeDlg(QWidget* parent)
    : QDialog(parent),
      m_ownMessages(this),
      m_radios(new QButtonGroup(this)) {
    const DialogUnits units = SetUpFromTemplate(*this, UiText("設定"), 231, 125);

    for (const RadioTemplate& radio : kRadios) {
        auto* button = new QRadioButton(UiText(radio.text), this);
        // The layout's widths were drawn for a narrower font: a button grows to the right when
        // its text needs more room, so that no text is cut.
        QRect place = units.Rect(radio.x, radio.y, radio.width, radio.height);
        place.setWidth(std::max(place.width(), button->sizeHint().width()));
        button->setGeometry(place);
        // No tab stop: Tab goes from the edit to the push buttons.
        button->setFocusPolicy(Qt::ClickFocus);
        m_radios->addButton(button, radio.id);
        m_controls[radio.id] = button;
    }
    connect(m_radios->button(IDC_RADIO_230MB), &QAbstractButton::clicked, this,
            &CDivSizeDlg::OnRadio230MB);
    connect(m_radios->button(IDC_RADIO_144MB), &QAbstractButton::clicked, this,
            &CDivSizeDlg::OnRadio144MB);
    connect(m_radios->button(IDC_RADIO_125MB), &QAbstractButton::clicked, this,
            &CDivSizeDlg::OnRadio125MB);
    connect(m_radios->button(IDC_RADIO_720KB), &QAbstractButton::clicked, this,
            &CDivSizeDlg::OnRadio720KB);
    connect(m_radios->button(IDC_RADIO_FREE), &QAbstractButton::clicked, this,
            &CDivSizeDlg::OnRadioFree);

    sizeEdit = new QLineEdit(this);
    sizeEdit->setGeometry(units.Rect(62, 87, 60, 14));
    // The edit stands right of the free-size button: a longer text of that button pushes it, and
    // all that stands to its right, further right.
    const int pushed =
        std::max(0, m_radios->button(IDC_RADIO_FREE)->geometry().right() + 1 - sizeEdit->x());
    sizeEdit->move(sizeEdit->x() + pushed, sizeEdit->y());
    sizeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // What is typed or pasted is cut to what fits; the dialog itself never puts in more.
    sizeEdit->setMaxLength(kSizeEditLimit);
    // Every digit of the largest size shows: the edit grows to the right, and what stands to its
    // right (the unit, the group's right edge, OK and Cancel, the dialog's edge) moves along.
    const int widened = std::max(0, WidthForAllDigits(*sizeEdit) - sizeEdit->width());
    sizeEdit->resize(sizeEdit->width() + widened, sizeEdit->height());
    const int grown = pushed + widened;
    m_controls[IDC_SIZE_EDIT] = sizeEdit;
    connect(sizeEdit, &QLineEdit::textChanged, this, &CDivSizeDlg::OnChangeSizeEdit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.Rect(173, 12, 50, 14).translated(grown, 0));
    ok->setDefault(true);  // Enter in the edit presses it
    m_controls[IDOK] = ok;
    connect(ok, &QPushButton::clicked, this, &CDivSizeDlg::OnOK);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setGeometry(units.Rect(173, 29, 50, 14).translated(grown, 0));
    m_controls[IDCANCEL] = cancel;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* unit = new QLabel(UiText("BYTE"), this);
    unit->setGeometry(units.Rect(131, 90, 18, 8).translated(grown, 0));
    unit->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* group = new QGroupBox(UiText("Div Size"), this);
    group->setGeometry(units.Rect(11, 8, 153, 104).adjusted(0, 0, grown, 0));
    group->lower();  // a frame behind the buttons it surrounds

    setFixedSize(width() + grown, height());

    setTabOrder(sizeEdit, ok);
    setTabOrder(ok, cancel);
}

CDivSizeDlg::~CDivSizeDlg() = default;

Answer CDivSizeDlg::DoModal() {
    if (OnInitDialog()) sizeEdit->setFocus();
    return RunModal(*this) == QDialog::Accepted ? Answer::ok : Answer::cancel;
}

bool CDivSizeDlg::OnInitDialog() {
    UpdateData(false);

    int checked = IDC_RADIO_FREE;
    for (const RadioTemplate& radio : kRadios)
        if (!radio.preset.empty() && PresetBytes(radio) == selectedSize) checked = radio.id;
    CheckRadioButton(IDC_RADIO_230MB, IDC_RADIO_FREE, checked);

    if (checked == IDC_RADIO_FREE) {
        sizeText = std::to_string(selectedSize);
        UpdateData(false);
        SetEditReadOnly(false);
    } else {
        SetEditReadOnly(true);
    }
    return true;
}

void CDivSizeDlg::OnRadio230MB() { ChoosePreset(IDC_RADIO_230MB); }
void CDivSizeDlg::OnRadio144MB() { ChoosePreset(IDC_RADIO_144MB); }
void CDivSizeDlg::OnRadio125MB() { ChoosePreset(IDC_RADIO_125MB); }
void CDivSizeDlg::OnRadio720KB() { ChoosePreset(IDC_RADIO_720KB); }

void CDivSizeDlg::OnRadioFree() {
    SetEditReadOnly(false);
    sizeEdit->setFocus();
    sizeEdit->selectAll();  // leaves the caret at the end, in view
}

void CDivSizeDlg::OnChangeSizeEdit() {
    UpdateData(true);
    const crt::LenientNumber64 number = crt::ParseLenient64(sizeText);
    selectedSize = number.value;
    m_sizeBeyondLimit = number.outOfRange && number.value > 0;
}

void CDivSizeDlg::OnOK() {
    if (selectedSize < 1) {
        messages::Warn(m_ownMessages, messages::Tr(messages::kSizeBelowOne));
        return;
    }
    if (m_sizeBeyondLimit) {
        messages::Warn(m_ownMessages, messages::Tr(messages::kSizeBeyondLimit));
        return;
    }
    UpdateData(true);
    accept();
}

QWidget* CDivSizeDlg::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDivSizeDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate)
        sizeText = sizeEdit->text().toStdString();
    else
        sizeEdit->setText(QString::fromStdString(sizeText));
}

void CDivSizeDlg::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id) {
        if (QAbstractButton* button = m_radios->button(id)) button->setChecked(id == checkId);
    }
}

void CDivSizeDlg::SetEditReadOnly(bool readOnly) {
    sizeEdit->setReadOnly(readOnly);
    // A read-only edit shows the dialog's face colour, so that the user sees it cannot be typed in.
    QPalette colours = palette();
    if (readOnly) colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    sizeEdit->setPalette(colours);
}

void CDivSizeDlg::ChoosePreset(int radioId) {
    SetEditReadOnly(true);
    m_sizeBeyondLimit = false;
    for (const RadioTemplate& radio : kRadios)
        if (radio.id == radioId) selectedSize = PresetBytes(radio);
}

}  // namespace vorel
