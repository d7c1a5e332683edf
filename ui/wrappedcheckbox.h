// The caption-less indicator of a WrappedButton: a Qt button (QRadioButton or QCheckBox)
// that knows the WrappedButton it belongs to. The caption beside it carries the text.
#pragma once

class WrappedButton;

template <typename Button>
class WrappedCheckBox : public Button
{
public:
    explicit WrappedCheckBox(WrappedButton *owner)
        : Button()
        , m_owner(owner)
    {
    }

    WrappedButton *owner() const { return m_owner; }

private:
    WrappedButton *m_owner;
};
