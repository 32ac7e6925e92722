#pragma once
#include <QDialog>
#include <cstdint>
#include <map>
#include <string>

#include "platform/MessageService.h"

class QButtonGroup;
class QLineEdit;

namespace vorel {

// The settings dialog: one of the presets or a free number of bytes. The caller sets
// selectedSize, runs DoModal and reads selectedSize back when the result is Answer::ok.
class CDivSizeDlg : public QDialog {
    Q_OBJECT

public:
    explicit CDivSizeDlg(QWidget* parent = nullptr);
    ~CDivSizeDlg() override;

    // Initialises the controls, then runs the dialog modally: Answer::ok when the user confirmed,
    // Answer::cancel otherwise.
    Answer DoModal();

    // Checks the preset that equals selectedSize, or "自由" with the size in the edit when none
    // does. True: the first control with a tab stop (the edit) takes the focus.
    bool OnInitDialog();
    // A preset: the edit becomes read-only and keeps its text; selectedSize is the preset.
    void OnRadio230MB();
    void OnRadio144MB();
    void OnRadio125MB();
    void OnRadio720KB();
    // Free size: the edit becomes writable, takes the focus and has its text selected;
    // selectedSize stays until the text changes.
    void OnRadioFree();
    // Every change of the edit's text: selectedSize is its lenient decimal value.
    void OnChangeSizeEdit();
    // Ends the dialog with OK, or warns and stays open while selectedSize is below 1 or the
    // text's number lies beyond the largest divide size.
    void OnOK();

    // The control with the given id (the radio buttons, the edit, IDOK, IDCANCEL); null for
    // an id the dialog does not have.
    QWidget* GetDlgItem(int id) const;

    std::int64_t selectedSize = 0;
    QLineEdit* sizeEdit = nullptr;
    std::string sizeText;

private:
    class OwnedMessages : public MessageService {
    public:
        explicit OwnedMessages(QWidget* owner) : m_owner(owner) {}
        Answer MessageBox(const std::string& text, const std::string& caption,
                       BoxType type) override;

    private:
        QWidget* m_owner;
    };

    // true: the edit's text into sizeText; false: sizeText into the edit.
    void UpdateData(bool saveAndValidate);
    void CheckRadioButton(int firstId, int lastId, int checkId);
    void SetEditReadOnly(bool readOnly);
    void ChoosePreset(int radioId);

    OwnedMessages m_ownMessages;
    bool m_sizeBeyondLimit = false;  // the edit's number is beyond 2^63 - 1
    QButtonGroup* m_radios;
    std::map<int, QWidget*> m_controls;
};

}  // namespace vorel
