#include "app/DivSizeDlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <algorithm>
#include <string_view>

#include "app/DialogUnits.h"
#include "app/MessageBoxes.h"
#include "app/ModalLoop.h"
#include "app/Resource.h"
#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"
#include "split/Messages.h"

namespace vorel {

namespace {

// Enough for every divide size up to 2^63 - 1.
constexpr int kSizeEditLimit = 19;

// The edit's limit applies to what the user types or pastes; text the dialog puts in itself
// is never cut. A validator gives exactly that, since QLineEdit does not run it on setText.
class TypedLengthLimit : public QValidator {
public:
    TypedLengthLimit(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}

    State validate(QString& input, int&) const override {
        return input.size() <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_limit;
};

struct RadioTemplate {
    int id;
    std::string_view preset;  // the name in kDivSizePresets; empty for the free size
    const char* text;
    int x, y, width, height;
};

// Each text starts with three blanks; the 1.44 one writes its M full-width.
constexpr RadioTemplate kRadios[] = {
    {IDC_RADIO_230MB, "230MB", "   230MB (＜ 226,250,752 )", 23, 25, 94, 10},
    {IDC_RADIO_144MB, "1.44MB", "   1.44ＭB (＜ 1,457,664 )", 23, 41, 90, 10},
    {IDC_RADIO_125MB, "1.25MB", "   1.25MB (＜ 1,250,304 )", 23, 57, 85, 10},
    {IDC_RADIO_720KB, "720KB", "   720KB (＜ 730,112 )", 23, 73, 79, 10},
    {IDC_RADIO_FREE, "", "   自由", 23, 89, 33, 10},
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

int CDivSizeDlg::OwnedMessages::MessageBox(const std::string& text, const std::string& caption,
                                           unsigned type) {
    return ShowMessageBox(m_owner, text, caption, type);
}

CDivSizeDlg::CDivSizeDlg(QWidget* parent)
    : QDialog(parent),
      messages(&m_ownMessages),
      m_ownMessages(this),
      m_radios(new QButtonGroup(this)) {
    const DialogUnits units = SetUpFromTemplate(*this, QStringLiteral("設定"), 231, 125);

    for (const RadioTemplate& radio : kRadios) {
        auto* button = new QRadioButton(QString::fromUtf8(radio.text), this);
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

    // Wide enough for 13 digits, sizes of a few terabytes, with the unit moved along.
    sizeEdit = new QLineEdit(this);
    sizeEdit->setGeometry(units.Rect(62, 87, 60, 14));
    sizeEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_controls[IDC_SIZE_EDIT] = sizeEdit;
    connect(sizeEdit, &QLineEdit::textChanged, this, &CDivSizeDlg::OnChangeSizeEdit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.Rect(173, 12, 50, 14));
    ok->setDefault(true);  // Enter in the edit presses it
    m_controls[IDOK] = ok;
    connect(ok, &QPushButton::clicked, this, &CDivSizeDlg::OnOK);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setGeometry(units.Rect(173, 29, 50, 14));
    m_controls[IDCANCEL] = cancel;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* unit = new QLabel(QStringLiteral("BYTE"), this);
    unit->setGeometry(units.Rect(131, 90, 18, 8));
    unit->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* group = new QGroupBox(QStringLiteral("Div Size"), this);
    group->setGeometry(units.Rect(11, 8, 153, 104));
    group->lower();  // a frame behind the buttons it surrounds

    setTabOrder(sizeEdit, ok);
    setTabOrder(ok, cancel);
}

CDivSizeDlg::~CDivSizeDlg() = default;

int CDivSizeDlg::DoModal() {
    if (OnInitDialog()) sizeEdit->setFocus();
    return RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

BOOL CDivSizeDlg::OnInitDialog() {
    UpdateData(FALSE);
    sizeEdit->setValidator(new TypedLengthLimit(kSizeEditLimit, sizeEdit));

    int checked = IDC_RADIO_FREE;
    for (const RadioTemplate& radio : kRadios)
        if (!radio.preset.empty() && PresetBytes(radio) == selectedSize) checked = radio.id;
    CheckRadioButton(IDC_RADIO_230MB, IDC_RADIO_FREE, checked);

    if (checked == IDC_RADIO_FREE) {
        sizeText = crt::_i64toa(selectedSize, 10);
        UpdateData(FALSE);
        SetEditReadOnly(false);
    } else {
        SetEditReadOnly(true);
    }
    return TRUE;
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
    UpdateData(TRUE);
    const crt::LenientNumber64 number = crt::ParseLenient64(sizeText);
    selectedSize = number.value;
    m_sizeBeyondLimit = number.outOfRange && number.value > 0;
}

void CDivSizeDlg::OnOK() {
    if (selectedSize < 1) {
        messages::Warn(*messages, messages::kSizeBelowOne);
        return;
    }
    // Nineteen digits reach beyond the largest size: that is refused too, not cut down.
    if (m_sizeBeyondLimit) {
        messages::Warn(*messages, "分割サイズは、9,223,372,036,854,775,807 バイト以下としてください。");
        return;
    }
    UpdateData(TRUE);
    accept();
}

QWidget* CDivSizeDlg::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CDivSizeDlg::UpdateData(BOOL saveAndValidate) {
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
