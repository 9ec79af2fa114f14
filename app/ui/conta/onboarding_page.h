#pragma once

// The first-run page: home while no provider is configured. Also the provider
// picker's entry point, shared by every page that lets a person add a provider.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
struct Preset;

namespace onboarding {

// Opens the provider picker over `chamador`'s window; the chosen preset, or none when
// it was dismissed (or its window went away).
QCoro::Task<const Preset*> showProviderPicker(QWidget* chamador);

// A button of `pagina` that opens the picker and hands the chosen preset to
// `aoEscolher`, unless the page is gone by then.
QPushButton* botaoDoSeletor(QWidget* pagina, const QString& texto, const char* papel,
                            std::function<void(const Preset&)> aoEscolher);

// Opens the provider editor for a preset on the root navigator, detached; the editor
// saves the profile and makes it the active provider.
void abrirEditor(const Preset* preset);

} // namespace onboarding

class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPage(QWidget* pai = nullptr);

    // The preset last chosen in the picker, kept for the provider page that follows.
    const Preset* presetEscolhido() const { return _presetEscolhido; }

Q_SIGNALS:
    void provedorEscolhido(const QString& presetId);

private:
    const Preset* _presetEscolhido = nullptr;
};
